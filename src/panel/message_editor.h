// The large message editor RichEdit1 over the pages: opened by a double click in one of the ten one-line edits (alarm messages, additional variables), closed by a double click or Enter, committed by Apply and OK.
#pragma once

namespace zentrik::panel {

class TWinT1;

class MessageEditor {
public:
    // Connects its handlers to the form's controls.
    explicit MessageEditor(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
