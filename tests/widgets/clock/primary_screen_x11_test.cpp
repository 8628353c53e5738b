// The primary screen's width as the scheduler's LoadSettings reads it, on a real X server whose
// monitors change under the running program (xrandr monitors on a private Xvfb).
#include "clock/primary_screen.h"
#include "clock/settings_store.h"

#include "on_desktop.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace zentrik::clock {
namespace {

using zentrik::testing::XDesktop;
using zentrik::testing::XRun;

TEST(PrimaryScreenWidth, FollowsTheScreenThatIsPrimaryAtTheMomentOfReading)
{
    zentrik::testing::TempFolder folder("vantor-screen");
    PrimaryScreenWidth width;
    ASSERT_EQ(width.Width(), XDesktop::kWidth);
    ProfileSettingsStore store(folder / "Vantor.ini", "/opt/zentrik",
                               [&width] { return width.Width(); });
    // The scheduler re-reads the settings from its own thread.
    auto defaultLeft = [&store] {
        int left = 0;
        std::thread([&] { left = store.LoadSettings().Settings.FaceLeft; }).join();
        return left;
    };
    EXPECT_EQ(defaultLeft(), XDesktop::kWidth - 230);

    // Another monitor becomes the primary one.
    ASSERT_EQ(
        XRun(Desktop(), {"xrandr", "--setmonitor", "*Right", "1000/260x800/210+280+0", "none"})
            .exitCode,
        0);
    ASSERT_TRUE(WaitServing([&] { return width.Width() == 1000; })) << width.Width();
    EXPECT_EQ(defaultLeft(), 1000 - 230);

    // It goes: the screen that is primary now counts.
    ASSERT_EQ(XRun(Desktop(), {"xrandr", "--delmonitor", "Right"}).exitCode, 0);
    ASSERT_TRUE(WaitServing([&] { return width.Width() == XDesktop::kWidth; })) << width.Width();
    EXPECT_EQ(defaultLeft(), XDesktop::kWidth - 230);
}

} // namespace
} // namespace zentrik::clock
