// What the clock starts: the control panel (hot key, right-click, and the failure box), the
// pending command of an alarm (a program runs, a document goes to the opener), and the alarm's
// message and sound programs.
#include "vantor_fixture.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

namespace zentrik::testing {
namespace {

std::vector<std::string> Starts(const std::vector<std::string>& log, const std::string& name)
{
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind(name + "|", 0) == 0)
            out.push_back(line);
    return out;
}

using PanelStart = VantorE2E;

TEST_F(PanelStart, HotKeyAndRightClickOnTheTopRightPixelStartTheDialdeckStandIn)
{
    Child clock = StartVantor();
    const std::string expected = "Dialdeck|" + app_.string() + "|";

    XRun(*desktop_, {"xdotool", "key", "super+grave"});
    ASSERT_TRUE(WaitForLogLines(1, 5s)) << "the hot key started nothing";
    EXPECT_EQ(Log()[0], expected);

    const std::string right = std::to_string(XDesktop::kWidth - 1);
    XRun(*desktop_, {"xdotool", "mousemove", right, "0", "sleep", "0.1", "click", "3"});
    ASSERT_TRUE(WaitForLogLines(2, 5s)) << "the right-click started nothing";
    EXPECT_EQ(Log()[1], expected);

    // The left button does nothing there.
    XRun(*desktop_, {"xdotool", "mousemove", right, "0", "sleep", "0.1", "click", "1"});
    EXPECT_FALSE(WaitForLogLines(3, 1500ms));
    EXPECT_TRUE(WindowsNamed(clock.Pid(), "^Failure$").empty());
}

TEST_F(PanelStart, RightClickWithoutThePanelProgramShowsTheFailureBox)
{
    std::filesystem::remove(app_ / "Dialdeck");
    Child clock = StartVantor();
    const std::string right = std::to_string(XDesktop::kWidth - 1);
    XRun(*desktop_, {"xdotool", "mousemove", right, "0", "sleep", "0.1", "click", "3"});
    EXPECT_TRUE(WaitFor([&] { return !WindowsNamed(clock.Pid(), "^Failure$").empty(); }, 5s));
    EXPECT_TRUE(clock.Running());
    // The hot key says nothing.
    XRun(*desktop_, {"xdotool", "key", "super+grave"});
    // That no second box comes takes a bounded wait, counted from the key's delivery.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(WindowsNamed(clock.Pid(), "^Failure$").size(), 1u);
}

TEST_F(PanelStart, SetTopScreenPutsTheFormBackAboveAWindowThatCoveredItsPixel)
{
    Child clock = StartVantor();
    ASSERT_EQ(Press("Set Pos/Size").exitCode, 0);
    // A window that came later and stays above the others covers the top-right corner.
    const std::filesystem::path clicks = root_ / "clicks.log";
    Child cover = Child::Start({E2E_CLICK_CATCHER, std::to_string(XDesktop::kWidth - 60), "0", "60",
                                "40", clicks.string(), "top"},
                               {desktop_->DisplayEnv(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(
        WaitFor([&] { return !WindowsNamed(cover.Pid(), "^e2e-click-catcher$").empty(); }, 10s));
    const std::string right = std::to_string(XDesktop::kWidth - 1);
    auto rightClick = [&] {
        XRun(*desktop_, {"xdotool", "mousemove", right, "0", "sleep", "0.1", "click", "3"});
    };
    rightClick();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(clicks); }, 5s))
        << "the corner is not covered";
    EXPECT_FALSE(WaitForLogLines(1, 1s));

    ASSERT_EQ(Press("Set TopScreen").exitCode, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            rightClick();
            return WaitForLogLines(1, 300ms);
        },
        10s))
        << "the form stayed below the window that covered it";
    EXPECT_EQ(Log()[0], "Dialdeck|" + app_.string() + "|");
}

// Alarms wait for the real clock's next minute, so each test arms one slot for it.
class AlarmE2E : public VantorE2E {
protected:
    // "hh:nn" of the next whole minute that is still far enough away for the clock to start.
    static std::string NextMinute()
    {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::time_t target = now + (60 - local.tm_sec) + (local.tm_sec > 50 ? 60 : 0);
        localtime_r(&target, &local);
        char text[8];
        std::strftime(text, sizeof text, "%H:%M", &local);
        return text;
    }
    static constexpr auto kMinuteWait = 140s;
};

TEST_F(AlarmE2E, ProgramAlarmRunsOnceWithNoteletSwitchAndChimer)
{
    std::filesystem::path marker = bin_ / "marker";
    std::ofstream(marker) << "#!/bin/sh\nprintf 'marker|%s|%s\\n' \"$(pwd)\" \"$*\" >> '"
                          << log_.string() << "'\n";
    std::filesystem::permissions(marker, std::filesystem::perms::owner_all);
    const std::string minute = NextMinute();
    WriteIni("[vars]\r\nTimeVddd=" + minute
             + "\r\nCheckVddd=1\r\nCheckAdd4=1\r\nVVddd=Time to go\r\n"
               "CheckVaaa=0\r\nCheckVbbb=0\r\nCheckVccc=0\r\n"
               "[direct]\r\nZZDirect="
             + marker.string() + " one two\r\n");
    Child clock = StartVantor();

    ASSERT_TRUE(WaitFor(
        [&] {
            const auto log = Log();
            return !Starts(log, "marker").empty() && !Starts(log, "Notelet").empty()
                   && !Starts(log, "Chimer").empty();
        },
        kMinuteWait))
        << "the alarm for " << minute << " did not fire";
    // That nothing fires twice takes a bounded wait, counted from the first firing: several
    // scheduler cycles, in which a second firing would show.
    std::this_thread::sleep_for(3s);
    const auto log = Log();
    ASSERT_EQ(Starts(log, "marker").size(), 1u);
    EXPECT_NE(Starts(log, "marker")[0].find("|one two"), std::string::npos);
    ASSERT_EQ(Starts(log, "Notelet").size(), 1u);
    EXPECT_EQ(Starts(log, "Notelet")[0], "Notelet|" + app_.string() + "|-d");
    ASSERT_EQ(Starts(log, "Chimer").size(), 1u);
    EXPECT_EQ(Starts(log, "Chimer")[0], "Chimer|" + app_.string() + "|");
    EXPECT_TRUE(Starts(log, "xdg-open").empty()) << "a program is run, not opened";
}

TEST_F(AlarmE2E, DocumentAlarmGoesToTheOpenerWithoutMessageOrSound)
{
    std::filesystem::path document = root_ / "agenda.txt";
    std::ofstream(document) << "agenda\n";
    const std::string minute = NextMinute();
    WriteIni("[vars]\r\nTimeVaaa=" + minute
             + "\r\nCheckVaaa=1\r\nCheckAdd1=0\r\nVVaaa=\r\n"
               "CheckVbbb=0\r\nCheckVccc=0\r\nCheckVddd=0\r\n"
               "[direct]\r\nXDirect="
             + document.string() + "\r\n");
    Child clock = StartVantor();

    ASSERT_TRUE(WaitFor([&] { return !Starts(Log(), "xdg-open").empty(); }, kMinuteWait))
        << "the alarm for " << minute << " did not fire";
    // Bounded, from the firing: several scheduler cycles, in which a second firing would show.
    std::this_thread::sleep_for(3s);
    const auto log = Log();
    ASSERT_EQ(Starts(log, "xdg-open").size(), 1u) << log.size();
    EXPECT_NE(Starts(log, "xdg-open")[0].find("|" + document.string()), std::string::npos);
    EXPECT_TRUE(Starts(log, "Notelet").empty()) << "no message, no Notelet";
    EXPECT_TRUE(Starts(log, "Chimer").empty()) << "beep off, no Chimer";
}

// A downloaded folder holds a program "Wake" and a song "Wake up.mp3"; the alarm's file is the
// song. The song goes to the opener; "Wake" is never run, although the path read as a command
// line names it with "up.mp3" as its argument.
TEST_F(AlarmE2E, AFileWithABlankIsOpenedAndNeverRunsTheProgramBesideIt)
{
    const std::filesystem::path downloads = root_ / "Downloads";
    std::filesystem::create_directories(downloads);
    const std::filesystem::path wake = downloads / "Wake";
    std::ofstream(wake) << "#!/bin/sh\nprintf 'Wake|%s|%s\\n' \"$(pwd)\" \"$*\" >> '"
                        << log_.string() << "'\n";
    std::filesystem::permissions(wake, std::filesystem::perms::owner_all);
    const std::filesystem::path song = downloads / "Wake up.mp3";
    std::ofstream(song) << "ID3";
    const std::string minute = NextMinute();
    WriteIni("[vars]\r\nTimeVaaa=" + minute
             + "\r\nCheckVaaa=1\r\nCheckAdd1=0\r\nVVaaa=\r\n"
               "CheckVbbb=0\r\nCheckVccc=0\r\nCheckVddd=0\r\n"
               "[direct]\r\nXDirect="
             + song.string() + "\r\n");
    Child clock = StartVantor();

    ASSERT_TRUE(WaitFor([&] { return !Log().empty(); }, kMinuteWait))
        << "the alarm for " << minute << " started nothing";
    // Bounded, from the first start: several scheduler cycles, in which the program beside the
    // song would have been run.
    std::this_thread::sleep_for(3s);
    const auto log = Log();
    EXPECT_TRUE(Starts(log, "Wake").empty()) << Starts(log, "Wake")[0];
    ASSERT_EQ(Starts(log, "xdg-open").size(), 1u);
    EXPECT_NE(Starts(log, "xdg-open")[0].find("|" + song.string()), std::string::npos)
        << Starts(log, "xdg-open")[0];
}

// An alarm whose program cannot be started, as a program or as a document, tells Notelet so
// after the slot's switch: the note names the command.
TEST_F(AlarmE2E, ACommandThatCannotStartIsToldToTheNote)
{
    const std::string command = (root_ / "gone" / "radio").string() + " --station 4";
    const std::string minute = NextMinute();
    WriteIni("[vars]\r\nTimeVccc=" + minute
             + "\r\nCheckVccc=1\r\nCheckAdd3=0\r\nVVccc=Radio news\r\n"
               "CheckVaaa=0\r\nCheckVbbb=0\r\nCheckVddd=0\r\n"
               "[direct]\r\nZDirect="
             + command + "\r\n");
    Child clock = StartVantor();

    ASSERT_TRUE(WaitFor([&] { return !Starts(Log(), "Notelet").empty(); }, kMinuteWait))
        << "the alarm for " << minute << " did not fire";
    // Bounded, from the firing: several scheduler cycles, in which a second firing would show.
    std::this_thread::sleep_for(3s);
    const auto log = Log();
    ASSERT_EQ(Starts(log, "Notelet").size(), 1u);
    EXPECT_EQ(Starts(log, "Notelet")[0], "Notelet|" + app_.string() + "|-c --not-started");
    EXPECT_TRUE(Starts(log, "xdg-open").empty());
    EXPECT_TRUE(clock.Running());
    std::ifstream out(root_ / "vantor.out");
    const std::string said((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("could not start \"" + command + "\""), std::string::npos) << said;
}

// The real program across midnight, its wall clock moved by libfaketime to 20 s before the
// next midnight (an offset, so the programs it starts see the same time): settings written after
// the start are re-read at the change of day, and Pauser starts once, at 00:01.
class MidnightE2E : public VantorE2E {
protected:
    static std::string FakeTimeLibrary()
    {
        // The variant for programs with threads.
        for (const char* lib : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
                                "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1",
                                "/usr/lib/faketime/libfaketimeMT.so.1"})
            if (std::filesystem::exists(lib))
                return lib;
        return {};
    }
    // A stand-in that records the time it was started at, as the clock's process sees it.
    void TimedStandIn(const std::filesystem::path& file) const
    {
        std::ofstream(file) << "#!/bin/sh\nprintf '%s|%s\\n' \"$(basename \"$0\")\" "
                               "\"$(date +%m%d%y-%H:%M:%S)\" >> '"
                            << log_.string() << "'\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
};

TEST_F(MidnightE2E, SettingsEditedAfterTheStartAreReReadAndPauserStartsOnceAtOneMinutePast)
{
    const std::string lib = FakeTimeLibrary();
    if (lib.empty())
        GTEST_SKIP() << "libfaketime is missing (Debian package faketime)";
    // The next local midnight, and the day it begins as "mmddyy".
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += 1;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&day);
    char newDay[8];
    std::strftime(newDay, sizeof newDay, "%m%d%y", &day);
    const long offset = static_cast<long>(midnight - 20 - now);

    const std::filesystem::path marker = bin_ / "marker";
    TimedStandIn(marker);
    TimedStandIn(app_ / "Pauser");
    Child clock = StartVantor(true, {"LD_PRELOAD=" + lib, "FAKETIME=+" + std::to_string(offset),
                                     "FAKETIME_DONT_FAKE_MONOTONIC=1"});
    // Written after the start: one slot for the first minute of the new day, the rest off.
    WriteIni(std::string("[vars]\r\nTimeVddd=00:00\r\nDateVaaa=") + newDay
             + "\r\nCheckVddd=1\r\nCheckAdd4=0\r\nVVddd=\r\n"
               "CheckVaaa=0\r\nCheckVbbb=0\r\nCheckVccc=0\r\n[direct]\r\nZZDirect="
             + marker.string() + "\r\n");
    auto startedAt = [&](const std::string& name, const std::string& minute) {
        const auto starts = Starts(Log(), name);
        return starts.size() == 1
               && starts[0].rfind(name + "|" + newDay + "-" + minute + ":", 0) == 0;
    };

    ASSERT_TRUE(WaitFor([&] { return !Starts(Log(), "marker").empty(); }, 60s))
        << "the slot for the new day did not fire";
    EXPECT_TRUE(startedAt("marker", "00:00")) << Starts(Log(), "marker")[0];
    EXPECT_TRUE(Starts(Log(), "Pauser").empty()) << "Pauser before 00:01";

    ASSERT_TRUE(WaitFor([&] { return !Starts(Log(), "Pauser").empty(); }, 90s))
        << "no Pauser after midnight";
    // Bounded, from Pauser's start: several scheduler cycles, in which a second start would show.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(startedAt("Pauser", "00:01")) << Starts(Log(), "Pauser").size();
    EXPECT_EQ(Starts(Log(), "marker").size(), 1u);
    EXPECT_TRUE(clock.Running());
}

} // namespace
} // namespace zentrik::testing
