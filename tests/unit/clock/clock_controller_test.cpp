/*
 * Unit tests for the clock controller and the skin-path helpers. One World object stands in for
 * the face window, the command form, the settings store and the sleeper. Each of its calls is
 * written as a line of text into one shared log, so a test can check the exact order of the
 * controller's calls with a single vector comparison. FakeLauncher records program and shell
 * launches. A worker-start callback counts how often the background workers are started. The
 * fixture loads settings once and clears the log, so each test sees only its own calls.
 */
#include "clock/clock_controller.h"
#include "clock/face_driver.h"
#include "clock/skin_path.h"

#include "fake_launcher.h"
#include "sim_clock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zentrik::clock {
namespace {

using testing::FakeLauncher;
using testing::Launch;

// Turns a region into one log line: the shape name, then the four edges in brackets. Whole regions
// carry no edges, which is why that case returns early instead of breaking to the bracket line.
std::string Describe(const FaceRegion& r)
{
    std::ostringstream s;
    switch (r.Shape) {
    case FaceRegion::Kind::Whole: return "region whole";
    case FaceRegion::Kind::Ellipse: s << "region ellipse"; break;
    case FaceRegion::Kind::Rect: s << "region rect"; break;
    }
    s << " (" << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom << ')';
    return s.str();
}

// The windows, the settings file and the sleeper of the clock, writing into one shared log.
struct World : FaceView, CommandView, SettingsStore, platform::Sleeper {
    // Every fake call appends here, so an expected vector fixes both which calls happened and
    // their order.
    std::vector<std::string> log;

    // face
    int alpha = 122;
    // Returned by OuterRect, and this is what SavePosition is expected to receive. Tests change it
    // to show that the saved size includes the frame.
    settings::FaceRect outer{1050, 0, 116, 116};
    // The client size is used only when the face is reshaped after position/size mode. Otherwise
    // the stored settings size decides the shape.
    FaceSize client{116, 116};
    void LoadMovie(const std::string& path) override { log.push_back("load " + path); }
    void SetBase(const std::string& base) override { log.push_back("base " + base); }
    void SetScaleMode(int mode) override { log.push_back("scale " + std::to_string(mode)); }
    void SetAlpha(int a) override
    {
        alpha = a;
        log.push_back("alpha " + std::to_string(a));
    }
    void SetRegion(const FaceRegion& r) override { log.push_back(Describe(r)); }
    settings::FaceRect OuterRect() const override { return outer; }
    FaceSize ClientSize() const override { return client; }
    void EnterPositionSize() override { log.push_back("pos/size mode"); }
    void EnterTopScreen() override { log.push_back("top-screen mode"); }

    // command form
    ClockController* controller = nullptr;
    // Starts different from the loaded opacity, so the first SetEdit2Text with "155" counts as a
    // change.
    std::string edit2 = "185";
    bool sec = true, date = false;
    ClockState* state = nullptr;
    void SetCheckStates(bool s, bool d) override
    {
        sec = s;
        date = d;
        // Mirrors the checkboxes into ClockState, the way the real form would, so later saves read
        // the shown states.
        state->ShowSeconds = s;
        state->ShowDate = d;
        log.push_back(std::string("checks ") + (s ? "1" : "0") + (d ? "1" : "0"));
    }
    void SetEdit2Text(const std::string& text) override
    {
        log.push_back("edit2 " + text);
        // Edit2Change is forwarded only on a real change, like a text-changed event. Setting the
        // same text again raises nothing.
        if (text != edit2) {
            edit2 = text;
            controller->Edit2Change(text);
        }
    }
    std::string Edit2Text() const override { return edit2; }
    void ShowError(const std::string& caption, const std::string& text) override
    {
        log.push_back("error [" + caption + "] " + text);
    }
    void CloseForm() override { log.push_back("close form"); }
    void BringToFront() override { log.push_back("form to front"); }
    std::function<void()> whileWaiting;
    // Calls whileWaiting repeatedly until the predicate holds. A test sets whileWaiting to flip
    // the stop flags after a chosen number of turns.
    void WaitUntil(const std::function<bool()>& done) override
    {
        log.push_back("wait");
        while (!done())
            whileWaiting();
        log.push_back("waited");
    }

    // settings file
    settings::ClockLoad file;
    void CheckFile() {}
    settings::ClockLoad LoadSettings() override
    {
        log.push_back("LoadSettings");
        return file;
    }
    void SavePosition(const settings::FaceRect& r) override
    {
        log.push_back("SavePosition " + std::to_string(r.Left) + ',' + std::to_string(r.Top) + ' '
                      + std::to_string(r.Width) + 'x' + std::to_string(r.Height));
    }
    void SaveMain(int opacity, const std::string& skin, bool s, bool d) override
    {
        log.push_back("SaveMain " + std::to_string(opacity) + ' ' + skin + ' ' + (s ? "1" : "0")
                      + (d ? "1" : "0"));
    }

    void Sleep(unsigned ms) override { log.push_back("sleep " + std::to_string(ms)); }
};

class ControllerTest : public ::testing::Test {
protected:
    // The pointers must be set before LoadSettings runs, because SetCheckStates writes through
    // state and SetEdit2Text calls the controller.
    ControllerTest()
    {
        w.state = &state;
        w.controller = &controller;
        w.file.Settings.SkinPath = "/opt/zentrik/Clk/Clock1.ksn";
        w.file.Settings.Opacity = 155;
        w.file.Settings.FaceWidth = 116;
        w.file.Settings.FaceHeight = 116;
        controller.LoadSettings();
        w.log.clear();
    }

    // Declared before controller, as are w, launcher and workerStarts, so all of them are
    // constructed before the controller that holds references to them.
    ClockState state;
    World w;
    FakeLauncher launcher;
    int workerStarts = 0;
    // The callback stands in for starting the face and alarm workers. The count lets tests prove
    // the workers start at most once.
    ClockController controller{{state, w, w, w, launcher, w, "/opt/zentrik", [this] {
                                    ++workerStarts;
                                    w.log.push_back("start workers");
                                }}};
};

TEST_F(ControllerTest, FirstActivationLoadsTheSkinSetsAlphaAndStartsWorkersOnce)
{
    // The first activation loads the skin and shows opacity 155 in the edit box. That edit
    // triggers Edit2Change, which sets alpha 155. The workers then start, the controller sleeps 0
    // ms, and alpha is applied again.
    controller.FormActivate();
    EXPECT_EQ(w.log,
              (std::vector<std::string>{"load /opt/zentrik/Clk/Clock1.ksn",
                                        "base file:///opt/zentrik/Clk", "scale 2", "edit2 155",
                                        "alpha 155", "start workers", "sleep 0", "alpha 155"}));
    EXPECT_TRUE(state.ThreadsStarted);
    EXPECT_TRUE(state.IsSkin);

    w.log.clear();
    // A second activation only reloads the movie. It does not edit, set alpha or start workers
    // again.
    controller.FormActivate();
    EXPECT_EQ(w.log, (std::vector<std::string>{"load /opt/zentrik/Clk/Clock1.ksn",
                                               "base file:///opt/zentrik/Clk", "scale 2"}));
    EXPECT_EQ(workerStarts, 1);
}

TEST_F(ControllerTest, OpacityAboveAByteKeepsItsLowBitsAtActivation)
{
    // 300 is 256 + 44, so the alpha keeps the low byte 44, while the edit box shows the full 300.
    w.file.Settings.Opacity = 300;
    controller.LoadSettings();
    controller.FormActivate();
    EXPECT_EQ(w.edit2, "300");
    EXPECT_EQ(w.alpha, 44);
}

TEST_F(ControllerTest, BlankSkinPathGetsTheDefaultAtActivationAndKeepsIt)
{
    // Whitespace-only counts as blank. The default skin path is filled in only at activation, and
    // SaveMain afterwards writes that default.
    w.file.Settings.SkinPath = "   ";
    controller.LoadSettings();
    EXPECT_EQ(state.SkinPath(), "   "); // LoadSettings itself supplies nothing
    w.log.clear();
    controller.FormActivate();
    EXPECT_EQ(w.log[0], "load /opt/zentrik/Clk/Clock1.ksn");
    EXPECT_EQ(state.SkinPath(), "/opt/zentrik/Clk/Clock1.ksn");
    w.log.clear();
    controller.Button2Click(); // Apply: SaveMain stores the path now in use
    // Log entry 0 is the return to top-screen mode, so the save is entry 1. "10" means seconds
    // shown and date hidden.
    EXPECT_EQ(w.log[1], "SaveMain 155 /opt/zentrik/Clk/Clock1.ksn 10");
}

TEST_F(ControllerTest, BlankSkinPathStillMeansTheDefaultSkinAfterAReRead)
{
    w.file.Settings.SkinPath = "";
    controller.LoadSettings();
    controller.FormActivate();
    // The re-read puts the blank path back into state, but the face driver and reload must still
    // treat it as the default skin.
    controller.LoadSettings(); // midnight's re-read: the record's path is blank again
    ASSERT_EQ(state.Snapshot().SkinPath, "");

    // The face driver keeps turning the hands of the skin on show.
    struct Hands final : FacePlayer {
        int PercentLoaded() override { return 100; }
        void TSetPropertyNum(const std::string& target, int property, double) override
        {
            // Only property 10 is counted, so "turned" lists the hand targets the driver moved.
            if (property == 10)
                turned.push_back(target);
        }
        void SetVariable(const std::string&, const std::string&) override {}
        std::vector<std::string> turned;
    } hands;
    testing::SimClock clock;
    clock.Set(2024, 6, 20, 0, 0, 1);
    // Stops the driver after its first sleep, so Execute makes a single pass.
    clock.afterSleep = [&] { state.StopFlag = true; };
    TMyThread driver(state, hands, clock, clock, clock, platform::LocaleFormats::Default());
    driver.Execute();
    EXPECT_EQ(hands.turned, (std::vector<std::string>{"hourhand", "minutehand", "secondhand"}));
    // Reset so the controller calls below do not see a stopped state.
    state.StopFlag = false;

    // "ld12258" loads the default skin, not an empty path; Apply stores the path in use.
    w.log.clear();
    // Reload must load the default skin file rather than an empty path, and mark it as a skin.
    controller.Button5Click();
    EXPECT_EQ(w.log.back(), "load /opt/zentrik/Clk/Clock1.ksn");
    EXPECT_TRUE(state.IsSkin);
    w.log.clear();
    controller.Button2Click();
    EXPECT_EQ(w.log[1], "SaveMain 155 /opt/zentrik/Clk/Clock1.ksn 10");
}

TEST_F(ControllerTest, Temp34RunsThePendingCommand)
{
    // winExecResult is what the fake returns for the first launch. The cases show that 33 is taken
    // as started, while 2 makes the controller fall back to the shell.
    struct Case {
        const char* pending;
        int winExecResult;
        std::vector<Launch> expected;
    } cases[] = {
        {"notepad \"my notes.txt\"",
         33,
         {{"winexec", "", "notepad \"my notes.txt\"", "", "", 9, ""}}},
        // Not a program: the same untrimmed text goes to the shell, no verb, no folder.
        {" /home/u/wake up.mp3",
         2,
         {{"winexec", "", " /home/u/wake up.mp3", "", "", 9, ""},
          {"shell", "", " /home/u/wake up.mp3", "", "", 9, ""}}},
        {"", 33, {}},
        {" \t\r\n ", 33, {}},
    };
    // Each case needs a fresh launch list, because the fake accumulates launches across clicks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        launcher.launches.clear();
        launcher.winExecResult = c.winExecResult;
        state.SetPendingCommand(c.pending);
        controller.Button3Click();
        EXPECT_EQ(launcher.launches, c.expected);
        // Whenever something was launched, the pending command must have been taken, so it cannot
        // run twice.
        if (!c.expected.empty()) {
            EXPECT_EQ(state.PendingCommandText(), "");
        }
    }
    // A second click with nothing pending runs nothing again.
    launcher.launches.clear();
    state.SetPendingCommand("app");
    // The first click takes "app". The second finds nothing pending, so exactly one launch is
    // recorded.
    controller.Button3Click();
    controller.Button3Click();
    EXPECT_EQ(launcher.launches.size(), 1u);
}

// A file named by the whole text is that file, even where the text read as a command line would
// name a program lying beside it (a downloaded "Wake" beside "Wake up.mp3"): it goes to the
// shell as a whole, trimmed, and never to WinExec. A text that names no file is a command line.
TEST_F(ControllerTest, Temp34TakesAFileNamedByTheWholeTextBeforeACommandLine)
{
    zentrik::testing::TempFolder temp;
    const std::filesystem::path wake = temp / "Wake";
    zentrik::testing::WriteBytes(wake, "#!/bin/sh\n");
    // Makes Wake executable, so that "Wake up.mp3" read as a command line could name a real
    // program.
    std::filesystem::permissions(wake, std::filesystem::perms::owner_all);
    const std::string song = (temp / "Wake up.mp3").string();
    zentrik::testing::WriteBytes(song, "ID3");
    std::filesystem::create_directories(temp / "My Music");
    const std::string folder = (temp / "My Music").string();
    const std::string program = wake.string();

    // Each whole-text match goes to the shell with the trimmed path. Once extra arguments make the
    // text name no existing file, it goes to winexec untrimmed.
    struct Case {
        std::string pending;
        std::vector<Launch> expected;
    } cases[] = {
        {song, {{"shell", "", song, "", "", 9, ""}}},
        {"  " + song + " \t", {{"shell", "", song, "", "", 9, ""}}},
        {folder, {{"shell", "", folder, "", "", 9, ""}}},
        // A program named as a whole is started by the shell as a program.
        {program, {{"shell", "", program, "", "", 9, ""}}},
        // No file of that name: a command line.
        {program + " --ring", {{"winexec", "", program + " --ring", "", "", 9, ""}}},
        {song + " --loud", {{"winexec", "", song + " --loud", "", "", 9, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        launcher.launches.clear();
        state.SetPendingCommand(c.pending);
        controller.Button3Click();
        EXPECT_EQ(launcher.launches, c.expected);
    }
}

// The one who stored the command learns by its ticket whether it started: by WinExec, by the
// shell after WinExec failed, or not at all.
TEST_F(ControllerTest, Temp34ReportsWhetherThePendingCommandStarted)
{
    struct Case {
        int winExecResult;
        int shellResult;
        bool started;
    } cases[] = {{33, 2, true}, {2, 42, true}, {2, 2, false}, {11, 31, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.winExecResult) + " " + std::to_string(c.shellResult));
        launcher.winExecResult = c.winExecResult;
        launcher.shellResult = c.shellResult;
        const std::uint64_t ticket = state.SetPendingCommand("/no/such/program --now");
        // Before the click, the ticket has no answer yet.
        EXPECT_EQ(state.CommandStarted(ticket), std::nullopt);
        controller.Button3Click();
        EXPECT_EQ(state.CommandStarted(ticket), c.started);
        // A later command has a ticket of its own.
        EXPECT_EQ(state.CommandStarted(state.SetPendingCommand("x")), std::nullopt);
        // Clears the extra "x" command so the next case starts with nothing pending.
        state.TakePendingCommand();
    }
}

TEST_F(ControllerTest, Edit2SetsTheLowByteOrReportsTheText)
{
    struct Case {
        const char* text;
        int alpha; // -1: error, alpha unchanged
    } cases[] = {
        {"300", 44}, {"0", 0}, {"255", 255}, {"256", 0},  {"-1", 255},         {"+20", 20},
        {"abc", -1}, {"", -1}, {"12 ", -1},  {"1.5", -1}, {"99999999999", -1}, {"+-5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 77 is a marker value. An error case must leave it untouched.
        w.alpha = 77;
        w.log.clear();
        controller.Edit2Change(c.text);
        if (c.alpha >= 0) {
            EXPECT_EQ(w.alpha, c.alpha);
        } else {
            EXPECT_EQ(w.alpha, 77);
            EXPECT_EQ(w.log, (std::vector<std::string>{"error [Vantor] '" + std::string(c.text)
                                                       + "' is not a valid integer value"}));
        }
    }
    // Not stored anywhere.
    EXPECT_EQ(state.Snapshot().Opacity, 155);
}

TEST_F(ControllerTest, MovieCommandsShapeTheFaceFromTheStoredSize)
{
    w.client = {200, 50}; // the window's size does not matter, the stored one does
    // Only exactly "Q" (a rectangle strip) and "O" (an ellipse) reshape the face. Lowercase
    // letters, longer words and trailing spaces are ignored, and the argument plays no part.
    controller.Flash1FSCommand("Q", "");
    controller.Flash1FSCommand("O", "whatever");
    controller.Flash1FSCommand("o", "");
    controller.Flash1FSCommand("OK", "");
    controller.Flash1FSCommand("Q ", "");
    // Both shapes are computed from the stored 116x116 size, not from the 200x50 client size.
    EXPECT_EQ(w.log, (std::vector<std::string>{"region rect (4,0,112,38)",
                                               "region ellipse (0,0,116,116)"}));
    EXPECT_TRUE(state.EllipseRegion);
    EXPECT_FALSE(state.StripRegion);
}

TEST_F(ControllerTest, PositionSizeModeAndBackReappliesTheShapeToTheClientRect)
{
    controller.FormActivate();
    controller.Flash1FSCommand("Q", "");
    w.log.clear();

    // Position/size mode removes the shape by setting a whole region. A second click while already
    // in that mode logs nothing.
    controller.Button4Click();
    controller.Button4Click(); // already there: nothing
    EXPECT_FALSE(state.TopScreenMode);
    EXPECT_EQ(w.log, (std::vector<std::string>{"pos/size mode", "region whole"}));

    w.log.clear();
    w.client = {150, 91}; // sized by the user
    // Leaving position/size mode recomputes the strip from the user's new 150x91 client size, then
    // returns to top screen, raises the form and reloads the movie without another base.
    controller.Button12Click();
    EXPECT_TRUE(state.TopScreenMode);
    EXPECT_EQ(w.log, (std::vector<std::string>{"region rect (3,0,147,30)", "top-screen mode",
                                               "form to front", "load /opt/zentrik/Clk/Clock1.ksn",
                                               "base file:///opt/zentrik/Clk", "scale 2"}));

    w.log.clear();
    controller.Button12Click(); // already in top-screen mode: no reload either
    EXPECT_TRUE(w.log.empty());

    controller.Flash1FSCommand("O", "");
    controller.Button4Click();
    w.log.clear();
    controller.Button12Click();
    // The ellipse chosen later is also recomputed from the 150x91 client size.
    EXPECT_EQ(w.log.front(), "region ellipse (0,0,150,91)");
}

TEST_F(ControllerTest, ApplyAndUnloadReturnToTopScreenBeforeSaving)
{
    controller.FormActivate();
    controller.Button4Click();
    w.log.clear();
    w.file.Settings.Opacity = 90;
    w.file.ShowDate = true;
    // Apply first leaves position/size mode, then saves the position and the state's current
    // values (155, checks 10), and only then re-reads the file. The re-read takes opacity 90 and
    // both checks set.
    controller.Button2Click();
    ASSERT_GE(w.log.size(), 6u);
    EXPECT_EQ(w.log[0], "top-screen mode");
    const std::vector<std::string> tail(w.log.end() - 4, w.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SavePosition 1050,0 116x116",
                                              "SaveMain 155 /opt/zentrik/Clk/Clock1.ksn 10",
                                              "LoadSettings", "checks 11"}));
    EXPECT_EQ(state.Snapshot().Opacity, 90);

    w.log.clear();
    // Unload saves the re-read values and closes the form without a reload.
    controller.Button1Click();
    EXPECT_EQ(w.log, (std::vector<std::string>{"SavePosition 1050,0 116x116",
                                               "SaveMain 90 /opt/zentrik/Clk/Clock1.ksn 11",
                                               "close form"}));
}

TEST_F(ControllerTest, ReloadReadsTheFileAndLoadsTheNewPathWithoutANewBase)
{
    controller.FormActivate();
    w.log.clear();
    w.file.Settings.SkinPath = "/home/u/skins/Orbit.swf";
    // Reload re-reads settings and loads the new path without logging a base. A .swf path is not a
    // skin.
    controller.Button5Click();
    EXPECT_EQ(w.log, (std::vector<std::string>{"LoadSettings", "checks 10",
                                               "load /home/u/skins/Orbit.swf"}));
    EXPECT_FALSE(state.IsSkin);
}

TEST_F(ControllerTest, PanelStartedFromTheProgramFolder)
{
    launcher.shellResult = 2;
    // The panel is opened by the shell in the program folder. A failing result of 2 is reported
    // only when the message flag is true.
    controller.StartPanel(false); // hot key: no message
    controller.StartPanel(true);  // right-click
    const Launch expected{"shell", "open", "Dialdeck.exe", "", "/opt/zentrik", 9, ""};
    EXPECT_EQ(launcher.launches, (std::vector<Launch>{expected, expected}));
    EXPECT_EQ(w.log,
              (std::vector<std::string>{"error [Failure] Dialdeck.exe       \rnot found       "}));

    w.log.clear();
    launcher.shellResult = 33;
    // With a result of 33, no error is shown.
    controller.StartPanel(true);
    EXPECT_TRUE(w.log.empty());
}

TEST_F(ControllerTest, CloseWaitsForStartedWorkersAndSavesTwice)
{
    controller.FormActivate();
    controller.Button4Click();
    w.outer = {1040, 0, 120, 140}; // with the window manager's frame
    w.log.clear();
    int turns = 0;
    // Each turn checks that the stop flag is already set. The threads report stopped on turn
    // three, which ends the wait.
    w.whileWaiting = [&] {
        EXPECT_TRUE(state.StopFlag);
        if (++turns == 3) {
            state.FaceThreadStopped = true;
            state.AlarmThreadStopped = true;
        }
    };
    // The close query saves the framed 120x140 size first, then sets stop, sleeps 0 ms, waits for
    // the workers, and returns from position/size mode before FormClose saves again.
    controller.FormCloseQuery();
    w.outer = {1040, 0, 116, 116};
    controller.FormClose();
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(w.log, (std::vector<std::string>{"SavePosition 1040,0 120x140", "sleep 0", "wait",
                                               "waited", "top-screen mode", "form to front",
                                               "load /opt/zentrik/Clk/Clock1.ksn",
                                               "base file:///opt/zentrik/Clk", "scale 2",
                                               "SavePosition 1040,0 116x116"}));
    EXPECT_EQ(workerStarts, 1);
}

TEST_F(ControllerTest, CloseBeforeActivationDoesNotWait)
{
    // The workers never started, so the close query skips the wait and the mode change, and only
    // the two saves remain.
    controller.FormCloseQuery();
    controller.FormClose();
    EXPECT_EQ(w.log, (std::vector<std::string>{"SavePosition 1050,0 116x116", "sleep 0",
                                               "SavePosition 1050,0 116x116"}));
    EXPECT_EQ(workerStarts, 0);
}

// The extension must be exactly ".ksn" after lower-casing, at the end of the last path segment. A
// trailing space, a longer extension or a folder named ".ksn" does not count.
TEST(SkinPath, IsSkinByLowerCasedExtension)
{
    struct Case {
        const char* path;
        bool skin;
    } cases[] = {
        {"/home/u/Clk/Clock1.ksn", true},
        {"C:\\Skins\\Round.KSN", true},
        {"Round.KSN", true},
        {".Ksn", true},
        {"/a.b/clock.Ksn", true},
        {"/home/u/Clk/Orbit.swf", false},
        {"/home/u/Clk/Clock1.ksn ", false},
        {"/home/u/Clk/Clock1.ksnx", false},
        {"/home/u/a.ksn/clock", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSkinPath(c.path), c.skin) << '"' << c.path << '"';
}

TEST(SkinPath, BaseIsTheFolderWithoutTrailingSeparator)
{
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"/home/u/Clk/Clock1.ksn", "file:///home/u/Clk"},
        {"C:\\Skins\\Round.KSN", "file://C:\\Skins"},
        {"C:\\Round.KSN", "file://C:\\"},
        {"/Round.ksn", "file:///"},
        {"Round.ksn", "file://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinBase(c.path), c.base) << c.path;
}

} // namespace
} // namespace zentrik::clock
