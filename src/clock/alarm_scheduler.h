// TMyThreadA, the alarm scheduler: every 0.9 seconds it compares the four alarm slots with the
// clock, fires a due slot once, and re-reads the settings when the day changes.
#pragma once

#include "clock/clock_state.h"
#include "platform/process/process.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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
    ~TMyThreadA();
    TMyThreadA(const TMyThreadA&) = delete;
    TMyThreadA& operator=(const TMyThreadA&) = delete;

    void Start();
    void Join();

    // The scheduler's life on the calling thread. AlarmThreadStopped is set however it ends.
    void Execute();

private:
    void Cycle();
    void CheckSlot(SlotId id, const char* noteletSwitch);
    void Fire(SlotId id, const settings::AlarmSlot& slot, const char* noteletSwitch);
    std::string Format(const char* picture);

    ClockState& state_;
    platform::Launcher& launcher_;
    platform::TimeSource& time_;
    platform::Sleeper& sleeper_;
    platform::LocaleFormats formats_;
    std::filesystem::path programFolder_;
    Hooks hooks_;

    std::string lastDay_;
    bool dayChanged_ = false;
    std::thread thread_;
};

} // namespace zentrik::clock
