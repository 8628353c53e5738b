// TMyThreadA, the alarm scheduler: every 0.9 seconds it compares the four alarm slots with the
// clock, fires a due slot once, and re-reads the settings when the day changes.
#pragma once

#include "clock/clock_state.h"
#include "clock/worker_thread.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zentrik::clock {

class TMyThreadA {
public:
    struct Hooks {
        // Posts a press and a release to the command form's "Temp34" button; must not wait for
        // the GUI thread.
        std::function<void()> pressTemp34;
        // LoadSettings on behalf of the scheduler (the record is replaced under its lock).
        std::function<void()> loadSettings;
    };

    TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
               platform::Sleeper& sleeper, platform::LocaleFormats formats,
               std::filesystem::path programFolder, Hooks hooks);

    void Start();
    void Join();

    // The scheduler's life on the calling thread. A cycle that throws is logged and the
    // scheduler starts again after a back-off (WorkerThread), keeping the day it last saw;
    // AlarmThreadStopped is set once it ends for good.
    void Execute();

    const WorkerThread& Worker() const { return worker_; }

private:
    void Cycles();
    void Cycle();
    void CheckSlot(SlotId id, const char* noteletSwitch);
    void Fire(SlotId id, const ClockState::Arming& arming, const char* noteletSwitch);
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
    platform::LocaleFormats formats_;
    std::filesystem::path programFolder_;
    Hooks hooks_;

    bool begun_ = false;
    std::string lastDay_;
    bool dayChanged_ = false;
    WorkerThread worker_; // last: joined before anything the thread uses goes
};

} // namespace zentrik::clock
