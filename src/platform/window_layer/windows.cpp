#include "platform/window_layer/windows.h"

#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/transport_p.h"

#include <sched.h>

namespace zentrik::platform {
namespace {

// How long a lookup waits for an owner to tell a caption that changes too often to be kept in
// its entry. An owner busy for longer is judged by the caption its entry holds: a lookup never
// hangs on a busy owner.
constexpr std::chrono::milliseconds kCaptionPatience{1000};

HWND HandleOf(const directory::Entry& entry, const directory::Window& w)
{
    return HWND{entry.Pid, entry.Start, w.Id};
}

std::optional<std::string> AskCaption(const HWND& window, transport::Clock::time_point deadline)
{
    wire::Frame frame;
    frame.Type = wire::Kind::Send;
    frame.Message = WM_GETTEXT;
    frame.Window = window.id;
    std::optional<transport::Answer> answer = transport::Deliver(window, frame, deadline);
    if (!answer)
        return std::nullopt;
    return std::move(answer->Text);
}

// The caption as it is now: the entry's, or the owner's own word for one that keeps changing.
std::string CurrentCaption(const directory::Entry& entry, const directory::Window& w)
{
    if (!w.Changing)
        return w.Caption;
    return AskCaption(HandleOf(entry, w), transport::Clock::now() + kCaptionPatience)
        .value_or(w.Caption);
}

bool Matches(const directory::Entry& entry, const directory::Window& w, std::string_view className,
             std::optional<std::string_view> caption)
{
    return directory::SameText(w.ClassName, className)
           && (!caption || directory::SameText(CurrentCaption(entry, w), *caption));
}

const directory::Entry* EntryOf(const std::vector<directory::Entry>& entries, const HWND& window)
{
    for (const directory::Entry& e : entries)
        if (e.Pid == window.pid && e.Start == window.ownerStart)
            return &e;
    return nullptr;
}

wire::Frame MakeFrame(wire::Kind kind, unsigned message, std::uintptr_t wParam,
                      std::intptr_t lParam, std::string_view text)
{
    wire::Frame frame;
    frame.Type = kind;
    frame.Message = message;
    frame.WParam = wParam;
    frame.LParam = lParam;
    frame.Text.assign(text);
    return frame;
}

} // namespace

HWND FindWindow(std::string_view className, std::optional<std::string_view> caption)
{
    return FindWindowEx(HWND{}, HWND{}, className, caption);
}

HWND FindWindowEx(HWND parent, HWND childAfter, std::string_view className,
                  std::optional<std::string_view> caption)
{
    const std::vector<directory::Entry> entries = directory::LiveEntries();
    // No parent: the top-level windows of every owner, as with the desktop as parent.
    bool passed = !childAfter;
    std::vector<HWND> matches;
    for (const directory::Entry& entry : entries) {
        if (parent && (entry.Pid != parent.pid || entry.Start != parent.ownerStart))
            continue;
        for (const directory::Window& w : entry.Windows) {
            if (w.Parent != parent.id)
                continue;
            if (!passed) {
                passed = HandleOf(entry, w) == childAfter;
                continue;
            }
            // One window per owner: the owner's first match.
            if (Matches(entry, w, className, caption)
                && (matches.empty() || matches.back().pid != entry.Pid)) {
                matches.push_back(HandleOf(entry, w));
                break;
            }
        }
    }
    // An entry alone proves nothing (one naming a live process that serves no windows): when
    // owners compete, the first that answers at its socket is the one.
    if (matches.size() > 1)
        for (const HWND& candidate : matches)
            if (transport::OwnerReachable(candidate))
                return candidate;
    return matches.empty() ? HWND{} : matches.front();
}

bool PostMessage(HWND window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::string_view text)
{
    wire::Frame frame = MakeFrame(wire::Kind::Post, message, wParam, lParam, text);
    frame.Window = window.id;
    return transport::Deliver(window, frame).has_value();
}

std::optional<std::intptr_t> SendMessage(HWND window, unsigned message, std::uintptr_t wParam,
                                         std::intptr_t lParam, std::string_view text)
{
    wire::Frame frame = MakeFrame(wire::Kind::Send, message, wParam, lParam, text);
    frame.Window = window.id;
    std::optional<transport::Answer> answer = transport::Deliver(window, frame);
    if (!answer)
        return std::nullopt;
    return answer->Result;
}

std::optional<std::string> GetWindowText(HWND window)
{
    return AskCaption(window, transport::kForever);
}

bool PostPress(HWND control)
{
    if (!control)
        return false;
    bool ok = true;
    for (unsigned message : {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP}) {
        ok = PostMessage(control, message) && ok;
        sched_yield();
    }
    return ok;
}

bool SendPress(HWND control)
{
    return control && SendMessage(control, WM_LBUTTONDOWN).has_value()
           && SendMessage(control, WM_LBUTTONUP).has_value();
}

bool SetForegroundWindow(HWND window)
{
    wire::Frame frame = MakeFrame(wire::Kind::Post, wire::kForegroundMessage, 0, 0, {});
    frame.Window = window.id;
    return transport::Deliver(window, frame).has_value();
}

pid_t GetWindowThreadProcessId(HWND window)
{
    if (!window)
        return 0;
    const std::vector<directory::Entry> entries = directory::LiveEntries();
    if (const directory::Entry* entry = EntryOf(entries, window))
        for (const directory::Window& w : entry->Windows)
            if (w.Id == window.id)
                return transport::OwnerConfirmed(window) ? entry->Pid : 0;
    return 0;
}

bool TerminateProcess(pid_t pid, unsigned /*exitCode*/)
{
    // 0 and negative numbers name process groups (or everything) to kill(): never that.
    if (pid <= 0)
        return false;
    return transport::EndProcess(pid);
}

std::vector<WindowInfo> EnumWindows()
{
    std::vector<WindowInfo> result;
    for (const directory::Entry& entry : directory::LiveEntries()) {
        for (const directory::Window& w : entry.Windows) {
            WindowInfo info{
                HandleOf(entry, w), w.ClassName, CurrentCaption(entry, w), w.Checked, {}};
            if (w.Parent == 0) {
                result.push_back(std::move(info));
                continue;
            }
            // Children follow their top-level window in the entry.
            for (auto it = result.rbegin(); it != result.rend(); ++it)
                if (it->Handle.pid == entry.Pid && it->Handle.id == w.Parent) {
                    it->Children.push_back(std::move(info));
                    break;
                }
        }
    }
    return result;
}

} // namespace zentrik::platform
