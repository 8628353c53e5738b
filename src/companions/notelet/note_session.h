// The life of one alarm note: shown until dismissed; a snooze hides it and brings it back,
// with the chime when the alarm asked for one, once the snooze time has passed. The snooze is
// measured on the time since boot, asleep included: a machine that slept through it shows the
// note again as soon as it wakes, and setting the wall clock moves nothing. The settings file
// is never touched: the clock's arming stays as it is.
#pragma once

#include "platform/posix/boot_timer.h"

#include <chrono>
#include <functional>

namespace zentrik::companions {

class NoteSession {
public:
    // The caller reads it and passes the readings in, so a test can play any course of time.
    using Clock = platform::posix::BootClock;

    enum class State { Idle, Showing, Snoozed, Dismissed };

    struct Actions {
        std::function<void()> Show;   // shows the note (again) and its desktop notification
        std::function<void()> Hide;   // hides both
        std::function<void()> Chime;  // starts Chimer
        std::function<void()> Finish; // the note is done: the program may end
    };

    // The snoozes the note offers, in minutes.
    static constexpr int kShortSnooze = 5;
    static constexpr int kLongSnooze = 10;

    NoteSession(Actions actions, bool chimeOnReturn);

    void Start();
    // Only while showing, and only for the offered lengths; false otherwise.
    bool Snooze(int minutes, Clock::time_point now);
    // Called now and then (every second); brings a snoozed note back once its time has come.
    void Tick(Clock::time_point now);
    void Dismiss();

    State CurrentState() const { return state_; }
    Clock::time_point SnoozedUntil() const { return until_; }

private:
    Actions actions_;
    bool chimeOnReturn_;
    State state_ = State::Idle;
    Clock::time_point until_{};
};

} // namespace zentrik::companions
