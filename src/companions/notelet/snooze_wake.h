// Wakes a snoozed note: calls back once a deadline on the boot-time clock has passed, also right
// after a resume from a suspend that outlasted it, which a Qt timer (on the monotonic clock,
// stopped while asleep) would miss by the length of the sleep. GUI-thread only.
#pragma once

#include "platform/posix/boot_timer.h"

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace zentrik::companions {

class SnoozeWake {
public:
    explicit SnoozeWake(std::function<void()> due);
    ~SnoozeWake();
    SnoozeWake(const SnoozeWake&) = delete;
    SnoozeWake& operator=(const SnoozeWake&) = delete;

    // Calls `due` once, from the event loop, when `deadline` has passed; replaces an earlier one.
    void WakeAt(platform::posix::BootClock::time_point deadline);
    void Cancel();

private:
    std::function<void()> due_;
    platform::posix::BootTimer timer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Without a boot-time timer: a look at the boot-time clock every second instead.
    std::unique_ptr<QTimer> poll_;
    platform::posix::BootClock::time_point deadline_{};
};

} // namespace zentrik::companions
