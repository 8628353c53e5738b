/*
 * Keeps a reference to the form; the constructor only stores it.
 */
#include "panel/message_editor.h"

#include "panel/main_form.h"

namespace zentrik::panel {

MessageEditor::MessageEditor(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
