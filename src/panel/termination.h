// Close, Restart and Uninstall of the clock (BBUnLoad, BBRun, BBUnInst).
#pragma once

namespace zentrik::panel {

class TWinT1;

class Termination {
public:
    // Connects its handlers to the form's controls.
    explicit Termination(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
