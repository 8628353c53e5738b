// The "Addition " page: the six free texts with their colour rule and send buttons (BBS, BBSh) and the delay SpinEditEDelay.
#pragma once

namespace zentrik::panel {

class TWinT1;

class Additions {
public:
    // Connects its handlers to the form's controls.
    explicit Additions(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
