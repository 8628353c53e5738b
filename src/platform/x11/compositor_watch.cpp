// The compositing manager's presence: it owns the selection _NET_WM_CM_S<screen>. XFixes tells
// every change of that selection's owner as an event, so the watch costs nothing while nothing
// changes. Without XFixes a two-second poll (one round trip) stands in.
#include "desktop.h"
#include "x11_link.h"

#include <QTimer>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace zentrik::x11 {

using namespace detail;

namespace {

// XFixes SelectSelectionInput, sent by hand: the extension's client library is not among the
// build's dependencies, and the request is three words. Qt has already negotiated the XFixes
// version on this connection.
xcb_extension_t g_xfixes = {"XFIXES", 0};
constexpr uint8_t kSelectSelectionInput = 2;
constexpr uint8_t kSelectionNotify = 0; // event number within the extension
constexpr uint32_t kSetOwner = 1, kWindowDestroy = 2, kClientClose = 4;

struct SelectSelectionInputRequest {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t length = 0;
    uint32_t window;
    uint32_t selection;
    uint32_t mask;
};

// First event code of XFixes, or -1 when the server lacks it.
int XFixesFirstEvent(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_xfixes);
    return ext && ext->present ? ext->first_event : -1;
}

void SelectOwnerEvents(xcb_connection_t* c, xcb_window_t root, xcb_atom_t selection)
{
    static const xcb_protocol_request_t protocol = {1, &g_xfixes, kSelectSelectionInput, 1};
    SelectSelectionInputRequest out{};
    out.window = root;
    out.selection = selection;
    out.mask = kSetOwner | kWindowDestroy | kClientClose;
    struct iovec parts[4];
    parts[2].iov_base = &out;
    parts[2].iov_len = sizeof out;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -parts[2].iov_len & 3;
    xcb_send_request(c, 0, parts + 2, &protocol);
    xcb_flush(c);
}

} // namespace

struct CompositorWatch::Impl {
    xcb_atom_t selection = XCB_ATOM_NONE;
    bool active = false;
    int handler = 0;
    QTimer* poll = nullptr;

    bool Query() const
    {
        xcb_connection_t* c = Connection();
        if (!c || selection == XCB_ATOM_NONE)
            return false;
        auto* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
    }
};

CompositorWatch::CompositorWatch(QObject* parent) : QObject(parent), impl_(new Impl)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(ScreenNumber());
    impl_->selection = Atom(name.c_str());
    impl_->active = impl_->Query();

    auto recheck = [this] {
        bool now = impl_->Query();
        if (now != impl_->active) {
            impl_->active = now;
            emit changed(now);
        }
    };
    const int firstEvent = XFixesFirstEvent(c);
    if (firstEvent >= 0) {
        SelectOwnerEvents(c, Root(), impl_->selection);
        const xcb_atom_t selection = impl_->selection;
        impl_->handler = AddEventHandler([firstEvent, selection, recheck](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != firstEvent + kSelectionNotify)
                return false;
            // XFixesSelectionNotify: type, subtype, sequence, window, owner, selection, ...
            const auto* raw = reinterpret_cast<const uint8_t*>(e);
            uint32_t which;
            std::memcpy(&which, raw + 12, 4);
            if (which == selection)
                recheck();
            return false; // Qt follows the same selection for its own purposes
        });
    } else {
        impl_->poll = new QTimer(this);
        connect(impl_->poll, &QTimer::timeout, this, recheck);
        impl_->poll->start(2000);
    }
}

CompositorWatch::~CompositorWatch()
{
    RemoveEventHandler(impl_->handler);
}

bool CompositorWatch::active() const
{
    return impl_->active;
}

} // namespace zentrik::x11
