/*
 * Wires Button2 to its handler, which posts the clock's top-screen press to end position-and-size
 * mode, enables Button1 again and plays the short chime.
 */
#include "panel/clock_handling.h"

#include "panel/main_form.h"

#include <QPushButton>

namespace zentrik::panel {

namespace form = settings::command_form;

ClockHandling::ClockHandling(TWinT1& form) : form_(form)
{
    QObject::connect(form_.ui().Button2, &QPushButton::clicked, &form_, [this] { Button2Click(); });
}

void ClockHandling::Button2Click()
{
    form_.services().remote->PostedPress(form::kSetTopScreen);
    form_.ui().Button1->setEnabled(true);
    form_.beeps().ShortChime();
}

} // namespace zentrik::panel
