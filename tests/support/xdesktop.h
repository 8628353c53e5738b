// A private virtual X desktop for tests: Xvfb on a display it picks itself, openbox, and picom
// on demand; plus the small process and screenshot helpers the X tests share.
#pragma once

#include "child_process.h"
#include "wait_for.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentrik::testing {

using namespace std::chrono_literals;

class XDesktop {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;
    static constexpr unsigned kBackground = 0x3a6ea5; // the root's solid colour

    // Xvfb + openbox (+ picom). Throws std::runtime_error when the desktop cannot be made.
    explicit XDesktop(bool compositor = false);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // ":N", and an environment entry "DISPLAY=:N" for children.
    const std::string& Display() const { return display_; }
    std::string DisplayEnv() const { return "DISPLAY=" + display_; }

    bool StartCompositor();
    void StopCompositor();
    bool CompositorOwned(); // _NET_WM_CM_S0 has an owner

    // The whole screen, as the user would see it.
    QImage Screenshot();

private:
    void PaintRoot();
    std::string display_;
    Child xvfb_, wm_, compositor_;
};

// The bounding shape of an X window in its own coordinates (the whole window when unshaped).
QRegion BoundingShape(const XDesktop& desktop, unsigned long window);
// A 32-bit CARDINAL property of a window (e.g. _NET_WM_WINDOW_OPACITY); empty when absent.
std::vector<unsigned> CardinalProperty(const XDesktop& desktop, unsigned long window,
                                       const char* name);
// The windows below the root's child that holds `window` upward: the window manager's frames.
std::vector<unsigned long> Frames(const XDesktop& desktop, unsigned long window);

// Runs an X tool against the desktop: Run({"xdotool", ...}) with DISPLAY set.
RunResult XRun(const XDesktop& desktop, const std::vector<std::string>& argv,
               std::chrono::milliseconds timeout = 20s);

} // namespace zentrik::testing
