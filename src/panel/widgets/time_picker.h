// A time of day shown in a display format: the arrow keys and the spin arrows change the field
// under the caret, and Tab leaves the control, as in the time pickers users know (a plain
// QTimeEdit keeps Tab for moving between its fields).
#pragma once

#include <QDateEdit>
#include <QTimeEdit>

namespace zentrik::panel::widgets {

class TimePicker final : public QTimeEdit {
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// The date field inside DatePicker, with the same Tab rule.
class DateField final : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

} // namespace zentrik::panel::widgets
