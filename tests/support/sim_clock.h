// A simulated wall clock for the workers: sleeping advances the time, nothing waits.
#pragma once

#include "platform/time/clock_source.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zentrik::clock::testing {

class SimClock final : public platform::TimeSource, public platform::Sleeper {
public:
    // Local wall time; the simulation keeps milliseconds since 1970-01-01 00:00 local.
    void Set(int year, int month, int day, int hour, int minute, int second, int ms = 0)
    {
        using namespace std::chrono;
        const sys_days days{year_month_day{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}}};
        ms_ = static_cast<std::int64_t>(days.time_since_epoch().count()) * 86'400'000
              + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
    }

    platform::LocalDateTime Now() override
    {
        using namespace std::chrono;
        const std::int64_t dayCount = FloorDiv(ms_, 86'400'000);
        const std::int64_t inDay = ms_ - dayCount * 86'400'000;
        const year_month_day ymd{sys_days{days{dayCount}}};
        platform::LocalDateTime t;
        t.year = static_cast<int>(ymd.year());
        t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        t.hour = static_cast<int>(inDay / 3'600'000);
        t.minute = static_cast<int>(inDay / 60'000 % 60);
        t.second = static_cast<int>(inDay / 1000 % 60);
        t.millisecond = static_cast<int>(inDay % 1000);
        t.dayOfWeek = static_cast<int>(weekday{sys_days{days{dayCount}}}.c_encoding());
        return t;
    }

    void Sleep(unsigned milliseconds) override
    {
        sleeps.push_back(milliseconds);
        ms_ += milliseconds;
        if (afterSleep)
            afterSleep();
    }

    // "hh:mm:ss" of the current simulated time, for readable expectations.
    std::string ClockText()
    {
        const platform::LocalDateTime t = Now();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return buf;
    }

    std::int64_t Millis() const { return ms_; }

    // The wall clock jumps while no time passes: a switch of time zone, or a daylight-saving
    // change (forward +3600000 in spring, back -3600000 in autumn).
    void ShiftWallClock(std::int64_t milliseconds) { ms_ += milliseconds; }

    std::vector<unsigned> sleeps;
    // Runs after every sleep: the place where a test raises StopFlag or presses a button.
    std::function<void()> afterSleep;

private:
    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
    {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }

    std::int64_t ms_ = 0;
};

} // namespace zentrik::clock::testing
