/*
 * Keeps a reference to the form for the Additions page's handlers.
 */
#include "panel/additions.h"

#include "panel/main_form.h"

namespace zentrik::panel {

Additions::Additions(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
