// Time and sleeping behind interfaces, so the workers run on a simulated clock in tests.
#pragma once

#include "platform/time/datetime.h"

namespace zentrik::platform {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalDateTime Now() = 0;
    // A reading that may skip the look for a change of time zone that now() makes (which costs
    // a file-system lookup): for the readings a worker takes moments after a now().
    virtual LocalDateTime NowInSameZone() { return Now(); }
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Sleep(0) yields.
    virtual void Sleep(unsigned milliseconds) = 0;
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

} // namespace zentrik::platform
