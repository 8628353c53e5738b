// The form's own parts: the header band, the tab frame with its page control, the message
// editor over the pages, and the bottom band with the autorun box and the four buttons.
#include "panel/layout/panel_layout.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace zentrik::panel {

namespace {

// Tabs of one height whatever the font, so the pages start where the rows expect them.
class PageTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(24);
        size.setWidth(size.width() + 12);
        return size;
    }
};

class PageControl final : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new PageTabBar(this)); }
};

QTimer* MakeTimer(QObject* owner, const char* name, int interval, bool singleShot)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

QString CaptionText(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void BuildLayout(QWidget* form, TWinT1Controls& ui)
{
    // Header band: the movie fills it.
    ui.Pn1 = MakeControl<QWidget>(form, "Pn1", layout::kHeader);
    // The band's own dark, until the movie draws over it.
    QPalette band = ui.Pn1->palette();
    band.setColor(QPalette::Window, QColor(0x1a, 0x23, 0x32));
    ui.Pn1->setPalette(band);
    ui.Pn1->setAutoFillBackground(true);
    ui.SFlash1 = MakeControl<movie::MovieWidget>(ui.Pn1, "SFlash1",
                                                 QRect(QPoint(0, 0), layout::kHeader.size()));
    // Its buttons are drawn by the movie; they are named by it.
    ui.SFlash1->setAccessibleName(QStringLiteral("Header"));

    // The tab frame.
    ui.FRW11 = MakeControl<QWidget>(form, "FRW11", layout::kFrame);
    ui.PageC1 = new PageControl(ui.FRW11);
    ui.PageC1->setObjectName(QStringLiteral("PageC1"));
    ui.PageC1->setGeometry(2, 0, layout::kFrame.width() - 4, layout::kFrame.height());
    ui.PageC1->setDocumentMode(false);
    ui.PageC1->setAccessibleName(QStringLiteral("Pages"));
    ui.TabSheet1 = new QWidget;
    ui.TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    ui.TabSheet2 = new QWidget;
    ui.TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    ui.TabSheet4 = new QWidget;
    ui.TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    ui.PageC1->addTab(ui.TabSheet1, QStringLiteral("Control"));
    ui.PageC1->addTab(ui.TabSheet2, QStringLiteral("Addition "));
    ui.PageC1->addTab(ui.TabSheet4, QStringLiteral("Pos/Size/Terminate"));
    // Read without the caption's trailing blank.
    ui.PageC1->tabBar()->setAccessibleTabName(1, QStringLiteral("Addition"));
    // "Addition " shows its tab only when the settings ask for it.
    ui.PageC1->setTabVisible(1, false);
    BuildControlPage(ui.TabSheet1, ui);
    BuildAdditionPage(ui.TabSheet2, ui);
    BuildPosSizePage(ui.TabSheet4, ui);

    // The message editor lies over the pages' content, not over their tabs.
    ui.RichEdit1 = MakeControl<QPlainTextEdit>(form, "RichEdit1", layout::kEditor);
    QFont editorFont(QStringLiteral("Arial"));
    editorFont.setPixelSize(16);
    editorFont.setStyleHint(QFont::SansSerif);
    ui.RichEdit1->setFont(editorFont);
    ui.RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ui.RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.RichEdit1->setFocusPolicy(Qt::ClickFocus);
    ui.RichEdit1->setTabChangesFocus(true);
    SetColour(ui.RichEdit1, SystemColour::Cream);
    SetFontColour(ui.RichEdit1, SystemColour::WindowText);
    ui.RichEdit1->setAccessibleName(QStringLiteral("Message editor"));
    ui.RichEdit1->hide();

    // Bottom band.
    ui.Pn2 = MakeControl<QWidget>(form, "Pn2", QRect(0, 382, 628, 37));
    auto* rule = new QFrame(ui.Pn2);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(4, 0, 620, 2);
    ui.CheckWin = MakeControl<QCheckBox>(ui.Pn2, "CheckWin", QRect(10, 9, 18, 18));
    ui.ChecWinLabel = MakeControl<QLabel>(ui.Pn2, "ChecWinLabel", QRect(30, 3, 180, 31));
    ui.ChecWinLabel->setTextFormat(Qt::PlainText);
    ui.ChecWinLabel->setBuddy(ui.CheckWin);
    // The label's caption (set at creation) is drawn on two padded lines; read as one line.
    ui.CheckWin->setAccessibleName(QStringLiteral("Auto run at Windows startup"));
    // The buttons are centred on their points (x, 399) of the client area.
    auto button = [&](const char* name, const char* text, QPoint point, int width) {
        const QPoint inBand = point - ui.Pn2->pos();
        auto* b = MakeControl<QPushButton>(
            ui.Pn2, name, QRect(inBand.x() - width / 2, inBand.y() - 12, width, 25));
        b->setText(QString::fromUtf8(text));
        b->setAutoDefault(false);
        return b;
    };
    ui.BBok = button("BBok", "OK", layout::kOkPoint, 90);
    ui.BBprimenit = button("BBprimenit", "Apply", layout::kApplyPoint, 90);
    ui.BBVremya = button("BBVremya", "Change time", layout::kChangeTimePoint, 100);
    ui.BBexit = button("BBexit", "Quit", layout::kQuitPoint, 90);
    QFont bold = ui.BBok->font();
    bold.setBold(true);
    ui.BBok->setFont(bold);

    ui.Im12 = MakeControl<QLabel>(form, "Im12", QRect(0, 0, 32, 32));
    ui.Im12->hide();

    ui.TimerExit = MakeTimer(form, "TimerExit", 100, false);
    ui.TimerVremyaVzagoloke = MakeTimer(form, "TimerVremyaVzagoloke", 1000, false);
    ui.TimerFl = MakeTimer(form, "TimerFl", 300, false);
    ui.Timer1 = MakeTimer(form, "Timer1", 200, false);

    // Tab order: the pages' controls, then the bottom band.
    QWidget::setTabOrder(ui.CheckWin, ui.BBok);
    QWidget::setTabOrder(ui.BBok, ui.BBprimenit);
    QWidget::setTabOrder(ui.BBprimenit, ui.BBVremya);
    QWidget::setTabOrder(ui.BBVremya, ui.BBexit);
}

void AlignSendBox(QWidget* form, TWinT1Controls& ui)
{
    const QPoint pageOrigin = ui.TabSheet1->mapTo(form, QPoint(0, 0));
    const QPoint shift = layout::kSendBoxOrigin - pageOrigin - ui.SendBox->pos();
    if (shift.isNull())
        return;
    ui.SendBox->move(ui.SendBox->pos() + shift);
    ui.STadd->move(ui.STadd->pos() + shift);
}

} // namespace zentrik::panel
