// The staged panel from outside: one instance per session, its window's size, Quit clicked at
// its point, F1, the power event, and its kill-by-window against a running clock.
#include "dialdeck_fixture.h"

#include "panel/layout/panel_layout.h"
#include "settings/command_form.h"

#include <QDate>

#include <csignal>
#include <thread>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
using PanelE2E = DialdeckE2E;

TEST_F(PanelE2E, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    Child first = StartPanel();
    ASSERT_TRUE(WaitReady(first));
    // The main window is taken before the focus moves, so it can be compared with the active
    // window after the second start.
    const unsigned long main = MainWindow(first.Pid());

    // Another window takes the focus.
    Child other = Child::Start(
        {E2E_CLICK_CATCHER, "700", "300", "300", "200", (root_ / "catcher.log").string()}, Env());
    // Both conditions are needed: 0 means no window has the focus yet, which must not count as
    // another window having it.
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() != 0 && ActiveWindow() != main; }, 10s))
        << "the other window did not take the focus";

    Child second = StartPanel();
    // The second start must end on its own, within 10 s and with code 0, after handing the focus
    // to the first.
    const std::optional<int> code = second.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "the second start did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main; }, 5s))
        << "the first panel was not brought to the front";
    EXPECT_TRUE(first.Running());
    // Still one panel: the window directory has one application window.
    EXPECT_EQ(Msg({"pid", "TApplication", "Zentrik CONTROL"}).out,
              std::to_string(first.Pid()) + "\n");
}

TEST_F(PanelE2E, AKilledPanelsInstanceIsTakenOverByTheNextStart)
{
    Child first = StartPanel();
    ASSERT_TRUE(WaitReady(first));
    ::kill(first.Pid(), SIGKILL);
    // The first panel is reaped before the next start; SIGKILL gave it no chance to clean up, so
    // the next start must cope with what the dead one left.
    ASSERT_TRUE(first.Wait(5s).has_value());
    Child next = StartPanel();
    EXPECT_TRUE(WaitReady(next)) << "the dead panel's atom kept the next one from starting";
}

TEST_F(PanelE2E, TheClientAreaIs628By419)
{
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    // Geometry of the client window; the frame the window manager adds is not counted.
    const QRect g = Geometry(MainWindow(panel.Pid()));
    EXPECT_EQ(g.width(), 628);
    EXPECT_EQ(g.height(), 419);
    // The window manager cannot make it larger.
    RunResult hints = XRun(
        *desktop_, {"xprop", "-id", std::to_string(MainWindow(panel.Pid())), "WM_NORMAL_HINTS"});
    // A maximum size equal to the client size is what keeps the window manager from enlarging it.
    EXPECT_NE(hints.out.find("maximum size: 628 by 419"), std::string::npos) << hints.out;
}

// A window of fixed size: the hints the window manager reads allow moving and closing only.
TEST_F(PanelE2E, TheWindowAsksForNoMinimiseMaximiseOrResize)
{
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const std::string id = std::to_string(MainWindow(panel.Pid()));
    const RunResult motif = XRun(*desktop_, {"xprop", "-id", id, "_MOTIF_WM_HINTS"});
    // flags: functions and decorations; functions: move, close; decorations: border, title,
    // window menu.
    EXPECT_NE(motif.out.find("= 0x3, 0x24, 0x1a,"), std::string::npos) << motif.out;
    // The allowed actions must list neither resizing nor maximising in either direction.
    const RunResult actions = XRun(*desktop_, {"xprop", "-id", id, "_NET_WM_ALLOWED_ACTIONS"});
    for (const char* action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_EQ(actions.out.find(action), std::string::npos) << action << ": " << actions.out;
}

// By mouse, as a user met it: a date ticked on the top row, Apply with no clock, its box
// dismissed, then OK: the file gets the date, not the one the panel started with.
TEST_F(PanelE2E, ADateTickedBeforeABoxIsStoredByOk)
{
    WriteIni("[vars]\nCheckVddd=1\n");
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const unsigned long main = MainWindow(panel.Pid());
    // The layout's points are client-relative, so each click adds the client's top-left in screen
    // coordinates.
    const QPoint origin = Geometry(main).topLeft();
    auto click = [&](QPoint client) {
        const QPoint at = origin + client;
        // The pointer is moved first and pressed 0.2 s later, so the press happens where the
        // pointer already rests.
        XRun(*desktop_, {"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()),
                         "sleep", "0.2", "click", "1"});
    };
    // Dismisses the box that is up (another window than the panel's takes the focus).
    auto dismissBox = [&] {
        EXPECT_TRUE(WaitFor([&] { return ActiveWindow() != 0 && ActiveWindow() != main; }, 10s))
            << "no box came up";
        XRun(*desktop_, {"xdotool", "key", "Return"});
    };
    // The expected value is today's date as two-digit month, day and year, taken before any click.
    const QDate today = QDate::currentDate();
    click(panel::layout::kRowPoints[0].Date); // the box of the top row's date
    click(panel::layout::kApplyPoint);
    dismissBox();
    // The focus must be back on the panel before OK is clicked, or the click could reach the box's
    // window.
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main; }, 10s));
    click(panel::layout::kOkPoint);
    // OK also brings up a box, and the panel ends only once it is dismissed.
    dismissBox();
    ASSERT_TRUE(panel.Wait(10s).has_value()) << "OK did not end the panel";
    // The stored date is today's, although the ini held no date when the panel started.
    EXPECT_EQ(IniValue("vars", "DateVaaa"), today.toString("MMddyy").toStdString());
}

TEST_F(PanelE2E, AClickOnQuitsPointWritesTheExitStoreAndEnds)
{
    // The preset gives a position, opacity and flags; after Quit each must come back unchanged,
    // while W, H and Sec are written by the exit store.
    WriteIni("[Position]\nX=40\nY=60\n[Main]\nOpacity=155\nDate=1\nQQQ=0\n");
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const QRect client = Geometry(MainWindow(panel.Pid()));
    // Quit's point within the 628 by 419 client, offset from the client's top-left.
    const QPoint quit = client.topLeft() + QPoint(568, 399);
    XRun(*desktop_, {"xdotool", "mousemove", std::to_string(quit.x()), std::to_string(quit.y()),
                     "sleep", "0.2", "click", "1"});
    const std::optional<int> code = panel.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "Quit did not end the panel";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(IniValue("Position", "X"), "40") << "the frame's left, where it was put";
    EXPECT_EQ(IniValue("Position", "Y"), "60");
    // W and H exceed the client by 8 and 34, so the store records a larger size than the 628 by
    // 419 client.
    EXPECT_EQ(IniValue("Position", "W"), "636");
    EXPECT_EQ(IniValue("Position", "H"), "453");
    EXPECT_EQ(IniValue("Main", "Date"), "1");
    EXPECT_EQ(IniValue("Main", "Sec"), "1");
    EXPECT_EQ(IniValue("Main", "QQQ"), "0");
    EXPECT_EQ(IniValue("Main", "Opacity"), "155");
    // The exit store writes the Position and Main entries only; a vars entry would mean a full
    // store ran.
    EXPECT_FALSE(IniValue("vars", "TimeVddd").has_value()) << "Quit runs no full store";
    // The instance atom went with it: a new panel starts.
    Child again = StartPanel();
    EXPECT_TRUE(WaitReady(again));
}

TEST_F(PanelE2E, F1OpensTheHelpDocument)
{
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const unsigned long main = MainWindow(panel.Pid());
    // The --sync wait makes sure F1 goes to the panel, not to whichever window had the focus.
    XRun(*desktop_, {"xdotool", "windowactivate", "--sync", std::to_string(main)});
    XRun(*desktop_, {"xdotool", "key", "F1"});
    ASSERT_TRUE(WaitForLogLines(1, 5s)) << "nothing was opened";
    // The expected line joins xdg-open, the root folder the panel was started in and the help
    // file's path with bars.
    EXPECT_EQ(Log()[0], "xdg-open|" + root_.string() + "|" + (app_ / "Clk" / "Help.html").string());
    EXPECT_TRUE(fs::exists(app_ / "Clk" / "Help.html"));
}

TEST_F(PanelE2E, SigtermEndsItLikeAPowerEventWithTheExitStore)
{
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    ::kill(panel.Pid(), SIGTERM);
    // SIGTERM must end the panel normally, with code 0, like Quit.
    const std::optional<int> code = panel.Wait(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    // With no preset ini, the stored width and the opacity of 120 are what the exit store writes
    // by itself.
    EXPECT_EQ(IniValue("Position", "W"), "636");
    EXPECT_EQ(IniValue("Main", "Opacity"), "120");
}

TEST_F(PanelE2E, KillByWindowEndsARunningClockAndANewOneStarts)
{
    // Vantor is copied only when it was staged, so the clock tests skip without it.
    if (!fs::exists(app_ / "Vantor"))
        GTEST_SKIP() << "the clock is not built";
    const std::string form(settings::command_form::kClassName);
    const std::string caption(settings::command_form::kCaption);
    auto startClock = [&] {
        return Child::Start({(app_ / "Vantor").string()}, Env(), root_.string(),
                            (root_ / "vantor.out").string());
    };
    Child clock = startClock();
    // The clock counts as up once its command form is found under its class name and caption.
    ASSERT_TRUE(WaitFor([&] { return Msg({"pid", form, caption}).exitCode == 0; }, 15s));

    RunResult kill = zentrik::testing::Run({E2E_REMOTE_DRIVER, "kill"}, Env());
    EXPECT_EQ(kill.exitCode, 0);
    const std::optional<int> code = clock.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "the clock was not ended";
    // The clock must have died from SIGKILL, which the Wait result gives as 128 plus the signal
    // number, not by exiting.
    EXPECT_EQ(*code, 128 + SIGKILL);
    // After the kill the driver finds no clock, for both a query and a second kill.
    EXPECT_NE(zentrik::testing::Run({E2E_REMOTE_DRIVER, "running"}, Env()).exitCode, 0)
        << "its command form is gone with it";
    EXPECT_NE(zentrik::testing::Run({E2E_REMOTE_DRIVER, "kill"}, Env()).exitCode, 0)
        << "nothing left to end";

    // The dead clock's instance atom is taken over by the next one.
    Child next = startClock();
    // The lookup must list the new clock's pid alone, so an entry left by the killed one would
    // fail this.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Msg({"pid", form, caption}).out == std::to_string(next.Pid()) + "\n";
        },
        15s));
}

TEST_F(PanelE2E, TheRemoteOperationsReachTheClockOnlyWhileItRuns)
{
    if (!fs::exists(app_ / "Vantor"))
        GTEST_SKIP() << "the clock is not built";
    // The driver's path goes in front of the arguments, and only the exit code is kept.
    auto driver = [&](std::vector<std::string> args) {
        args.insert(args.begin(), E2E_REMOTE_DRIVER);
        return zentrik::testing::Run(args, Env()).exitCode;
    };
    // No clock: nothing is found, nothing is sent.
    for (const auto& args : std::vector<std::vector<std::string>>{{"running"},
                                                                  {"settext", "200"},
                                                                  {"send-press", "ld12258"},
                                                                  {"post-press", "Date"},
                                                                  {"close"}})
        EXPECT_EQ(driver(args), 1) << args[0];

    // Same lookup as the kill test: the form's class name and its caption.
    const std::string form(settings::command_form::kClassName);
    const std::string caption(settings::command_form::kCaption);
    Child clock = Child::Start({(app_ / "Vantor").string()}, Env(), root_.string(),
                               (root_ / "vantor.out").string());
    ASSERT_TRUE(WaitFor([&] { return Msg({"pid", form, caption}).exitCode == 0; }, 15s));

    // The text must already be in the edit box when settext returns, which the list lookup checks
    // at once.
    EXPECT_EQ(driver({"settext", "200"}), 0);
    EXPECT_NE(Msg({"list"}).out.find("TEdit \"200\""), std::string::npos)
        << "the clock's edit box holds the text once the set text returns";
    EXPECT_EQ(driver({"send-press", "ld12258"}), 0) << "the clock handled its reload";
    EXPECT_EQ(driver({"post-press", "Set TopScreen"}), 0);
    // Unlike the kill, close ends the clock with its own code of 0.
    EXPECT_EQ(driver({"close"}), 0);
    const std::optional<int> code = clock.Wait(10s);
    ASSERT_TRUE(code.has_value()) << "WM_CLOSE did not end the clock";
    EXPECT_EQ(*code, 0);
}

} // namespace
} // namespace zentrik::testing
