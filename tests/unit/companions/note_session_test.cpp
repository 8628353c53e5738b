#include "companions/notelet/note_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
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

// A machine's three clocks as they move: the wall clock (jumps when set), the monotonic clock
// (stops while the machine sleeps) and the time since boot (counts sleep, never jumps). The
// session is fed the reading of whichever clock it declares, so the test holds it to the
// behaviour, not to a choice of type.
class Machine {
public:
    void Run(std::chrono::nanoseconds d)
    {
        wall_ += d;
        monotonic_ += d;
        boot_ += d;
    }
    void Suspend(std::chrono::nanoseconds d)
    {
        wall_ += d;
        boot_ += d;
    }
    void SetWallClockBy(std::chrono::nanoseconds d) { wall_ += d; }

    Clock::time_point Now() const
    {
        using std::chrono::duration_cast;
        if constexpr (std::is_same_v<Clock, std::chrono::system_clock>)
            return Clock::time_point(duration_cast<Clock::duration>(wall_));
        else if constexpr (std::is_same_v<Clock, std::chrono::steady_clock>)
            return Clock::time_point(duration_cast<Clock::duration>(monotonic_));
        else
            return Clock::time_point(duration_cast<Clock::duration>(boot_));
    }

private:
    std::chrono::nanoseconds wall_ = std::chrono::hours(24 * 365 * 56);
    std::chrono::nanoseconds monotonic_ = std::chrono::hours(3);
    std::chrono::nanoseconds boot_ = std::chrono::hours(5);
};

// A snooze is five or ten minutes of the machine's time, asleep or awake: a lid closed for
// longer brings the note back at the first look after waking; setting the wall clock back or
// forward neither holds the note back nor brings it early.
TEST(NoteSessionTest, SnoozeCountsSleepAndIgnoresWallClockChanges)
{
    struct Case {
        const char* what;
        std::function<void(Machine&)> before; // after the snooze, before the first look
        bool dueAtFirstLook;
        std::chrono::nanoseconds runUntilDue; // then: running this long brings it back
    };
    const std::vector<Case> cases = {
        {"asleep 6 min", [](Machine& m) { m.Suspend(6min); }, true, 0s},
        {"asleep 2 min", [](Machine& m) { m.Suspend(2min); }, false, 3min},
        {"wall clock set back 1 h", [](Machine& m) { m.SetWallClockBy(-1h); }, false, 5min},
        {"wall clock set ahead 1 h", [](Machine& m) { m.SetWallClockBy(1h); }, false, 5min},
        {"set back 1 h while asleep 6 min",
         [](Machine& m) {
             m.Suspend(6min);
             m.SetWallClockBy(-1h);
         },
         true, 0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        Recorder r;
        NoteSession session(r.actions(), true);
        session.Start();
        ASSERT_TRUE(session.Snooze(5, machine.Now()));
        const Clock::time_point due = session.SnoozedUntil();
        c.before(machine);
        EXPECT_EQ(session.SnoozedUntil(), due);
        session.Tick(machine.Now());
        if (c.dueAtFirstLook) {
            EXPECT_EQ(session.CurrentState(), NoteSession::State::Showing);
            continue;
        }
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Snoozed);
        machine.Run(c.runUntilDue - 1s);
        session.Tick(machine.Now());
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Snoozed);
        machine.Run(1s);
        session.Tick(machine.Now());
        EXPECT_EQ(session.CurrentState(), NoteSession::State::Showing);
        EXPECT_EQ(r.calls, (std::vector<std::string>{"show", "hide", "show", "chime"}));
    }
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
