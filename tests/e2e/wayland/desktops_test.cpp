// The clock, the panel and Notelet inside GNOME's and Plasma's Wayland sessions, where they run
// through XWayland: the face where the settings put it, above the other windows, off the task
// bar, letting clicks through, with per-pixel alpha; the face as the screen shows it and as a
// person clicks it; the position/size mode; the hot key's note in the log; the panel's Apply
// reaching the clock, and an alarm's note on screen.
#include "wayland_fixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <ctime>
#include <fstream>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;

bool Has(const std::vector<std::string>& states, const char* state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Where `window` is in the manager's stacking order, bottom first; -1 when it is not listed.
int StackIndex(const std::vector<unsigned long>& stacking, unsigned long window)
{
    const auto it = std::find(stacking.begin(), stacking.end(), window);
    return it == stacking.end() ? -1 : int(it - stacking.begin());
}

class Desktops : public WaylandE2E {
protected:
    // An ordinary X11 window at 980,0, 300 x 200, under the face's place, that writes each
    // press it gets to clicks.log; its window once it is on screen (0 if it never is).
    unsigned long StartWindowBelow(Child& catcher)
    {
        std::vector<std::string> env = session_->Env();
        env.push_back("QT_QPA_PLATFORM=xcb");
        catcher = Child::Start(
            {E2E_CLICK_CATCHER, "980", "0", "300", "200", (root_ / "clicks.log").string()}, env);
        unsigned long window = 0;
        WaitFor(
            [&] {
                const auto ids = WindowsNamed(catcher.Pid(), "^e2e-click-catcher$");
                window = ids.empty() ? 0 : ids[0];
                return window != 0;
            },
            10s);
        return window;
    }
};

TEST_P(Desktops, TheFaceSitsWhereTheSettingsSayAboveOtherWindowsAndLetsClicksThrough)
{
    // An ordinary window under the face's place, there first.
    Child catcher;
    const unsigned long other = StartWindowBelow(catcher);
    ASSERT_NE(other, 0u);

    Child clock = StartVantor();
    const unsigned long face = FaceWindow(clock.Pid());
    ASSERT_NE(face, 0u);
    XWindowFacts facts;
    EXPECT_TRUE(WaitFor(
        [&] {
            facts = ReadWindow(*session_, face);
            return facts.viewable && facts.geometry.topLeft() == QPoint(1050, 0)
                   && Has(facts.netWmState, "_NET_WM_STATE_ABOVE")
                   && Has(facts.netWmState, "_NET_WM_STATE_SKIP_TASKBAR")
                   && Has(facts.netWmState, "_NET_WM_STATE_SKIP_PAGER");
        },
        5s))
        << "at " << facts.geometry.x() << "," << facts.geometry.y()
        << "; states: " << ::testing::PrintToString(facts.netWmState);
    EXPECT_GT(facts.geometry.width(), 1);
    // The compositor blends: the face keeps its alpha channel instead of a cut-out shape, and
    // its opacity (the clock's own 155 of 255).
    EXPECT_EQ(facts.depth, 32);
    EXPECT_EQ(facts.opacity, 155u * 0x01010101u) << std::hex << facts.opacity;
    EXPECT_TRUE(facts.inputShape.isEmpty())
        << "input shape of " << facts.inputShape.rectCount() << " rectangles";

    // Above the other window as the manager stacks them, also after that one was activated.
    EXPECT_GT(StackIndex(Stacking(*session_), face), StackIndex(Stacking(*session_), other));
    session_->XRun({"xdotool", "windowactivate", std::to_string(other)});
    std::vector<unsigned long> stacking;
    EXPECT_TRUE(WaitFor(
        [&] {
            stacking = Stacking(*session_);
            return StackIndex(stacking, other) >= 0
                   && StackIndex(stacking, face) > StackIndex(stacking, other);
        },
        3s))
        << "face at " << StackIndex(stacking, face) << ", other window at "
        << StackIndex(stacking, other);
    EXPECT_TRUE(clock.Running());
}

// What a person sees, as the compositor composes it: the dial drawn, the face's see-through
// corners showing the window behind it.
TEST_P(Desktops, TheScreenShowsTheDialAndThroughItsCorners)
{
    std::string why;
    if (!session_->Screenshot(&why))
        GTEST_SKIP() << "no screenshot from " << CompositorName(GetParam()) << ": " << why;
    Child catcher;
    ASSERT_NE(StartWindowBelow(catcher), 0u);
    constexpr QRgb kBelow = 0xc828a0; // the window's own colour, unlike the empty screen's black
    Child clock = StartVantor();
    const QRect face = ReadWindow(*session_, FaceWindow(clock.Pid())).geometry;
    ASSERT_EQ(face.topLeft(), QPoint(1050, 0));
    const QPoint corners[] = {face.topLeft() + QPoint(1, 1), face.topRight() + QPoint(-1, 1),
                              face.bottomLeft() + QPoint(1, -1),
                              face.bottomRight() + QPoint(-1, -1)};
    QImage shot;
    QRgb behind = 0;
    // The skin needs a moment to load and paint; its corners then match the window beside it.
    const bool ok = WaitFor(
        [&] {
            shot = session_->Screenshot().value_or(QImage());
            if (shot.isNull())
                return false;
            behind = shot.pixel(990, 190) & 0xffffff;
            if (behind != kBelow)
                return false;
            for (QPoint p : corners)
                if ((shot.pixel(p) & 0xffffff) != behind)
                    return false;
            return (shot.pixel(face.center()) & 0xffffff) != behind;
        },
        10s);
    ASSERT_FALSE(shot.isNull());
    if (!ok)
        shot.save(QString::fromStdString((root_ / "screen.png").string()));
    EXPECT_TRUE(ok) << std::hex << "behind " << behind << ", corner "
                    << (shot.pixel(corners[0]) & 0xffffff) << ", middle "
                    << (shot.pixel(face.center()) & 0xffffff);

    // It ticks on screen: the frames the clock paints straight into its window reach the
    // compositor too.
    const QImage before = shot.copy(face);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::optional<QImage> now = session_->Screenshot();
            return now && now->copy(face) != before;
        },
        5s))
        << "the face on screen stays as it was";
}

// Clicks as a person gives them, through the compositor: a click on the face lands on the
// window below it; a right-click on the screen's top-right pixel opens the panel.
TEST_P(Desktops, APersonsClickOnTheFaceReachesTheWindowBelowAndTheCornerOpensThePanel)
{
    Child catcher;
    ASSERT_NE(StartWindowBelow(catcher), 0u);
    const fs::path clicks = root_ / "clicks.log";
    Child clock = StartVantor();
    const QRect face = ReadWindow(*session_, FaceWindow(clock.Pid())).geometry;
    ASSERT_TRUE(QRect(980, 0, 300, 200).contains(face));
    auto lines = [&] {
        std::ifstream in(clicks);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    constexpr unsigned kLeft = 0x110, kRight = 0x111;

    // Beside the face first: the pointer lands where it was sent.
    std::string why;
    if (!session_->Click(QPoint(1000, 150), kLeft, &why))
        GTEST_SKIP() << "no made-up input in " << CompositorName(GetParam()) << ": " << why;
    ASSERT_TRUE(WaitFor([&] { return lines().size() == 1; }, 5s)) << "the click beside the face";
    EXPECT_EQ(lines()[0], "press 1000 150");

    const QPoint middle = face.center();
    ASSERT_TRUE(session_->Click(middle, kLeft));
    ASSERT_TRUE(WaitFor([&] { return lines().size() == 2; }, 5s))
        << "the click on the face did not reach the window below it";
    EXPECT_EQ(lines()[1], "press " + std::to_string(middle.x()) + " " + std::to_string(middle.y()));

    ASSERT_TRUE(session_->Click(QPoint(WaylandSession::kWidth - 1, 0), kRight));
    ASSERT_TRUE(WaitForLogLines(1, 5s)) << "the right-click on the corner started nothing";
    EXPECT_EQ(Log()[0], "Dialdeck|" + app_.string() + "|");
    EXPECT_EQ(lines().size(), 2u) << "the corner's click went to the window below";
    EXPECT_TRUE(clock.Running());
}

// Set Pos/Size gives the face the manager's frame, by which a person moves it; Set TopScreen
// takes the frame away and makes it top-most and click-through again where it was left.
TEST_P(Desktops, PositionSizeModeFramesTheFaceAndTopScreenMakesItClickThroughAgain)
{
    Child clock = StartVantor();
    ASSERT_EQ(Msg({"press", kFormClass, kCaption, "TButton", "Set Pos/Size"}).exitCode, 0);
    XWindowFacts framed;
    EXPECT_TRUE(WaitFor(
        [&] {
            framed = ReadWindow(*session_, FaceWindow(clock.Pid()));
            return framed.viewable && !framed.inputShape.isEmpty();
        },
        5s))
        << "the face still lets clicks through in position/size mode";
    EXPECT_EQ(framed.geometry.size(), QSize(116, 116)) << "the inside keeps its size";

    // Where the manager draws a frame (mutter does; kwin has no decoration here), its title bar
    // drags the face.
    const std::string extents =
        session_
            ->XRun({"xprop", "-id", std::to_string(FaceWindow(clock.Pid())), "_NET_FRAME_EXTENTS"})
            .out;
    QPoint movedTo = framed.geometry.topLeft();
    bool dragged = false;
    int top = 0;
    if (std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %*d, %*d, %d", &top) == 1
        && top > 0) {
        const QPoint title(framed.geometry.center().x(), framed.geometry.top() - top / 2);
        std::string why;
        dragged = session_->Drag(title, title - QPoint(300, -200), &why);
        if (dragged) {
            EXPECT_TRUE(WaitFor(
                [&] {
                    movedTo = ReadWindow(*session_, FaceWindow(clock.Pid())).geometry.topLeft();
                    return movedTo == framed.geometry.topLeft() - QPoint(300, -200);
                },
                5s))
                << "dragged to " << movedTo.x() << "," << movedTo.y();
        }
    }

    // Mutter frames X11 windows and takes made-up input: there the drag must have been done.
    if (GetParam() == Compositor::Mutter) {
        EXPECT_TRUE(dragged) << "no frame to drag by: " << extents;
    }

    ASSERT_EQ(Msg({"press", kFormClass, kCaption, "TButton", "Set TopScreen"}).exitCode, 0);
    XWindowFacts back;
    EXPECT_TRUE(WaitFor(
        [&] {
            back = ReadWindow(*session_, FaceWindow(clock.Pid()));
            return back.viewable && back.inputShape.isEmpty()
                   && Has(back.netWmState, "_NET_WM_STATE_ABOVE");
        },
        5s))
        << "input shape of " << back.inputShape.rectCount() << " rectangles; states "
        << ::testing::PrintToString(back.netWmState);
    // The frame's outer corner stays where it was: without the frame the inside starts there.
    EXPECT_EQ(back.geometry.topLeft(), movedTo - QPoint(0, top));
    EXPECT_EQ(back.geometry.size(), QSize(116, 116));
}

// A panel along the top edge (GNOME's top bar, a Plasma panel put there) reserves its strip:
// the face set at the top shows just below it rather than hidden under it, in its
// position/size mode and back.
TEST_P(Desktops, APanelAlongTheTopKeepsTheFaceBelowIt)
{
    Child panel = Child::Start({E2E_TOP_PANEL, "32"}, session_->Env());
    ASSERT_TRUE(WaitFor(
        [&] {
            return session_->XRun({"xprop", "-root", "_NET_WORKAREA"})
                       .out.find("= 0, 32, 1280, 768")
                   != std::string::npos;
        },
        10s))
        << "the panel reserved no strip";
    Child clock = StartVantor();
    auto faceAt = [&] { return ReadWindow(*session_, FaceWindow(clock.Pid())).geometry.topLeft(); };
    EXPECT_TRUE(WaitFor([&] { return faceAt() == QPoint(1050, 32); }, 5s))
        << faceAt().x() << "," << faceAt().y();
    ASSERT_EQ(Msg({"press", kFormClass, kCaption, "TButton", "Set Pos/Size"}).exitCode, 0);
    ASSERT_EQ(Msg({"press", kFormClass, kCaption, "TButton", "Set TopScreen"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return faceAt() == QPoint(1050, 32); }, 5s))
        << faceAt().x() << "," << faceAt().y();
}

// Some sessions (and many guides) tell every Qt program to use Wayland; the clock's windows go
// to XWayland all the same.
TEST_P(Desktops, AskingQtForWaylandStillPutsTheFaceOnXWayland)
{
    Child clock = StartVantor({"QT_QPA_PLATFORM=wayland"});
    const XWindowFacts facts = ReadWindow(*session_, FaceWindow(clock.Pid()));
    EXPECT_EQ(facts.geometry.topLeft(), QPoint(1050, 0));
    EXPECT_NE(
        Output("Vantor").find("the windows are shown through XWayland on " + session_->display()),
        std::string::npos)
        << Output("Vantor");
}

// A Wayland session without XWayland: the clock runs on Wayland itself and says once what its
// face cannot do there.
TEST_P(Desktops, WithoutXWaylandTheClockRunsAndSaysWhatItsFaceCannotDo)
{
    std::vector<std::string> env = Env();
    env.push_back("DISPLAY");
    Child clock = Child::Start({(app_ / "Vantor").string()}, env, root_.string(),
                               (root_ / "Vantor.out").string());
    EXPECT_TRUE(WaitFor(
        [&] {
            return clock.Running() && Msg({"pid", kFormClass, kCaption}).exitCode == 0;
        },
        15s))
        << Output("Vantor");
    const std::string line = "a Wayland session without an X display (XWayland): the windows "
                             "cannot be placed, kept above the others or let clicks through";
    const std::string said = Output("Vantor");
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_TRUE(clock.Running());
}

// The compositor gives XWayland the keys only while one of its windows has the keyboard: the
// clock says once that its hot key may not come, and what opens the panel instead.
TEST_P(Desktops, TheClockSaysOnceThatItsHotKeyMayNotCome)
{
    Child clock = StartVantor();
    const std::string line = "on XWayland the hot key Super+` may not reach the clock";
    EXPECT_TRUE(WaitFor([&] { return Output("Vantor").find(line) != std::string::npos; }, 5s))
        << Output("Vantor");
    const std::string said = Output("Vantor");
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}

// Notelet and the panel are the real ones here; the rest stay stand-ins.
class PanelAndAlarm : public WaylandE2E {
protected:
    void SetUp() override
    {
        WaylandE2E::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* program : {"Dialdeck", "Notelet"}) {
            fs::remove(app_ / program);
            CopyStaged(program);
        }
    }
};

TEST_P(PanelAndAlarm, ApplyInThePanelGivesTheClockAnAlarmWhoseNoteShows)
{
    // The clock's wall clock 40 s before a whole minute (libfaketime), so the alarm comes soon and a
    // slow start of the clock and the panel still leaves time for Apply.
    const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    if (!fs::exists(kFakeTime))
        GTEST_SKIP() << "libfaketime is missing (Debian package faketime)";
    const std::time_t now = std::time(nullptr);
    const long offset = (20 - long(now % 60) + 60) % 60;
    std::time_t alarmAt = now + offset + 40;
    std::tm local{};
    localtime_r(&alarmAt, &local);
    char minute[8];
    std::strftime(minute, sizeof minute, "%H:%M", &local);

    WriteIni("[vars]\r\nCheckVaaa=0\r\nCheckVbbb=0\r\nCheckVccc=0\r\nCheckVddd=0\r\n");
    Child clock =
        StartVantor({"LD_PRELOAD=" + std::string(kFakeTime), "FAKETIME=+" + std::to_string(offset),
                     "FAKETIME_DONT_FAKE_MONOTONIC=1"});
    ASSERT_FALSE(HasFailure());
    // What the user enters in the panel: the bottom row at that minute, with a message.
    // Chimer records the toolkit platform it was given: the session's, not the clock's own.
    std::ofstream(app_ / "Chimer")
        << "#!/bin/sh\nprintf 'Chimer|%s\\n' \"${QT_QPA_PLATFORM-unset}\" >> '" << log_.string()
        << "'\n";
    WriteIni(std::string("[vars]\r\nTimeVddd=") + minute
             + "\r\nCheckVddd=1\r\nCheckAdd4=1\r\nVVddd=Time to go\r\n"
               "CheckVaaa=0\r\nCheckVbbb=0\r\nCheckVccc=0\r\n");
    Child panel = Child::Start({(app_ / "Dialdeck").string()}, Env(), root_.string(),
                               (root_ / "Dialdeck.out").string());
    unsigned long panelWindow = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (unsigned long id : WindowsNamed(panel.Pid(), ".")) {
                const XWindowFacts f = ReadWindow(*session_, id);
                if (f.viewable && f.geometry.size() == QSize(628, 419))
                    panelWindow = id;
            }
            return panelWindow != 0 && Msg({"pid", "TWinT1", "-"}).exitCode == 0;
        },
        15s))
        << "the panel did not open; it said:\n"
        << Output("Dialdeck");

    ASSERT_EQ(Msg({"press", "TWinT1", "-", "TButton", "Apply"}).exitCode, 0);
    const std::string note = "^Time to go$";
    ASSERT_TRUE(WaitFor(
        [&] {
            const RunResult r =
                session_->XRun({"xdotool", "search", "--onlyvisible", "--name", note});
            return r.exitCode == 0 && !r.out.empty();
        },
        60s))
        << "no note for the alarm at " << minute << "; the clock said:\n"
        << Output("Vantor");
    ASSERT_TRUE(WaitForLogLines(1, 5s)) << "no Chimer";
    EXPECT_EQ(Log()[0], "Chimer|unset");
    EXPECT_TRUE(clock.Running());
}

INSTANTIATE_TEST_SUITE_P(Wayland, Desktops, ::testing::Values(Compositor::Mutter, Compositor::KWin),
                         CompositorParamName);
INSTANTIATE_TEST_SUITE_P(Wayland, PanelAndAlarm,
                         ::testing::Values(Compositor::Mutter, Compositor::KWin),
                         CompositorParamName);

} // namespace
} // namespace zentrik::testing

int main(int argc, char** argv)
{
    // The compositors' screenshot interfaces are asked over D-Bus, which wants an application.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
