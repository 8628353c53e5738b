// Super + grave on the root window. X matches a grab on the exact modifier state, so the key is
// grabbed once for each combination of the lock modifiers a user may have on.
#include "desktop.h"
#include "platform/log.h"
#include "x11_link.h"

#include <QGuiApplication>
#include <QScreen>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zentrik::x11 {

using namespace detail;

namespace {
// The keysym of grave; it is turned into whatever key codes the current keyboard map gives it.
constexpr xcb_keysym_t kGrave = 0x60; // XK_grave
// Four lock states (none, NumLock, CapsLock, both), so each key code is grabbed up to four times,
// with Super added to each state.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_2 /* NumLock */, XCB_MOD_MASK_LOCK,
                                   XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
constexpr uint8_t kBadAccess = 10;

// XWayland names its screens' outputs XWAYLAND0, XWAYLAND1, ...
bool OnXWayland()
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String("XWAYLAND")))
            return true;
    return false;
}

} // namespace

// keycodes holds every key code mapped to grave, possibly none. held records only the grabs the
// server accepted, as key code and modifiers, so the destructor ungrabs exactly those.
struct GlobalHotKey::Impl {
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> keycodes;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> held;
    bool grabbed = false;
    int handler = 0;
};

GlobalHotKey::GlobalHotKey(int id, QObject* parent) : QObject(parent), impl_(new Impl), id_(id)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    impl_->root = Root();
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kGrave)) {
        // The list ends at XCB_NO_SYMBOL and is freed with std::free after copying.
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            impl_->keycodes.push_back(*k);
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);

    bool refused = false;
    for (xcb_keycode_t key : impl_->keycodes) {
        for (uint16_t locks : kLockMasks) {
            const uint16_t modifiers = XCB_MOD_MASK_4 | locks;
            // Checking each grab costs a round trip but reveals a refusal here, not later as a
            // stray error.
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_grab_key_checked(c, 1, impl_->root, modifiers, key, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
            if (error) {
                // Only BadAccess, another client holding the combination, counts as refused; any
                // other error just skips that grab.
                refused = refused || error->error_code == kBadAccess;
                std::free(error);
                continue;
            }
            impl_->held.emplace_back(key, modifiers);
        }
    }
    // Example: one key code whose NumLock grab is refused leaves three entries in held and grabbed
    // false, yet those three stay grabbed until destruction.
    impl_->grabbed = !impl_->held.empty() && !refused;
    if (impl_->keycodes.empty())
        qCWarning(log::x11, "no key for grave on this keyboard; hot key Super+` not available");
    else if (refused)
        qCWarning(log::x11, "hot key Super+` is held by another program; not available");
    else if (impl_->grabbed && OnXWayland()) {
        // The grab succeeds, yet the compositor hands keys to XWayland only while one of its
        // windows has the keyboard, and keeps the combinations it uses itself.
        static bool told = false;
        // told is static, so the XWayland note is logged once per process, however many hot keys
        // are made.
        if (!told)
            qCInfo(log::x11, "on XWayland the hot key Super+` may not reach the clock (only while "
                             "an X11 window has the keyboard, and not where the desktop uses it); "
                             "a right-click on the screen's top-right pixel opens the panel too");
        told = true;
    }

    const xcb_window_t root = impl_->root;
    const std::vector<xcb_keycode_t> keys = impl_->keycodes;
    impl_->handler = AddEventHandler([this, root, keys](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(e);
        // Only the Super bit is tested, so a press reported with lock modifiers also on still
        // matches.
        if (press->event != root || !(press->state & XCB_MOD_MASK_4))
            return false;
        for (xcb_keycode_t k : keys)
            if (press->detail == k) {
                emit activated(id_);
                // True keeps the matched press from Qt; everything else returns false and passes
                // on.
                return true;
            }
        return false;
    });
}

GlobalHotKey::~GlobalHotKey()
{
    RemoveEventHandler(impl_->handler);
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    for (auto [key, modifiers] : impl_->held)
        xcb_ungrab_key(c, key, impl_->root, modifiers);
    // Flushed so the ungrabs reach the server without waiting for some later flush.
    xcb_flush(c);
}

bool GlobalHotKey::grabbed() const
{
    return impl_->grabbed;
}

} // namespace zentrik::x11
