// The four alarm rows of the "Control" page: the switch rule, the start-up refresh (Timer1),
// the date rule, the Daily labels, the file choice and the pointer that follows the Tab key.
//
// Rows are numbered from 0 at the top here (row 0 edits slot Vddd). Nothing in a row talks to
// the clock or the settings file: the rows' values go out with the next Apply or OK.
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>
#include <QPoint>

#include <array>
#include <cstddef>

class QWidget;

namespace zentrik::panel {

inline constexpr const char* kLineBreakInFileName =
    "This file's name holds a line break. An alarm cannot open it: rename the file, or choose "
    "another one.";

class AlarmRows final : public QObject {
public:
    // Connects its handlers to the form's controls and starts Timer1: the form is being created.
    explicit AlarmRows(PanelContext& context);

    // Each row's Daily label is shown exactly while the row's date box is clear.
    void ShowDailyLabels();

    // The switch rule: the row's look follows its switch (FRW11CheckVdddClick ...).
    void SwitchClick(std::size_t row);
    // The start-up refresh, once: gives rows loaded as off their look.
    void Timer1Timer();
    // The date rule (FRW11Date_1Change ...).
    void DateChange(std::size_t row);
    // The file choice with OpenDialog1 (FRW11BitBtn1Click ...).
    void FileButtonClick(std::size_t row);
    // What the row's file dialog gives back: the row's file, unless its name holds a line break,
    // which the one-line field would change on its way to the clock (a box says so then).
    void TakeChosenFile(std::size_t row, const QString& chosen);

    // Moves the mouse pointer to (x, y) of the form's client area, only while the
    // keyboard-focus flag is set: the pointer follows a focus the keyboard moved.
    void MovePointerTo(int x, int y);
    // The fixed point of a control that moves the pointer when it gets the focus (a row control
    // or one of the four bottom buttons), if `control` is one.
    bool PointOf(const QWidget* control, QPoint& point) const;

private:
    void RowOn(std::size_t row, bool setDateColour);
    void RowOff(std::size_t row);
    // A control of the form got the keyboard focus from `old`.
    void FocusChanged(QWidget* old, QWidget* now);

    PanelContext& ctx_;
    // Each date box's state as the date rule last saw it.
    std::array<bool, 4> boxTicked_{};
    // The form's window has had the focus once.
    bool activated_ = false;
};

} // namespace zentrik::panel
