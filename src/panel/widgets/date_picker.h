// A date field with its own check box inside its frame: ticked means "this date", clear means
// "no date". Like the pickers users know from the panel's original toolkit, and unlike a plain
// QDateEdit, it reports one change signal for both the date and the box, and only when a value
// really changes, whether the user or the program changed it; the settings load relies on that.
#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QWidget>

class QDateEdit;

namespace zentrik::panel::widgets {

// The box inside the picker. Not a QCheckBox on purpose: it is part of the picker, not a control
// of the form of its own, so the window layer does not list it beside the picker's neighbours.
class DateBox final : public QAbstractButton {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DatePicker final : public QWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    QDate date() const;
    // Dates before the minimum are raised to it. Emits changed() only when the date differs.
    void setDate(const QDate& date);
    bool isChecked() const;
    // Emits changed() only when the state differs.
    void setChecked(bool checked);

    void setMinimumDate(const QDate& date);
    QDate minimumDate() const;
    // Dates past the maximum are lowered to it.
    void setMaximumDate(const QDate& date);
    QDate maximumDate() const;
    // A Qt date picture ("dd.MM.yyyy"); a four-digit year is shown with two when the picker is
    // too narrow for it.
    void setDisplayFormat(const QString& format);

    DateBox* box() const { return box_; }
    QDateEdit* edit() const { return edit_; }

    QSize sizeHint() const override;

signals:
    // The date or the box changed.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLook();

    DateBox* box_ = nullptr;
    QDateEdit* edit_ = nullptr;
};

} // namespace zentrik::panel::widgets
