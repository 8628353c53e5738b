#include "clock/alarm_scheduler.h"

#include "fake_launcher.h"
#include "log_capture.h"
#include "sim_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zentrik::clock {
namespace {

using testing::FakeLauncher;
using testing::Launch;
using testing::SimClock;
using zentrik::testing::LogCapture;

const std::string kFolder = "/opt/zentrik";

// The settings "file": what LoadSettings puts into the record.
settings::ClockSettings QuietSettings()
{
    settings::ClockSettings s;
    for (settings::AlarmSlot& slot : s.Slots) {
        slot.Armed = false;
        slot.AlarmTime = "07:00";
    }
    return s;
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest()
    {
        file = QuietSettings();
        launcher.clockText = [this] { return clock.ClockText(); };
    }

    settings::AlarmSlot& Slot(SlotId id) { return SlotOf(file, id); }

    // Runs the scheduler from `start` until the simulated clock reaches `end` (both
    // "hh:mm:ss" of the same or the next day), calling `at` after each sleep.
    void Run(std::function<void()> start, const std::string& end, std::function<void()> at = {},
             int extraDays = 0)
    {
        state.Replace(file);
        start();
        clock.afterSleep = [&, at] {
            if (at)
                at();
            if (clock.Millis() >= endMillis)
                state.StopFlag = true;
        };
        endMillis = EndMillis(end) + extraDays * 86'400'000LL;
        TMyThreadA::Hooks hooks{[this] {
                                    presses.push_back(clock.ClockText() + " "
                                                      + state.PendingCommandText());
                                    if (gui)
                                        gui();
                                },
                                [this] {
                                    loads.push_back(clock.ClockText());
                                    state.Replace(file);
                                }};
        TMyThreadA scheduler(state, launcher, clock, clock, clock,
                             platform::LocaleFormats::Default(), kFolder, hooks);
        scheduler.Execute();
    }

    static std::int64_t At(int day, int hour, int minute, int second, int ms = 0)
    {
        return SimClock::MillisOf(2024, 6, day, hour, minute, second, ms);
    }

    std::int64_t EndMillis(const std::string& end)
    {
        int h = std::stoi(end.substr(0, 2)), m = std::stoi(end.substr(3, 2)),
            s = std::stoi(end.substr(6, 2));
        std::int64_t dayStart = clock.Millis() - clock.Millis() % 86'400'000;
        std::int64_t t = dayStart + ((h * 60 + m) * 60 + s) * 1000LL;
        return t < clock.Millis() ? t + 86'400'000 : t;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const Launch& l : launcher.launches)
            out.push_back(l.file + (l.parameters.empty() ? "" : " " + l.parameters));
        return out;
    }

    settings::ClockSettings file;
    ClockState state;
    SimClock clock;
    FakeLauncher launcher;
    std::vector<std::string> presses;
    // What the GUI thread does with the press: runs the command, which starts.
    std::function<void()> gui = [this] {
        state.SetCommandStarted(state.TakePendingCommand().Ticket, true);
    };
    std::vector<std::string> loads;
    std::int64_t endMillis = 0;
};

TEST_F(SchedulerTest, EqualTimesFireInCheckOrderOncePerArming)
{
    const struct {
        SlotId id;
        const char* file;
    } slotFiles[] = {{SlotId::Vaaa, "a.txt"},
                     {SlotId::Vbbb, "b.txt"},
                     {SlotId::Vccc, "c.txt"},
                     {SlotId::Vddd, "d.txt"}};
    for (auto s : slotFiles) {
        Slot(s.id) = {true, "07:00", "", "wake up", s.file, true};
    }
    Run([&] { clock.Set(2024, 6, 19, 6, 59, 58); }, "07:03:00");

    ASSERT_EQ(presses.size(), 4u);
    // Each press sees its own slot's file as the pending command; later slots replace it.
    EXPECT_EQ(presses[0].substr(9), "d.txt");
    EXPECT_EQ(presses[1].substr(9), "c.txt");
    EXPECT_EQ(presses[2].substr(9), "b.txt");
    EXPECT_EQ(presses[3].substr(9), "a.txt");
    EXPECT_EQ(Files(), (std::vector<std::string>{"Notelet.exe -d", "Chimer.exe", "Notelet.exe -c",
                                                 "Chimer.exe", "Notelet.exe -b", "Chimer.exe",
                                                 "Notelet.exe -a", "Chimer.exe"}));
    for (const Launch& l : launcher.launches) {
        EXPECT_EQ(l.verb, "open");
        EXPECT_EQ(l.folder, kFolder);
        EXPECT_EQ(l.show, platform::SW_HIDE);
        EXPECT_EQ(l.at.substr(0, 5), "07:00");
    }
    for (const settings::AlarmSlot& s : state.Snapshot().Slots)
        EXPECT_FALSE(s.Armed);
}

TEST_F(SchedulerTest, FireSequenceYieldsAndWaitsHalfASecondBeforeTheChime)
{
    Slot(SlotId::Vbbb) = {true, "07:00", "", "tea", "kettle", true};
    std::vector<std::string> trail;
    clock.afterSleep = nullptr;
    Run([&] { clock.Set(2024, 6, 19, 7, 0, 0); }, "07:00:01",
        [&] { trail.push_back("sleep " + std::to_string(clock.sleeps.back())); });
    // 0, pending, 0, press, Notelet, 0, 500, Chimer, then the wait for the next minute.
    EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{0, 0, 0, 500}));
    ASSERT_FALSE(clock.waits.empty());
    EXPECT_EQ(clock.waits[0].endedAt, "07:01:00");
    ASSERT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(launcher.launches[0].at, "07:00:00");
    EXPECT_EQ(launcher.launches[1].at, "07:00:00"); // 500 ms later, same second
    EXPECT_EQ(presses, (std::vector<std::string>{"07:00:00 kettle"}));
}

TEST_F(SchedulerTest, ApplyWithinTheMinuteReArmsTheSlot)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "alarm.mp3", false};
    // What "Apply" does through LoadSettings; the scheduler looks at once, not at 07:01.
    clock.At(At(19, 7, 0, 30), [&] { state.Replace(file); });
    Run([&] { clock.Set(2024, 6, 19, 6, 59, 50); }, "07:02:00");
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].substr(0, 8), "07:00:00");
    EXPECT_EQ(presses[1].substr(0, 8), "07:00:30");
}

TEST_F(SchedulerTest, ReArmDuringTheBeepPauseIsKept)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "alarm.mp3", true};
    bool applied = false;
    Run([&] { clock.Set(2024, 6, 19, 6, 59, 58); }, "07:06:00",
        [&] {
            if (!applied && !clock.sleeps.empty() && clock.sleeps.back() == 500) {
                // Apply (or "ld12258") lands in the pause before Chimer: the slot is set for later.
                applied = true;
                Slot(SlotId::Vaaa).AlarmTime = "07:05";
                state.Replace(file);
            }
        });
    ASSERT_TRUE(applied);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].substr(0, 5), "07:00");
    EXPECT_EQ(presses[1].substr(0, 5), "07:05") << "the re-arm made in the pause was undone";
    EXPECT_FALSE(state.Slot(SlotId::Vaaa).Armed) << "what fired at 07:05 is disarmed";
}

TEST_F(SchedulerTest, SlotWhoseProgramsFailToStartCountsAsFiredAfterTheSchedulerStartsAgain)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "note", "x", true};
    // Notelet cannot be started: the cycle throws and the scheduler starts again.
    launcher.onLaunch = [](const Launch&) { throw std::runtime_error("no Notelet"); };
    Run([&] { clock.Set(2024, 6, 19, 6, 59, 58); }, "07:01:30");
    EXPECT_EQ(presses.size(), 1u) << "fired again after the restart within its minute";
    EXPECT_FALSE(state.Slot(SlotId::Vaaa).Armed);
}

TEST_F(SchedulerTest, WallTimeThatOccursTwiceFiresOnce)
{
    // Autumn: at 03:00 the clock goes back to 02:00, so 02:30 comes twice.
    Slot(SlotId::Vaaa) = {true, "02:30", "", "", "x", false};
    bool back = false;
    Run([&] { clock.Set(2024, 10, 27, 1, 59, 0); }, "03:30:00",
        [&] {
            if (!back && clock.ClockText() >= "03:00:00") {
                back = true;
                clock.ShiftWallClock(-3'600'000);
            }
        });
    ASSERT_TRUE(back);
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_TRUE(loads.empty()) << "no day change";
}

TEST_F(SchedulerTest, WallTimeInTheSkippedHourDoesNotFireThatDay)
{
    // Spring: at 02:00 the clock goes on to 03:00; 02:30 does not occur that night. The slot
    // fires at the next 02:30 that does, after midnight's re-read.
    Slot(SlotId::Vaaa) = {true, "02:30", "", "", "x", false};
    bool forward = false;
    Run([&] { clock.Set(2024, 3, 31, 1, 59, 0); }, "02:31:00",
        [&] {
            if (!forward && clock.ClockText() >= "02:00:00") {
                forward = true;
                clock.ShiftWallClock(3'600'000);
            }
        },
        1);
    ASSERT_TRUE(forward);
    EXPECT_EQ(loads.size(), 1u);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].substr(0, 5), "02:30");
    // The 02:30 that never came that night is told, as any minute the clock skipped.
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"Notelet.exe -a --missed 02:30", kFolder + "/Pauser.exe"}));
}

TEST_F(SchedulerTest, ZoneSwitchFollowsTheNewZonesMidnightAndAlarmTimes)
{
    // A flight nine zones east at 22:00: the new zone is already past midnight and 07:00.
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "x", false};
    bool flown = false;
    clock.At(At(19, 22, 0, 5), [&] {
        flown = true;
        clock.ShiftWallClock(9 * 3'600'000LL - 5 * 60'000); // to 06:55:05 tomorrow
        state.WakeWorkers();                                // what the zone watch does
    });
    Run([&] { clock.Set(2024, 6, 19, 22, 0, 0); }, "07:02:00");
    ASSERT_TRUE(flown);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].substr(0, 5), "06:55") << "the new day is seen at once";
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].substr(0, 5), "07:00");
    EXPECT_EQ(Files(), (std::vector<std::string>{"/opt/zentrik/Pauser.exe"}));
}

TEST_F(SchedulerTest, DateBoundSlotFiresOnlyOnItsDay)
{
    struct Case {
        int day;
        const char* date;
        bool fires;
    } cases[] = {
        {19, "061924", true},   {20, "061924", false},
        {19, "", true},         {19, "06192024", false}, // not "mmddyy": never matches
        {19, "6/19/24", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + " " + c.date);
        presses.clear();
        state.StopFlag = false;
        Slot(SlotId::Vddd) = {true, "07:00", c.date, "", "x", false};
        Run([&] { clock.Set(2024, 6, c.day, 6, 59, 58); }, "07:01:30");
        EXPECT_EQ(presses.size(), c.fires ? 1u : 0u);
    }
}

TEST_F(SchedulerTest, TimeMustMatchCharacterForCharacter)
{
    for (const char* time : {"7:00", "07.00", " 07:00", "07:00 "}) {
        SCOPED_TRACE(time);
        presses.clear();
        state.StopFlag = false;
        Slot(SlotId::Vccc) = {true, time, "", "", "x", false};
        Run([&] { clock.Set(2024, 6, 19, 6, 59, 58); }, "07:01:30");
        EXPECT_TRUE(presses.empty());
    }
}

TEST_F(SchedulerTest, NoMessageNoNoteletBeepOffNoPauseNoChimer)
{
    Slot(SlotId::Vccc) = {true, "07:00", "", "", "", false};
    Run([&] { clock.Set(2024, 6, 19, 7, 0, 0); }, "07:00:01");
    EXPECT_TRUE(launcher.launches.empty());
    // An empty file still goes through the button.
    EXPECT_EQ(presses, (std::vector<std::string>{"07:00:00 "}));
    EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{0, 0, 0}));
}

TEST_F(SchedulerTest, LaterSlotReplacesAPendingCommandNobodyTook)
{
    gui = nullptr;
    Slot(SlotId::Vddd) = {true, "07:00", "", "", "first.txt", false};
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "second.txt", false};
    Run([&] { clock.Set(2024, 6, 19, 7, 0, 0); }, "07:00:01");
    EXPECT_EQ(state.PendingCommandText(), "second.txt");
}

// Notelet hears after the switch when the slot's command could not be started, so the note can
// name it. The scheduler learns it from the GUI thread that runs the command, and waits for
// that two seconds at the most; a command nobody ran, or none at all, is not called failed.
TEST_F(SchedulerTest, NoteletHearsWhenTheSlotsCommandDidNotStart)
{
    struct Case {
        const char* file;
        std::function<void()> gui;
        const char* notelet;
        const char* at;
    } cases[] = {
        {"/opt/wake.sh",
         [this] { state.SetCommandStarted(state.TakePendingCommand().Ticket, true); },
         "Notelet.exe -d", "07:00:00"},
        {"/opt/wake.sh",
         [this] { state.SetCommandStarted(state.TakePendingCommand().Ticket, false); },
         "Notelet.exe -d --not-started", "07:00:00"},
        {"/opt/wake.sh", nullptr, "Notelet.exe -d", "07:00:02"},
        {"", [this] { state.SetCommandStarted(state.TakePendingCommand().Ticket, false); },
         "Notelet.exe -d", "07:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.gui ? "" : " (nobody runs it)"));
        launcher.launches.clear();
        state.StopFlag = false;
        gui = c.gui;
        Slot(SlotId::Vddd) = {true, "07:00", "", "wake up", c.file, false};
        Run([&] { clock.Set(2024, 6, 19, 7, 0, 0); }, "07:00:05");
        ASSERT_EQ(launcher.launches.size(), 1u);
        EXPECT_EQ(Files()[0], c.notelet);
        EXPECT_EQ(launcher.launches[0].at, c.at);
    }
}

TEST_F(SchedulerTest, MidnightReReadsAtOnceAndStartsPauserOnceAtOneMinutePast)
{
    Slot(SlotId::Vaaa) = {true, "00:00", "", "", "x", false};
    Run([&] { clock.Set(2024, 6, 19, 23, 59, 58); }, "00:05:00");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_LE(loads[0], "00:00:01");
    std::vector<Launch> pauser;
    for (const Launch& l : launcher.launches)
        if (l.file.find("Pauser") != std::string::npos)
            pauser.push_back(l);
    ASSERT_EQ(pauser.size(), 1u);
    EXPECT_EQ(pauser[0].verb, "");
    EXPECT_EQ(pauser[0].file, kFolder + "/Pauser.exe");
    EXPECT_EQ(pauser[0].folder, kFolder);
    EXPECT_EQ(pauser[0].show, platform::SW_SHOW);
    EXPECT_EQ(pauser[0].at.substr(0, 5), "00:01");
    // The re-read comes before the first look at the slots after midnight: one ring.
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].substr(0, 5), "00:00");
}

TEST_F(SchedulerTest, FiredSlotRingsAgainTheNextDayAfterTheReRead)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "x", false};
    // From before the alarm to one minute past it on the next day.
    Run([&] { clock.Set(2024, 6, 19, 6, 59, 58); }, "07:01:00", {}, 1);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].substr(0, 5), "07:00");
    EXPECT_EQ(presses[1].substr(0, 5), "07:00");
    EXPECT_EQ(loads.size(), 1u);
}

TEST_F(SchedulerTest, DayNoticedMidHourReadsAndStartsPauserInOneCycle)
{
    // Asleep past midnight: the next cycle already sees 02:17 of the next day.
    bool slept = false;
    Run([&] { clock.Set(2024, 6, 19, 23, 50, 0); }, "02:18:00",
        [&] {
            if (!slept) {
                slept = true;
                clock.Set(2024, 6, 20, 2, 17, 0);
            }
        });
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].at, loads[0]);
    EXPECT_EQ(clock.lookAgains, 1) << "a jump between two readings looks at the zone again";
}

// The machine sleeps from 06:58:30 to 07:03:10 (or the clock is set across 07:00): the timer
// ends with the clock set, and a slot whose minute went by unseen shows a note that it was
// missed. Its program is not run hours late, nothing sounds, and it counts as fired.
TEST_F(SchedulerTest, SuspendOverTheAlarmShowsTheMissedNoteOnly)
{
    struct Case {
        const char* name;
        settings::AlarmSlot slot;
        bool jump;           // false: the clock starts at 07:03:10 and sees no jump
        const char* notelet; // nullptr: nothing is started
    } cases[] = {
        {"armed",
         {true, "07:00", "", "wake up", "/opt/wake.sh", true},
         true,
         "Notelet.exe -a --missed 07:00"},
        {"no message",
         {true, "07:00", "", "", "/opt/wake.sh", false},
         true,
         "Notelet.exe -a --missed 07:00"},
        {"dated today",
         {true, "07:00", "061924", "m", "", false},
         true,
         "Notelet.exe -a --missed 07:00"},
        {"already fired", {false, "07:00", "", "wake up", "/opt/wake.sh", true}, true, nullptr},
        {"dated another day", {true, "07:00", "062024", "m", "", false}, true, nullptr},
        {"after the minutes", {true, "07:05", "", "m", "", false}, true, nullptr},
        {"clock started after it", {true, "07:00", "", "m", "", false}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        presses.clear();
        state.StopFlag = false;
        clock = SimClock();
        Slot(SlotId::Vaaa) = c.slot;
        LogCapture log;
        if (c.jump)
            clock.At(At(19, 6, 58, 30), [&] { clock.SetWallClock(At(19, 7, 3, 10)); });
        Run([&] { clock.Set(2024, 6, 19, c.jump ? 6 : 7, c.jump ? 58 : 3, c.jump ? 0 : 10); },
            "07:04:30");
        EXPECT_TRUE(presses.empty()) << "the slot's program ran late";
        if (c.notelet == nullptr) {
            EXPECT_TRUE(launcher.launches.empty());
            EXPECT_EQ(state.Slot(SlotId::Vaaa).Armed, c.slot.Armed);
            continue;
        }
        ASSERT_EQ(Files(), (std::vector<std::string>{c.notelet}));
        EXPECT_EQ(launcher.launches[0].at, "07:03:10") << "shown as soon as the clock woke";
        EXPECT_EQ(launcher.launches[0].show, platform::SW_HIDE);
        EXPECT_FALSE(state.Slot(SlotId::Vaaa).Armed);
        EXPECT_EQ(clock.lookAgains, 1) << "the zone is looked at after the clock was set";
        EXPECT_EQ(log.LinesWith("zentrik.clock").size(), 1u) << log.Text();
    }
}

// One sleep over several days: each slot shows one note however many of its minutes went by;
// a dated slot only when its day lay in the sleep. The new day re-reads the settings once and
// starts Pauser once, as after midnight at the first minute that is not 0.
TEST_F(SchedulerTest, SleepOverSeveralDaysShowsOneNotePerSlot)
{
    Slot(SlotId::Vddd) = {true, "23:00", "", "", "", false};
    Slot(SlotId::Vccc) = {true, "08:30", "062524", "", "", false}; // after the sleep
    Slot(SlotId::Vbbb) = {true, "08:30", "062124", "", "", false};
    Slot(SlotId::Vaaa) = {true, "07:00", "", "", "", false};
    clock.At(At(19, 6, 58, 30), [&] { clock.SetWallClock(At(22, 9, 0, 20)); });
    Run([&] { clock.Set(2024, 6, 19, 6, 58, 0); }, "09:02:00", {}, 3);
    EXPECT_EQ(Files(), (std::vector<std::string>{
                           "Notelet.exe -d --missed 23:00", "Notelet.exe -b --missed 08:30",
                           "Notelet.exe -a --missed 07:00", kFolder + "/Pauser.exe"}));
    ASSERT_EQ(launcher.launches.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(launcher.launches[i].at, "09:00:20");
    EXPECT_EQ(launcher.launches[3].at, "09:01:00") << "Pauser waits for a minute that is not 0";
    EXPECT_EQ(loads, (std::vector<std::string>{"09:00:20"}));
    EXPECT_TRUE(presses.empty());
    EXPECT_TRUE(state.Slot(SlotId::Vccc).Armed);
}

// A jump across midnight does what midnight does, at once: the settings are re-read (re-arming
// the slots) before the slots are looked at, Pauser starts once at the first minute that is not
// 0, and a slot of the new day in the skipped minutes is missed.
TEST_F(SchedulerTest, JumpAcrossMidnightReReadsStartsPauserOnceAndTellsTheMissedSlot)
{
    struct Case {
        int hour, minute, second; // where the clock lands on the 20th
        const char* pauserAt;
    } cases[] = {{0, 20, 0, "00:20:00"}, {0, 0, 40, "00:01:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pauserAt);
        launcher.launches.clear();
        loads.clear();
        state.StopFlag = false;
        clock = SimClock();
        // Fired already on the 19th; the re-read at the new day arms it again.
        Slot(SlotId::Vbbb) = {false, "00:10", "", "", "", false};
        clock.At(At(19, 23, 58, 30), [&] {
            Slot(SlotId::Vbbb).Armed = true; // the settings file has it on
            clock.SetWallClock(At(20, c.hour, c.minute, c.second));
        });
        Run([&] { clock.Set(2024, 6, 19, 23, 58, 0); }, "00:25:00");
        EXPECT_EQ(loads.size(), 1u);
        std::vector<std::string> expected{kFolder + "/Pauser.exe"};
        if (c.minute == 20)
            expected.push_back("Notelet.exe -b --missed 00:10");
        EXPECT_EQ(Files(), expected);
        ASSERT_FALSE(launcher.launches.empty());
        EXPECT_EQ(launcher.launches[0].at, c.pauserAt);
    }
}

// The clock set back over a minute that already rang: it does not ring again, also when the
// way back crosses midnight (which is no new day: nothing is re-read, Pauser does not start
// again).
TEST_F(SchedulerTest, ClockSetBackNeverRingsAMinuteTwice)
{
    struct Case {
        const char* name;
        const char* time;
        int startDay, startHour, startMinute;
        std::int64_t back, to; // at `back` the clock is set to `to`
        const char* end;
        std::size_t loads;
        std::vector<std::string> files;
    } cases[] = {
        {"same day", "07:00", 19, 6, 59, At(19, 7, 3, 10), At(19, 6, 58, 30), "07:10:00", 0, {}},
        {"over midnight",
         "00:00",
         19,
         23,
         59,
         At(20, 0, 3, 10),
         At(19, 23, 59, 30),
         "00:10:00",
         1,
         {kFolder + "/Pauser.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presses.clear();
        loads.clear();
        launcher.launches.clear();
        state.StopFlag = false;
        clock = SimClock();
        Slot(SlotId::Vaaa) = {true, c.time, "", "", "x", false};
        clock.At(c.back, [&] { clock.SetWallClock(c.to); });
        Run([&] { clock.Set(2024, 6, c.startDay, c.startHour, c.startMinute, 0); }, c.end);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].substr(0, 5), c.time);
        EXPECT_EQ(loads.size(), c.loads);
        EXPECT_EQ(Files(), c.files);
    }
}

TEST_F(SchedulerTest, StartAfterMidnightStartsNoPauser)
{
    Run([&] { clock.Set(2024, 6, 20, 0, 30, 0); }, "00:40:00");
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(launcher.launches.empty());
}

TEST_F(SchedulerTest, StopRaisedLooksAtNoSlotAndSetsTheFlag)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "m", "x", true};
    state.Replace(file);
    state.StopFlag = true;
    clock.Set(2024, 6, 19, 7, 0, 0);
    TMyThreadA scheduler(state, launcher, clock, clock, clock, platform::LocaleFormats::Default(),
                         kFolder, {[] {}, [] {}});
    scheduler.Execute();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_TRUE(clock.waits.empty());
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_TRUE(state.AlarmThreadStopped);
}

TEST_F(SchedulerTest, FailureInsideTheThreadStillSetsTheStoppedFlag)
{
    Slot(SlotId::Vaaa) = {true, "07:00", "", "m", "x", true};
    state.Replace(file);
    clock.Set(2024, 6, 19, 7, 0, 0);
    clock.afterSleep = [&] {
        if (clock.sleeps.size() + clock.waits.size() >= 40)
            state.StopFlag = true;
    };
    TMyThreadA scheduler(state, launcher, clock, clock, clock, platform::LocaleFormats::Default(),
                         kFolder, {[] { throw std::runtime_error("window gone"); }, [] {}});
    scheduler.Start();
    scheduler.Join();
    EXPECT_TRUE(state.AlarmThreadStopped);
}

} // namespace
} // namespace zentrik::clock
