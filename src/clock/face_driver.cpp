#include "clock/face_driver.h"

#include "clock/clock_log.h"
#include "platform/log.h"

#include <algorithm>
#include <exception>

namespace zentrik::clock {

namespace {
constexpr int kRotation = 10;
constexpr int kVisibility = 7;
} // namespace

HandAngles AnglesAt(int hour, int minute, int second)
{
    return {hour * 30 + minute / 2.0, minute * 6 + second / 10.0, second * 6.0};
}

TMyThread::TMyThread(ClockState& state, FacePlayer& player, platform::TimeSource& time,
                     platform::Sleeper& sleeper, platform::LocaleFormats formats)
    : state_(state), player_(player), time_(time), sleeper_(sleeper), formats_(std::move(formats)),
      worker_("face driver", state.StopFlag, state.FaceThreadStopped, sleeper)
{}

TMyThread::TMyThread(ClockState& state, FacePlayer& player, platform::TimeSource& time,
                     platform::Sleeper& sleeper, platform::WallClockWait& wait,
                     platform::LocaleFormats formats)
    : TMyThread(state, player, time, sleeper, std::move(formats))
{
    UseWait(&wait);
}

TMyThread::~TMyThread()
{
    if (waker_ >= 0)
        state_.RemoveWaker(waker_);
    worker_.Join();
}

void TMyThread::UseWait(platform::WallClockWait* wait)
{
    wait_ = wait;
    // A stop ends the wait under way at once; so do new settings (a redraw that costs nothing).
    waker_ = state_.AddWaker([wait] { wait->Wake(); });
}

bool TMyThread::Tick(platform::WaitEnd why)
{
    if (state_.StopFlag.load()) {
        state_.FaceThreadStopped.store(true);
        return false;
    }
    if (why == platform::WaitEnd::ClockSet)
        time_.LookAgain();
    if (restTicks_ > 0) {
        --restTicks_;
        return true;
    }
    try {
        Cycle();
        backOffMs_ = WorkerThread::kFirstBackOffMs;
    } catch (const std::exception& e) {
        qCCritical(log::clock, "face driver failed: %s", e.what());
        ++failures_;
        // A tick comes once a second: the back-off is counted in them.
        restTicks_ = static_cast<int>(backOffMs_ / 1000) - 1;
        backOffMs_ = std::min(backOffMs_ * 2, WorkerThread::kMaxBackOffMs);
    }
    return true;
}

void TMyThread::Start()
{
    if (wait_ == nullptr) {
        ownWait_ = std::make_unique<platform::SystemWallClockWait>();
        UseWait(ownWait_.get());
    }
    worker_.Start([this] { Cycles(); });
}

void TMyThread::Join()
{
    worker_.Join();
}

void TMyThread::Execute()
{
    if (wait_ == nullptr) {
        ownWait_ = std::make_unique<platform::SystemWallClockWait>();
        UseWait(ownWait_.get());
    }
    worker_.Run([this] { Cycles(); });
}

void TMyThread::Cycles()
{
    platform::WaitEnd why = platform::WaitEnd::Reached;
    for (;;) {
        if (state_.StopFlag.load())
            return;
        if (why == platform::WaitEnd::ClockSet)
            time_.LookAgain();
        if (Cycle()) {
            why = wait_->WaitForNext(std::chrono::seconds(1));
        } else {
            // Nothing to drive yet: the movie is looked at again about eight times a second.
            sleeper_.Sleep(0);
            sleeper_.Sleep(120);
            sleeper_.Sleep(0);
            why = platform::WaitEnd::Reached;
        }
    }
}

std::string TMyThread::Format(const std::string& picture)
{
    // Each text reads the clock anew; the zone was looked at by the cycle's first reading.
    const platform::LocalDateTime at = time_.NowInSameZone();
    // A reading in the same second as the last one formatted with this picture gives the same
    // text, unless the picture shows milliseconds: the text is kept rather than made again.
    Formatted* kept = nullptr;
    for (Formatted& f : formatted_)
        if (f.Picture == &picture)
            kept = &f;
    if (kept == nullptr) {
        kept = &formatted_.emplace_back();
        kept->Picture = &picture;
        // A picture may name the time formats ("t"), whose milliseconds count as its own.
        kept->BySecond =
            (picture + formats_.ShortTimeFormat + formats_.LongTimeFormat).find_first_of("zZ")
            == std::string::npos;
    }
    const platform::LocalDateTime& was = kept->At;
    if (!kept->Valid || !kept->BySecond || was.Year != at.Year || was.Month != at.Month
        || was.Day != at.Day || was.Hour != at.Hour || was.Minute != at.Minute
        || was.Second != at.Second) {
        kept->Text = platform::FormatDateTime(picture, at, formats_);
        kept->At = at;
        kept->Valid = true;
    }
    return kept->Text;
}

void TMyThread::ForeseeTimes(const platform::LocalDateTime& at)
{
    const int minute = at.Hour * 60 + at.Minute;
    if (minute == foreseenMinute_)
        return;
    foreseenMinute_ = minute;
    std::vector<std::string> values;
    platform::LocalDateTime next = at;
    next.Millisecond = 0;
    for (next.Second = at.Second + 1; next.Second < 60; ++next.Second)
        values.push_back(platform::FormatDateTime(formats_.LongTimeFormat, next, formats_));
    player_.ForeseeVariable("time", std::move(values));
}

bool TMyThread::Cycle()
{
    const platform::LocalDateTime at = time_.Now();

    // The extension is only looked at for a fully loaded movie.
    const bool open = player_.PercentLoaded() == 100 && state_.SkinInUseIsSkin();
    if (!open)
        return false;
    Drive(at);
    return true;
}

void TMyThread::Drive(const platform::LocalDateTime& at)
{
    const HandAngles angles = AnglesAt(at.Hour, at.Minute, at.Second);
    // A reload may turn the movie into a non-skin at any moment: every step asks again.
    auto skin = [this] { return state_.IsSkin.load(); };
    auto seconds = [this] { return state_.ShowSeconds.load(); };
    auto writeTime = [&] {
        if (skin())
            player_.SetVariable("time", Format(formats_.ShortTimeFormat));
        if (skin() && seconds())
            player_.SetVariable("time", Format(formats_.LongTimeFormat));
    };

    if (skin())
        player_.TSetPropertyNum("hourhand", kRotation, angles.Hour);
    if (skin())
        player_.TSetPropertyNum("minutehand", kRotation, angles.Minute);
    if (skin())
        player_.TSetPropertyNum("secondhand", kRotation, angles.Second);
    if (skin() && !seconds())
        player_.TSetPropertyNum("secondhand", kVisibility, 0);
    if (skin() && seconds())
        player_.TSetPropertyNum("secondhand", kVisibility, 1);
    writeTime();
    if (skin() && seconds())
        ForeseeTimes(at);
    if (skin() && state_.ShowDate.load())
        player_.SetVariable("date", Format(formats_.ShortDateFormat));
    if (skin() && !state_.ShowDate.load())
        player_.SetVariable("date", "");
    // No second writing of the time half a second later: the cycle starts on the whole second,
    // so the text could not have changed by then. (A picture with milliseconds is the one
    // exception, and it shows the moment of its second's tick, as every other text does.)
}

} // namespace zentrik::clock
