/*
 * Draws the panel's icons with QPainter instead of loading image files. Drawn runs one painting
 * routine, written for a 64 x 64 canvas, into a pixmap for each requested side at device pixel
 * ratios 1 and 2, and collects them into one QIcon that can pick the nearest size. PanelIcon
 * paints a clock face and FolderIcon an open folder. The information and help icons share Sign,
 * which paints a shaded disc with a white glyph and differs only in colour and character.
 */
#include "panel/desktop/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace zentrik::panel {

namespace {

// Draws `paint` (on a 64 x 64 canvas) at each size, for screens of scale 1 and 2.
QIcon Drawn(std::initializer_list<int> sides, const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int side : sides)
        for (int scale : {1, 2}) {
            // For example, side 24 at scale 2 gives a 48 x 48 pixmap that reports 24 logical
            // pixels. The painter scale of 24 / 64 = 0.375 then maps the 64-unit canvas onto those
            // 24 logical pixels, which the ratio doubles to 48 device pixels.
            QPixmap pixmap(side * scale, side * scale);
            pixmap.setDevicePixelRatio(scale);
            // A new QPixmap's contents are undefined, so it is cleared to transparent before
            // painting.
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(side / 64.0, side / 64.0);
            paint(p);
            // The painter is ended so the pixmap is complete, and no longer being painted on, when
            // the icon takes it.
            p.end();
            icon.addPixmap(pixmap);
        }
    return icon;
}

void Sign(QPainter& p, const QColor& fill, const char* glyph)
{
    // The gradient's centre lies up and left of the disc's centre, so the lighter colour reads as
    // a highlight.
    QRadialGradient shade(QPointF(26, 22), 40);
    shade.setColorAt(0, fill.lighter(140));
    shade.setColorAt(1, fill);
    p.setPen(QPen(fill.darker(140), 2));
    p.setBrush(shade);
    // A radius of 29 plus half the 2-pixel pen reaches 62, which keeps the outline inside the
    // 64-unit canvas.
    p.drawEllipse(QPointF(32, 32), 29, 29);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 2, 64, 62), Qt::AlignCenter, QString::fromLatin1(glyph));
}

} // namespace

QIcon PanelIcon()
{
    return Drawn({16, 24, 32, 48, 64}, [](QPainter& p) {
        p.setPen(QPen(QColor(0x1a, 0x23, 0x32), 5));
        p.setBrush(QColor(0xfb, 0xf7, 0xee));
        p.drawEllipse(QPointF(32, 32), 28, 28);
        p.setPen(QPen(QColor(0x56, 0x69, 0x8a), 2.5));
        for (int i = 0; i < 12; ++i) {
            // The ticks are 30 degrees apart. Using sin for x and minus cos for y puts angle 0 at
            // the top and turns clockwise on a y-down canvas: i = 3 gives a = pi / 2, a tick from
            // x 52 to 56 at y 32, which is the 3 o'clock mark.
            const double a = i * M_PI / 6;
            p.drawLine(QPointF(32 + 20 * std::sin(a), 32 - 20 * std::cos(a)),
                       QPointF(32 + 24 * std::sin(a), 32 - 24 * std::cos(a)));
        }
        p.setPen(QPen(QColor(0x1a, 0x23, 0x32), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(32, 15));
        p.drawLine(QPointF(32, 32), QPointF(44, 38));
        p.setPen(QPen(QColor(0x2f, 0x9f, 0xe0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(20, 46));
    });
}

QIcon FolderIcon()
{
    // Only a 16-pixel side is drawn; QIcon scales it for other requested sizes.
    return Drawn({16}, [](QPainter& p) {
        const QColor edge(0x8a, 0x6a, 0x1c);
        p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The back with its tab.
        QPainterPath back;
        back.moveTo(4, 54);
        back.lineTo(4, 12);
        back.lineTo(22, 12);
        back.lineTo(28, 18);
        back.lineTo(52, 18);
        back.lineTo(52, 26);
        p.setBrush(QColor(0xe8, 0xb8, 0x4a));
        p.drawPath(back);
        // The open front.
        QPainterPath front;
        front.moveTo(4, 54);
        front.lineTo(14, 28);
        front.lineTo(62, 28);
        front.lineTo(52, 54);
        front.closeSubpath();
        // The gradient runs vertically over the front's own height, from y 28 to y 54.
        QLinearGradient shade(0, 28, 0, 54);
        shade.setColorAt(0, QColor(0xff, 0xdc, 0x7a));
        shade.setColorAt(1, QColor(0xf0, 0xb8, 0x3c));
        p.setBrush(shade);
        p.drawPath(front);
    });
}

QIcon InformationIcon()
{
    return Drawn({32}, [](QPainter& p) { Sign(p, QColor(0x2a, 0x6f, 0xc9), "i"); });
}

QIcon HelpIcon()
{
    return Drawn({32}, [](QPainter& p) { Sign(p, QColor(0x2f, 0x8f, 0x5a), "?"); });
}

} // namespace zentrik::panel
