#include "clock/face_driver.h"

#include "sim_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace zentrik::clock {
namespace {

using testing::SimClock;

// Records every player call, every sleep and every wait in one list, so the order is visible.
class RecordingPlayer final : public FacePlayer {
public:
    explicit RecordingPlayer(std::vector<std::string>& log) : log_(log) {}

    int PercentLoaded() override
    {
        log_.push_back("percent");
        return percent;
    }
    void TSetPropertyNum(const std::string& target, int property, double value) override
    {
        std::ostringstream s;
        s << "prop " << target << ' ' << property << ' ' << value;
        log_.push_back(s.str());
        if (onCall)
            onCall();
    }
    void SetVariable(const std::string& name, const std::string& value) override
    {
        log_.push_back("var " + name + "=" + value);
        if (onCall)
            onCall();
    }

    // Kept apart from the log: a hint, not one of the cycle's steps.
    void ForeseeVariable(const std::string& name, std::vector<std::string> values) override
    {
        foreseen.push_back({name, std::move(values)});
    }

    int percent = 100;
    std::function<void()> onCall;
    std::vector<std::pair<std::string, std::vector<std::string>>> foreseen;

private:
    std::vector<std::string>& log_;
};

platform::LocaleFormats TestFormats()
{
    platform::LocaleFormats f = platform::LocaleFormats::Default();
    f.ShortTimeFormat = "hh:nn";
    f.LongTimeFormat = "hh:nn:ss";
    f.ShortDateFormat = "dd/mm/yyyy";
    f.DateSeparator = ".";
    f.TimeSeparator = ":";
    return f;
}

class FaceDriverTest : public ::testing::Test {
protected:
    FaceDriverTest()
    {
        settings::ClockSettings s;
        s.SkinPath = "/opt/zentrik/Clk/Clock1.ksn";
        state.Replace(s);
        state.IsSkin = true;
        clock.Set(2024, 6, 19, 13, 45, 30);
    }

    // Logs a sleep as "sleep N" and a wait as "wait" (with why it ended unless it was reached);
    // true for the wait or the 120 ms pause that ends a cycle.
    bool LogPause()
    {
        if (clock.waits.size() > waitsLogged) {
            waitsLogged = clock.waits.size();
            const platform::WaitEnd end = clock.waits.back().end;
            log.push_back(end == platform::WaitEnd::Reached    ? "wait"
                          : end == platform::WaitEnd::ClockSet ? "wait: clock set"
                                                               : "wait: woken");
            return true;
        }
        log.push_back("sleep " + std::to_string(clock.sleeps.back()));
        return clock.sleeps.back() == 120;
    }

    // Runs the driver on this thread until `cycles` cycles have ended.
    void RunCycles(int cycles, platform::LocaleFormats formats = TestFormats())
    {
        int seen = 0;
        clock.afterSleep = [&, cycles] {
            if (LogPause() && ++seen == cycles)
                state.StopFlag = true;
        };
        TMyThread driver(state, player, clock, clock, clock, formats);
        driver.Execute();
    }

    ClockState state;
    SimClock clock;
    std::vector<std::string> log;
    std::size_t waitsLogged = 0;
    RecordingPlayer player{log};
};

TEST(HandAngles, TableOfTimes)
{
    struct Case {
        int h, m, s;
        double hour, minute, second;
    } cases[] = {
        {13, 45, 30, 412.5, 273, 180},
        {0, 0, 0, 0, 0, 0},
        {23, 59, 59, 719.5, 359.9, 354},
        {12, 1, 1, 360.5, 6.1, 6},
    };
    for (const Case& c : cases) {
        HandAngles a = AnglesAt(c.h, c.m, c.s);
        EXPECT_DOUBLE_EQ(a.Hour, c.hour) << c.h << ':' << c.m << ':' << c.s;
        EXPECT_DOUBLE_EQ(a.Minute, c.minute) << c.h << ':' << c.m << ':' << c.s;
        EXPECT_DOUBLE_EQ(a.Second, c.second) << c.h << ':' << c.m << ':' << c.s;
    }
}

TEST_F(FaceDriverTest, DrivingCycleRunsTheStepsInOrder)
{
    state.ShowSeconds = true;
    state.ShowDate = true;
    RunCycles(1);
    const std::vector<std::string> expected = {
        "percent",
        "prop hourhand 10 412.5",
        "prop minutehand 10 273",
        "prop secondhand 10 180",
        "prop secondhand 7 1",
        "var time=13:45",
        "var time=13:45:30",
        "var date=19.06.2024",
        "wait",
    };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(state.FaceThreadStopped);
}

// The texts announced ahead are exactly the ones the driver writes when their second comes, so
// the player's pictures drawn ahead are the ones it shows.
TEST_F(FaceDriverTest, ForeseenTimesAreTheTextsOfTheMinutesComingSecondsOncePerMinute)
{
    state.ShowSeconds = true;
    RunCycles(45); // 13:45:30 to 13:46:14
    ASSERT_EQ(player.foreseen.size(), 2u);
    std::vector<std::string> first;
    for (int s = 31; s < 60; ++s)
        first.push_back("13:45:" + std::to_string(s));
    EXPECT_EQ(player.foreseen[0].first, "time");
    EXPECT_EQ(player.foreseen[0].second, first);
    ASSERT_FALSE(player.foreseen[1].second.empty());
    EXPECT_EQ(player.foreseen[1].second.back(), "13:46:59");

    // Every long text written after an announcement, in the minute announced, was announced.
    size_t writtenLater = 0;
    for (const std::string& entry : log) {
        if (entry.rfind("var time=13:4", 0) != 0
            || entry.size() != std::string("var time=hh:nn:ss").size())
            continue;
        const std::string text = entry.substr(std::string("var time=").size());
        if (text == "13:45:30" || text == "13:46:00")
            continue; // the seconds at which the announcements were made
        const auto& values = text < "13:46" ? player.foreseen[0].second : player.foreseen[1].second;
        EXPECT_NE(std::find(values.begin(), values.end(), text), values.end()) << text;
        ++writtenLater;
    }
    EXPECT_GT(writtenLater, 40u);
    EXPECT_EQ(clock.ClockText(), "13:46:15") << "one cycle a second";
}

// Texts are made from the clock read at each step, and after the first cycle every cycle
// starts on the whole second of the wall clock, whenever the driver began.
TEST_F(FaceDriverTest, EachTextComesFromTheClockReadAtItsStepAndCyclesStartOnTheSecond)
{
    state.ShowSeconds = true;
    platform::LocaleFormats formats = TestFormats();
    formats.LongTimeFormat = "hh:nn:ss.zzz";
    clock.Set(2024, 6, 19, 13, 45, 30, 640);
    RunCycles(3, formats);
    std::vector<std::string> times;
    for (const std::string& entry : log)
        if (entry.rfind("var time=", 0) == 0)
            times.push_back(entry.substr(9));
    EXPECT_EQ(times, (std::vector<std::string>{"13:45", "13:45:30.640", "13:45", "13:45:31.000",
                                               "13:45", "13:45:32.000"}));
}

TEST_F(FaceDriverTest, NoTimesForeseenWithTheSecondsHidden)
{
    state.ShowSeconds = false;
    RunCycles(3);
    EXPECT_TRUE(player.foreseen.empty());
}

TEST_F(FaceDriverTest, SecondsHiddenAndDateEmpty)
{
    state.ShowSeconds = false;
    state.ShowDate = false;
    clock.Set(2024, 6, 19, 23, 59, 59, 600);
    const std::vector<std::string> expected = {
        "percent",
        "prop hourhand 10 719.5",
        "prop minutehand 10 359.9",
        "prop secondhand 10 354",
        "prop secondhand 7 0",
        "var time=23:59",
        "var date=",
        "wait",
        // 400 ms later, on the second: the next day.
        "percent",
        "prop hourhand 10 0",
        "prop minutehand 10 0",
        "prop secondhand 10 0",
        "prop secondhand 7 0",
        "var time=00:00",
        "var date=",
        "wait",
    };
    RunCycles(2);
    EXPECT_EQ(log, expected);
}

TEST_F(FaceDriverTest, CheckBoxReadAtTheStepThatNeedsIt)
{
    state.ShowSeconds = false;
    // Ticked by the user right after the hands were set.
    player.onCall = [&] {
        if (log.back() == "prop secondhand 7 0")
            state.ShowSeconds = true;
    };
    RunCycles(1);
    // Hidden by step 4, shown again by step 5 and the long time written at once.
    ASSERT_GE(log.size(), 8u);
    EXPECT_EQ(log[4], "prop secondhand 7 0");
    EXPECT_EQ(log[5], "prop secondhand 7 1");
    EXPECT_EQ(log[6], "var time=13:45");
    EXPECT_EQ(log[7], "var time=13:45:30");
}

TEST_F(FaceDriverTest, GateClosedOnlyAsksForThePercentage)
{
    struct Case {
        const char* path;
        int percent;
    } cases[] = {
        {"/opt/zentrik/Clk/Clock1.ksn", 99},
        {"/opt/zentrik/Clk/Clock1.ksn", 0},
        {"/opt/zentrik/Clk/Orbit.swf", 100},
        {"/opt/zentrik/Clk/Clock1.ksn.bak", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        clock.sleeps.clear();
        state.StopFlag = false;
        state.SetSkinPath(c.path);
        player.percent = c.percent;
        RunCycles(3);
        EXPECT_EQ(log, (std::vector<std::string>{"percent", "sleep 0", "sleep 120", "sleep 0",
                                                 "percent", "sleep 0", "sleep 120", "sleep 0",
                                                 "percent", "sleep 0", "sleep 120", "sleep 0"}));
    }
}

TEST_F(FaceDriverTest, MovieThatStopsBeingASkinMidCycleIsLeftAlone)
{
    state.ShowSeconds = true;
    state.ShowDate = false;
    // A reload on the GUI thread turns IsSkin off after the minute hand was set.
    player.onCall = [&] {
        if (log.back().rfind("prop minutehand", 0) == 0)
            state.IsSkin = false;
    };
    RunCycles(1);
    // Nothing more reaches the player, but the cycle still waits instead of spinning.
    EXPECT_EQ(log, (std::vector<std::string>{"percent", "prop hourhand 10 412.5",
                                             "prop minutehand 10 273", "wait"}));
}

TEST_F(FaceDriverTest, StopEndsTheWaitAtOnce)
{
    state.ShowSeconds = true;
    // The close comes 300 ms into the wait for the next second.
    clock.At(SimClock::MillisOf(2024, 6, 19, 13, 45, 30, 300), [&] { state.Stop(); });
    clock.afterSleep = [&] { LogPause(); };
    TMyThread driver(state, player, clock, clock, clock, TestFormats());
    driver.Execute();
    EXPECT_EQ(log.back(), "wait: woken");
    EXPECT_EQ(clock.Millis(), SimClock::MillisOf(2024, 6, 19, 13, 45, 30, 300));
    EXPECT_TRUE(state.FaceThreadStopped);
}

TEST_F(FaceDriverTest, StopAlreadyRaisedEndsWithoutTouchingThePlayer)
{
    state.StopFlag = true;
    TMyThread driver(state, player, clock, clock, clock, TestFormats());
    driver.Execute();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(state.FaceThreadStopped);
}

// The clock set (or the machine awake again) ends the wait: the face shows the new time at
// once, read with a fresh look at the zone, and the next cycle is on the new clock's second.
TEST_F(FaceDriverTest, ClockSetRedrawsAtOnceWithTheZoneLookedAtAgain)
{
    state.ShowSeconds = true;
    state.ShowDate = true;
    clock.At(SimClock::MillisOf(2024, 6, 19, 13, 45, 30, 400),
             [&] { clock.SetWallClock(SimClock::MillisOf(2024, 6, 21, 8, 5, 10, 700)); });
    RunCycles(2);
    // The cycle at 13:45:30, then the wait that the set ended.
    const auto set = std::find(log.begin(), log.end(), "wait: clock set");
    ASSERT_NE(set, log.end());
    EXPECT_EQ(set - log.begin(), 8);
    const std::vector<std::string> expected = {
        "percent",
        "prop hourhand 10 242.5",
        "prop minutehand 10 31",
        "prop secondhand 10 60",
        "prop secondhand 7 1",
        "var time=08:05",
        "var time=08:05:10",
        "var date=21.06.2024",
        "wait",
    };
    EXPECT_EQ(std::vector<std::string>(set + 1, log.end()), expected);
    EXPECT_EQ(clock.lookAgains, 1);
    EXPECT_EQ(clock.ClockText(), "08:05:11");
}

// Driven from the face's tick on the GUI thread: one cycle per tick, the same steps; a failing
// cycle rests the driver for a doubling number of ticks; the stop is seen at the next tick.
TEST_F(FaceDriverTest, TicksDriveOneCycleEachRestAfterFailuresAndSeeTheStop)
{
    state.ShowSeconds = false;
    TMyThread driver(state, player, clock, clock, TestFormats());
    int failing = 2;
    player.onCall = [&] {
        if (failing > 0) {
            --failing;
            throw std::runtime_error("player gone");
        }
    };
    std::vector<int> drivenAt; // the ticks at which the hands were turned
    for (int tick = 0; tick < 6; ++tick) {
        const std::size_t before = log.size();
        EXPECT_TRUE(
            driver.Tick(tick == 3 ? platform::WaitEnd::ClockSet : platform::WaitEnd::Reached));
        for (std::size_t i = before; i < log.size(); ++i)
            if (log[i].rfind("prop hourhand", 0) == 0)
                drivenAt.push_back(tick);
        clock.ShiftWallClock(1000);
    }
    // Fails at tick 0 (retried at once), fails at tick 1 (rests one tick), drives from 3 on.
    EXPECT_EQ(drivenAt, (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(driver.failures(), 2);
    EXPECT_EQ(clock.lookAgains, 1);
    EXPECT_TRUE(clock.sleeps.empty() && clock.waits.empty()) << "a tick never waits";

    state.StopFlag = true;
    EXPECT_FALSE(driver.Tick());
    EXPECT_TRUE(state.FaceThreadStopped);
}

TEST_F(FaceDriverTest, FailingPlayerStillLeavesTheStoppedFlag)
{
    // A player that always fails: the driver keeps trying, and the close still gets through.
    player.onCall = [] { throw std::runtime_error("player gone"); };
    clock.afterSleep = [&] {
        if (clock.sleeps.size() == 25)
            state.StopFlag = true;
    };
    TMyThread driver(state, player, clock, clock, clock, TestFormats());
    driver.Start();
    driver.Join();
    EXPECT_TRUE(state.FaceThreadStopped);
    EXPECT_GE(driver.Worker().Restarts(), 1);
}

TEST_F(FaceDriverTest, DriverThatFailedTurnsTheHandsAgainAfterTheBackOff)
{
    int failures = 0;
    player.onCall = [&] {
        if (failures < 2) {
            ++failures;
            throw std::runtime_error("player gone");
        }
    };
    clock.afterSleep = [&] {
        if (!clock.waits.empty())
            state.StopFlag = true;
    };
    TMyThread driver(state, player, clock, clock, clock, TestFormats());
    driver.Execute();
    EXPECT_EQ(driver.Worker().Restarts(), 2);
    EXPECT_TRUE(state.FaceThreadStopped);
    // After 1 s and 2 s of back-off the clock reads 13:45:33 and the hands show it.
    const auto last = std::find(log.rbegin(), log.rend(), "percent").base();
    ASSERT_GE(log.end() - last, 3);
    EXPECT_EQ(last[0], "prop hourhand 10 412.5");
    EXPECT_EQ(last[1], "prop minutehand 10 273.3");
    EXPECT_EQ(last[2], "prop secondhand 10 198");
}

} // namespace
} // namespace zentrik::clock
