/*
 * Pairs a realtime-clock timerfd with an EventCounter, so one thread can sleep until a wall-clock
 * moment and another can wake it early. Create builds both. ArmAt sets an absolute deadline that
 * is cancelled if the clock is set, and ArmForNext rounds up to the next multiple of a period.
 * Wait polls both descriptors and reports which one ended the wait, with Take draining the timer.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <cstdint>
#include <sys/timerfd.h>

namespace zentrik::platform::posix {

WallTimer WallTimer::Create(std::error_code& ec)
{
    WallTimer timer;
    timer.wake_ = EventCounter::Create(ec);
    if (ec)
        return {};
    // Absolute realtime deadlines follow the wall clock. Nonblocking means Take returns instead of
    // blocking when nothing has expired.
    const int fd = Sys().timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        ec = std::error_code(errno, std::system_category());
        return {};
    }
    timer.timer_.reset(fd);
    return timer;
}

std::error_code WallTimer::ArmAt(std::chrono::system_clock::time_point at) const
{
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(at.time_since_epoch()).count();
    itimerspec setting{};
    // For example, 1'700'000'000'500'000'000 ns since the epoch gives tv_sec 1'700'000'000 and
    // tv_nsec 500'000'000.
    setting.it_value.tv_sec = static_cast<time_t>(since / 1'000'000'000);
    setting.it_value.tv_nsec = static_cast<long>(since % 1'000'000'000);
    // A zero time would disarm the timer: the first nanosecond of 1970 is as past as it.
    if (setting.it_value.tv_sec <= 0 && setting.it_value.tv_nsec <= 0)
        setting.it_value.tv_nsec = 1;
    // TFD_TIMER_CANCEL_ON_SET makes a later read fail with ECANCELED if the clock is set while
    // armed; Take turns that into ClockSet.
    if (Sys().timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting,
                              nullptr)
        != 0)
        return {errno, std::system_category()};
    return {};
}

std::error_code WallTimer::ArmForNext(std::chrono::milliseconds every) const
{
    using namespace std::chrono;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With now at 10'250 ms and every at 1000, next is (10 + 1) * 1000 = 11'000. At exactly 11'000
    // it gives 12'000, so the deadline is always after now. A zero or negative period is taken as
    // 1 ms.
    const std::int64_t ms = std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
    const std::int64_t step = every.count() > 0 ? every.count() : 1;
    const std::int64_t next = (ms / step + 1) * step;
    return ArmAt(system_clock::time_point(milliseconds(next)));
}

WallTimer::End WallTimer::Take() const
{
    std::uint64_t expirations = 0;
    const ssize_t n = RetryOnInterrupt(
        [&] { return Sys().read(timer_.get(), &expirations, sizeof expirations); });
    // A full 8-byte read means at least one expiration; the count itself is not used. EAGAIN from
    // a spurious readiness gives None, and Wait then polls again.
    if (n == static_cast<ssize_t>(sizeof expirations))
        return End::Reached;
    // The clock was set (or the machine resumed) while the timer was armed.
    if (n < 0 && errno == ECANCELED)
        return End::ClockSet;
    return End::None;
}

WallTimer::End WallTimer::Wait() const
{
    for (;;) {
        pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
        const int ready = RetryOnInterrupt([&] { return Sys().poll(fds, 2, -1); });
        if (ready < 0)
            return End::Woken; // nothing to wait on: the caller looks at the time and its flags
        // The wake descriptor is checked first, so a wake arriving together with an expiration
        // returns Woken and leaves the expiration for a later Take. A wake that takes nothing
        // loops.
        if (fds[1].revents != 0 && wake_.Take() > 0)
            return End::Woken;
        if (fds[0].revents != 0)
            if (const End end = Take(); end != End::None)
                return end;
    }
}

} // namespace zentrik::platform::posix
