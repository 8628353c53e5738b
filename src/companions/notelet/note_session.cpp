/*
 * A state machine that moves from Idle to Showing, between Showing and Snoozed, and from any state
 * to Dismissed, calling the injected actions at each change. Calls that do not fit the current
 * state are ignored.
 */
#include "companions/notelet/note_session.h"

namespace zentrik::companions {

NoteSession::NoteSession(Actions actions, bool chimeOnReturn)
    : actions_(std::move(actions)), chimeOnReturn_(chimeOnReturn)
{}

void NoteSession::Start()
{
    if (state_ != State::Idle)
        return;
    state_ = State::Showing;
    actions_.Show();
}

bool NoteSession::Snooze(int minutes, Clock::time_point now)
{
    if (state_ != State::Showing || (minutes != kShortSnooze && minutes != kLongSnooze))
        return false;
    state_ = State::Snoozed;
    // until_ is on the boot clock, the same clock Tick's readings come from.
    until_ = now + std::chrono::minutes(minutes);
    actions_.Hide();
    return true;
}

void NoteSession::Tick(Clock::time_point now)
{
    // Reaching until_ exactly is enough: a note snoozed at t for 5 minutes comes back at the first
    // Tick at or after t plus 5 minutes.
    if (state_ != State::Snoozed || now < until_)
        return;
    state_ = State::Showing;
    actions_.Show();
    if (chimeOnReturn_)
        actions_.Chime();
}

void NoteSession::Dismiss()
{
    // A repeated Dismiss does nothing, so Finish runs only once.
    if (state_ == State::Dismissed)
        return;
    state_ = State::Dismissed;
    actions_.Hide();
    actions_.Finish();
}

} // namespace zentrik::companions
