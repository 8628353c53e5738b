// The four alarm rows of the "Control" page: the switch rule, the start-up refresh (Timer1),
// the date rule, the Daily labels, the file choice and the pointer that follows the Tab key.
#pragma once

namespace zentrik::panel {

class TWinT1;

class AlarmRows {
public:
    // Connects its handlers to the form's controls.
    explicit AlarmRows(TWinT1& form);

    // Each row's Daily label is shown exactly while the row's date box is clear.
    void ShowDailyLabels();

    // Moves the mouse pointer to (x, y) of the form's client area, only while the
    // keyboard-focus flag is set: the pointer follows a focus the keyboard moved.
    void MovePointerTo(int x, int y);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
