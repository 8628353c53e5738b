// The wait for the wall clock on the system's real-time clock: it ends on the whole second (or
// minute) the clock shows, it ends early saying so when the clock is set, and a wake ends it at
// once, even one that came before the wait.
#include "platform/posix/posix.h"
#include "platform/posix/system_calls_p.h"
#include "platform/time/clock_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

namespace zentrik::platform {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

std::int64_t WallMs()
{
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(WallClockWait, EndsOnTheNextWholeSecondOfTheWallClock)
{
    SystemWallClockWait wait;
    for (int i = 0, sets = 0; i < 3; ++i) {
        const std::int64_t before = WallMs();
        const std::int64_t second = (before / 1000 + 1) * 1000;
        const WaitEnd end = wait.WaitForNext(1s);
        // Another program may set the clock meanwhile (the test below does): that wait tells
        // nothing about the second.
        if (end == WaitEnd::ClockSet && ++sets < 5) {
            --i;
            continue;
        }
        ASSERT_EQ(end, WaitEnd::Reached);
        const std::int64_t after = WallMs();
        EXPECT_GE(after, second) << "ended before the second";
        EXPECT_LT(after, second + 1000) << "ended in a later second than the one waited for";
    }
}

TEST(WallClockWait, WakeEndsTheWaitUnderWayAndTheNextOne)
{
    SystemWallClockWait wait;
    auto waiting = std::async(std::launch::async, [&] {
        const WaitEnd end = wait.WaitForNext(60s);
        return std::pair(end, WallMs());
    });
    const std::int64_t minute = (WallMs() / 60'000 + 1) * 60'000;
    std::this_thread::sleep_for(50ms);
    wait.Wake();
    const auto [end, at] = waiting.get();
    EXPECT_EQ(end, WaitEnd::Woken);
    EXPECT_LT(at, minute) << "not woken: the wait ran to the minute";

    // A wake between two waits (a stop raised just before the wait) is not lost.
    wait.Wake();
    const std::int64_t next = (WallMs() / 60'000 + 1) * 60'000;
    EXPECT_EQ(wait.WaitForNext(60s), WaitEnd::Woken);
    EXPECT_LT(WallMs(), next);
}

// Setting the clock (here to the time it already shows, so nothing moves) ends a wait for the
// next minute with ClockSet. A container may refuse the set: then the test says so and skips.
TEST(WallClockWait, SettingTheClockEndsTheWaitWithClockSet)
{
    SystemWallClockWait wait;
    std::atomic<bool> started{false};
    auto waiting = std::async(std::launch::async, [&] {
        started = true;
        return wait.WaitForNext(60s);
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(100ms); // the wait is armed by now
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::clock_settime(CLOCK_REALTIME, &now) != 0) {
        const int error = errno;
        wait.Wake();
        waiting.get();
        GTEST_SKIP() << "the clock may not be set here (errno " << error
                     << "); the cancelled timer is tested through the system seam";
    }
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready) << "the set did not end the wait";
    EXPECT_EQ(waiting.get(), WaitEnd::ClockSet);
}

// The timer's read fails with ECANCELED when the clock was set: the wait says ClockSet, and the
// next wait is armed afresh and runs to its time.
TEST(WallClockWait, CancelledTimerReadsAsClockSet)
{
    static std::atomic<int> cancels{0};
    posix::SystemCalls calls = posix::RealSystemCalls();
    calls.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        const ssize_t n = posix::RealSystemCalls().read(fd, buffer, size);
        if (n == 8 && cancels > 0) {
            --cancels;
            errno = ECANCELED;
            return -1;
        }
        return n;
    };
    SystemWallClockWait wait; // made before the seam: the eventfd's reads are counted too
    const posix::ScopedSystemCalls scoped(calls);
    cancels = 1;
    EXPECT_EQ(wait.WaitForNext(1s), WaitEnd::ClockSet);
    WaitEnd next = wait.WaitForNext(1s);
    for (int sets = 0; next == WaitEnd::ClockSet && sets < 5; ++sets)
        next = wait.WaitForNext(1s); // a set of the clock by another program
    EXPECT_EQ(next, WaitEnd::Reached);
}

} // namespace
} // namespace zentrik::platform
