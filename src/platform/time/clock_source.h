// Time, sleeping and waiting for the wall clock behind interfaces, so the workers run on a
// simulated clock in tests.
#pragma once

#include "platform/time/datetime.h"

#include <chrono>
#include <memory>

namespace zentrik::platform {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalDateTime Now() = 0;
    // A reading that may skip the look for a change of time zone that Now() makes (which costs
    // a file-system lookup): for the readings a worker takes moments after a Now().
    virtual LocalDateTime NowInSameZone() { return Now(); }
    // The next Now() looks at the time zone whatever it would do otherwise: the clock was set or
    // the machine woke up, and the zone may have changed with it.
    virtual void LookAgain() {}
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Sleep(0) yields.
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Why a wait for the wall clock ended.
enum class WaitEnd {
    Reached,  // the wall clock reached the time waited for
    ClockSet, // the clock was set, or the machine resumed from sleep: the time is not what it was
    Woken,    // Wake(): a stop, or settings that want a look now
};

// Waits on the wall clock, the one the user and the network set and that goes on counting while
// the machine sleeps.
class WallClockWait {
public:
    virtual ~WallClockWait() = default;
    // Waits until the wall clock next reaches a whole multiple of `every` counted from 1970: 1 s,
    // the next whole second; 60 s, the next whole minute, which is the next minute of the local
    // time as well (time zones are whole minutes apart).
    virtual WaitEnd WaitForNext(std::chrono::seconds every) = 0;
    // Ends the wait under way, or the next one, with Woken; from any thread.
    virtual void Wake() = 0;
};

class SystemTimeSource final : public TimeSource {
public:
    LocalDateTime Now() override { return LocalDateTime::Now(); }
    LocalDateTime NowInSameZone() override { return LocalDateTime::NowInLoadedZone(); }
};

class SystemSleeper final : public Sleeper {
public:
    void Sleep(unsigned milliseconds) override;
};

// On an absolute timer of the real-time clock that a set of the clock cancels. Throws
// std::system_error when the system has no such timer.
class SystemWallClockWait final : public WallClockWait {
public:
    SystemWallClockWait();
    ~SystemWallClockWait() override;
    WaitEnd WaitForNext(std::chrono::seconds every) override;
    void Wake() override;

private:
    struct Timer;
    std::unique_ptr<Timer> timer_;
};

} // namespace zentrik::platform
