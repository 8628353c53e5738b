// Time and sleeping behind interfaces, so the workers run on a simulated clock in tests.
#pragma once

#include "platform/time/datetime.h"

namespace zentrik::platform {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalDateTime now() = 0;
    // A reading that may skip the look for a change of time zone that now() makes (which costs
    // a file-system lookup): for the readings a worker takes moments after a now().
    virtual LocalDateTime nowInSameZone() { return now(); }
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Sleep(0) yields.
    virtual void sleep(unsigned milliseconds) = 0;
};

class SystemTimeSource final : public TimeSource {
public:
    LocalDateTime now() override { return LocalDateTime::Now(); }
    LocalDateTime nowInSameZone() override { return LocalDateTime::NowInLoadedZone(); }
};

class SystemSleeper final : public Sleeper {
public:
    void sleep(unsigned milliseconds) override;
};

} // namespace zentrik::platform
