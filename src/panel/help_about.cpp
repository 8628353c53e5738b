/*
 * Supplies the help document's path, the panel's window icon drawn in code, and TDlgA, the
 * fixed-size About dialog. TDlgA builds all its children with absolute geometry in its
 * constructor. The dialog's event filter makes the address label act as a link: a left click goes
 * to Label6Click and on to the launcher, while OK accepts the dialog. showEvent centres the dialog
 * over its parent each time it appears.
 */
#include "panel/help_about.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace zentrik::panel {

namespace {
constexpr int kAboutWidth = 313;
constexpr int kAboutHeight = 203;
// The show-command value passed to the launcher when the address is opened.
constexpr int kShowNormal = 1;
} // namespace

std::filesystem::path HelpDocument(const std::filesystem::path& programFolder)
{
    const std::filesystem::path twin = programFolder / "Clk" / "Help.html";
    std::error_code ec;
    // The .html twin wins when it is a regular file; otherwise the .hta path is returned whether
    // or not it exists.
    if (std::filesystem::is_regular_file(twin, ec))
        return twin;
    return programFolder / "Clk" / "Help.hta";
}

QIcon PanelIcon()
{
    QIcon icon;
    // Each size gets its own pixmap, drawn on a 64-unit canvas scaled to fit. For side 16 the
    // scale is 0.25, so the face of radius 28 comes out at a radius of 7 pixels.
    for (int side : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = side / 64.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(0x1a, 0x23, 0x32), 5));
        p.setBrush(QColor(0xfb, 0xf7, 0xee));
        p.drawEllipse(QPointF(32, 32), 28, 28);
        p.setPen(QPen(QColor(0x56, 0x69, 0x8a), 2.5));
        // Twelve ticks, one every π/6, each drawn from radius 20 to 24. Taking x from the sine and
        // y from minus the cosine puts tick 0 straight above the centre, and the ticks run
        // clockwise from there.
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            p.drawLine(QPointF(32 + 20 * std::sin(a), 32 - 20 * std::cos(a)),
                       QPointF(32 + 24 * std::sin(a), 32 - 24 * std::cos(a)));
        }
        p.setPen(QPen(QColor(0x1a, 0x23, 0x32), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(32, 15));
        p.drawLine(QPointF(32, 32), QPointF(44, 38));
        p.setPen(QPen(QColor(0x2f, 0x9f, 0xe0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 32), QPointF(20, 46));
        // The painter has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// It stays above other windows, and because setModal(true) makes it application-modal, it blocks
// input to the application's other windows while open.
TDlgA::TDlgA(platform::Launcher& launcher, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      launcher_(launcher)
{
    setObjectName(QStringLiteral("DlgA"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setFixedSize(kAboutWidth, kAboutHeight);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 148);

    const QPixmap info =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
    // Both corner icons show the style's information icon at 32 pixels.
    auto icon = [&](const char* name, int x) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(x, 24, 32, 32);
        label->setPixmap(info);
        return label;
    };
    Im = icon("Im", 24);
    Im1 = icon("Im1", 257);

    auto label = [&](const char* name, const char* text, const QRect& geometry) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(geometry);
        return l;
    };
    Label2 = label("Label2", "Version 1.2", QRect(60, 22, 193, 22));
    QFont big = Label2->font();
    big.setBold(true);
    big.setPixelSize(15);
    Label2->setFont(big);
    Label3 = label("Label3", "for Windows XP", QRect(60, 44, 193, 16));

    auto line = [&](const char* name, int y) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(20, y, 273, 2);
        return f;
    };
    Bevel2 = line("Bevel2", 76);

    Label6 = label("Label6", kMakerAddress, QRect(20, 94, 273, 20));
    QFont link = Label6->font();
    link.setBold(true);
    link.setUnderline(true);
    Label6->setFont(link);
    Label6->setForegroundRole(QPalette::Link);
    Label6->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the dialog filters Label6's mouse events to turn a click
    // into Label6Click.
    Label6->installEventFilter(this);
    Bevel3 = line("Bevel3", 132);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    QFont bold = OKBtn->font();
    bold.setBold(true);
    OKBtn->setFont(bold);
    OKBtn->setGeometry(119, 166, 75, 27);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlgA::Label6Click()
{
    launcher_.shellExecute("", kMakerAddress, "", {}, kShowNormal);
}

void TDlgA::showEvent(QShowEvent* event)
{
    // Centred over the main form.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // The dialog's frame centre is placed on the owner's frame centre before the base class
        // shows it.
        move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
}

bool TDlgA::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release inside the label opens the address, so pressing and then dragging
    // off the label cancels. That event is consumed, and every other event goes on to QDialog.
    if (watched == Label6 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && Label6->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Label6Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zentrik::panel
