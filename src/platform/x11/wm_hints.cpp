// EWMH hints of the clock's windows that Qt leaves alone or sets only at map time.
#include "desktop.h"
#include "x11_link.h"

#include <QWindow>

#include <cstdlib>

namespace zentrik::x11 {

using namespace detail;

bool SetSkipTaskbar(QWindow* window) {
    if (!Connection())
        return false;
    return ChangeNetWmState(window, true, Atom("_NET_WM_STATE_SKIP_TASKBAR"),
                            Atom("_NET_WM_STATE_SKIP_PAGER"));
}

bool SetAlwaysOnTop(QWindow* window, bool on) {
    if (!Connection())
        return false;
    return ChangeNetWmState(window, on, Atom("_NET_WM_STATE_ABOVE"), XCB_ATOM_NONE);
}

namespace {

// The first `count` CARDINALs of a property, or nothing.
std::vector<uint32_t> Cardinals(xcb_window_t w, const char* name, uint32_t count) {
    std::vector<uint32_t> values;
    xcb_connection_t* c = Connection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, Atom(name), XCB_ATOM_CARDINAL, 0, count), nullptr);
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32) {
        auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace

QMargins FrameExtents(QWindow* window) {
    xcb_window_t w = NativeWindow(window);
    if (!w)
        return {};
    auto v = Cardinals(w, "_NET_FRAME_EXTENTS", 4); // left, right, top, bottom
    if (v.size() != 4)
        return {};
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

bool ReadWindowOpacity(QWindow* window, std::uint32_t* value) {
    xcb_window_t w = NativeWindow(window);
    if (!w)
        return false;
    auto v = Cardinals(w, "_NET_WM_WINDOW_OPACITY", 1);
    if (v.size() != 1)
        return false;
    if (value)
        *value = v[0];
    return true;
}

} // namespace zentrik::x11
