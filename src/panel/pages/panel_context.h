// What the behaviour of the panel's pages works with: the form's controls, the panel's state,
// the facilities it acts through, the beeps, and the few form-wide commands a page's handler
// runs (the control lock, the full store, the header's re-enable timer). The form fills one for
// all its subsystems; a test can fill one to build a single subsystem on its own.
#pragma once

#include "panel/core/beeps.h"
#include "panel/core/clock_remote.h"
#include "panel/core/panel_state.h"
#include "panel/desktop/dialogs.h"
#include "panel/desktop/focus_flag.h"
#include "panel/layout/panel_controls.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zentrik::panel {

// What the form is given: where it lives and the facilities it acts through, so tests can run
// it on a simulated clock with recording stand-ins.
struct PanelServices {
    std::filesystem::path ProgramFolder;
    std::filesystem::path SettingsFolder;
    platform::Launcher* Launcher = nullptr;
    platform::TimeSource* Time = nullptr;
    platform::Sleeper* Sleeper = nullptr;
    ToneSink* Tones = nullptr;
    ClockRemote* Remote = nullptr;
    panel::Dialogs* Dialogs = nullptr;
    platform::LocaleFormats Formats = platform::LocaleFormats::Default();
    // The user's own time format (a Windows-style picture); without one the pickers' format is
    // made from the short time format.
    std::optional<std::string> STimeFormat;
    panel::BeepPath BeepPath = panel::BeepPath::KernelBeep;
};

struct PanelContext {
    TWinT1Controls& Ui;
    PanelState& State;
    const PanelServices& Services;
    ControlBeeps& Beeps;
    KeyboardFocusFlag& FocusFlag;
    // The panel's window: the owner of its dialogs, what the pointer's points are relative to.
    QWidget& Window;
    // The control lock and unlock of a long command.
    std::function<void()> ControlLock;
    std::function<void()> ControlUnlock;
    // The full store; false when a write failed, which has been reported.
    std::function<bool()> FullStore;
    // The application title, the caption of the panel's boxes.
    std::function<std::string()> ApplicationTitle;
    // Starts TimerFl (the header back after a dialog) unless it already runs.
    std::function<void()> StartTimerFl;
};

} // namespace zentrik::panel
