// Time since the machine booted, counting the time it spent asleep (CLOCK_BOOTTIME), and a timer
// on that clock as a descriptor to watch. Neither moves when the wall clock is set or the zone
// changes, and a deadline that passed during a suspend is due at once on resume: what a wait of
// a few minutes that a person set needs. Like the rest of the kit: no Qt, no throwing, no logging.
#pragma once

#include "platform/posix/posix.h"

#include <chrono>
#include <cstdint>
#include <system_error>

namespace zentrik::platform::posix {

// A std::chrono clock, so its members carry the standard's names (`now`, `is_steady`).
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// A timerfd on BootClock: readable once its deadline has passed, until Take().
class BootTimer {
public:
    BootTimer() = default;
    // Non-blocking and close-on-exec; an invalid timer and the error when the system has none.
    static BootTimer Create(std::error_code& ec);

    bool Valid() const noexcept { return fd_.valid(); }
    int Fd() const noexcept { return fd_.get(); }

    // Fires once at `deadline`, at once when it has passed already; replaces an earlier arming.
    std::error_code ArmAt(BootClock::time_point deadline) const noexcept;
    std::error_code Disarm() const noexcept;
    // How often it fired since the last call (0 or 1 for a one-shot timer); clears readiness.
    std::uint64_t Take() const noexcept;

private:
    explicit BootTimer(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace zentrik::platform::posix
