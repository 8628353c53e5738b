#include "panel/clock_handling.h"

#include "panel/main_form.h"

namespace zentrik::panel {

ClockHandling::ClockHandling(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
