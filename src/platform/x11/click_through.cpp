// Click-through under a reparenting window manager. An empty input shape on the client alone is
// not enough: the manager's frame around it keeps a full input shape and takes the clicks. So
// the frames get an empty input shape too, and again whenever the manager reparents the window
// (it builds a new frame each time the window is mapped again).
#include "desktop.h"
#include "x11_link.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWindow>
#include <xcb/shape.h>

#include <set>

namespace zentrik::x11 {
namespace {

using namespace detail;

std::set<xcb_window_t>& ClickThroughWindows()
{
    static std::set<xcb_window_t> windows;
    return windows;
}

void SetInputShape(xcb_connection_t* c, xcb_window_t w, bool empty)
{
    if (empty)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w,
                             0, 0, 0, nullptr);
    else // no mask = the default input shape, the whole window
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, w, 0, 0, XCB_PIXMAP_NONE);
}

void ApplyToFrames(xcb_connection_t* c, xcb_window_t w, bool empty)
{
    for (xcb_window_t frame : AncestorsBelowRoot(w))
        SetInputShape(c, frame, empty);
}

void WatchReparenting()
{
    static bool installed = false;
    static QObject* app = nullptr;
    if (installed && app == qGuiApp)
        return;
    installed = true;
    app = qGuiApp;
    AddEventHandler([](xcb_generic_event_t* event) {
        // The frame exists by the time the client is reparented into it, and again by the time
        // the client is mapped in it; both are answered, as managers differ in what they
        // rebuild on a remap.
        xcb_window_t window = 0;
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
            break;
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            break;
        default: return false;
        }
        if (ClickThroughWindows().count(window)) {
            xcb_connection_t* c = Connection();
            ApplyToFrames(c, window, true);
            xcb_flush(c);
        }
        return false; // Qt tracks its windows' parents too
    });
}

} // namespace

bool SetClickThrough(QWindow* window, bool on)
{
    xcb_connection_t* c = Connection();
    xcb_window_t w = NativeWindow(window);
    if (!c || !w)
        return false;
    WatchReparenting();
    if (on)
        ClickThroughWindows().insert(w);
    else
        ClickThroughWindows().erase(w);
    SetInputShape(c, w, on);
    ApplyToFrames(c, w, on);
    xcb_flush(c);
    if (on && !window->property("zentrikClickThroughWatch").toBool()) {
        // Forget the window when it goes, so a recycled id is not treated as ours.
        window->setProperty("zentrikClickThroughWatch", true);
        QObject::connect(window, &QObject::destroyed, [w] { ClickThroughWindows().erase(w); });
    }
    return true;
}

} // namespace zentrik::x11
