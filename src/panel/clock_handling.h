// The clock's position, size, opacity, date and seconds from the "Pos/Size/Terminate" page: Button1, Button2, TrackBar1 with Edit1, ShowDate and ShowSec.
#pragma once

namespace zentrik::panel {

class TWinT1;

class ClockHandling {
public:
    // Connects its handlers to the form's controls.
    explicit ClockHandling(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
