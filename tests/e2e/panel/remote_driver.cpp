// Runs the panel's operations on the clock from a shell, as the panel's commands run them:
//   panel_remote_driver running              exit 0 when the clock's command form exists
//   panel_remote_driver post-press CAPTION   the posted press of the clock's control
//   panel_remote_driver send-press CAPTION   the sent press
//   panel_remote_driver settext TEXT         set text of the clock's edit box
//   panel_remote_driver close                WM_CLOSE to the command form
//   panel_remote_driver kill                 the kill-by-window procedure on the command form
// Exit 0 when the target was found (and ended, for kill), 1 when not, 2 for a usage error.
#include "panel/core/clock_remote.h"
#include "settings/command_form.h"

#include <string_view>

namespace form = zentrik::settings::command_form;

namespace {

const form::Control* ControlCaptioned(std::string_view caption)
{
    for (const form::Control& c : form::kControls)
        if (c.Caption == caption)
            return &c;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    zentrik::panel::WindowLayerRemote remote;
    const std::string_view command = argc > 1 ? argv[1] : "";
    auto result = [](bool ok) { return ok ? 0 : 1; };
    if (argc == 2 && command == "running")
        return result(remote.ClockRunning());
    if (argc == 2 && command == "close")
        return result(remote.Close());
    if (argc == 2 && command == "kill")
        return result(remote.KillByWindow(form::kClassName, form::kCaption));
    if (argc == 3 && command == "settext")
        return result(remote.SetText(form::kOpacityEdit, argv[2]));
    if (argc == 3 && (command == "post-press" || command == "send-press")) {
        const form::Control* control = ControlCaptioned(argv[2]);
        if (control == nullptr)
            return 2;
        return result(command == "post-press" ? remote.PostedPress(*control)
                                              : remote.SentPress(*control));
    }
    return 2;
}
