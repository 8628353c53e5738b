#include "clock/alarm_scheduler.h"

#include "clock/clock_log.h"
#include "platform/log.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "settings/time_texts.h"

#include <chrono>

namespace zentrik::clock {

namespace program_files = settings::program_files;

namespace {

constexpr std::int64_t kMinutesADay = 24 * 60;

std::int64_t DayNumber(int year, int month, int day)
{
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    return sys_days{date}.time_since_epoch().count();
}

std::int64_t DayNumber(const platform::LocalDateTime& at)
{
    return DayNumber(at.Year, at.Month, at.Day);
}

std::int64_t MinuteNumber(const platform::LocalDateTime& at)
{
    return DayNumber(at) * kMinutesADay + at.Hour * 60 + at.Minute;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

TMyThreadA::TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
                       platform::Sleeper& sleeper, platform::LocaleFormats formats,
                       std::filesystem::path programFolder, Hooks hooks)
    : TMyThreadA(state, launcher, time, sleeper, std::make_unique<platform::SystemWallClockWait>(),
                 nullptr, std::move(formats), std::move(programFolder), std::move(hooks))
{}

TMyThreadA::TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
                       platform::Sleeper& sleeper, platform::WallClockWait& wait,
                       platform::LocaleFormats formats, std::filesystem::path programFolder,
                       Hooks hooks)
    : TMyThreadA(state, launcher, time, sleeper, nullptr, &wait, std::move(formats),
                 std::move(programFolder), std::move(hooks))
{}

TMyThreadA::TMyThreadA(ClockState& state, platform::Launcher& launcher, platform::TimeSource& time,
                       platform::Sleeper& sleeper, std::unique_ptr<platform::WallClockWait> ownWait,
                       platform::WallClockWait* wait, platform::LocaleFormats formats,
                       std::filesystem::path programFolder, Hooks hooks)
    : state_(state), launcher_(launcher), time_(time), sleeper_(sleeper),
      ownWait_(std::move(ownWait)), wait_(ownWait_ ? ownWait_.get() : wait),
      formats_(std::move(formats)), programFolder_(std::move(programFolder)),
      hooks_(std::move(hooks)),
      worker_("alarm scheduler", state.StopFlag, state.AlarmThreadStopped, sleeper)
{
    waker_ = state_.AddWaker([this] { wait_->Wake(); });
}

TMyThreadA::~TMyThreadA()
{
    state_.RemoveWaker(waker_);
    worker_.Join();
}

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
    // A start after a failure keeps the day and the minute last seen: a midnight passed
    // meanwhile still re-reads the settings and starts Pauser. The first reading after the
    // clock started is where it begins: minutes before it were not missed, the clock was off.
    if (!begun_) {
        dayChanged_ = false;
        const platform::LocalDateTime at = time_.Now();
        latestDay_ = DayNumber(at);
        lastMinute_ = MinuteNumber(at);
        begun_ = true;
    }
    for (;;) {
        if (state_.StopFlag.load())
            return;
        CheckSlots();
        if (state_.StopFlag.load())
            return;
        // Every look at the slots and the day falls at the start of a minute of the wall clock:
        // nothing is due in between, unless the settings change (a wake) or the clock is set.
        const platform::WaitEnd end = wait_->WaitForNext(std::chrono::minutes(1));
        if (state_.StopFlag.load())
            return;
        clockSet_ = end == platform::WaitEnd::ClockSet;
        if (clockSet_)
            time_.LookAgain();
        NoticeNewDay();
        if (Format("n") != "0" && dayChanged_) {
            dayChanged_ = false;
            launcher_.ShellExecute(
                "", (programFolder_ / program_files::WindowsName(program_files::kPauser)).string(),
                "", programFolder_, platform::SW_SHOW);
        }
    }
}

void TMyThreadA::NoticeNewDay()
{
    // Only a day later than any seen before is a new day: the clock set back over midnight
    // re-arms nothing, so what fired does not fire again, and Pauser runs once a day.
    const std::int64_t day = DayNumber(time_.Now());
    if (day <= latestDay_)
        return;
    hooks_.LoadSettings();
    dayChanged_ = true;
    latestDay_ = day;
}

void TMyThreadA::CheckSlots()
{
    std::int64_t minute = MinuteNumber(time_.NowInSameZone());
    if ((minute > lastMinute_ + 1 || minute < lastMinute_) && !clockSet_) {
        // A jump no timer told of (the clock set between two waits): the zone may have changed
        // with it, as after a set.
        time_.LookAgain();
        minute = MinuteNumber(time_.Now());
    }
    clockSet_ = false;
    if (minute < lastMinute_) {
        qCInfo(log::clock, "the clock went back %lld minutes",
               static_cast<long long>(lastMinute_ - minute));
        replayUntil_ = std::max(replayUntil_, lastMinute_);
    }
    const std::int64_t seenBefore = lastMinute_;
    CheckSlot(SlotId::Vddd, "-d", seenBefore);
    CheckSlot(SlotId::Vccc, "-c", seenBefore);
    CheckSlot(SlotId::Vbbb, "-b", seenBefore);
    CheckSlot(SlotId::Vaaa, "-a", seenBefore);
    lastMinute_ = minute;
}

bool TMyThreadA::FallsBetween(const settings::AlarmSlot& slot, std::int64_t after,
                              std::int64_t before) const
{
    // Only a time that could match at all: the text compared is the one this clock writes.
    const std::optional<settings::TimeOfDay> time =
        settings::ParseTimeOfDay(slot.AlarmTime, formats_);
    if (!time || settings::FormatTimeOfDay(*time, formats_) != slot.AlarmTime)
        return false;
    const std::int64_t ofDay = time->Hour * 60 + time->Minute;
    std::int64_t when = 0;
    if (slot.AlarmDate.empty()) {
        // The slot's first minute after `after`, on whichever day.
        when = (FloorDiv(after - ofDay, kMinutesADay) + 1) * kMinutesADay + ofDay;
    } else {
        const std::optional<settings::CalendarDate> date =
            settings::ParseDateString(slot.AlarmDate);
        if (!date || settings::FormatDateString(*date) != slot.AlarmDate)
            return false;
        when = DayNumber(date->Year, date->Month, date->Day) * kMinutesADay + ofDay;
    }
    return when > after && when < before;
}

void TMyThreadA::CheckSlot(SlotId id, const char* noteletSwitch, std::int64_t seenBefore)
{
    const std::optional<ClockState::Arming> arming = state_.ArmedSlot(id);
    if (!arming)
        return;
    const settings::AlarmSlot& slot = arming->Slot;
    const platform::LocalDateTime now = time_.NowInSameZone();
    const std::int64_t minute = MinuteNumber(now);
    // Minutes the clock jumped over (asleep, or set forward) were never seen: a slot due in one
    // of them is shown as missed rather than fired late or lost.
    if (minute > seenBefore + 1 && FallsBetween(slot, seenBefore, minute)) {
        ShowMissed(id, *arming, noteletSwitch);
        return;
    }
    if (!slot.AlarmDate.empty()
        && slot.AlarmDate != settings::FormatDateString({now.Year, now.Month, now.Day}))
        return;
    if (slot.AlarmTime != settings::FormatTimeOfDay({now.Hour, now.Minute}, formats_))
        return;
    const auto index = static_cast<std::size_t>(id);
    if (minute <= replayUntil_ && firedMinute_[index] == minute)
        return; // the clock went back: this minute already rang
    firedMinute_[index] = minute;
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
    hooks_.PressTemp34();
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

void TMyThreadA::ShowMissed(SlotId id, const ClockState::Arming& arming, const char* noteletSwitch)
{
    // A note only: the file is not opened and nothing sounds hours late; the slot counts as
    // fired, and a slot missed on several days of one long sleep shows one note.
    const DisarmOnExit disarm(state_, id, arming.Generation);
    const settings::AlarmSlot& slot = arming.Slot;
    qCInfo(log::clock, "alarm %s (%s) missed: the clock did not run through its minute",
           slot.AlarmTime.c_str(), noteletSwitch);
    const std::string parameters = std::string(noteletSwitch) + " "
                                   + std::string(settings::kNoteletMissedSwitch) + " "
                                   + slot.AlarmTime;
    launcher_.ShellExecute("open", program_files::WindowsName(program_files::kNotelet), parameters,
                           programFolder_, platform::SW_HIDE);
}

} // namespace zentrik::clock
