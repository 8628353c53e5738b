#include "panel/termination.h"

#include "panel/main_form.h"

namespace zentrik::panel {

Termination::Termination(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
