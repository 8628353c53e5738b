// The window layer: top-level windows and their child controls, found by class and caption
// across processes, and the messages other programs send them.
//
// A process that owns such windows publishes them in the window directory (in the runtime
// folder) and serves messages for them on a Unix-domain socket; see window_layer/qt/window_host.h for
// the owner's side. This header is the caller's side and needs no Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zentrik::platform {

// A window of some process. Valid only while its owner lives; look it up anew for every use.
struct HWND {
    pid_t pid = 0;
    std::uint64_t ownerStart = 0; // the owner's start time, so a reused pid is not mistaken for it
    std::uint32_t id = 0;         // window number within the owner; 0 = no window
    explicit operator bool() const noexcept { return id != 0; }
    friend bool operator==(const HWND&, const HWND&) = default;
};

inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;

// Class and caption compare as whole texts without regard to case; no caption = any caption.
// The caption compared is the current one, also of a window whose caption changes every
// second (its owner is asked; one that does not answer within a second is judged by the
// caption it published last).
HWND FindWindow(std::string_view className, std::optional<std::string_view> caption);
// The first direct child of `parent` after `childAfter` (or the first when it is empty) that
// matches. With no parent, the top-level windows are searched, as with the desktop as parent.
HWND FindWindowEx(HWND parent, HWND childAfter, std::string_view className,
                  std::optional<std::string_view> caption);

// Queues the message and returns at once (after a short wait at most, when the owner has
// stopped taking messages in); false when the window's owner is gone or not taking messages.
// A window its living owner has withdrawn ignores what is posted to it.
bool PostMessage(HWND window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                 std::string_view text = {});

// Returns when the owner has handled the message; nullopt when the window or its owner is gone
// (or goes away while the send waits). A slow owner is waited for. Sent from the thread that
// serves the windows to one of its own, the message is handled in place.
// WM_SETTEXT answers 1, WM_GETTEXT the length of the caption in bytes (GetWindowText gives the
// text); the mouse messages, WM_CLOSE and messages the window has no use for answer 0.
std::optional<std::intptr_t> SendMessage(HWND window, unsigned message, std::uintptr_t wParam = 0,
                                         std::intptr_t lParam = 0, std::string_view text = {});

// A click its sender does not wait for: WM_LBUTTONDOWN twice, then WM_LBUTTONUP twice, yielding
// the processor between them. The owner takes down, down, up, up as one click. False when a
// message could not be queued (the window or its owner is gone).
bool PostPress(HWND control);

// A click that returns once the owner has handled it: WM_LBUTTONDOWN then WM_LBUTTONUP, sent.
// False when the window or its owner went away first.
bool SendPress(HWND control);

// The window's caption (a control's text) as its owner has it now, in UTF-8, at most
// 64 KiB of it; nothing when the window or its owner is gone. A slow owner is
// waited for.
std::optional<std::string> GetWindowText(HWND window);

// Asks the owner to raise and activate its top-level window.
bool SetForegroundWindow(HWND window);

// The owner's process id, 0 when the window is gone. The owner must answer at its socket as
// that process: an entry in the directory alone is not believed.
pid_t GetWindowThreadProcessId(HWND window);

// Ends the process at once. POSIX cannot impose an exit code from outside: the process ends by
// SIGKILL, not with the exit code the caller names. A pid that GetWindowThreadProcessId gave is
// ended through a process descriptor taken when the owner was confirmed, so when that process
// has ended in between, a new process that got its pid is not touched (false is returned).
bool TerminateProcess(pid_t pid, unsigned exitCode);

struct WindowInfo {
    HWND Handle;
    std::string ClassName;
    std::string Caption;         // the current one, as FindWindow compares it
    std::optional<bool> Checked; // a check box's state as its owner last published it
    std::vector<WindowInfo> Children;
};

// Every live top-level window in the directory, with its children.
std::vector<WindowInfo> EnumWindows();

} // namespace zentrik::platform
