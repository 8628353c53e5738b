/*
 * Implements the window-layer remote. Each operation looks up the clock's command form anew by its
 * class and caption. For a control it then searches for a child with the control's class and, when
 * one is given, its caption. When nothing is found the operation returns false and sends nothing.
 * Presses are either posted or sent, text and close go as waited messages, and a kill first clears
 * the panel's session atoms and then ends the window's owner process.
 */
#include "panel/core/clock_remote.h"

#include "panel/core/panel_log.h"
#include "platform/log.h"
#include "platform/session/atoms.h"
#include "platform/window_layer/windows.h"
#include "settings/session_names.h"

#include <optional>

namespace zentrik::panel {

namespace p = platform;
namespace form = settings::command_form;

namespace {

p::HWND FindForm()
{
    return p::FindWindow(form::kClassName, form::kCaption);
}

p::HWND FindControl(const ClockRemote::Control& control)
{
    const p::HWND parent = FindForm();
    if (!parent)
        return {};
    // An empty caption becomes no caption at all, so the search matches the class alone.
    const std::optional<std::string_view> caption =
        control.Caption.empty() ? std::nullopt : std::optional<std::string_view>(control.Caption);
    // Searching after an empty handle starts from the form's first child.
    return p::FindWindowEx(parent, p::HWND{}, control.ClassName, caption);
}

// Exit code the procedure asks for; the window layer ends the process by a signal instead.
constexpr unsigned kKilledExitCode = 4;

} // namespace

void DeleteAtomIfPresent(std::string_view name)
{
    if (const p::Atom atom = p::GlobalFindAtom(name))
        p::GlobalDeleteAtom(atom);
}

bool WindowLayerRemote::ClockRunning()
{
    return static_cast<bool>(FindForm());
}

bool WindowLayerRemote::HasControl(const Control& control)
{
    return static_cast<bool>(FindControl(control));
}

bool WindowLayerRemote::PostedPress(const Control& control)
{
    const p::HWND target = FindControl(control);
    if (!target)
        return false;
    p::PostPress(target);
    return true;
}

bool WindowLayerRemote::SentPress(const Control& control)
{
    const p::HWND target = FindControl(control);
    if (!target)
        return false;
    p::SendPress(target);
    return true;
}

bool WindowLayerRemote::SetText(const Control& control, std::string_view text)
{
    const p::HWND target = FindControl(control);
    if (!target)
        return false;
    p::SendMessage(target, p::WM_SETTEXT, 0, 0, text);
    return true;
}

bool WindowLayerRemote::Close()
{
    const p::HWND target = FindForm();
    if (!target)
        return false;
    p::SendMessage(target, p::WM_CLOSE);
    return true;
}

bool WindowLayerRemote::KillByWindow(std::string_view className, std::string_view caption)
{
    // The atoms are cleared before the window is looked for, so they are gone even when no clock
    // is found.
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    DeleteAtomIfPresent(settings::session_names::kPanelClockAtom);
    const p::HWND window = p::FindWindow(className, caption);
    if (!window)
        return false;
    // The owner must answer for the window at its socket as that process; a directory entry
    // alone (a stale file, a reused process id) ends nothing.
    const pid_t owner = p::GetWindowThreadProcessId(window);
    // A process id of zero or below would name a process group rather than one process, so nothing
    // is signalled.
    if (owner <= 0) {
        qCWarning(log::panel, "the owner of %.*s could not be confirmed; nothing ended",
                  static_cast<int>(className.size()), className.data());
        return false;
    }
    return p::TerminateProcess(owner, kKilledExitCode);
}

} // namespace zentrik::panel
