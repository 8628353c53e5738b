#include "clock/alarm_scheduler.h"

#include "settings/program_files.h"
#include "settings/time_texts.h"

namespace zentrik::clock {

namespace program_files = settings::program_files;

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

std::string TMyThreadA::Format(const char* picture, Zone zone)
{
    // Looking for a change of zone costs a file-system lookup: once a cycle is enough.
    const platform::LocalDateTime at =
        zone == Zone::LookAgain ? time_.Now() : time_.NowInSameZone();
    return platform::FormatDateTime(picture, at, formats_);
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
        lastDay_ = Format("d", Zone::LookAgain);
        begun_ = true;
    }
    for (;;) {
        Cycle();
        if (state_.StopFlag.load())
            return;
        if (std::string day = Format("d", Zone::LookAgain); day != lastDay_) {
            hooks_.loadSettings();
            dayChanged_ = true;
            lastDay_ = Format("d");
        }
        if (Format("n") != "0" && dayChanged_) {
            dayChanged_ = false;
            launcher_.ShellExecute(
                "", (programFolder_ / program_files::WindowsName(program_files::kPauser)).string(),
                "", programFolder_, platform::SW_SHOW);
        }
    }
}

void TMyThreadA::Cycle()
{
    if (state_.StopFlag.load()) {
        sleeper_.Sleep(120);
        return;
    }
    CheckSlot(SlotId::Vddd, "-d");
    CheckSlot(SlotId::Vccc, "-c");
    CheckSlot(SlotId::Vbbb, "-b");
    CheckSlot(SlotId::Vaaa, "-a");
    sleeper_.Sleep(900);
}

void TMyThreadA::CheckSlot(SlotId id, const char* noteletSwitch)
{
    const std::optional<ClockState::Arming> arming = state_.ArmedSlot(id);
    if (!arming)
        return;
    const settings::AlarmSlot& slot = arming->Slot;
    if (!slot.AlarmDate.empty()) {
        const platform::LocalDateTime today = time_.NowInSameZone();
        if (slot.AlarmDate != settings::FormatDateString({today.year, today.month, today.day}))
            return;
    }
    const platform::LocalDateTime now = time_.NowInSameZone();
    if (slot.AlarmTime != settings::FormatTimeOfDay({now.hour, now.minute}, formats_))
        return;
    Fire(id, *arming, noteletSwitch);
}

bool TMyThreadA::CommandStarted(std::uint64_t ticket)
{
    // The GUI thread runs the command when it handles the press, in a moment; a GUI thread held
    // up elsewhere must not hold the note back for long, and a command nobody ran counts as
    // started: the note then says nothing it does not know.
    for (unsigned waited = 0; waited < kCommandWaitMs; waited += kCommandPollMs) {
        if (const std::optional<bool> started = state_.CommandStarted(ticket))
            return *started;
        if (state_.StopFlag.load())
            break;
        sleeper_.Sleep(kCommandPollMs);
    }
    return state_.CommandStarted(ticket).value_or(true);
}

namespace {

// Disarms the arming that fired on every way out of the firing: a slot whose programs could
// not be started counts as fired too, and a scheduler that starts again after a failure does
// not fire it a second time.
class DisarmOnExit {
public:
    DisarmOnExit(ClockState& state, SlotId id, std::uint64_t generation)
        : state_(state), id_(id), generation_(generation)
    {}
    ~DisarmOnExit() { state_.Disarm(id_, generation_); }
    DisarmOnExit(const DisarmOnExit&) = delete;
    DisarmOnExit& operator=(const DisarmOnExit&) = delete;

private:
    ClockState& state_;
    SlotId id_;
    std::uint64_t generation_;
};

} // namespace

void TMyThreadA::Fire(SlotId id, const ClockState::Arming& arming, const char* noteletSwitch)
{
    const DisarmOnExit disarm(state_, id, arming.Generation);
    const settings::AlarmSlot& slot = arming.Slot;
    sleeper_.Sleep(0);
    const std::uint64_t ticket = state_.SetPendingCommand(slot.FileToOpen);
    sleeper_.Sleep(0);
    hooks_.pressTemp34();
    if (!slot.Message.empty()) {
        std::string parameters = noteletSwitch;
        if (!settings::TrimMessage(slot.FileToOpen).empty() && !CommandStarted(ticket))
            parameters += " " + std::string(settings::kNoteletNotStartedSwitch);
        launcher_.ShellExecute("open", program_files::WindowsName(program_files::kNotelet),
                               parameters, programFolder_, platform::SW_HIDE);
    }
    sleeper_.Sleep(0);
    if (slot.Beep) {
        // Gives the GUI thread time to take the pending command before another slot could
        // replace it.
        sleeper_.Sleep(500);
        launcher_.ShellExecute("open", program_files::WindowsName(program_files::kChimer), "",
                               programFolder_, platform::SW_HIDE);
    }
}

} // namespace zentrik::clock
