#include "panel/widgets/date_picker.h"

#include "panel/widgets/time_picker.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace zentrik::panel::widgets {

namespace {
// Room the frame takes on each side, and the box's side.
constexpr int kInset = 2;
constexpr int kBoxSide = 13;
// The calendar's drop-down arrow and the field's own margins.
constexpr int kArrowWidth = 18;
constexpr int kTextMargins = 6;
} // namespace

DateBox::DateBox(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize DateBox::sizeHint() const
{
    return {kBoxSide + 4, kBoxSide + 4};
}

void DateBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect((width() - kBoxSide) / 2, (height() - kBoxSide) / 2, kBoxSide, kBoxSide);
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown())
        option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = option.rect.adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

DatePicker::DatePicker(QWidget* parent) : QWidget(parent)
{
    box_ = new DateBox(this);
    edit_ = new DateField(this);
    edit_->setFrame(false);
    edit_->setCalendarPopup(true);
    edit_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit_->setAutoFillBackground(false);
    edit_->setDate(QDate::currentDate());
    // One Tab stop, the box; the arrow keys move between the box and the date, as in the
    // pickers users know.
    edit_->setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(box_);
    box_->installEventFilter(this);
    edit_->installEventFilter(this);
    setAttribute(Qt::WA_Hover);

    connect(box_, &QAbstractButton::toggled, this, [this] {
        updateLook();
        emit changed();
    });
    connect(edit_, &QDateEdit::dateChanged, this, [this] { emit changed(); });
    updateLook();
}

QDate DatePicker::date() const
{
    return edit_->date();
}

void DatePicker::setDate(const QDate& date)
{
    // QDateEdit emits dateChanged only for a different date, which is the rule wanted here.
    edit_->setDate(date);
}

bool DatePicker::isChecked() const
{
    return box_->isChecked();
}

void DatePicker::setChecked(bool checked)
{
    box_->setChecked(checked);
}

void DatePicker::setMinimumDate(const QDate& date)
{
    edit_->setMinimumDate(date);
}

QDate DatePicker::minimumDate() const
{
    return edit_->minimumDate();
}

void DatePicker::setMaximumDate(const QDate& date)
{
    edit_->setMaximumDate(date);
}

QDate DatePicker::maximumDate() const
{
    return edit_->maximumDate();
}

void DatePicker::setDisplayFormat(const QString& format)
{
    // What the picker's width leaves for the text beside the box and the drop-down arrow. A
    // four-digit year that does not fit there is shown with two digits, rather than cut.
    const int side = height() - 2 * kInset;
    const int room = width() - 2 * kInset - side - kArrowWidth - kTextMargins;
    const QDate widest(2028, 12, 28);
    QString shown = format;
    if (shown.contains(QLatin1String("yyyy"))
        && edit_->fontMetrics().horizontalAdvance(QLocale::c().toString(widest, shown)) > room)
        shown.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    edit_->setDisplayFormat(shown);
}

QSize DatePicker::sizeHint() const
{
    return {99, 21};
}

void DatePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (box_->hasFocus() || edit_->hasFocus())
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == box_ && key == Qt::Key_Right) {
            edit_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == edit_ && key == Qt::Key_Left && edit_->currentSectionIndex() == 0) {
            box_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        updateLook();
    QWidget::changeEvent(event);
}

void DatePicker::resizeEvent(QResizeEvent*)
{
    const int h = height() - 2 * kInset;
    box_->setGeometry(kInset, kInset, h, h);
    edit_->setGeometry(kInset + h, kInset, width() - 2 * kInset - h, h);
}

// A clear box greys the date out, as "no date" reads in the pickers users know.
void DatePicker::updateLook()
{
    QPalette p = edit_->palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setColor(QPalette::Text, box_->isChecked()
                                   ? palette().color(group, QPalette::Text)
                                   : palette().color(QPalette::Disabled, QPalette::Text));
    p.setColor(QPalette::Base, palette().color(group, QPalette::Base));
    p.setColor(QPalette::Window, palette().color(group, QPalette::Base));
    edit_->setPalette(p);
    update();
}

} // namespace zentrik::panel::widgets
