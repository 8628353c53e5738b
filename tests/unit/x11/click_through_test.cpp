/*
 * Checks that making the face click-through sends a click at its middle to the blue window
 * beneath, that turning it off gives the face its clicks back, and that the setting holds after a
 * hide and show. It also checks that the desktop helpers refuse a null window.
 */
#include "platform/x11/desktop.h"
#include "x_fixture.h"

namespace zentrik::testing {
namespace {

using zentrik::x11::SetClickThrough;

class ClickThroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zentrik::x11::IsX11());
        ASSERT_TRUE(ShowAt(&below, {100, 100, 300, 300}));
        ASSERT_TRUE(ShowAt(&face, {150, 150, 120, 120}));
    }
    // A click in the middle of the face; true when `target` got it.
    bool ClickReaches(ColourWindow& target)
    {
        // The press count is taken before the click, so earlier clicks in the test don't count.
        // The point (210, 210) lies inside both the face (150..269) and the window below
        // (100..399).
        const int before = target.presses;
        XDo({"mousemove", "210", "210", "sleep", "0.05", "click", "1"});
        return PumpUntil([&] { return target.presses > before; }, std::chrono::seconds(2));
    }
    ColourWindow below{Qt::blue, Qt::Window | Qt::FramelessWindowHint};
    ColourWindow face{Qt::red, kFaceFlags};
};

TEST_F(ClickThroughTest, ClickPassesThroughClientAndFrameAndComesBackWhenTurnedOff)
{
    ASSERT_TRUE(ClickReaches(face)) << "the face must take clicks before it is made click-through";

    ASSERT_TRUE(SetClickThrough(&face, true));
    EXPECT_TRUE(ClickReaches(below));
    // The single press is from the first click, made before click-through was set; the click
    // through added none.
    EXPECT_EQ(face.presses, 1);

    ASSERT_TRUE(SetClickThrough(&face, false));
    EXPECT_TRUE(ClickReaches(face));
}

TEST_F(ClickThroughTest, NewFrameAfterRemapIsClickThroughToo)
{
    ASSERT_TRUE(SetClickThrough(&face, true));
    // The window manager builds a fresh frame when the window is mapped again.
    face.hide();
    Pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(ShowAt(&face, {150, 150, 120, 120}));
    EXPECT_TRUE(ClickReaches(below));
    // Zero, because the face takes no click in this test, not even through the frame made on the
    // second map.
    EXPECT_EQ(face.presses, 0);
}

TEST(ClickThroughWithoutWindow, IsRefusedNotCrashed)
{
    EXPECT_FALSE(SetClickThrough(nullptr, true));
    EXPECT_FALSE(zentrik::x11::SetBoundingShape(nullptr, QRegion(0, 0, 1, 1)));
    EXPECT_FALSE(zentrik::x11::SetSkipTaskbar(nullptr));
    EXPECT_EQ(zentrik::x11::FrameExtents(nullptr), QMargins());
}

} // namespace
} // namespace zentrik::testing
