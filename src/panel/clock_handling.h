// The clock's position, size, opacity, date and seconds from the "Pos/Size/Terminate" page: Button1, Button2, TrackBar1 with Edit1, ShowDate and ShowSec.
#pragma once

namespace zentrik::panel {

class TWinT1;

class ClockHandling {
public:
    // Connects its handlers to the form's controls.
    explicit ClockHandling(TWinT1& form);

    // End Pos/Size. Also what Apply runs: it must work while the page's frame is disabled, where
    // a click on the button would not reach it.
    void Button2Click();

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
