/*
 * Runs the clock's X tests on a private desktop of their own. main starts the desktop and points
 * DISPLAY and Qt's xcb platform at it before the QApplication exists, then runs every test on it.
 */
#include "on_desktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zentrik::clock {

namespace {
// Set by main before any test runs; Desktop() dereferences it, so calling it earlier would follow
// a null pointer.
zentrik::testing::XDesktop* g_desktop = nullptr;
} // namespace

zentrik::testing::XDesktop& Desktop()
{
    return *g_desktop;
}

bool WaitServing(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return zentrik::testing::WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        timeout);
}

} // namespace zentrik::clock

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no X server, so no desktop is started for it.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    auto desktop = std::make_unique<zentrik::testing::XDesktop>();
    zentrik::clock::g_desktop = desktop.get();
    ::setenv("DISPLAY", desktop->Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int rc = 0;
    {
        // The block ends the application before the desktop it drew on is destroyed at the end of
        // main.
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
