#include "clock/alarm_scheduler.h"

#include "platform/log.h"

#include <exception>

namespace zentrik::clock {

TMyThreadA::TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
                       platform::Sleeper& sleeper, platform::LocaleFormats formats,
                       std::filesystem::path programFolder, Hooks hooks)
    : state_(state), launcher_(launcher), time_(time), sleeper_(sleeper),
      formats_(std::move(formats)), programFolder_(std::move(programFolder)),
      hooks_(std::move(hooks))
{}

TMyThreadA::~TMyThreadA()
{
    Join();
}

void TMyThreadA::Start()
{
    thread_ = std::thread([this] { Execute(); });
}

void TMyThreadA::Join()
{
    if (thread_.joinable())
        thread_.join();
}

std::string TMyThreadA::Format(const char* picture)
{
    return platform::FormatDateTime(picture, time_.now(), formats_);
}

void TMyThreadA::Execute()
{
    try {
        dayChanged_ = false;
        lastDay_ = Format("d");
        for (;;) {
            Cycle();
            if (state_.StopFlag.load())
                break;
            if (std::string day = Format("d"); day != lastDay_) {
                hooks_.loadSettings();
                dayChanged_ = true;
                lastDay_ = Format("d");
            }
            if (Format("n") != "0" && dayChanged_) {
                dayChanged_ = false;
                launcher_.shellExecute("", (programFolder_ / "Pauser.exe").string(), "",
                                       programFolder_, platform::SW_SHOW);
            }
        }
    } catch (const std::exception& e) {
        qCCritical(log::clock, "alarm scheduler ended: %s", e.what());
    } catch (...) {
        qCCritical(log::clock, "alarm scheduler ended");
    }
    // Shutdown waits for this flag; it must be set on every way out.
    state_.AlarmThreadStopped.store(true);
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
