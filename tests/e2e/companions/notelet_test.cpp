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
        env.push_back(suiteDesktop_->DisplayEnv());
        env.push_back("QT_QPA_PLATFORM=xcb");
        return Child::Start(argv, env, {}, log);
    }

    // The note of process `pid` as the window directory lists it.
    std::optional<p::WindowInfo> Note(pid_t pid)
    {
        for (const p::WindowInfo& w : p::EnumWindows())
            if (w.ClassName == "Notelet" && w.Handle.pid == pid)
                return w;
        return std::nullopt;
    }

    // The visible X windows of `pid`, by title.
    std::map<std::string, std::string> VisibleXWindows(pid_t pid)
    {
        std::map<std::string, std::string> byId;
        const RunResult ids =
            XRun(*suiteDesktop_, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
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
        if (!note || note->Caption != message)
            return false;
        for (const auto& [id, name] : VisibleXWindows(pid))
            if (name == message)
                return true;
        return false;
    }

    bool Press(pid_t pid, const std::string& button)
    {
        const auto note = Note(pid);
        return note && p::SendPress(p::FindWindowEx(note->Handle, {}, "TButton", button));
    }

    // A notification service on a session bus of the test's own (the bus is made at the first
    // call, a service at each, ending the one before), recording its calls in `log` and, given
    // an action, invoking it on the first notification. Gives the environment entry that leads
    // a Notelet to the bus; nothing where there is no dbus-daemon.
    std::optional<std::string> StartNotifications(const fs::path& log,
                                                  const std::string& action = {})
    {
        if (!fs::exists("/usr/bin/dbus-daemon"))
            return std::nullopt;
        if (bus_.address.empty())
            bus_ = StartBus(root_);
        const std::string busEnv = "DBUS_SESSION_BUS_ADDRESS=" + bus_.address;
        std::vector<std::string> argv{FAKE_NOTIFICATION_SERVICE, log.string()};
        if (!action.empty())
            argv.push_back(action);
        service_ = Child::Start(argv, {busEnv});
        if (!WaitFor([&] { return !Lines(log).empty(); }, 10s))
            ADD_FAILURE() << "the notification service did not come up";
        return busEnv;
    }

    static std::unique_ptr<XDesktop> suiteDesktop_;
    Bus bus_;
    Child service_;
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
        ASSERT_TRUE(WaitFor([&] { return ShowsNote(notes[i].Pid(), cases[i].second); }, 15s))
            << "caption: " << (Note(notes[i].Pid()) ? Note(notes[i].Pid())->Caption : "(none)");
        const auto windows = VisibleXWindows(notes[i].Pid());
        ASSERT_FALSE(windows.empty());
        places.push_back(
            XRun(*suiteDesktop_, {"xdotool", "getwindowgeometry", windows.begin()->first}).out);
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::unique(places.begin(), places.end()), places.end())
        << "notes on top of each other";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_TRUE(Press(notes[i].Pid(), "Dismiss"));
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
        WaitFor([&] { return ShowsNote(note.Pid(), "Dentist at 9:30, bring the card"); }, 15s));
    ASSERT_TRUE(Press(note.Pid(), "Snooze 5 min"));
    EXPECT_TRUE(WaitFor([&] { return VisibleXWindows(note.Pid()).empty(); }, 5s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(note.Running());
    EXPECT_TRUE(VisibleXWindows(note.Pid()).empty());
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(fs::last_write_time(IniPath()), stamp);
    // Still there to be dismissed while hidden.
    EXPECT_TRUE(Press(note.Pid(), "Dismiss"));
    EXPECT_EQ(note.Wait(10s), 0);
}

// With a notification service on the session bus the note is also a notification: the
// message (escaped as text), critical urgency, the icon, Dismiss and Snooze actions; it is
// withdrawn when the note is dismissed, and its Dismiss action dismisses the note.
TEST_F(NoteletTest, NotificationServiceShowsTheNoteAndItsActionsWork)
{
    WriteIni("[vars]\nVVddd=Dentist <9:30> & card\nVVccc=Stand-up\n");
    for (const std::string action : {"", "dismiss"}) {
        SCOPED_TRACE("action: " + action);
        const fs::path log = root_ / ("service" + action + ".log");
        const std::optional<std::string> busEnv = StartNotifications(log, action);
        if (!busEnv)
            GTEST_SKIP() << "no dbus-daemon";

        Child note = Start({action.empty() ? "-d" : "-c"}, {*busEnv});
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
            ASSERT_TRUE(WaitFor([&] { return Note(note.Pid()).has_value(); }, 10s));
            EXPECT_TRUE(Press(note.Pid(), "Dismiss"));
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
    WriteIni("[vars]\nVVddd=Radio news\n[direct]\nZZDirect= /opt/radio/play --loud \n");
    const fs::path log = root_ / "service.log";
    const std::optional<std::string> busEnv = StartNotifications(log);
    if (!busEnv)
        GTEST_SKIP() << "no dbus-daemon";

    Child note = Start({"-d", "--not-started"}, {*busEnv});
    ASSERT_TRUE(WaitFor([&] { return ShowsNote(note.Pid(), "Radio news"); }, 15s))
        << "the note did not come up";
    ASSERT_TRUE(WaitFor([&] { return Lines(log).size() >= 3; }, 10s));
    // The notification's text spans two lines of the service's log.
    EXPECT_TRUE(QString::fromStdString(Lines(log)[1]).endsWith("|Radio news")) << Lines(log)[1];
    EXPECT_TRUE(QString::fromStdString(Lines(log)[2])
                    .startsWith("Could not start: /opt/radio/play --loud|"))
        << Lines(log)[2];
    EXPECT_TRUE(Press(note.Pid(), "Dismiss"));
    EXPECT_EQ(note.Wait(10s), 0);
}

// Started for an alarm that passed unseen, the note says when it was due, "Missed: 07:00", with
// the slot's message under it, in the window and in the notification; a slot without a message
// still gets its note. Malformed variants show nothing.
TEST_F(NoteletTest, AMissedAlarmShowsWhenItWasDueAboveTheMessage)
{
    WriteIni("[vars]\nVVaaa=Take the pills\nVVbbb=\n");
    struct Case {
        std::vector<std::string> args;
        std::string caption;
        std::vector<std::string> body; // the notification's text, line by line
    };
    const std::vector<Case> cases = {
        {{"-a", "--missed", "07:00"}, "Take the pills", {"Missed: 07:00", "Take the pills"}},
        {{"-b", "--missed", "21:45"}, "Missed: 21:45", {"Missed: 21:45"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.args.front());
        const fs::path log = root_ / ("missed" + std::to_string(i) + ".log");
        const std::optional<std::string> busEnv = StartNotifications(log);
        if (!busEnv)
            GTEST_SKIP() << "no dbus-daemon";

        Child note = Start(c.args, {*busEnv});
        ASSERT_TRUE(WaitFor([&] { return ShowsNote(note.Pid(), c.caption); }, 15s))
            << "caption: " << (Note(note.Pid()) ? Note(note.Pid())->Caption : "(none)");
        ASSERT_TRUE(WaitFor([&] { return Lines(log).size() >= 1 + c.body.size(); }, 10s));
        std::vector<std::string> lines = Lines(log);
        // "Notify|id|app|replaces|icon|summary|body...|actions|urgency|timeout": the body's
        // lines follow the summary, the last one runs into the actions.
        const QStringList first = QString::fromStdString(lines[1]).split('|');
        ASSERT_GE(first.size(), 7) << lines[1];
        std::vector<std::string> body{first[6].toStdString()};
        for (std::size_t l = 2; l < 1 + c.body.size(); ++l)
            body.push_back(lines[l]);
        body.back() = body.back().substr(0, body.back().find('|'));
        EXPECT_EQ(body, c.body);
        EXPECT_TRUE(Press(note.Pid(), "Dismiss"));
        EXPECT_EQ(note.Wait(10s), 0);
    }

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"-a", "--missed"},
             {"-a", "--missed", "7:00"},
             {"-a", "--missed", "25:00"},
             {"-a", "--missed", "07:00", "--not-started"},
             {"-a", "--missed", "07:00\nHacked"},
             {"--missed", "07:00"},
         }) {
        SCOPED_TRACE(bad.back());
        Child note = Start(bad);
        EXPECT_EQ(note.Wait(10s), 2);
        EXPECT_TRUE(p::EnumWindows().empty());
    }
}

} // namespace
} // namespace zentrik::testing
