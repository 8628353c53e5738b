// X11 desktop facilities for the clock's windows: XWayland chosen inside a Wayland session,
// click-through under a reparenting window manager, the bounding shape that stands in for
// per-pixel alpha when nothing composites, the compositor's presence, the global hot key, and the
// EWMH hints Qt does not set for us.
//
// Everything works on the xcb connection Qt already has. Off X11 (Wayland, offscreen) every
// function is a no-op that returns false, the watch reports "no compositor" and the hot key
// never fires.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QWindow;

namespace zentrik::x11 {

// True when the application runs on the xcb platform with a live connection.
bool IsX11();

// The command line for the application object. Wayland lets no client place its windows, keep
// them above the others or let clicks pass through them, so inside a Wayland session with an X
// display (XWayland) the windows go there: "-platform xcb" is added when Qt would otherwise pick
// Wayland (no platform named, or one naming Wayland). A platform named otherwise (offscreen,
// xcb, a "-platform" argument) is kept. Only this process is told: the programs it starts get
// the session's environment as it was. Says once in the log what it chose, and what the windows
// will lack when the session has no X display at all.
// Made before the application object and kept while it lives (Qt holds on to argc and argv).
class PlatformArguments {
public:
    PlatformArguments(int argc, char** argv);
    PlatformArguments(const PlatformArguments&) = delete;
    PlatformArguments& operator=(const PlatformArguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

// Clicks pass through `window` to whatever lies below. The client window gets an empty input
// shape, and so does every frame window the window manager wraps it in (the parent chain up to
// the root's child); the frames are redone whenever the window is reparented or mapped again
// (a window manager builds a new frame on every map). Turning it
// off restores full input shapes so the window manager can drag and size the window.
// Creates the native window if needed; a native window that Qt creates anew (after a change of
// flags that needs it) needs the call again.
bool SetClickThrough(QWindow* window, bool on);

// The window's visible area (XShape bounding shape) in window coordinates. Pixels outside are
// not drawn at all, so the desktop shows there even without a compositor. An empty region hides
// every pixel; use ClearBoundingShape for "no shape".
bool SetBoundingShape(QWindow* window, const QRegion& region);
bool ClearBoundingShape(QWindow* window);

// The pixels of `argb` (any 32-bit format; converted if not) that stay visible when the window
// is shaped: alpha above `alphaThreshold` and colour not exactly lime RGB(0, 255, 0) (the colour
// key). Rows are run-length coded and identical neighbouring rows merged, so a round face gives
// a few hundred rectangles, not one per pixel.
QRegion OpaqueRegion(const QImage& argb, int alphaThreshold);

// Puts premultiplied ARGB32 pixels straight into a window with an ARGB (depth 32) visual, past
// the toolkit's backing store: one request per band of rows, no reply and no event. For a
// picture that changes once a second, where the toolkit's own way (a shared-memory image it
// waits for before painting again) costs more than the pixels.
// The toolkit's backing store does not see these pixels: whoever uses this repaints the window
// the toolkit's way before the toolkit next shows its store (an expose).
class DirectPainter {
public:
    DirectPainter();
    ~DirectPainter();
    DirectPainter(const DirectPainter&) = delete;
    DirectPainter& operator=(const DirectPainter&) = delete;

    // The pixels of `part` of `image` (image pixels), the image's top-left corner at `at` in
    // window pixels; sent with the next Flush (or whatever flushes the connection first). False,
    // and nothing sent, off X11, for a window without a depth-32 visual, a server whose image
    // byte order is not the machine's, or an image with padded rows.
    bool Put(QWindow* window, const QImage& image, QPoint at, const QRect& part);
    void Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Keeps the window off task bars and pagers: _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER, set
// in the property before the window is mapped and by a client message to the root when it
// already is.
bool SetSkipTaskbar(QWindow* window);

// A window of fixed size that offers only moving and closing: the Motif hints allow those two
// functions and ask for a border, a title and a window menu, no minimise, maximise or resize
// controls (Qt's own hints leave resizing on). Set before the window is mapped, since managers
// read them then; Qt writes its own hints again when the window's flags change.
bool SetMoveAndCloseOnly(QWindow* window);

// _NET_WM_STATE_ABOVE, set the same two ways and asked for again each time the window is mapped
// (a manager may read the state before the property edit). Qt's WindowStaysOnTopHint sets it only at map
// time; this also works on a mapped window.
bool SetAlwaysOnTop(QWindow* window, bool on);

// The window manager's frame around the window (_NET_FRAME_EXTENTS); zero margins when it has
// none (frameless, not managed, or not on X11).
QMargins FrameExtents(QWindow* window);

// _NET_WM_WINDOW_OPACITY as the compositor sees it (0xffffffff = opaque) into `value`; false
// when the property is absent (which means opaque) or not on X11. For tests and diagnostics;
// the opacity itself is set with QWindow::setOpacity.
bool ReadWindowOpacity(QWindow* window, std::uint32_t* value);

// Whether a compositing manager runs on the application's screen (the _NET_WM_CM_S<n>
// selection has an owner), and when that changes. Listens for XFixes selection-owner events,
// so it costs nothing while nothing changes; a server without XFixes is polled every 2 s.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool active() const;

signals:
    void changed(bool active);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Super + grave (the key left of 1) grabbed on the root window, also with NumLock and CapsLock
// on. If another program holds the key, one line goes to stderr and the clock runs without it.
// Released in the destructor. `id` names the registration; every activation carries it.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(int id = 0, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // False when the key could not be grabbed (held by another program, or not on X11).
    bool grabbed() const;
    int id() const { return id_; }

signals:
    void activated(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int id_ = 0;
};

} // namespace zentrik::x11
