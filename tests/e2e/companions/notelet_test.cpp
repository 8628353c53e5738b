// Notelet as the clock starts it, on a private desktop: its note window found in the window
// directory and on the X server, its text read back, its buttons pressed from outside.
#include "companions_fixture.h"

#include "platform/window_layer/windows.h"

#include <QStringList>

#include <map>
#include <memory>
#include <sstream>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
namespace p = zentrik::platform;
using namespace std::chrono_literals;

class NoteletTest : public CompanionWindowsE2E {
protected:
    static void SetUpTestSuite() { suiteDesktop_ = std::make_unique<XDesktop>(); }
    static void TearDownTestSuite() { suiteDesktop_.reset(); }

    void SetUp() override
    {
        if (!fs::exists(kApp / "Notelet"))
            GTEST_SKIP() << "Notelet is not built";
        CompanionWindowsE2E::SetUp();
    }

    Child Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                const std::string& log = {})
    {
        std::vector<std::string> argv{(kApp / "Notelet").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = Env(extraEnv);
        env.push_back(suiteDesktop_->displayEnv());
        env.push_back("QT_QPA_PLATFORM=xcb");
        return Child::Start(argv, env, {}, log);
    }

    // The note of process `pid` as the window directory lists it.
    std::optional<p::WindowInfo> Note(pid_t pid)
    {
        for (const p::WindowInfo& w : p::EnumWindows())
            if (w.className == "Notelet" && w.handle.pid == pid)
                return w;
        return std::nullopt;
    }

    // The visible X windows of `pid`, by title.
    std::map<std::string, std::string> VisibleXWindows(pid_t pid)
    {
        std::map<std::string, std::string> byId;
        const RunResult ids = XRun(
            *suiteDesktop_, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        std::istringstream lines(ids.out);
        for (std::string id; std::getline(lines, id);) {
            std::string name = XRun(*suiteDesktop_, {"xdotool", "getwindowname", id}).out;
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
            byId[id] = name;
        }
        return byId;
    }

    bool ShowsNote(pid_t pid, const std::string& message)
    {
        const auto note = Note(pid);
        if (!note || note->caption != message)
            return false;
        for (const auto& [id, name] : VisibleXWindows(pid))
            if (name == message)
                return true;
        return false;
    }

    bool Press(pid_t pid, const std::string& button)
    {
        const auto note = Note(pid);
        return note && p::SendPress(p::FindWindowEx(note->handle, {}, "TButton", button));
    }

    static std::unique_ptr<XDesktop> suiteDesktop_;
};

std::unique_ptr<XDesktop> NoteletTest::suiteDesktop_;

const char* kIni = "[vars]\n"
                   "VVaaa=Take the pills\n"
                   "VVbbb=   Call Anna back   \n"
                   "VVccc=Stand-up in room 4 \xc3\xbc\n"
                   "VVddd=Dentist at 9:30, bring the card\n";

// Each switch shows its own slot's message (the file's grouping; the clock's trimming); four
// notes may be open at once, each in its own place, and each ends when dismissed.
TEST_F(NoteletTest, EachSwitchShowsItsSlotsMessageUntilDismissed)
{
    WriteIni(kIni);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-a", "Take the pills"},
        {"-b", "Call Anna back"},
        {"-c", "Stand-up in room 4 \xc3\xbc"},
        {"-d", "Dentist at 9:30, bring the card"},
    };
    std::vector<Child> notes;
    for (const auto& [sw, message] : cases)
        notes.push_back(Start({sw}));
    std::vector<std::string> places;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        ASSERT_TRUE(WaitFor([&] { return ShowsNote(notes[i].pid(), cases[i].second); }, 15s))
            << "caption: " << (Note(notes[i].pid()) ? Note(notes[i].pid())->caption : "(none)");
        const auto windows = VisibleXWindows(notes[i].pid());
        ASSERT_FALSE(windows.empty());
        places.push_back(
            XRun(*suiteDesktop_, {"xdotool", "getwindowgeometry", windows.begin()->first}).out);
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::unique(places.begin(), places.end()), places.end())
        << "notes on top of each other";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_TRUE(Press(notes[i].pid(), "Dismiss"));
        EXPECT_EQ(notes[i].Wait(10s), 0);
    }
}

// Anything but one known switch, and a slot with nothing to say, end at once without a window.
TEST_F(NoteletTest, BadInputEndsQuietly)
{
    struct Case {
        std::vector<std::string> args;
        const char* ini; // nullptr: no settings file
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{}, kIni, 2},
        {{"-e"}, kIni, 2},
        {{"-D"}, kIni, 2},
        {{"-a", "-b"}, kIni, 2},
        {{"Dentist"}, kIni, 2},
        {{"-d"}, nullptr, 0},
        {{"-d"}, "[vars]\nVVddd=\n", 0},
        {{"-c"}, "[vars]\nVVccc=  \t  \n", 0},
        {{"-b"}, "[vars]\nVVaaa=only a\n", 0},
        {{"-a"}, "\xff\xfe garbage [[[ \n=\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(no switch)") : c.args.front());
        fs::remove(IniPath());
        if (c.ini != nullptr)
            WriteIni(c.ini);
        Child note = Start(c.args);
        EXPECT_EQ(note.Wait(10s), c.exitCode);
        EXPECT_TRUE(p::EnumWindows().empty());
    }
}

// A snoozed note hides but lives on; the settings file is left exactly as it was.
TEST_F(NoteletTest, SnoozeHidesTheNoteAndLeavesTheSettingsAlone)
{
    WriteIni(kIni);
    const std::string before = ReadBytes(IniPath());
    const auto stamp = fs::last_write_time(IniPath());
    Child note = Start({"-d"});
    ASSERT_TRUE(
        WaitFor([&] { return ShowsNote(note.pid(), "Dentist at 9:30, bring the card"); }, 15s));
    ASSERT_TRUE(Press(note.pid(), "Snooze 5 min"));
    EXPECT_TRUE(WaitFor([&] { return VisibleXWindows(note.pid()).empty(); }, 5s));
    // That it neither ends nor comes back takes a bounded wait, counted from the note hiding.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(note.running());
    EXPECT_TRUE(VisibleXWindows(note.pid()).empty());
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(fs::last_write_time(IniPath()), stamp);
    // Still there to be dismissed while hidden.
    EXPECT_TRUE(Press(note.pid(), "Dismiss"));
    EXPECT_EQ(note.Wait(10s), 0);
}

// Lines the notification service recorded.
std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Bus {
    Child daemon;
    std::string address;
};

Bus StartBus(const fs::path& folder)
{
    const fs::path socket = folder / "bus";
    Bus bus;
    bus.address = "unix:path=" + socket.string();
    bus.daemon = Child::Start(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus.address});
    WaitFor([&] { return fs::exists(socket); }, 10s);
    return bus;
}

// With a notification service on the session bus the note is also a notification: the
// message (escaped as text), critical urgency, the icon, Dismiss and Snooze actions; it is
// withdrawn when the note is dismissed, and its Dismiss action dismisses the note.
TEST_F(NoteletTest, NotificationServiceShowsTheNoteAndItsActionsWork)
{
    if (!fs::exists("/usr/bin/dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon";
    WriteIni("[vars]\nVVddd=Dentist <9:30> & card\nVVccc=Stand-up\n");
    Bus bus = StartBus(root_);
    const std::string busEnv = "DBUS_SESSION_BUS_ADDRESS=" + bus.address;

    for (const std::string action : {"", "dismiss"}) {
        SCOPED_TRACE("action: " + action);
        const fs::path log = root_ / ("service" + action + ".log");
        std::vector<std::string> argv{FAKE_NOTIFICATION_SERVICE, log.string()};
        if (!action.empty())
            argv.push_back(action);
        Child service = Child::Start(argv, {busEnv});
        ASSERT_TRUE(WaitFor([&] { return !Lines(log).empty(); }, 10s));

        Child note = Start({action.empty() ? "-d" : "-c"}, {busEnv});
        ASSERT_TRUE(WaitFor([&] { return Lines(log).size() >= 2; }, 15s));
        const QStringList notify = QString::fromStdString(Lines(log)[1]).split('|');
        ASSERT_EQ(notify.size(), 10) << Lines(log)[1];
        EXPECT_EQ(notify[0], "Notify");
        EXPECT_EQ(notify[2], "Zentrik");
        EXPECT_TRUE(notify[4].startsWith("file:///") && notify[4].endsWith("/zentrik.svg"))
            << notify[4].toStdString();
        EXPECT_TRUE(notify[5].startsWith("Alarm ")) << notify[5].toStdString();
        EXPECT_EQ(notify[6], action.empty() ? "Dentist &lt;9:30&gt; &amp; card" : "Stand-up");
        EXPECT_TRUE(notify[7].contains("dismiss") && notify[7].contains("snooze-5"));
        EXPECT_EQ(notify[8], "2"); // critical: stays until answered
        EXPECT_EQ(notify[9], "0");

        if (action.empty()) {
            ASSERT_TRUE(WaitFor([&] { return Note(note.pid()).has_value(); }, 10s));
            EXPECT_TRUE(Press(note.pid(), "Dismiss"));
        }
        EXPECT_EQ(note.Wait(10s), 0);
        EXPECT_TRUE(WaitFor([&] { return Lines(log).back() == "Close|1"; }, 5s))
            << Lines(log).back();
    }
}

// Told after the switch that the alarm's program could not be started, the note names the
// command below the message: in the window and in the notification's text.
TEST_F(NoteletTest, ACommandThatDidNotStartIsNamedBelowTheMessage)
{
    if (!fs::exists("/usr/bin/dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon";
    WriteIni("[vars]\nVVddd=Radio news\n[direct]\nZZDirect= /opt/radio/play --loud \n");
    Bus bus = StartBus(root_);
    const std::string busEnv = "DBUS_SESSION_BUS_ADDRESS=" + bus.address;
    const fs::path log = root_ / "service.log";
    Child service = Child::Start({FAKE_NOTIFICATION_SERVICE, log.string()}, {busEnv});
    ASSERT_TRUE(WaitFor([&] { return !Lines(log).empty(); }, 10s));

    Child note = Start({"-d", "--not-started"}, {busEnv});
    ASSERT_TRUE(WaitFor([&] { return ShowsNote(note.pid(), "Radio news"); }, 15s))
        << "the note did not come up";
    ASSERT_TRUE(WaitFor([&] { return Lines(log).size() >= 3; }, 10s));
    // The notification's text spans two lines of the service's log.
    EXPECT_TRUE(QString::fromStdString(Lines(log)[1]).endsWith("|Radio news")) << Lines(log)[1];
    EXPECT_TRUE(QString::fromStdString(Lines(log)[2])
                    .startsWith("Could not start: /opt/radio/play --loud|"))
        << Lines(log)[2];
    EXPECT_TRUE(Press(note.pid(), "Dismiss"));
    EXPECT_EQ(note.Wait(10s), 0);
}

} // namespace
} // namespace zentrik::testing
