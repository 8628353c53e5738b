// Close, Restart and Uninstall of the clock (BBUnLoad, BBRun, BBUnInst). Each runs to its end
// inside the click with fixed waits, never asking whether the clock really ended: the
// kill-by-window procedure simply finds nothing once the clock's form is gone. The control
// lock and the disabled frame keep a second action from starting meanwhile.
#pragma once

#include "panel/pages/panel_context.h"
#include "settings/session_names.h"

#include <QObject>

namespace zentrik::panel {

inline constexpr const char* kClockAtom = settings::session_names::kClockAtom;
inline constexpr const char* kUninstallQuestion = "Do you really want to uninstall the Clock?";
// The first letter is the Cyrillic capital Es (U+0421).
inline constexpr const char* kNoUninstaller =
    "\xD0\xA1"
    "annot find the uninstall program.\rDelete the directory manually.";

class Termination final : public QObject {
public:
    // Connects its handlers to the form's controls.
    explicit Termination(PanelContext& context);

    void BBUnLoadClick();
    void BBRunClick();
    void BBUnInstClick();

private:
    void KillClock();
    PanelContext& ctx_;
};

} // namespace zentrik::panel
