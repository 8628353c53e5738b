#include "companions/notelet/note_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrik::companions {
namespace {

using namespace std::chrono_literals;
using Clock = NoteSession::Clock;

struct Recorder {
    std::vector<std::string> calls;
    NoteSession::Actions actions()
    {
        return {[this] { calls.push_back("show"); }, [this] { calls.push_back("hide"); },
                [this] { calls.push_back("chime"); }, [this] { calls.push_back("finish"); }};
    }
};

const Clock::time_point t0 = Clock::time_point{} + 1'000'000s;

// A snoozed note hides, stays hidden until its minutes have passed on the wall clock, then
// shows again with the chime; it can be snoozed again and dismissed.
TEST(NoteSessionTest, SnoozeHidesAndReturnsWithTheChimeAfterItsMinutes)
{
    for (int minutes : {5, 10}) {
        SCOPED_TRACE(minutes);
        Recorder r;
        NoteSession session(r.actions(), true);
        session.Start();
        ASSERT_TRUE(session.Snooze(minutes, t0));
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Snoozed);
        session.Tick(t0 + std::chrono::minutes(minutes) - 1s);
        EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide"}));
        session.Tick(t0 + std::chrono::minutes(minutes));
        EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide", "show", "chime"}));
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Showing);
        session.Tick(t0 + 1h); // nothing more while showing
        EXPECT_TRUE(session.Snooze(5, t0 + 1h));
        session.Dismiss();
        EXPECT_EQ(r.calls.back(), "finish");
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Dismissed);
    }
}

// A machine that slept through the snooze shows the note at its first tick after waking.
TEST(NoteSessionTest, ReturnsAtOnceWhenTheSnoozeTimeWasSleptThrough)
{
    Recorder r;
    NoteSession session(r.actions(), true);
    session.Start();
    session.Snooze(10, t0);
    session.Tick(t0 + 3h);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide", "show", "chime"}));
}

TEST(NoteSessionTest, NoChimeForAnAlarmWithoutBeep)
{
    Recorder r;
    NoteSession session(r.actions(), false);
    session.Start();
    session.Snooze(5, t0);
    session.Tick(t0 + 5min);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide", "show"}));
}

// Only the offered lengths, only while showing; a dismissed note never comes back.
TEST(NoteSessionTest, RefusesOtherSnoozesAndNeverReturnsAfterDismiss)
{
    Recorder r;
    NoteSession session(r.actions(), true);
    EXPECT_FALSE(session.Snooze(5, t0)); // not shown yet
    session.Start();
    for (int minutes : {0, -5, 1, 7, 60})
        EXPECT_FALSE(session.Snooze(minutes, t0)) << minutes;
    ASSERT_TRUE(session.Snooze(5, t0));
    EXPECT_FALSE(session.Snooze(10, t0 + 1min)); // already snoozed: the first time holds
    EXPECT_EQ(session.SnoozedUntil(), t0 + 5min);
    session.Dismiss(); // from the notification while hidden
    session.Tick(t0 + 1h);
    session.Dismiss();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide", "hide", "finish"}));
}

} // namespace
} // namespace zentrik::companions
