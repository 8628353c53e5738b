/*
 * Checks that a CompositorWatch follows a compositor that starts after the watch exists and then
 * stops, firing `changed` once per switch, and that a watch made while one runs reads active at
 * once.
 */
#include "platform/x11/desktop.h"
#include "x_fixture.h"

#include <vector>

namespace zentrik::testing {
namespace {

TEST(CompositorWatch, FollowsACompositorThatStartsAndStopsLater)
{
    zentrik::x11::CompositorWatch watch;
    std::vector<bool> changes;
    QObject::connect(&watch, &zentrik::x11::CompositorWatch::changed,
                     [&](bool active) { changes.push_back(active); });
    EXPECT_FALSE(watch.active());

    ASSERT_TRUE(Desktop()->StartCompositor());
    EXPECT_TRUE(PumpUntil([&] { return watch.active(); }));
    Desktop()->StopCompositor();
    EXPECT_TRUE(PumpUntil([&] { return !watch.active(); }));
    // There are exactly two signals, one per switch and none repeated.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // A watch made while a compositor runs sees it at once.
    ASSERT_TRUE(Desktop()->StartCompositor());
    zentrik::x11::CompositorWatch late;
    EXPECT_TRUE(late.active());
    Desktop()->StopCompositor();
}

} // namespace
} // namespace zentrik::testing
