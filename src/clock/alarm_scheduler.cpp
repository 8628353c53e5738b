#include "clock/alarm_scheduler.h"

namespace zentrik::clock {

TMyThreadA::TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
                       platform::Sleeper& sleeper, platform::LocaleFormats formats,
                       std::filesystem::path programFolder, Hooks hooks)
    : state_(state), launcher_(launcher), time_(time), sleeper_(sleeper),
      formats_(std::move(formats)), programFolder_(std::move(programFolder)),
      hooks_(std::move(hooks)),
      worker_("alarm scheduler", state.StopFlag, state.AlarmThreadStopped, sleeper)
{}

void TMyThreadA::Start()
{
    worker_.Start([this] { Cycles(); });
}

void TMyThreadA::Join()
{
    worker_.Join();
}

std::string TMyThreadA::Format(const char* picture)
{
    return platform::FormatDateTime(picture, time_.now(), formats_);
}

void TMyThreadA::Execute()
{
    worker_.Run([this] { Cycles(); });
}

void TMyThreadA::Cycles()
{
    // A start after a failure keeps the day last seen: a midnight passed meanwhile still
    // re-reads the settings and starts Pauser.
    if (!begun_) {
        dayChanged_ = false;
        lastDay_ = Format("d");
        begun_ = true;
    }
    for (;;) {
        Cycle();
        if (state_.StopFlag.load())
            return;
        if (std::string day = Format("d"); day != lastDay_) {
            hooks_.loadSettings();
            dayChanged_ = true;
            lastDay_ = Format("d");
        }
        if (Format("n") != "0" && dayChanged_) {
            dayChanged_ = false;
            launcher_.shellExecute("", (programFolder_ / "Pauser.exe").string(), "", programFolder_,
                                   platform::SW_SHOW);
        }
    }
}

void TMyThreadA::Cycle()
{
    if (state_.StopFlag.load()) {
        sleeper_.sleep(120);
        return;
    }
    CheckSlot(SlotId::Vddd, "-d");
    CheckSlot(SlotId::Vccc, "-c");
    CheckSlot(SlotId::Vbbb, "-b");
    CheckSlot(SlotId::Vaaa, "-a");
    sleeper_.sleep(900);
}

void TMyThreadA::CheckSlot(SlotId id, const char* noteletSwitch)
{
    const settings::AlarmSlot slot = state_.slot(id);
    if (!slot.Armed)
        return;
    if (!slot.AlarmDate.empty() && slot.AlarmDate != Format("mmddyy"))
        return;
    if (slot.AlarmTime != Format("hh:nn"))
        return;
    Fire(id, slot, noteletSwitch);
}

void TMyThreadA::Fire(SlotId id, const settings::AlarmSlot& slot, const char* noteletSwitch)
{
    sleeper_.sleep(0);
    state_.setPendingCommand(slot.FileToOpen);
    sleeper_.sleep(0);
    hooks_.pressTemp34();
    if (!slot.Message.empty())
        launcher_.shellExecute("open", "Notelet.exe", noteletSwitch, programFolder_,
                               platform::SW_HIDE);
    sleeper_.sleep(0);
    if (slot.Beep) {
        // Gives the GUI thread time to take the pending command before another slot could
        // replace it.
        sleeper_.sleep(500);
        launcher_.shellExecute("open", "Chimer.exe", "", programFolder_, platform::SW_HIDE);
    }
    state_.disarm(id);
}

} // namespace zentrik::clock
