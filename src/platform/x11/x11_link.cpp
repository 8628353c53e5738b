/*
 * Wraps Qt's xcb connection for the X11 facilities. Connection() is null whenever Qt's platform is
 * not xcb, and the other calls check it first, so off X11 they give 0, XCB_ATOM_NONE, an empty
 * list or false. Atom names are interned once and cached. _NET_WM_STATE edits go to the property
 * while a window is unmapped and to the window manager once it is mapped. One native event filter
 * per QGuiApplication passes each xcb event to the registered handlers in id order.
 */
#include "x11_link.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace zentrik::x11 {

bool IsX11()
{
    return detail::Connection() != nullptr;
}

namespace detail {

xcb_connection_t* Connection()
{
    // A null qGuiApp gives nullptr as well, so this is safe to call before the application exists
    // or after it is gone.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int ScreenNumber()
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // With a null name this parses DISPLAY, so ":0.1" gives screen 1; on failure the screen is
    // reset to 0.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    // Freeing a null host is a no-op, so this is correct on failure too.
    std::free(host);
    return screen;
}

xcb_window_t Root()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return 0;
    int wanted = ScreenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // This is the fallback when DISPLAY names a screen the server lacks: asking for screen 3 of a
    // one-screen server gives screen 0's root.
    xcb_window_t first = it.rem ? it.data->root : 0;
    for (int i = 0; it.rem; xcb_screen_next(&it), ++i)
        if (i == wanted)
            return it.data->root;
    return first;
}

xcb_atom_t Atom(const char* name)
{
    static QMutex mutex;
    static QHash<QByteArray, xcb_atom_t> cache;
    xcb_connection_t* c = Connection();
    if (!c)
        return XCB_ATOM_NONE;
    // The lock is taken only after the connection check, and it guards the shared cache across
    // threads.
    QMutexLocker lock(&mutex);
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    // The round trip happens under the lock, so a second caller asking for the same name waits and
    // then finds it cached.
    auto cookie = xcb_intern_atom(c, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // A failed intern is not cached, so the next call asks the server again.
    if (atom != XCB_ATOM_NONE)
        cache.insert(name, atom);
    return atom;
}

xcb_window_t NativeWindow(QWindow* window)
{
    if (!window || !Connection())
        return 0;
    // winId() creates the native window when there is none yet.
    return static_cast<xcb_window_t>(window->winId());
}

std::vector<xcb_window_t> AncestorsBelowRoot(xcb_window_t window)
{
    std::vector<xcb_window_t> chain;
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return chain;
    xcb_window_t current = window;
    // A window manager nests a client a few levels deep at most; the bound guards a broken tree.
    for (int depth = 0; depth < 16; ++depth) {
        // Each level costs one server round trip.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree)
            break;
        xcb_window_t parent = tree->parent;
        xcb_window_t root = tree->root;
        std::free(tree);
        // The loop stops at the root's child, so the top-level frame is the chain's last entry and
        // the root never appears.
        if (parent == XCB_WINDOW_NONE || parent == root)
            break;
        chain.push_back(parent);
        current = parent;
    }
    return chain;
}

static bool IsMapped(xcb_window_t window)
{
    xcb_connection_t* c = Connection();
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // Viewable and unviewable both count as mapped; a failed reply counts as unmapped.
    bool mapped = attrs && attrs->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attrs);
    return mapped;
}

bool ChangeNetWmState(QWindow* window, bool add, xcb_atom_t first, xcb_atom_t second)
{
    return ChangeNetWmState(NativeWindow(window), add, first, second);
}

bool ChangeNetWmState(xcb_window_t w, bool add, xcb_atom_t first, xcb_atom_t second)
{
    xcb_connection_t* c = Connection();
    if (!c || !w)
        return false;
    xcb_atom_t state = Atom("_NET_WM_STATE");

    // The property: the window manager reads it when the window is mapped, and Qt merges its own
    // states into what it finds there.
    std::vector<xcb_atom_t> atoms;
    // The length is in 32-bit units, so up to 1024 atoms are read.
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        auto* data = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    // NONE entries are skipped, and adding a present atom or removing an absent one changes
    // nothing. For example, adding ABOVE to [SKIP_TASKBAR] gives [SKIP_TASKBAR, ABOVE].
    for (xcb_atom_t a : {first, second}) {
        if (a == XCB_ATOM_NONE)
            continue;
        auto at = std::find(atoms.begin(), atoms.end(), a);
        if (add && at == atoms.end())
            atoms.push_back(a);
        if (!add && at != atoms.end())
            atoms.erase(at);
    }

    // When the window is mapped, only first and second travel in the message, and the manager
    // applies them itself.
    if (!IsMapped(w)) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    } else {
        // A mapped window belongs to the window manager: ask it (EWMH client message).
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = state;
        event.data.data32[0] = add ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        event.data.data32[1] = first;
        event.data.data32[2] = second;
        event.data.data32[3] = 1; // source: a normal application
        // The request goes to the root with both substructure masks, which is where a window
        // manager listens for these requests.
        xcb_send_event(c, 0, Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
    return true;
}

namespace {

class Filter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // Events from any other native source pass through untouched.
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // A handler may add or remove handlers; walk a copy.
        auto copy = handlers;
        for (auto& [id, handler] : copy)
            if (handler(event))
                return true;
        return false;
    }
    // The map is keyed by id, so handlers run in registration order; ids only grow and are never
    // reused.
    std::map<int, EventHandler> handlers;
    int nextId = 1;
};

Filter* TheFilter()
{
    // Lives as long as the application; removed from it when the application goes.
    static Filter* filter = nullptr;
    static QGuiApplication* installedOn = nullptr;
    // A new QGuiApplication created after the old one was destroyed gets a fresh filter. Callers
    // must ensure qGuiApp is non-null.
    if (qGuiApp != installedOn) {
        filter = new Filter;
        qGuiApp->installNativeEventFilter(filter);
        installedOn = qGuiApp;
        // The handlers go with the filter, and a new filter starts its ids at 1 again.
        QObject::connect(qGuiApp, &QObject::destroyed, [] {
            delete filter;
            filter = nullptr;
            installedOn = nullptr;
        });
    }
    return filter;
}

} // namespace

int AddEventHandler(EventHandler handler)
{
    // 0 is never a real id, because nextId starts at 1, so RemoveEventHandler ignores it.
    if (!qGuiApp)
        return 0;
    Filter* f = TheFilter();
    int id = f->nextId++;
    f->handlers.emplace(id, std::move(handler));
    return id;
}

void RemoveEventHandler(int id)
{
    if (!qGuiApp || id == 0)
        return;
    // An unknown id erases nothing.
    TheFilter()->handlers.erase(id);
}

} // namespace detail
} // namespace zentrik::x11
