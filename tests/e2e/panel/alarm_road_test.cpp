// The road of an alarm, played as a user would: the staged Vantor and Dialdeck run from a
// private program folder (with a blank in its name) on their own virtual desktop; the panel is
// driven with the mouse and the keyboard only. The top row is ticked, given the next minute, a
// message and a file chosen with the file dialog, and Apply is clicked; the settings file then
// holds the row's keys and the running clock fires the alarm at that minute: the file runs,
// Notelet starts with "-d" and Chimer half a second later. On the way, "Auto run" and Apply
// keep the autorun entry.
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kStagedApp = ZENTRIK_APP_DIR;

// Points of the panel's client area (628 x 419) where its controls lie.
constexpr QPoint kTopSwitch{16, 210};
constexpr QPoint kTopMessage{300, 214};
constexpr QPoint kTopFileButton{412, 210};
constexpr QPoint kApply{364, 399};
constexpr QPoint kAutoRun{19, 400};

void WriteScript(const fs::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

// A stand-in that records its name, the time it started (ms since 1970) and its arguments.
std::string LoggingStandIn(const fs::path& log, const std::string& name)
{
    return "printf '%s|%s|%s\\n' '" + name + "' \"$(date +%s%3N)\" \"$*\" >> '" + log.string()
           + "'\n";
}

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

class AlarmRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Vantor", "Dialdeck", "zentrik-msg"})
            if (!fs::exists(kStagedApp / program))
                GTEST_SKIP() << (kStagedApp / program).string() << " is not built";
        char pattern[] = "/tmp/zentrik-road-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        app_ = root_ / "program folder";
        bin_ = root_ / "bin";
        config_ = root_ / "config";
        runtime_ = root_ / "runtime";
        log_ = root_ / "started.log";
        for (const auto& d : {app_, bin_, config_ / "Zentrik", runtime_})
            fs::create_directories(d);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);

        // Copies: each program finds its program folder through its own executable.
        fs::copy_file(kStagedApp / "Vantor", app_ / "Vantor");
        fs::copy_file(kStagedApp / "Dialdeck", app_ / "Dialdeck");
        fs::create_directory_symlink(kStagedApp / "Clk", app_ / "Clk");
        for (const char* standIn : {"Notelet", "Chimer", "Pauser"})
            WriteScript(app_ / standIn, LoggingStandIn(log_, standIn));
        WriteScript(bin_ / "xdg-open", LoggingStandIn(log_, "xdg-open"));
        script_ = root_ / "alarm script.sh";
        WriteScript(script_, LoggingStandIn(log_, "script"));

        // Every alarm off, so only the one the test sets can fire; autorun asked for.
        std::ofstream(config_ / "Zentrik" / "Vantor.ini")
            << "[vars]\nCheckVaaa=0\nCheckVbbb=0\nCheckVccc=0\nCheckVddd=0\n"
               "[contrl]\nCheckWin=1\n";

        try {
            desktop_ = std::make_unique<XDesktop>();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }

    void TearDown() override
    {
        panel_.Stop();
        clock_.Stop();
        desktop_.reset();
        if (!root_.empty() && !HasFailure())
            fs::remove_all(root_);
        else if (!root_.empty())
            std::fprintf(stderr, "kept the test's folders in %s\n", root_.c_str());
    }

    Child Launch(const std::string& program, const std::string& out)
    {
        const char* path = std::getenv("PATH");
        return Child::Start({(app_ / program).string()},
                            {desktop_->DisplayEnv(), "XDG_CONFIG_HOME=" + config_.string(),
                             "XDG_RUNTIME_DIR=" + runtime_.string(),
                             "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin"),
                             "QT_QPA_PLATFORM=xcb", "LC_ALL=C", "LANG=C"},
                            root_.string(), (root_ / out).string());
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
    std::optional<QPoint> PanelOrigin() const
    {
        for (unsigned long id : VisibleWindows(panel_pid_)) {
            const std::string info = X({"xwininfo", "-id", std::to_string(id)}).out;
            if (Field(info, "Width") == 628 && Field(info, "Height") == 419)
                return QPoint(Field(info, "Absolute upper-left X"),
                              Field(info, "Absolute upper-left Y"));
        }
        return std::nullopt;
    }

    bool FileDialogUp() const
    {
        for (unsigned long id : VisibleWindows(panel_pid_))
            if (X({"xdotool", "getwindowname", std::to_string(id)}).out == "Open\n")
                return true;
        return false;
    }

    void Click(QPoint client)
    {
        const QPoint at = origin_ + client;
        X({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2",
           "click", "1"});
        std::this_thread::sleep_for(300ms);
    }
    void Type(const std::string& text) { X({"xdotool", "type", "--delay", "60", text}); }
    void Key(const std::string& key) { X({"xdotool", "key", key}); }

    std::string Ini() const { return Slurp(config_ / "Zentrik" / "Vantor.ini"); }
    // The line "key=value" of the file, "" when the key is not there.
    std::string Line(const std::string& key) const
    {
        std::smatch m;
        const std::string ini = Ini();
        if (std::regex_search(ini, m, std::regex("(^|\\n)(" + key + "=[^\\n]*)")))
            return m[2];
        return {};
    }
    fs::path Entry() const { return config_ / "autostart" / "Zentrik.desktop"; }

    std::vector<Start> Starts() const
    {
        std::vector<Start> out;
        std::istringstream in(Slurp(log_));
        std::string line;
        while (std::getline(in, line)) {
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

    std::unique_ptr<XDesktop> desktop_;
    fs::path root_, app_, bin_, config_, runtime_, log_, script_;
    Child clock_, panel_;
    pid_t panel_pid_ = 0;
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
            RunResult r = zentrik::testing::Run(
                {(kStagedApp / "zentrik-msg").string(), "pid", "TMainClkXP",
                 "Corvell`s Vantor Clock"},
                {"XDG_RUNTIME_DIR=" + runtime_.string(), desktop_->DisplayEnv()});
            return r.exitCode == 0;
        },
        15s))
        << "the clock did not come up";

    panel_ = Launch("Dialdeck", "dialdeck.out");
    panel_pid_ = panel_.Pid();
    std::optional<QPoint> origin;
    ASSERT_TRUE(WaitFor([&] { return (origin = PanelOrigin()).has_value(); }, 15s))
        << "the panel's window did not show";
    origin_ = *origin;
    std::this_thread::sleep_for(1s); // its activation and the rows' start-up refresh

    // Auto run: Apply makes the entry, unticked it goes, ticked it comes back.
    const std::string exec = "Exec=\"" + (app_ / "Vantor").string() + "\"\n";
    Click(kApply);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Entry()); }, 5s)) << "no autorun entry";
    EXPECT_NE(Slurp(Entry()).find(exec), std::string::npos) << Slurp(Entry());
    Click(kAutoRun);
    Click(kApply);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Entry()); }, 5s)) << "the entry stayed";
    EXPECT_TRUE(WaitFor([&] { return Line("CheckWin") == "CheckWin=0"; }, 5s));
    Click(kAutoRun);
    Click(kApply);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Entry()); }, 5s)) << "no new autorun entry";
    EXPECT_NE(Slurp(Entry()).find(exec), std::string::npos) << Slurp(Entry());
    EXPECT_TRUE(WaitFor([&] { return Line("CheckWin") == "CheckWin=1"; }, 5s));

    // The road of an alarm.
    const auto [minute, minuteStart] = AlarmMinute();
    Click(kTopSwitch);
    Key("Tab"); // the time picker, its hour selected
    Type(minute);
    Click(kTopMessage);
    Type("Water the plants");
    Click(kTopFileButton);
    ASSERT_TRUE(WaitFor([&] { return FileDialogUp(); }, 10s)) << "no file dialog";
    std::this_thread::sleep_for(500ms);
    Type(script_.string());
    std::this_thread::sleep_for(300ms);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !FileDialogUp(); }, 5s)) << "the file dialog stayed";
    std::this_thread::sleep_for(500ms); // the header's re-enable timer
    Click(kApply);

    ASSERT_TRUE(WaitFor([&] { return Line("ZZDirect") == "ZZDirect=" + script_.string(); }, 10s))
        << Ini();
    EXPECT_EQ(Line("CheckVddd"), "CheckVddd=1");
    EXPECT_EQ(Line("TimeVddd"), "TimeVddd=" + minute);
    EXPECT_EQ(Line("DateVaaa"), "DateVaaa=") << "no date: every day, under the reversed key";
    EXPECT_EQ(Line("VVddd"), "VVddd=Water the plants");
    EXPECT_EQ(Line("CheckAdd4"), "CheckAdd4=1");
    ASSERT_LT(std::time(nullptr), minuteStart) << "the steps took too long for " << minute;

    // The clock re-read the file: at that minute the alarm fires.
    ASSERT_TRUE(WaitFor([&] { return First("Chimer").has_value(); }, 150s))
        << "nothing fired; started: " << Slurp(log_);
    const std::optional<Start> script = First("script");
    const std::optional<Start> notelet = First("Notelet");
    const std::optional<Start> chimer = First("Chimer");
    ASSERT_TRUE(script && notelet && chimer) << Slurp(log_);
    EXPECT_EQ(notelet->args, "-d") << "the top row's slot";
    EXPECT_EQ(chimer->args, "");
    EXPECT_GE(script->ms / 1000, minuteStart) << "not before its minute";
    EXPECT_LT(script->ms / 1000, minuteStart + 60) << "within its minute";
    EXPECT_GE(chimer->ms - notelet->ms, 400) << "Chimer about half a second after Notelet";
    EXPECT_LT(chimer->ms - notelet->ms, 3000);
    // Once: disarmed until the settings are read again.
    std::this_thread::sleep_for(3s);
    int fired = 0;
    for (const Start& s : Starts())
        fired += s.name == "script";
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(clock_.Running());
    EXPECT_TRUE(panel_.Running());
}

} // namespace
} // namespace zentrik::testing
