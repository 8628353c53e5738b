/*
 * Tests the global Super+grave hot key on the test desktop. It must fire with and without NumLock,
 * but not for grave or Super+1 alone. It must report once on stderr when another client already
 * holds the key. The second test also checks that the destructor ungrabs every lock combination,
 * by letting a third connection grab each of them without error.
 */
#include "platform/x11/desktop.h"
#include "x_fixture.h"

#include <algorithm>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace zentrik::testing {
namespace {

using zentrik::x11::GlobalHotKey;

TEST(GlobalHotKey, SuperGraveFiresWithAndWithoutLocksButNotAlone)
{
    GlobalHotKey key;
    ASSERT_TRUE(key.grabbed());
    int fired = 0;
    QObject::connect(&key, &GlobalHotKey::activated, [&] { ++fired; });

    XDo({"key", "super+grave"});
    EXPECT_TRUE(PumpUntil([&] { return fired == 1; }));

    // NumLock on: the grab must still match.
    XDo({"key", "Num_Lock"});
    XDo({"key", "super+grave"});
    EXPECT_TRUE(PumpUntil([&] { return fired == 2; }));
    // The second NumLock press turns it back off.
    XDo({"key", "Num_Lock"});

    XDo({"key", "grave"});
    XDo({"key", "super+1"});
    // This is a fixed wait because nothing should fire; the count must stay at 2 after it.
    Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(fired, 2);
}

TEST(GlobalHotKey, KeyHeldByAnotherProgramIsReportedOnceAndReleasedGrabsGoBack)
{
    // Another client holds Super+grave.
    xcb_connection_t* other = xcb_connect(Desktop()->Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    // These are the keycodes for the keysym the hot key uses; the array is freed with std::free
    // further down.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x60);
    ASSERT_NE(codes, nullptr);
    // A null error from the checked grab means this other client now holds the key with Super and
    // no lock modifier.
    ASSERT_EQ(
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_4, codes[0],
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
        nullptr);

    ::testing::internal::CaptureStderr();
    {
        GlobalHotKey key;
        EXPECT_FALSE(key.grabbed());
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("held by another program"), std::string::npos) << err;
    // There is one newline in all: a single report line, not one per failed grab.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(other);

    // With the other program gone the key can be had; the destructor lets every combination go
    // again, so a third client can take each of them.
    {
        GlobalHotKey key;
        EXPECT_TRUE(key.grabbed());
    }
    xcb_connection_t* third = xcb_connect(Desktop()->Display().c_str(), nullptr);
    xcb_key_symbols_t* s3 = xcb_key_symbols_alloc(third);
    xcb_keycode_t* c3 = xcb_key_symbols_get_keycode(s3, 0x60);
    root = xcb_setup_roots_iterator(xcb_get_setup(third)).data->root;
    // The combinations are Super alone, with mod 2 and with Lock. Any of them still grabbed by
    // this process would make the third client's checked grab fail.
    for (uint16_t locks : {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK)}) {
        xcb_generic_error_t* e = xcb_request_check(
            third, xcb_grab_key_checked(third, 1, root, XCB_MOD_MASK_4 | locks, c3[0],
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(e, nullptr) << "grab left behind for modifiers " << locks;
        std::free(e);
    }
    std::free(c3);
    xcb_key_symbols_free(s3);
    xcb_disconnect(third);
}

} // namespace
} // namespace zentrik::testing
