// EWMH hints of the clock's windows that Qt leaves alone or sets only at map time.
#include "desktop.h"
#include "x11_link.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <set>

namespace zentrik::x11 {

using namespace detail;

namespace {

std::set<xcb_window_t>& SkipTaskbarWindows()
{
    static std::set<xcb_window_t> windows;
    return windows;
}

// Windows asked to stay above others, asked again at every map like the skip states.
std::set<xcb_window_t>& AboveWindows()
{
    static std::set<xcb_window_t> windows;
    return windows;
}

bool AddAboveState(xcb_window_t w)
{
    return ChangeNetWmState(w, true, Atom("_NET_WM_STATE_ABOVE"), XCB_ATOM_NONE);
}

bool AddSkipStates(xcb_window_t w)
{
    return ChangeNetWmState(w, true, Atom("_NET_WM_STATE_SKIP_TASKBAR"),
                            Atom("_NET_WM_STATE_SKIP_PAGER"));
}

// A state written into the property of a window that was just asked to map can come too late:
// the manager may have read the property already, and ignores later edits of it. So the states
// are asked for again, by client message, once the window is mapped (and at every remap: a
// withdrawn window loses its states).
void WatchMapping()
{
    static QObject* app = nullptr;
    if (app == qGuiApp)
        return;
    app = qGuiApp;
    AddEventHandler([](xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            return false;
        xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        if (SkipTaskbarWindows().count(w))
            AddSkipStates(w);
        if (AboveWindows().count(w))
            AddAboveState(w);
        return false;
    });
}

} // namespace

bool SetSkipTaskbar(QWindow* window)
{
    xcb_window_t w = NativeWindow(window);
    if (!Connection() || !w)
        return false;
    WatchMapping();
    if (SkipTaskbarWindows().insert(w).second)
        QObject::connect(window, &QObject::destroyed, [w] { SkipTaskbarWindows().erase(w); });
    return AddSkipStates(w);
}

bool SetMoveAndCloseOnly(QWindow* window)
{
    xcb_connection_t* c = Connection();
    const xcb_window_t w = NativeWindow(window);
    if (!c || !w)
        return false;
    // flags, functions, decorations, input mode, status
    constexpr uint32_t kFunctions = 1u << 0, kDecorations = 1u << 1;
    constexpr uint32_t kFuncMove = 1u << 2, kFuncClose = 1u << 5;
    constexpr uint32_t kDecorBorder = 1u << 1, kDecorTitle = 1u << 3, kDecorMenu = 1u << 4;
    const uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                               kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    const xcb_atom_t motif = Atom("_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints);
    xcb_flush(c);
    return true;
}

bool SetAlwaysOnTop(QWindow* window, bool on)
{
    xcb_window_t w = NativeWindow(window);
    if (!Connection() || !w)
        return false;
    WatchMapping();
    if (on && AboveWindows().insert(w).second)
        QObject::connect(window, &QObject::destroyed, [w] { AboveWindows().erase(w); });
    if (!on)
        AboveWindows().erase(w);
    return ChangeNetWmState(w, on, Atom("_NET_WM_STATE_ABOVE"), XCB_ATOM_NONE);
}

namespace {

// The first `count` CARDINALs of a property, or nothing.
std::vector<uint32_t> Cardinals(xcb_window_t w, const char* name, uint32_t count)
{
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

QMargins FrameExtents(QWindow* window)
{
    xcb_window_t w = NativeWindow(window);
    if (!w)
        return {};
    auto v = Cardinals(w, "_NET_FRAME_EXTENTS", 4); // left, right, top, bottom
    if (v.size() != 4)
        return {};
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

bool ReadWindowOpacity(QWindow* window, std::uint32_t* value)
{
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
