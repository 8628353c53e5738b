// The road of an alarm, played as a user would: the staged Vantor and Dialdeck run from a
// private program folder (with a blank in its name) on their own virtual desktop; the panel is
// driven with the mouse and the keyboard only. The top row is ticked, given the next minute, a
// message and a file chosen with the file dialog, and Apply is clicked; the settings file then
// holds the row's keys and the running clock fires the alarm at that minute: the file runs,
// Notelet starts with "-d" and Chimer half a second later. On the way, "Auto run" and Apply
// keep the autorun entry.
#include "program_folder_e2e.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

// Points of the panel's client area (628 x 419) where its controls lie.
constexpr QPoint kTopSwitch{16, 210};
constexpr QPoint kTopMessage{300, 214};
constexpr QPoint kTopFileButton{412, 210};
constexpr QPoint kApply{364, 399};
constexpr QPoint kAutoRun{19, 400};

int Field(const std::string& info, const std::string& field)
{
    std::smatch m;
    if (std::regex_search(info, m, std::regex(field + ":\\s+(-?\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

struct Start {
    std::string name;
    long long ms = 0;
    std::string args;
};

class AlarmRoad : public ProgramFolderE2E {
protected:
    void SetUp() override
    {
        for (const char* program : {"Vantor", "Dialdeck", "zentrik-msg"})
            if (!fs::exists(StagedApp() / program))
                GTEST_SKIP() << (StagedApp() / program).string() << " is not built";
        ASSERT_TRUE(MakeFolders("zentrik-road-", "program folder"));
        CopyStaged("Vantor");
        CopyStaged("Dialdeck");
        fs::create_directory_symlink(StagedApp() / "Clk", app_ / "Clk");
        script_ = root_ / "alarm script.sh";
        WriteTimedStandIns(
            {app_ / "Notelet", app_ / "Chimer", app_ / "Pauser", bin_ / "xdg-open", script_});

        // Every alarm off, so only the one the test sets can fire; autorun asked for.
        WriteIni("[vars]\nCheckVaaa=0\nCheckVbbb=0\nCheckVccc=0\nCheckVddd=0\n"
                 "[contrl]\nCheckWin=1\n");
        ASSERT_TRUE(StartDesktop(false));
    }

    void TearDown() override
    {
        panel_.Stop();
        clock_.Stop();
        ProgramFolderE2E::TearDown();
    }

    Child Launch(const std::string& program, const std::string& out)
    {
        return Child::Start({(app_ / program).string()}, Env(), root_.string(),
                            (root_ / out).string());
    }

    RunResult X(const std::vector<std::string>& argv) const { return XRun(*desktop_, argv); }

    std::vector<unsigned long> VisibleWindows(pid_t pid) const
    {
        std::istringstream in(
            X({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
        std::vector<unsigned long> ids;
        unsigned long id;
        while (in >> id)
            ids.push_back(id);
        return ids;
    }

    // The panel's main window: its client area, 628 x 419, on the screen; nothing yet if none.
    std::optional<QPoint> PanelOrigin()
    {
        for (unsigned long id : VisibleWindows(panel_pid_)) {
            const std::string info = X({"xwininfo", "-id", std::to_string(id)}).out;
            if (Field(info, "Width") == 628 && Field(info, "Height") == 419) {
                panelWindow_ = id;
                return QPoint(Field(info, "Absolute upper-left X"),
                              Field(info, "Absolute upper-left Y"));
            }
        }
        return std::nullopt;
    }

    // The window that has the keyboard: where typed text goes.
    bool PanelActive() const
    {
        return X({"xdotool", "getactivewindow"}).out == std::to_string(panelWindow_) + "\n";
    }
    bool FileDialogActive() const
    {
        return X({"xdotool", "getactivewindow", "getwindowname"}).out == "Open\n";
    }

    bool FileDialogUp() const
    {
        for (unsigned long id : VisibleWindows(panel_pid_))
            if (X({"xdotool", "getwindowname", std::to_string(id)}).out == "Open\n")
                return true;
        return false;
    }

    // The pointer rests a moment before the press, as a hand's does; xdotool's events reach the
    // panel in order, so the next step needs no pause.
    void Click(QPoint client)
    {
        const QPoint at = origin_ + client;
        X({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2",
           "click", "1"});
    }
    void Type(const std::string& text) { X({"xdotool", "type", "--delay", "60", text}); }
    void Key(const std::string& key) { X({"xdotool", "key", key}); }

    // The line "key=value" of the file, "" when the key is not there.
    std::string Line(const std::string& section, const std::string& key) const
    {
        const std::optional<std::string> value = IniEntry(section, key);
        return value ? key + "=" + *value : std::string();
    }
    fs::path Entry() const { return config_ / "autostart" / "Zentrik.desktop"; }

    std::vector<Start> Starts() const
    {
        std::vector<Start> out;
        for (const std::string& line : Log()) {
            std::smatch m;
            if (std::regex_match(line, m, std::regex("([^|]*)\\|(\\d+)\\|(.*)")))
                out.push_back({m[1], std::stoll(m[2]), m[3]});
        }
        return out;
    }
    std::optional<Start> First(const std::string& name) const
    {
        for (const Start& s : Starts())
            if (s.name == name)
                return s;
        return std::nullopt;
    }

    fs::path script_;
    Child clock_, panel_;
    pid_t panel_pid_ = 0;
    unsigned long panelWindow_ = 0;
    QPoint origin_;
};

// "hh:mm" of a minute at least 40 s away (the steps before Apply take a few seconds), and the
// time_t of its start.
std::pair<std::string, std::time_t> AlarmMinute()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::time_t target = now - local.tm_sec + 60;
    if (target - now < 40)
        target += 60;
    localtime_r(&target, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return {text, target};
}

TEST_F(AlarmRoad, FromTheTopRowThroughApplyIntoTheRunningClock)
{
    clock_ = Launch("Vantor", "vantor.out");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Msg({"pid", "TMainClkXP", "Corvell`s Vantor Clock"}).exitCode == 0;
        },
        15s))
        << "the clock did not come up";

    panel_ = Launch("Dialdeck", "dialdeck.out");
    panel_pid_ = panel_.Pid();
    std::optional<QPoint> origin;
    ASSERT_TRUE(WaitFor([&] { return (origin = PanelOrigin()).has_value(); }, 15s))
        << "the panel's window did not show";
    origin_ = *origin;
    // Its activation: the window has the keyboard and the title clock has named the application.
    ASSERT_TRUE(WaitFor(
        [&] {
            return PanelActive() && Msg({"pid", "TApplication", "Zentrik CONTROL"}).exitCode == 0;
        },
        15s))
        << "the panel did not become active";

    // Auto run: Apply makes the entry, unticked it goes, ticked it comes back.
    const std::string exec = "Exec=\"" + (app_ / "Vantor").string() + "\"\n";
    Click(kApply);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Entry()); }, 5s)) << "no autorun entry";
    EXPECT_NE(ReadBytes(Entry()).find(exec), std::string::npos) << ReadBytes(Entry());
    Click(kAutoRun);
    Click(kApply);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Entry()); }, 5s)) << "the entry stayed";
    EXPECT_TRUE(WaitFor([&] { return Line("contrl", "CheckWin") == "CheckWin=0"; }, 5s));
    Click(kAutoRun);
    Click(kApply);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Entry()); }, 5s)) << "no new autorun entry";
    EXPECT_NE(ReadBytes(Entry()).find(exec), std::string::npos) << ReadBytes(Entry());
    EXPECT_TRUE(WaitFor([&] { return Line("contrl", "CheckWin") == "CheckWin=1"; }, 5s));

    // The road of an alarm.
    const auto [minute, minuteStart] = AlarmMinute();
    Click(kTopSwitch);
    Key("Tab"); // the time picker, its hour selected
    Type(minute);
    Click(kTopMessage);
    Type("Water the plants");
    Click(kTopFileButton);
    ASSERT_TRUE(WaitFor([&] { return FileDialogUp() && FileDialogActive(); }, 10s))
        << "no file dialog with the keyboard";
    Type(script_.string());
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !FileDialogUp() && PanelActive(); }, 5s))
        << "the file dialog stayed";
    Click(kApply);

    ASSERT_TRUE(
        WaitFor([&] { return Line("direct", "ZZDirect") == "ZZDirect=" + script_.string(); }, 10s))
        << ReadIni();
    EXPECT_EQ(Line("vars", "CheckVddd"), "CheckVddd=1");
    EXPECT_EQ(Line("vars", "TimeVddd"), "TimeVddd=" + minute);
    EXPECT_EQ(Line("vars", "DateVaaa"), "DateVaaa=")
        << "no date: every day, under the reversed key";
    EXPECT_EQ(Line("vars", "VVddd"), "VVddd=Water the plants");
    EXPECT_EQ(Line("vars", "CheckAdd4"), "CheckAdd4=1");
    ASSERT_LT(std::time(nullptr), minuteStart) << "the steps took too long for " << minute;

    // The clock re-read the file: at that minute the alarm fires.
    ASSERT_TRUE(WaitFor([&] { return First("Chimer").has_value(); }, 150s))
        << "nothing fired; started: " << ReadBytes(log_);
    const std::optional<Start> script = First("alarm script.sh");
    const std::optional<Start> notelet = First("Notelet");
    const std::optional<Start> chimer = First("Chimer");
    ASSERT_TRUE(script && notelet && chimer) << ReadBytes(log_);
    EXPECT_EQ(notelet->args, "-d") << "the top row's slot";
    EXPECT_EQ(chimer->args, "");
    EXPECT_GE(script->ms / 1000, minuteStart) << "not before its minute";
    EXPECT_LT(script->ms / 1000, minuteStart + 60) << "within its minute";
    EXPECT_GE(chimer->ms - notelet->ms, 400) << "Chimer about half a second after Notelet";
    EXPECT_LT(chimer->ms - notelet->ms, 3000);
    // Once: disarmed until the settings are read again. Proving that nothing more comes takes a
    // bounded wait: several scheduler cycles, counted from the chime's start.
    std::this_thread::sleep_until(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(chimer->ms)) + 3s);
    int fired = 0;
    for (const Start& s : Starts())
        fired += s.name == "alarm script.sh";
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(clock_.Running());
    EXPECT_TRUE(panel_.Running());
}

} // namespace
} // namespace zentrik::testing
