// A simulated wall clock for the workers: sleeping and waiting advance the time, nothing waits.
// Events put on the clock with At() run when the time passes them, inside the sleep or the wait
// under way, so a test can set the clock, suspend the machine or press a button at a given moment.
#pragma once

#include "platform/time/clock_source.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zentrik::clock::testing {

class SimClock final : public platform::TimeSource,
                       public platform::Sleeper,
                       public platform::WallClockWait {
public:
    static std::int64_t MillisOf(int year, int month, int day, int hour, int minute, int second,
                                 int ms = 0)
    {
        using namespace std::chrono;
        const sys_days days{year_month_day{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}}};
        return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86'400'000
               + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
    }

    // Local wall time; the simulation keeps milliseconds since 1970-01-01 00:00 local.
    void Set(int year, int month, int day, int hour, int minute, int second, int ms = 0)
    {
        ms_ = MillisOf(year, month, day, hour, minute, second, ms);
    }

    platform::LocalDateTime Now() override
    {
        using namespace std::chrono;
        const std::int64_t dayCount = FloorDiv(ms_, 86'400'000);
        const std::int64_t inDay = ms_ - dayCount * 86'400'000;
        const year_month_day ymd{sys_days{days{dayCount}}};
        platform::LocalDateTime t;
        t.Year = static_cast<int>(ymd.year());
        t.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        t.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        t.Hour = static_cast<int>(inDay / 3'600'000);
        t.Minute = static_cast<int>(inDay / 60'000 % 60);
        t.Second = static_cast<int>(inDay / 1000 % 60);
        t.Millisecond = static_cast<int>(inDay % 1000);
        t.Weekday = static_cast<int>(weekday{sys_days{days{dayCount}}}.c_encoding());
        return t;
    }

    void Sleep(unsigned milliseconds) override
    {
        sleeps.push_back(milliseconds);
        const std::int64_t until = ms_ + milliseconds;
        const std::int64_t shiftBefore = target_;
        set_ = false;
        RunEventsUntil(until, false);
        // A set of the clock in the sleep leaves the time where it was set to.
        if (!set_)
            ms_ = std::max(ms_, until + (target_ - shiftBefore));
        if (afterSleep)
            afterSleep();
    }

    platform::WaitEnd WaitForNext(std::chrono::seconds every) override
    {
        const std::int64_t step = std::chrono::milliseconds(every).count();
        // The timer runs on the real-time clock: a switch of zone during the wait moves the
        // local time at which it ends by as much.
        target_ = FloorDiv(ms_, step) * step + step;
        set_ = false; // a set before the timer was armed is no news to it
        platform::WaitEnd end = platform::WaitEnd::Reached;
        if (!woken_) {
            RunEventsUntil(target_, true);
            if (!woken_ && !set_)
                ms_ = target_;
        }
        if (woken_)
            end = platform::WaitEnd::Woken;
        else if (set_)
            end = platform::WaitEnd::ClockSet;
        woken_ = false;
        set_ = false;
        waits.push_back({ClockText(), end});
        if (afterSleep)
            afterSleep();
        return end;
    }

    void Wake() override { woken_ = true; }
    void LookAgain() override { ++lookAgains; }

    // Runs `what` when the simulated time reaches `ms` (see MillisOf) inside a sleep or wait.
    void At(std::int64_t ms, std::function<void()> what) { events_.emplace(ms, std::move(what)); }

    // The clock is set, or the machine sleeps and resumes, to `ms`: a wait under way ends with
    // ClockSet, as the real timer does.
    void SetWallClock(std::int64_t ms)
    {
        ms_ = ms;
        set_ = true;
    }

    // "hh:mm:ss" of the current simulated time, for readable expectations.
    std::string ClockText()
    {
        const platform::LocalDateTime t = Now();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
        return buf;
    }

    std::int64_t Millis() const { return ms_; }

    // The wall clock jumps while no time passes: a switch of time zone, or a daylight-saving
    // change (forward +3600000 in spring, back -3600000 in autumn).
    void ShiftWallClock(std::int64_t milliseconds)
    {
        ms_ += milliseconds;
        target_ += milliseconds;
    }

    std::vector<unsigned> sleeps;
    struct Waited {
        std::string endedAt; // "hh:mm:ss"
        platform::WaitEnd end;
    };
    std::vector<Waited> waits;
    int lookAgains = 0;
    // Runs after every sleep and every wait: the place where a test raises StopFlag or presses a
    // button.
    std::function<void()> afterSleep;

private:
    // Runs the events due before `until` in their order; stops early once one set the clock or
    // (`wait`) woke the waiter.
    void RunEventsUntil(std::int64_t until, bool wait)
    {
        const std::int64_t shiftBefore = target_;
        auto limit = [&] { return wait ? target_ : until + (target_ - shiftBefore); };
        while (!events_.empty() && events_.begin()->first < limit() && !(wait && woken_) && !set_) {
            auto first = events_.begin();
            std::function<void()> what = std::move(first->second);
            ms_ = std::max(ms_, first->first);
            events_.erase(first);
            what();
        }
    }

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
    {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }

    std::int64_t ms_ = 0;
    std::int64_t target_ = 0; // where the wait under way ends
    bool woken_ = false;
    bool set_ = false;
    std::multimap<std::int64_t, std::function<void()>> events_;
};

} // namespace zentrik::clock::testing
