// A private Wayland session for tests: GNOME's compositor (mutter) or Plasma's (kwin_wayland)
// running headless on a virtual 1280 x 800 monitor, with XWayland, its own session bus and its
// own runtime folder; the X display XWayland opens there is where the X11 side is observed.
// Everything it started ends with the object.
#pragma once

#include "xdesktop.h"

#include <xcb/xcb.h>

#include <QImage>
#include <QRegion>
#include <QVariantList>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentrik::testing {

enum class Compositor { Mutter, KWin };

// "mutter", "kwin": for test names and messages.
const char* CompositorName(Compositor which);

// The compositor is not installed, or this machine does not let it run; what() says which.
class SessionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WaylandSession {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;

    // Starts the bus, the compositor and XWayland, and waits until XWayland's window manager
    // has announced itself. Throws SessionUnavailable.
    explicit WaylandSession(Compositor which);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    Compositor compositor() const { return which_; }
    // XWayland's ":N".
    const std::string& display() const { return display_; }
    // What a program started inside the session finds: the X display and its cookie, the Wayland
    // display, the session type and desktop, the session bus.
    std::vector<std::string> Env() const;
    // The compositor's own output so far, for failure messages.
    std::string CompositorLog() const;

    // An X tool run against XWayland (DISPLAY and XAUTHORITY set).
    RunResult XRun(const std::vector<std::string>& argv,
                   std::chrono::milliseconds timeout = 20s) const;
    // A connection of the test's own to XWayland, with the session's cookie; the caller
    // disconnects it. Null when it cannot be made.
    xcb_connection_t* Connect() const;

    // The screen as the compositor composes it, through the compositor's own screenshot
    // interface; nothing where it offers none that works here (what() of the reason in `why`).
    std::optional<QImage> Screenshot(std::string* why = nullptr) const;

    // Input as a person gives it: injected by the compositor itself (mutter's remote desktop
    // interface), so the compositor decides which window gets it. False, with the reason in
    // `why`, where the compositor offers no such interface. Keys are X keysyms; buttons are
    // Linux input codes (0x110 left, 0x111 right).
    bool Click(QPoint at, unsigned button, std::string* why = nullptr);
    // The left button held from `from` to `to`, moved there in a few steps.
    bool Drag(QPoint from, QPoint to, std::string* why = nullptr);
    bool PressKeys(const std::vector<unsigned>& keysyms, std::string* why = nullptr);

private:
    std::vector<std::string> BaseEnv() const;
    // The remote desktop session's object, made at the first use; empty when there is none.
    std::string RemoteInput(std::string* why);
    bool RemoteCall(const char* method, const QVariantList& arguments);
    bool MovePointer(QPoint to);
    bool FindXWayland();

    Compositor which_;
    std::filesystem::path root_, runtime_, home_, log_, bus_;
    std::string display_, xauthority_;
    Child dbus_, compositor_;
    std::string remoteSession_;
};

// Read on XWayland through the test's own connection: all empty when the window is gone.
struct XWindowFacts {
    QRect geometry; // inside, on the screen
    int depth = 0;  // 32 for a window with per-pixel alpha
    std::vector<std::string> netWmState;
    QRegion inputShape;             // in window coordinates
    unsigned opacity = 0xffffffffu; // _NET_WM_WINDOW_OPACITY; absent means opaque
    bool viewable = false;
};
XWindowFacts ReadWindow(const WaylandSession& session, unsigned long window);
// The root's _NET_CLIENT_LIST_STACKING, bottom first.
std::vector<unsigned long> Stacking(const WaylandSession& session);

} // namespace zentrik::testing
