#include "panel/apply.h"

#include "panel/main_form.h"

namespace zentrik::panel {

ApplyCommands::ApplyCommands(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
