/*
 * Checks the window-manager hints set by the desktop helpers: skip-taskbar before and after
 * mapping, always-on-top switched on and off, frame extents of framed and frameless windows, and
 * the opacity Qt stores as a window property. State is read back with xprop and polled until it
 * matches.
 */
#include "platform/x11/desktop.h"
#include "x_fixture.h"

#include <sstream>

namespace zentrik::testing {
namespace {

std::string NetWmState(QWindow& w)
{
    // This is xprop's text output for the window's _NET_WM_STATE; the checks only search it for
    // atom names.
    return XRun(*Desktop(), {"xprop", "-id", std::to_string(w.winId()), "_NET_WM_STATE"}).out;
}

TEST(WmHints, SkipTaskbarBeforeAndAfterMapAndAlwaysOnTopOnAMappedWindow)
{
    ColourWindow early(Qt::green, Qt::Window | Qt::FramelessWindowHint);
    early.create();
    // create() gives the window an X id without mapping it, so the hint is in place before the
    // window manager first maps it.
    ASSERT_TRUE(zentrik::x11::SetSkipTaskbar(&early));
    ASSERT_TRUE(ShowAt(&early, {10, 10, 50, 50}));
    EXPECT_TRUE(PumpUntil([&] {
        std::string s = NetWmState(early);
        return s.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos
               && s.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos;
    })) << NetWmState(early);

    ColourWindow late(Qt::green, Qt::Window | Qt::FramelessWindowHint);
    ASSERT_TRUE(ShowAt(&late, {100, 10, 50, 50}));
    ASSERT_TRUE(zentrik::x11::SetSkipTaskbar(&late));
    ASSERT_TRUE(zentrik::x11::SetAlwaysOnTop(&late, true));
    EXPECT_TRUE(PumpUntil([&] {
        std::string s = NetWmState(late);
        return s.find("SKIP_TASKBAR") != std::string::npos
               && s.find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << NetWmState(late);
    ASSERT_TRUE(zentrik::x11::SetAlwaysOnTop(&late, false));
    EXPECT_TRUE(PumpUntil([&] {
        return NetWmState(late).find("_NET_WM_STATE_ABOVE") == std::string::npos;
    })) << NetWmState(late);
}

TEST(WmHints, FrameExtentsOfFramedAndFramelessWindows)
{
    ColourWindow framed(Qt::green, Qt::Window);
    ASSERT_TRUE(ShowAt(&framed, {200, 200, 100, 100}));
    QMargins m;
    // The assignment inside the condition keeps the last extents read, for the check below.
    EXPECT_TRUE(PumpUntil([&] { return (m = zentrik::x11::FrameExtents(&framed)).top() > 0; }));
    EXPECT_GT(m.top(), m.bottom()) << "the title bar is above";

    ColourWindow frameless(Qt::green, kFaceFlags);
    ASSERT_TRUE(ShowAt(&frameless, {400, 200, 100, 100}));
    // A frameless window gives all-zero margins, read once with no wait.
    EXPECT_EQ(zentrik::x11::FrameExtents(&frameless), QMargins());
}

TEST(WmHints, QtOpacityReachesTheWindowPropertyAsAFractionOfAllOnes)
{
    ColourWindow w(Qt::green, kFaceFlags);
    ASSERT_TRUE(ShowAt(&w, {10, 300, 50, 50}));
    std::uint32_t value = 0;
    for (int alpha : {44, 155, 0}) {
        w.setOpacity(alpha / 255.0);
        Pump(std::chrono::milliseconds(50));
        ASSERT_TRUE(zentrik::x11::ReadWindowOpacity(&w, &value)) << alpha;
        // The property repeats the 8-bit alpha in all four bytes: 44 gives 44 × 0x01010101 =
        // 0x2C2C2C2C, and 0 gives 0.
        EXPECT_EQ(value, std::uint32_t(alpha) * 0x01010101u) << alpha;
    }
    w.setOpacity(1.0);
    Pump(std::chrono::milliseconds(50));
    // At full opacity the property is only checked when it can be read at all.
    if (zentrik::x11::ReadWindowOpacity(&w, &value)) {
        EXPECT_EQ(value, 0xffffffffu);
    }
}

} // namespace
} // namespace zentrik::testing
