// TMyThreadA, the alarm scheduler: at every whole minute of the wall clock it compares the four
// alarm slots with the clock, fires a due slot once, and re-reads the settings when the day
// changes. A slot whose minute the clock never saw (the machine slept through it, or the clock
// was set past it) is shown as missed instead of being lost.
#pragma once

#include "clock/clock_state.h"
#include "clock/worker_thread.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zentrik::clock {

class TMyThreadA {
public:
    struct Hooks {
        // Posts a press and a release to the command form's "Temp34" button; must not wait for
        // the GUI thread.
        std::function<void()> PressTemp34;
        // LoadSettings on behalf of the scheduler (the record is replaced under its lock).
        std::function<void()> LoadSettings;
    };

    // Waits on a timer of the system's real-time clock.
    TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
               platform::Sleeper& sleeper, platform::LocaleFormats formats,
               std::filesystem::path programFolder, Hooks hooks);
    // Waits on `wait`, which outlives the scheduler.
    TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
               platform::Sleeper& sleeper, platform::WallClockWait& wait,
               platform::LocaleFormats formats, std::filesystem::path programFolder, Hooks hooks);
    ~TMyThreadA();
    TMyThreadA(const TMyThreadA&) = delete;
    TMyThreadA& operator=(const TMyThreadA&) = delete;

    void Start();
    void Join();

    // The scheduler's life on the calling thread. A cycle that throws is logged and the
    // scheduler starts again after a back-off (WorkerThread), keeping the day and the minute it
    // last saw; AlarmThreadStopped is set once it ends for good.
    void Execute();

    const WorkerThread& Worker() const { return worker_; }

private:
    TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
               platform::Sleeper& sleeper, std::unique_ptr<platform::WallClockWait> ownWait,
               platform::WallClockWait* wait, platform::LocaleFormats formats,
               std::filesystem::path programFolder, Hooks hooks);
    void Cycles();
    void NoticeNewDay();
    void CheckSlots();
    // `seenBefore`: the minute whose slots were looked at before this look.
    void CheckSlot(SlotId id, const char* noteletSwitch, std::int64_t seenBefore);
    // Whether the slot's minute lies after `after` and before `before` (minutes since 1970 of
    // the local time), on its date if it has one.
    bool FallsBetween(const settings::AlarmSlot& slot, std::int64_t after,
                      std::int64_t before) const;
    void Fire(SlotId id, const ClockState::Arming& arming, const char* noteletSwitch);
    void ShowMissed(SlotId id, const ClockState::Arming& arming, const char* noteletSwitch);
    // Whether the command stored with `ticket` started, once the GUI thread has run it.
    bool CommandStarted(std::uint64_t ticket);
    static constexpr unsigned kCommandPollMs = 20;
    static constexpr unsigned kCommandWaitMs = 2000;
    enum class Zone { Same, LookAgain };
    // Formats the clock read at this moment.
    std::string Format(const char* picture, Zone zone = Zone::Same);

    ClockState& state_;
    platform::Launcher& launcher_;
    platform::TimeSource& time_;
    platform::Sleeper& sleeper_;
    std::unique_ptr<platform::WallClockWait> ownWait_;
    platform::WallClockWait* wait_;
    platform::LocaleFormats formats_;
    std::filesystem::path programFolder_;
    Hooks hooks_;
    int waker_ = -1;

    bool begun_ = false;
    std::int64_t latestDay_ = 0; // the latest day seen (days since 1970): a day change goes past it
    bool dayChanged_ = false;
    // The minute (since 1970, local) whose slots were looked at last: the minutes between it and
    // the next look went by unseen.
    std::int64_t lastMinute_ = 0;
    // After the clock went back, the minutes up to this one come a second time: a slot that
    // fired in one of them does not fire in it again.
    std::int64_t replayUntil_ = -1;
    std::array<std::int64_t, 4> firedMinute_{-1, -1, -1, -1};
    bool clockSet_ = false; // the wait just ended told of a set of the clock
    WorkerThread worker_;   // last: joined before anything the thread uses goes
};

} // namespace zentrik::clock
