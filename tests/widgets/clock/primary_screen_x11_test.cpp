// The primary screen's width as the scheduler's LoadSettings reads it, on a real X server whose
// monitors change under the running program (xrandr monitors on a private Xvfb).
#include "clock/primary_screen.h"
#include "clock/settings_store.h"

#include "temp_folder.h"
#include "xdesktop.h"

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

XDesktop* g_desktop = nullptr;

// Serves the event loop while it waits: screen changes arrive as events.
bool WaitServing(const std::function<bool()>& done)
{
    return zentrik::testing::WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        std::chrono::seconds(10));
}

TEST(PrimaryScreenWidth, FollowsTheScreenThatIsPrimaryAtTheMomentOfReading)
{
    zentrik::testing::TempFolder folder("vantor-screen");
    PrimaryScreenWidth width;
    ASSERT_EQ(width.width(), XDesktop::kWidth);
    ProfileSettingsStore store(folder / "Vantor.ini", "/opt/zentrik",
                               [&width] { return width.width(); });
    // The scheduler re-reads the settings from its own thread.
    auto defaultLeft = [&store] {
        int left = 0;
        std::thread([&] { left = store.LoadSettings().settings.FaceLeft; }).join();
        return left;
    };
    EXPECT_EQ(defaultLeft(), XDesktop::kWidth - 230);

    // Another monitor becomes the primary one.
    ASSERT_EQ(
        XRun(*g_desktop, {"xrandr", "--setmonitor", "*Right", "1000/260x800/210+280+0", "none"})
            .exitCode,
        0);
    ASSERT_TRUE(WaitServing([&] { return width.width() == 1000; })) << width.width();
    EXPECT_EQ(defaultLeft(), 1000 - 230);

    // It goes: the screen that is primary now counts.
    ASSERT_EQ(XRun(*g_desktop, {"xrandr", "--delmonitor", "Right"}).exitCode, 0);
    ASSERT_TRUE(WaitServing([&] { return width.width() == XDesktop::kWidth; })) << width.width();
    EXPECT_EQ(defaultLeft(), XDesktop::kWidth - 230);
}

} // namespace
} // namespace zentrik::clock

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    auto desktop = std::make_unique<zentrik::testing::XDesktop>();
    zentrik::clock::g_desktop = desktop.get();
    ::setenv("DISPLAY", desktop->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
