#include "panel/header_commands.h"

#include "panel/main_form.h"

namespace zentrik::panel {

HeaderCommands::HeaderCommands(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
