/*
 * Gives the clock's X tests the desktop that the common test main shares, and a wait that serves
 * Qt's events before each check of its condition.
 */
#include "on_desktop.h"

#include "qt_test_main.h"

#include <QCoreApplication>

namespace zentrik::clock {

zentrik::testing::XDesktop& Desktop()
{
    return zentrik::testing::SharedDesktop();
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
