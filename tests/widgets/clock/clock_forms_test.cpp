// The two forms on the offscreen platform: the command form's controls as other programs see
// them, the close rules, messages through the real window layer, and the face's picture.
#include "clock/alarm_scheduler.h"
#include "clock/command_window.h"
#include "clock/face_driver.h"
#include "clock/face_window.h"
#include "movie/qt/movie_widget.h"
#include "platform/session/atoms.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "platform/x11/desktop.h"
#include "settings/command_form.h"

#include "fake_launcher.h"
#include "temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zentrik::clock {
namespace {

namespace fs = std::filesystem;
using testing::FakeLauncher;

// A settings store kept in memory. It returns `file` on load, records each saved position and
// counts main saves, so tests can see what a close wrote.
class MemoryStore final : public SettingsStore {
public:
    settings::ClockLoad LoadSettings() override { return file; }
    void SavePosition(const settings::FaceRect& r) override { positions.push_back(r); }
    void SaveMain(int, const std::string&, bool, bool) override { ++mains; }
    settings::ClockLoad file;
    std::vector<settings::FaceRect> positions;
    int mains = 0;
};

// A sleeper that returns at once, so nothing waiting through it slows the tests.
class ImmediateSleeper final : public platform::Sleeper {
public:
    void Sleep(unsigned) override {}
};

// Runs Qt's events in 10 ms steps until `done` holds or `ms` milliseconds pass. It returns the
// condition's last value, so a success right at the deadline still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Returns the first visible message box among the top-level widgets, or null when none is shown.
QMessageBox* VisibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Closes every message box, shown or not, then runs events briefly so the closes are processed.
void CloseBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->close();
    QTest::qWait(10);
}

class ClockFormsTest : public ::testing::Test {
protected:
    // These are settings for a 116 by 116 face at (300, 20) with opacity 155 and the bundled skin.
    // The shared state is filled from them before the face, which takes both, is built.
    ClockFormsTest()
    {
        store.file.Settings.FaceLeft = 300;
        store.file.Settings.FaceTop = 20;
        store.file.Settings.FaceWidth = 116;
        store.file.Settings.FaceHeight = 116;
        store.file.Settings.Opacity = 155;
        store.file.Settings.SkinPath = std::string(ZENTRIK_ASSETS_DIR) + "/Clock1.ksn";
        state.Replace(store.file.Settings);
        face = std::make_unique<TClkOsn1>(state, store.file.Settings);
        // The last dependency is called where the controller starts its workers. Here it counts
        // the starts and marks both workers stopped, so a close finds them already done.
        controller = std::make_unique<ClockController>(ClockController::Deps{
            state, store, *face, form, launcher, sleeper, "/opt/zentrik", [this] {
                ++workerStarts;
                // Workers that stop as soon as they are asked to.
                state.FaceThreadStopped = true;
                state.AlarmThreadStopped = true;
            }});
        form.setController(controller.get());
        form.setOnClosed([this] { ++closedCount; });
        // The face's FS commands go to the controller, and the face's close box closes the command
        // form, which the close test relies on.
        face->setOnCommand(
            [this](const movie::FSCommand& c) { controller->Flash1FSCommand(c.Command, c.Args); });
        face->setOnClose([this] { form.CloseForm(); });
    }
    // Any boxes a test left open are closed so they don't outlive it.
    ~ClockFormsTest() override { CloseBoxes(); }

    ClockState state;
    MemoryStore store;
    FakeLauncher launcher;
    ImmediateSleeper sleeper;
    // Members are built in declaration order: `form` needs `state` above it, and the controller
    // built in the body uses the store, face, form, launcher and sleeper. The order must be kept.
    TMainClkXP form{state};
    std::unique_ptr<TClkOsn1> face;
    std::unique_ptr<ClockController> controller;
    int workerStarts = 0;
    int closedCount = 0;
};

TEST_F(ClockFormsTest, CommandFormListsItsControlsInTabOrderWithTheirCaptions)
{
    EXPECT_EQ(form.windowTitle(), QString("Corvell`s Vantor Clock"));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // The form is a 1 by 1 window on the screen's top-right pixel; on a 1024-wide screen it sits
    // at (1023, 0).
    EXPECT_EQ(form.geometry(), QRect(screenWidth - 1, 0, 1, 1));

    // The controls are listed in Tab order, each with the class Qt reports and the button text or
    // edit contents.
    struct Control {
        const char* name;
        const char* className;
        const char* caption;
    } expected[] = {
        {"Button1", "QPushButton", "UnLoadApp"},
        {"Button4", "QPushButton", "Set Pos/Size"},
        {"Button12", "QPushButton", "Set TopScreen"},
        {"Button2", "QPushButton", "Apply"},
        {"Button3", "QPushButton", "Temp34"},
        {"CheckBox1", "QCheckBox", "ShowTheSeconds/ LongTimeFormat"},
        {"CheckBox2", "QCheckBox", "Date"},
        {"Button5", "QPushButton", "ld12258"},
        {"Edit2", "QLineEdit", "185"},
    };
    // The walk starts at Button1 and follows nextInFocusChain, so one loop checks both the order
    // and the names.
    QWidget* w = form.findChild<QWidget*>("Button1");
    ASSERT_NE(w, nullptr);
    for (const Control& c : expected) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString(c.name));
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        EXPECT_EQ(text, QString(c.caption));
        // The visible pixel belongs to the form: no control covers it.
        EXPECT_FALSE(w->geometry().contains(0, 0));
        w = w->nextInFocusChain();
    }
    EXPECT_TRUE(form.findChild<QCheckBox*>("CheckBox1")->isChecked());
    EXPECT_FALSE(form.findChild<QCheckBox*>("CheckBox2")->isChecked());
}

TEST_F(ClockFormsTest, CheckBoxesMirrorIntoTheSharedFlagsAlsoFromAnotherThread)
{
    auto* seconds = form.findChild<QCheckBox*>("CheckBox1");
    // Clicking unchecks the seconds box, which clears the shared flag at once.
    seconds->click();
    EXPECT_FALSE(state.ShowSeconds);
    // SetCheckStates is called off the GUI thread, so the flags are waited for rather than read at
    // once; then both boxes must show checked.
    std::thread([this] { form.SetCheckStates(true, true); }).join();
    EXPECT_TRUE(WaitFor([&] { return state.ShowDate.load(); }));
    EXPECT_TRUE(seconds->isChecked());
    EXPECT_TRUE(form.findChild<QCheckBox*>("CheckBox2")->isChecked());
}

TEST_F(ClockFormsTest, WindowManagerCloseIsIgnoredOwnCloseShutsDown)
{
    form.show();
    face->show();
    controller->FormActivate();
    // A false return means the close was refused: the callback didn't run, the stop flag stays
    // clear and no position was saved.
    EXPECT_FALSE(form.close()); // the window manager's close (Alt+F4, close button)
    EXPECT_EQ(closedCount, 0);
    EXPECT_FALSE(state.StopFlag);
    EXPECT_TRUE(store.positions.empty());

    face->close(); // the face's close box closes the command form, which ends the clock
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(state.StopFlag);
    // The close coming through the face saves two positions.
    EXPECT_EQ(store.positions.size(), 2u);
    EXPECT_FALSE(form.isVisible());
}

class WindowLayerTest : public ClockFormsTest {
protected:
    WindowLayerTest()
    {
        // Registers the form with the window layer under the command form's class name, so
        // FindWindow and FindWindowEx can reach it and its controls by handle.
        handle = platform::WindowHost::instance().publish(
            &form, QLatin1String(settings::command_form::kClassName.data(),
                                 settings::command_form::kClassName.size()));
        form.show();
        face->show();
    }

    // Looks up a control of the registered form by window class and optional caption through the
    // window layer.
    platform::HWND Control(const char* cls, std::optional<std::string_view> caption)
    {
        return platform::FindWindowEx(handle, {}, cls, caption);
    }

    platform::HWND handle;
};

TEST_F(WindowLayerTest, FoundByClassAndCaptionAndClosedByWmClose)
{
    ASSERT_TRUE(handle);
    EXPECT_EQ(platform::FindWindow("TMainClkXP", "Corvell`s Vantor Clock"), handle);
    // Through the window layer the controls answer to the class names TButton, TCheckBox and
    // TEdit, not to their Qt classes.
    for (const char* caption :
         {"UnLoadApp", "Set Pos/Size", "Set TopScreen", "Apply", "Temp34", "ld12258"})
        EXPECT_TRUE(Control("TButton", caption)) << caption;
    EXPECT_TRUE(Control("TCheckBox", "ShowTheSeconds/ LongTimeFormat"));
    EXPECT_TRUE(Control("TCheckBox", "Date"));
    EXPECT_TRUE(Control("TEdit", std::nullopt));

    // A posted WM_CLOSE ends the clock like the form's own close, unlike the window manager's
    // close. The wait is needed because the message is handled later.
    ASSERT_TRUE(platform::PostMessage(handle, platform::WM_CLOSE));
    EXPECT_TRUE(WaitFor([&] { return closedCount == 1; }));
    EXPECT_EQ(store.positions.size(), 2u);
}

TEST_F(WindowLayerTest, PostedPressOfTemp34RunsThePendingCommandOnce)
{
    // The pending command is what a Temp34 press runs; after the press it must have been taken,
    // leaving the text empty.
    state.SetPendingCommand("/usr/bin/true --flag");
    const platform::HWND temp34 = platform::WindowHost::instance().handleOf(form.temp34());
    ASSERT_TRUE(temp34);
    // From another thread, as the scheduler does it.
    std::thread([temp34] {
        // A full press is posted to the button's handle, down then up.
        platform::PostMessage(temp34, platform::WM_LBUTTONDOWN);
        platform::PostMessage(temp34, platform::WM_LBUTTONUP);
    }).join();
    ASSERT_TRUE(WaitFor([&] { return !launcher.launches.empty(); }));
    // That the press starts it once takes a bounded wait, counted from the first start.
    QTest::qWait(100);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].file, "/usr/bin/true --flag");
    EXPECT_EQ(state.PendingCommandText(), "");
}

TEST_F(WindowLayerTest, EditTextSetsTheFaceAlphaOrShowsAnError)
{
    const platform::HWND edit = Control("TEdit", std::nullopt);
    ASSERT_TRUE(edit);
    // The text 300 leaves the face at alpha 44, which is 300 − 256.
    ASSERT_TRUE(platform::PostMessage(edit, platform::WM_SETTEXT, 0, 0, "300"));
    ASSERT_TRUE(WaitFor([&] { return face->alpha() == 44; }));
    // Window opacity is alpha over 255, so 44 / 255 ≈ 0.17.
    EXPECT_NEAR(face->windowOpacity(), 44 / 255.0, 0.01);

    // Text that isn't a number shows an error box and leaves the alpha as it was.
    ASSERT_TRUE(platform::PostMessage(edit, platform::WM_SETTEXT, 0, 0, "abc"));
    ASSERT_TRUE(WaitFor([] { return VisibleBox() != nullptr; }));
    EXPECT_EQ(VisibleBox()->text(), QString("'abc' is not a valid integer value"));
    EXPECT_EQ(face->alpha(), 44);
}

// Returns every message box among the top-level widgets, shown or not.
std::vector<QMessageBox*> Boxes()
{
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            out.push_back(box);
    return out;
}

TEST_F(WindowLayerTest, AFloodOfBadOpacityTextsOpensOneBoxWithTheLatestError)
{
    const platform::HWND edit = Control("TEdit", std::nullopt);
    ASSERT_TRUE(edit);
    // From another program's side of the window layer, as fast as it can post.
    std::thread([edit] {
        // There are 2000 posts, each with its own bad text, so the last one, bad1999, is known.
        for (int i = 0; i < 2000; ++i)
            platform::PostMessage(edit, platform::WM_SETTEXT, 0, 0, "bad" + std::to_string(i));
    }).join();
    // The wait allows up to 60 seconds, since every post is handled on the GUI thread; the box
    // must end up showing the latest text.
    ASSERT_TRUE(WaitFor(
        [] {
            QMessageBox* box = VisibleBox();
            return box && box->text() == QString("'bad1999' is not a valid integer value");
        },
        60000));
    // The whole flood produces one box, which ends up with the newest error.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0]->windowTitle(), QString("Vantor"));

    // Another kind of error has a box of its own, once; a closed box makes room for a new one.
    launcher.shellResult = 2;
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(0, 0));
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(0, 0));
    // Two failed right clicks add one box, not two.
    EXPECT_EQ(Boxes().size(), 2u);
    CloseBoxes();
    ASSERT_TRUE(WaitFor([] { return Boxes().empty(); }));
    // After all boxes are closed, a new bad text opens a box again.
    ASSERT_TRUE(platform::PostMessage(edit, platform::WM_SETTEXT, 0, 0, "again"));
    ASSERT_TRUE(WaitFor([] { return VisibleBox() != nullptr; }));
    EXPECT_EQ(VisibleBox()->text(), QString("'again' is not a valid integer value"));
}

TEST_F(ClockFormsTest, RightClickStartsThePanelAndReportsWhenItIsMissing)
{
    form.show();
    launcher.shellResult = 2;
    // Left and middle clicks start nothing; only the right click launches the panel.
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseClick(&form, Qt::MiddleButton, {}, QPoint(0, 0));
    EXPECT_TRUE(launcher.launches.empty());
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(0, 0));
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].file, "Dialdeck.exe");
    QMessageBox* box = VisibleBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QString("Failure"));
    EXPECT_EQ(box->text(), QString("Dialdeck.exe       \nnot found       "));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST_F(ClockFormsTest, HotKeyIdIsTheValueOfTheHotkeyAtomWhileTheFormLives)
{
    // The form registers a "hotkey" atom while it exists, and its hot-key id is that atom's value.
    ASSERT_NE(form.hotKeyId(), 0);
    EXPECT_EQ(platform::GlobalFindAtom("hotkey"), form.hotKeyId());
    auto* key = form.findChild<x11::GlobalHotKey*>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->id(), form.hotKeyId());

    // An activation carrying another id is ignored.
    emit key->activated(form.hotKeyId() + 1); // another registration's key
    EXPECT_TRUE(launcher.launches.empty());
    launcher.shellResult = 2;
    emit key->activated(form.hotKeyId());
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].file, "Dialdeck.exe");
    // Unlike a right click, the hot key shows no box when the launch fails.
    EXPECT_EQ(VisibleBox(), nullptr) << "the hot key reports no failure";
}

TEST(HotKeyAtom, GoesWithTheForm)
{
    // No atom exists before the form, one exists while it lives and none after it is destroyed;
    // this needs no other form alive when the test starts.
    ASSERT_EQ(platform::GlobalFindAtom("hotkey"), 0);
    {
        ClockState state;
        TMainClkXP form(state);
        EXPECT_NE(platform::GlobalFindAtom("hotkey"), 0);
    }
    EXPECT_EQ(platform::GlobalFindAtom("hotkey"), 0);
}

TEST_F(ClockFormsTest, FaceShowsTheSkinWithSeeThroughCornersAndTakesItsShape)
{
    face->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(face.get()));
    controller->FormActivate();
    // The skin must be fully loaded before a frame is read.
    ASSERT_TRUE(WaitFor([&] { return face->player().PercentLoaded() == 100; }));
    // repaint() paints at once, so lastFrame holds a current 116 by 116 frame.
    face->repaint();
    const QImage& img = face->lastFrame();
    ASSERT_EQ(img.size(), QSize(116, 116));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);     // outside the round case
    EXPECT_EQ(qAlpha(img.pixel(58, 58)), 255); // the centre cap
    EXPECT_NEAR(face->windowOpacity(), 155 / 255.0, 0.01);

    // The Q command masks the face to a 108 by 38 strip starting at x = 4, and O restores the full
    // ellipse.
    controller->Flash1FSCommand("Q", "");
    EXPECT_EQ(face->mask(), QRegion(4, 0, 108, 38));
    controller->Flash1FSCommand("O", "");
    EXPECT_EQ(face->mask(), QRegion(0, 0, 116, 116, QRegion::Ellipse));
    // Button4 clears the mask, stops Timer1 and gives the face a frame. Button12 restores the
    // ellipse, the timer and the frameless look at the same size.
    controller->Button4Click();
    EXPECT_TRUE(face->mask().isEmpty());
    EXPECT_FALSE(face->timer1().isActive());
    EXPECT_FALSE(face->windowFlags() & Qt::FramelessWindowHint);
    controller->Button12Click();
    EXPECT_EQ(face->mask(), QRegion(0, 0, 116, 116, QRegion::Ellipse));
    EXPECT_TRUE(face->timer1().isActive());
    EXPECT_TRUE(face->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(face->size(), QSize(116, 116));
}

TEST_F(ClockFormsTest, LimePixelsOfTheMovieAreSeeThroughOnEveryFrame)
{
    zentrik::testing::TempFolder folder("vantor-lime");
    const fs::path movie = folder / "lime.ksn";
    // The movie is an SVG of a dark background and a lime square, named secondhand, at 40..75 in
    // both directions.
    std::ofstream(movie) << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 116 116">
  <rect width="116" height="116" fill="#102030"/>
  <rect id="secondhand" x="40" y="40" width="36" height="36" fill="#00ff00"/>
</svg>)";
    face->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(face.get()));
    face->LoadMovie(movie.string());
    face->SetScaleMode(2);
    face->flash1().refresh();
    // The lime centre becomes fully transparent (0), while the background keeps its colour at full
    // alpha.
    EXPECT_EQ(face->lastFrame().pixel(58, 58), 0u) << "lime is the colour key";
    EXPECT_EQ(face->lastFrame().pixel(10, 10), 0xFF102030u);

    // Every new frame gets the key, not only the first.
    face->player().TSetPropertyNum("secondhand", movie::kPropertyRotation, 45);
    face->flash1().refresh();
    EXPECT_EQ(face->lastFrame().pixel(58, 58), 0u);
    EXPECT_EQ(face->lastFrame().pixel(42, 42), 0xFF102030u) << "the turned square left it";
}

TEST_F(ClockFormsTest, Timer1PaintsASkinOnceASecondAndLetsOtherMoviesPlayFreely)
{
    face->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(face.get()));
    controller->FormActivate();
    // Counts each frame the movie widget renders.
    QSignalSpy frames(&face->flash1(), &movie::MovieWidget::frameRendered);
    // A driver turns the seconds hand ten times a second.
    double angle = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        face->player().TSetPropertyNum("secondhand", movie::kPropertyRotation, angle += 6);
    });
    driver.start(100);

    // A skin: from the first tick of Timer1 on, one paint per tick and none in between.
    ASSERT_TRUE(WaitFor([&] { return !face->redrawEnabled(); }, 3000));
    frames.clear();
    QTest::qWait(3500);
    EXPECT_FALSE(face->redrawEnabled());
    // Once-a-second ticks over 3.5 s give about 3 paints; 2 to 4 allows for timing at either end.
    // The driver's ten changes a second would give far more if the skin repainted between ticks.
    EXPECT_GE(frames.count(), 2);
    EXPECT_LE(frames.count(), 4) << "the skin repainted between the ticks";

    // Position/size mode: redraw stays on and every change shows.
    controller->Button4Click();
    frames.clear();
    QTest::qWait(1500);
    EXPECT_TRUE(face->redrawEnabled());
    EXPECT_FALSE(face->timer1().isActive());
    // At ten changes a second, 1.5 s gives about 15 frames; at least 8 leaves room for slow runs.
    EXPECT_GE(frames.count(), 8);
    controller->Button12Click();
    driver.stop();

    // A free-playing movie: after a tick its redraw stays on and it animates by itself.
    const std::string orbit = std::string(ZENTRIK_ASSETS_DIR) + "/Orbit.swf";
    state.SetSkinPath(orbit);
    face->LoadMovie(orbit);
    QTest::qWait(1200);
    EXPECT_TRUE(face->redrawEnabled());
    frames.clear();
    QTest::qWait(1000);
    // At least 10 frames in one second is far more than one tick would give.
    EXPECT_GE(frames.count(), 10) << "the movie did not play between the ticks";
}

TEST(RealWorkers, DriveTheSkinAndStopWhenTheClockCloses)
{
    // Both workers on real threads, real time and the face's own player; the close must come
    // through while they run.
    ClockState state;
    settings::ClockSettings settings;
    settings.FaceLeft = 10;
    settings.FaceTop = 10;
    settings.FaceWidth = 116;
    settings.FaceHeight = 116;
    settings.Opacity = 200;
    settings.SkinPath = std::string(ZENTRIK_ASSETS_DIR) + "/Clock1.ksn";
    state.Replace(settings);
    MemoryStore store;
    store.file.Settings = settings;
    FakeLauncher launcher;
    platform::SystemSleeper sleeper;
    platform::SystemTimeSource time;
    TMainClkXP form(state);
    TClkOsn1 face(state, settings);
    PlayerFace player(face.player());
    std::unique_ptr<TMyThread> driver;
    std::unique_ptr<TMyThreadA> scheduler;
    // The start callback builds and starts the face driver and the alarm scheduler on real
    // threads, with real time and sleeping.
    ClockController controller(
        {state, store, face, form, launcher, sleeper, "/opt/zentrik", [&] {
             driver = std::make_unique<TMyThread>(state, player, time, sleeper,
                                                  platform::LocaleFormats::Default());
             driver->Start();
             scheduler = std::make_unique<TMyThreadA>(
                 state, launcher, time, sleeper, platform::LocaleFormats::Default(), "/opt/zentrik",
                 TMyThreadA::Hooks{[] {}, [] {}});
             scheduler->Start();
         }});
    form.setController(&controller);
    int closed = 0;
    form.setOnClosed([&] { ++closed; });
    form.show();
    face.FirstShow();
    controller.FormActivate();
    ASSERT_TRUE(driver && scheduler);

    // The driver has run once it has written a "time" variable into the player.
    EXPECT_TRUE(WaitFor([&] { return !face.player().GetVariable("time").empty(); }, 3000));
    QElapsedTimer t;
    t.start();
    // CloseForm must stop both workers and return within 3 s while they run; the threads are
    // joined only after the checks.
    form.CloseForm();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(state.FaceThreadStopped);
    EXPECT_TRUE(state.AlarmThreadStopped);
    EXPECT_LT(t.elapsed(), 3000);
    driver->Join();
    scheduler->Join();
}

TEST(LimeKey, OnlyExactOpaqueLimeBecomesTransparent)
{
    QImage img(4, 1, QImage::Format_ARGB32_Premultiplied);
    img.setPixel(0, 0, 0xFF00FF00u); // lime
    img.setPixel(1, 0, 0xFF00FE00u); // nearly lime
    img.setPixel(2, 0, 0x80008000u); // half-transparent lime: not the key colour
    img.setPixel(3, 0, 0xFF102030u);
    // Only exact opaque lime becomes fully transparent 0; the near colour, the half-transparent
    // lime and the other colour are left as they were.
    ApplyLimeKey(img);
    EXPECT_EQ(img.pixel(0, 0), 0u);
    EXPECT_EQ(img.pixel(1, 0), 0xFF00FE00u);
    EXPECT_EQ(img.pixel(2, 0), 0x80008000u);
    EXPECT_EQ(img.pixel(3, 0), 0xFF102030u);
}

} // namespace
} // namespace zentrik::clock
