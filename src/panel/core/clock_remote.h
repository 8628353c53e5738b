// The panel's hands on a running clock: its command form and controls, found by class and
// caption through the window layer and looked up anew for every operation (no handle is kept),
// and the kill-by-window procedure that ends a clock that will not close.
#pragma once

#include "settings/command_form.h"

#include <string_view>

namespace zentrik::panel {

class ClockRemote {
public:
    using Control = settings::command_form::Control;
    virtual ~ClockRemote() = default;

    // Whether the clock's command form exists: the clock runs exactly when it does.
    virtual bool ClockRunning() = 0;
    // Whether the form has the control (class and caption; an empty caption matches any).
    virtual bool HasControl(const Control& control) = 0;
    // Down, down, up, up, not waited for. False (nothing sent) when the control was not found.
    virtual bool PostedPress(const Control& control) = 0;
    // Down then up, each waited for until the clock has handled it. False when not found.
    virtual bool SentPress(const Control& control) = 0;
    // WM_SETTEXT, waited for. False when not found.
    virtual bool SetText(const Control& control, std::string_view text) = 0;
    // WM_CLOSE to the command form, waited for. False when there is no form.
    virtual bool Close() = 0;
    // Deletes the atom kPanelOkAtom twice and kPanelClockAtom once (settings/session_names.h),
    // then ends the process that owns the top-level window of that class and caption. False when
    // there was none to end.
    virtual bool KillByWindow(std::string_view className, std::string_view caption) = 0;
};

// The real one, over the window layer and the session's atoms.
class WindowLayerRemote final : public ClockRemote {
public:
    bool ClockRunning() override;
    bool HasControl(const Control& control) override;
    bool PostedPress(const Control& control) override;
    bool SentPress(const Control& control) override;
    bool SetText(const Control& control, std::string_view text) override;
    bool Close() override;
    bool KillByWindow(std::string_view className, std::string_view caption) override;
};

// Looks the atom up and deletes it when it exists.
void DeleteAtomIfPresent(std::string_view name);

} // namespace zentrik::panel
