// Runs the panel's clock operations from a shell, as the panel's commands run them:
//   panel_remote_driver kill           the kill-by-window procedure on the clock's command form
//   panel_remote_driver running        exit 0 when the clock's command form exists
#include "panel/clock_remote.h"
#include "settings/command_form.h"

#include <cstring>

int main(int argc, char** argv)
{
    using namespace zentrik;
    panel::WindowLayerRemote remote;
    if (argc == 2 && std::strcmp(argv[1], "kill") == 0)
        return remote.KillByWindow(settings::command_form::kClassName,
                                   settings::command_form::kCaption)
                   ? 0
                   : 1;
    if (argc == 2 && std::strcmp(argv[1], "running") == 0)
        return remote.ClockRunning() ? 0 : 1;
    return 2;
}
