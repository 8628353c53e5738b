/*
 * Reads CLOCK_BOOTTIME for BootClock::now and drives a timerfd on the same clock. Create makes a
 * non-blocking, close-on-exec descriptor; ArmAt sets an absolute one-shot deadline; Disarm clears
 * it; Take reads the expiry count whose presence makes the descriptor readable. System calls go
 * through Sys(), and failures come back as error codes taken from errno.
 */
#include "platform/posix/boot_timer.h"

#include "platform/posix/system_calls_p.h"

#include <algorithm>
#include <ctime>
#include <sys/timerfd.h>

namespace zentrik::platform::posix {

BootClock::time_point BootClock::now() noexcept
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

BootTimer BootTimer::Create(std::error_code& ec)
{
    const int fd = Sys().timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // The timer is returned even on failure: its descriptor is then -1, so Valid() is false.
    ec = fd < 0 ? LastError() : std::error_code();
    return BootTimer(UniqueFd(fd));
}

std::error_code BootTimer::ArmAt(BootClock::time_point deadline) const noexcept
{
    using namespace std::chrono;
    // An all-zero it_value would disarm: a deadline at or before the clock's start is 1 ns.
    const nanoseconds since = std::max(deadline.time_since_epoch(), nanoseconds(1));
    // Split into whole seconds and the rest: 2.5 s gives tv_sec 2 and tv_nsec 500000000.
    const seconds whole = duration_cast<seconds>(since);
    itimerspec setting{};
    setting.it_value.tv_sec = static_cast<time_t>(whole.count());
    setting.it_value.tv_nsec = static_cast<long>((since - whole).count());
    if (Sys().timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &setting, nullptr) != 0)
        return LastError();
    return {};
}

std::error_code BootTimer::Disarm() const noexcept
{
    const itimerspec none{};
    if (Sys().timerfd_settime(fd_.get(), 0, &none, nullptr) != 0)
        return LastError();
    (void)Take();
    return {};
}

std::uint64_t BootTimer::Take() const noexcept
{
    std::uint64_t count = 0;
    const ssize_t n = RetryOnInterrupt([&] { return Sys().read(fd_.get(), &count, sizeof count); });
    // A short read or an error (EAGAIN when nothing fired, the descriptor being non-blocking)
    // gives 0.
    return n == static_cast<ssize_t>(sizeof count) ? count : 0;
}

} // namespace zentrik::platform::posix
