#include "panel/skin_chooser.h"

#include "panel/main_form.h"

namespace zentrik::panel {

SkinChooser::SkinChooser(TWinT1& form) : form_(form)
{
    static_cast<void>(form_);
}

} // namespace zentrik::panel
