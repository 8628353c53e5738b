// OK (BBok) and Apply (BBprimenit): the header variables, the editor's commit, the full store, the clock's reload press, the autorun entry and the short chime.
#pragma once

namespace zentrik::panel {

class TWinT1;

class ApplyCommands {
public:
    // Connects its handlers to the form's controls.
    explicit ApplyCommands(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
