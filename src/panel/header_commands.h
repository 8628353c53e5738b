// The header movie's commands (SFlash1's FSCommand): scale mode, restart, apply, skin selection, Flvrs files, opening documents, focus.
#pragma once

namespace zentrik::panel {

class TWinT1;

class HeaderCommands {
public:
    // Connects its handlers to the form's controls.
    explicit HeaderCommands(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
