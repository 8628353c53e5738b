// The workers' clock looks at the time zone when the zone file changes and once a minute, and
// keeps the zone loaded for every other reading.
#include "clock/zone_watch.h"

#include "temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace zentrik::clock {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(WatchedTimeSource, LooksAtTheZoneWhenItsFileChangesOrAMinutePassed)
{
    zentrik::testing::TempFolder folder("vantor-zone");
    const fs::path zone = folder / "localtime";
    std::ofstream(zone) << "first zone";
    std::chrono::steady_clock::time_point steady{1h};
    WatchedTimeSource time(zone, [&] { return steady; });

    time.Now(); // the first reading looks
    for (int i = 0; i < 5; ++i) {
        time.Now();
        time.NowInSameZone();
        steady += 10s;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(time.Looks(), 1) << "nothing changed and less than a minute passed";

    steady += 20s; // a minute since the first look
    time.Now();
    EXPECT_EQ(time.Looks(), 2);

    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"written in place", [&] { std::ofstream(zone, std::ios::app) << " changed"; }},
        {"replaced by a file renamed over it",
         [&] {
             std::ofstream(folder / "next") << "second zone";
             fs::rename(folder / "next", zone);
         }},
        {"replaced by a link",
         [&] {
             std::ofstream(folder / "target") << "third zone";
             fs::remove(zone);
             fs::create_symlink(folder / "target", zone);
         }},
        {"the new file written in place", [&] { std::ofstream(zone, std::ios::app) << "!"; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = time.Looks();
        c.make();
        EXPECT_TRUE(WaitFor([&] {
            time.Now();
            return time.Looks() > before;
        }));
        // Once: the change is seen, then the zone is kept again.
        QCoreApplication::processEvents();
        const int after = time.Looks();
        time.Now();
        time.Now();
        EXPECT_EQ(time.Looks(), after);
    }
}

} // namespace
} // namespace zentrik::clock
