/*
 * Builds the alarm note: a fixed-size window that stays on top, holding labels for the time, date,
 * snooze start, missed line, message and start failure. The constructor creates every widget,
 * hides the optional ones, and sets object names that the style sheet's selectors match. Each
 * setter fills a label, shows it and calls adjustSize so the fixed-size layout grows around it.
 * The buttons, Escape and the window's close button only emit signals; the window never hides or
 * closes itself, so the code that receives the signals decides. paintEvent draws an accent bar in
 * the wide left margin.
 */
#include "companions/notelet/note_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zentrik::companions {
namespace {

// The message and start-failure boxes get 380 - 50 = 330 pixels: the layout's left and right
// margins (30 + 20) are taken off.
constexpr int kWidth = 380;
// A taller message scrolls inside its box instead of making the note taller.
constexpr int kMessageMaxHeight = 260;
const QColor kAccent(0xe0, 0x7a, 0x2f);

// Selectors go by object name: "#Notelet" matches the window through kClassName, and the others
// match the names set in the constructor, so renaming a widget loses its look.
const char* kStyle = R"(
QWidget#Notelet { background: #fbf8f2; }
QLabel { color: #2b2a28; }
QLabel#Heading { color: #9a6a3c; font-weight: 600; letter-spacing: 1px; }
QLabel#Time { color: #1f1e1c; }
QLabel#Date, QLabel#Snoozed { color: #7a746b; }
QLabel#NotStarted, QLabel#Missed { color: #a33a1f; }
QLabel#Missed { font-weight: 600; }
QLabel#Message { color: #2b2a28; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QPushButton {
    background: #efe9df; color: #2b2a28; border: 1px solid #d9d0c2; border-radius: 6px;
    padding: 6px 10px; min-height: 20px;
}
QPushButton:hover { background: #e7dfd2; }
QPushButton:focus { border-color: #c98b52; }
QPushButton#Dismiss {
    background: #e07a2f; color: white; border-color: #c8661f; font-weight: 600;
}
QPushButton#Dismiss:hover { background: #d06c22; }
)";

} // namespace

NoteWindow::NoteWindow(const QString& message, const QString& iconPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QString::fromLatin1(kClassName));
    // A plain QWidget subclass paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStyle));
    // The caption is the message: what a task bar shows and what other programs find it by.
    setWindowTitle(message);
    // An empty path keeps the default icon.
    if (!iconPath.isEmpty())
        setWindowIcon(QIcon(iconPath));

    auto* heading = new QLabel(tr("ALARM"), this);
    heading->setObjectName(QStringLiteral("Heading"));
    QFont small = heading->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    heading->setFont(small);

    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("Time"));
    QFont big = time_->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setWeight(QFont::Light);
    time_->setFont(big);

    date_ = new QLabel(this);
    date_->setObjectName(QStringLiteral("Date"));
    snoozed_ = new QLabel(this);
    snoozed_->setObjectName(QStringLiteral("Snoozed"));
    snoozed_->hide();

    missed_ = new QLabel(this);
    missed_->setObjectName(QStringLiteral("Missed"));
    // Plain text, so a message that contains tags is shown literally rather than as rich text.
    missed_->setTextFormat(Qt::PlainText);
    missed_->hide();

    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont text = message_->font();
    text.setPointSizeF(text.pointSizeF() * 1.15);
    message_->setFont(text);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Message"));
    scroll->setWidget(message_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    const int textWidth = kWidth - 50;
    // The box is as tall as the wrapped text at 330 pixels plus 4, capped at the maximum: text 100
    // high gives 104, text 400 high gives 260 and scrolls.
    scroll->setFixedSize(textWidth,
                         std::min(message_->heightForWidth(textWidth) + 4, kMessageMaxHeight));
    // A missed alarm without a message still makes a note; an empty box would only add a gap.
    if (message.isEmpty())
        scroll->hide();

    notStarted_ = new QLabel(this);
    notStarted_->setObjectName(QStringLiteral("NotStarted"));
    notStarted_->setTextFormat(Qt::PlainText);
    notStarted_->setWordWrap(true);
    notStarted_->setFixedWidth(textWidth);
    notStarted_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notStarted_->setAccessibleName(tr("Could not start"));
    notStarted_->hide();

    auto* snooze5 = new QPushButton(tr("Snooze 5 min"), this);
    snooze5->setObjectName(QStringLiteral("Snooze5"));
    auto* snooze10 = new QPushButton(tr("Snooze 10 min"), this);
    snooze10->setObjectName(QStringLiteral("Snooze10"));
    auto* dismiss = new QPushButton(tr("Dismiss"), this);
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    dismiss->setDefault(true);
    for (QPushButton* b : {snooze5, snooze10, dismiss})
        b->setCursor(Qt::PointingHandCursor);
    // Only the minutes are passed on; the window starts no timer itself.
    connect(snooze5, &QPushButton::clicked, this, [this] { emit snoozeClicked(5); });
    connect(snooze10, &QPushButton::clicked, this, [this] { emit snoozeClicked(10); });
    connect(dismiss, &QPushButton::clicked, this, &NoteWindow::dismissClicked);

    auto* whenRow = new QHBoxLayout;
    whenRow->addWidget(time_, 0, Qt::AlignBottom);
    auto* dateColumn = new QVBoxLayout;
    dateColumn->addStretch();
    dateColumn->addWidget(date_);
    dateColumn->addWidget(snoozed_);
    whenRow->addSpacing(8);
    whenRow->addLayout(dateColumn);
    whenRow->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(snooze5);
    buttons->addWidget(snooze10);
    buttons->addStretch();
    buttons->addWidget(dismiss);

    auto* layout = new QVBoxLayout(this);
    // Room on the left for the accent bar.
    layout->setContentsMargins(30, 16, 20, 16);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addLayout(whenRow);
    layout->addSpacing(6);
    layout->addWidget(missed_);
    layout->addWidget(scroll);
    layout->addWidget(notStarted_);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    // Sized by its content: no maximise button, no resizing.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dismiss->setFocus();
}

void NoteWindow::setWhen(const QString& time, const QString& date)
{
    time_->setText(time);
    date_->setText(date);
    // A longer time or date string widens the row, so the size is recomputed.
    adjustSize();
}

void NoteWindow::setSnoozedSince(const QString& time)
{
    // For example "07:00" gives "rang at 07:00".
    snoozed_->setText(tr("rang at %1").arg(time));
    snoozed_->show();
    adjustSize();
}

void NoteWindow::setMissed(const QString& line)
{
    missed_->setText(line);
    missed_->show();
    adjustSize();
}

void NoteWindow::setNotStarted(const QString& line)
{
    notStarted_->setText(line);
    // A screen reader then reads the failure itself rather than the generic name set in the
    // constructor.
    notStarted_->setAccessibleName(line);
    notStarted_->show();
    adjustSize();
}

void NoteWindow::placeOnScreen(int stack)
{
    // Called first so that width() and height() are final before the position is computed from
    // them.
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the window stays where the system places it.
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // The clock's face sits in the top-right corner by default; the notes go below it.
    const int step = 36;
    // With stack % 8, a ninth note starts over at the first position. For example, stack 3 on a
    // screen whose available right edge is 1919, with the note 380 wide: x = 1919 - 380 - 24 - 54
    // = 1461 and y = top + 150 + 108.
    const int x = area.right() - width() - 24 - (stack % 8) * step / 2;
    const int y = area.top() + 150 + (stack % 8) * step;
    // x never goes left of the screen, and y never puts the bottom below the screen, unless the
    // note is taller than the screen, in which case its top is pinned to the area's top.
    move(std::max(area.left(), x), std::min(y, std::max(area.top(), area.bottom() - height())));
}

void NoteWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close button dismisses the note.
    event->ignore();
    // Ignoring the event keeps the window open; the slot that handles dismissClicked decides
    // whether to hide it.
    emit dismissClicked();
}

void NoteWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit dismissClicked();
        return;
    }
    // Other keys go to the base handler, so the buttons' own keyboard handling is unchanged.
    QWidget::keyPressEvent(event);
}

void NoteWindow::paintEvent(QPaintEvent* event)
{
    // The styled background is painted first, so the bar lands on top of it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    // The bar lies inside the 30-pixel left margin, and its 16-pixel insets at top and bottom
    // match the layout's vertical margins.
    bar.addRoundedRect(QRectF(10, 16, 6, height() - 32), 3, 3);
    painter.fillPath(bar, kAccent);
}

} // namespace zentrik::companions
