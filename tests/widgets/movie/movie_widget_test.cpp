// The movie widget on the offscreen platform: commands reach the GUI thread, the redraw switch
// holds repaints back (and wake-ups with them), refresh forces one, clicks become commands, the
// frame hook sees every new frame before it shows.
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

#include "movie/qt/movie_widget.h"

namespace zentrik::movie {
namespace {

// MOVIE_FIXTURES is a compile-time path; the fixture name is joined to it with a slash.
std::string Fixture(const std::string& name)
{
    return std::string(MOVIE_FIXTURES) + "/" + name;
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y);
}

// SetUp shows the widget and waits until it is exposed, so each test starts with a widget that can
// paint; a failed wait ends the test there.
class MovieWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.resize(200, 100);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    MovieWidget widget;
};

TEST_F(MovieWidgetTest, LoadCommandArrivesOnTheGuiThread)
{
    QSignalSpy spy(&widget, &MovieWidget::fsCommand);
    // The thread reading this is the GUI thread, because gtest runs the test body on the thread
    // that built the QApplication.
    Qt::HANDLE guiThread = QThread::currentThreadId();
    Qt::HANDLE seenOn = nullptr;
    QObject::connect(&widget, &MovieWidget::fsCommand,
                     [&] { seenOn = QThread::currentThreadId(); });
    // The load runs and is joined on a worker, so the command can only reach the slot as a queued
    // call that the GUI thread delivers.
    std::thread loader([&] { widget.player().LoadMovie(0, Fixture("buttons.svg")); });
    loader.join();
    // spy.wait serves the event loop, which is what lets the queued command through after the
    // worker is gone.
    ASSERT_TRUE(spy.wait(2000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "O");
    EXPECT_EQ(spy[0][1].toString(), "round");
    EXPECT_EQ(seenOn, guiThread);
}

TEST_F(MovieWidgetTest, ClickOnAButtonEmitsItsCommand)
{
    widget.player().LoadMovie(0, Fixture("buttons.svg"));
    widget.player().SetScaleMode(2);
    // The movie is drawn before the click, so the click is matched against buttons as they were
    // drawn.
    widget.refresh();
    QTest::qWait(10);
    QSignalSpy spy(&widget, &MovieWidget::fsCommand);
    // The Help button covers 80..140 by 20..60 in the widget (see
    // ButtonsAreAccessiblePushButtons), so (110, 40) lands inside it.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(110, 40));
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last()[0].toString(), "Urlr");
    EXPECT_EQ(spy.last()[1].toString(), "Clk/Help.hta");
    spy.clear();
    // (195, 5) lies outside the Help button's rectangle, so no command follows.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(195, 5));
    QTest::qWait(10);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(MovieWidgetTest, RedrawOffHoldsChangesBackUntilRefresh)
{
    widget.player().LoadMovie(0, Fixture("pivots.svg"));
    widget.resize(200, 200);
    widget.refresh();
    // lastFrame is in device pixels, so the logical point is scaled; at a ratio of 1.5 it becomes
    // (90, 60).
    const int x = 60 * widget.devicePixelRatio(), y = 40 * widget.devicePixelRatio();
    ASSERT_EQ(qRed(At(widget.lastFrame(), x, y)), 255);

    // With redraw off, the hidden hand and the explicit update() below both leave lastFrame as it
    // was.
    widget.setRedrawEnabled(false);
    widget.player().TSetPropertyNum("zmhand", kPropertyVisibility, 0);
    QTest::qWait(50);
    widget.update();
    QTest::qWait(50);
    EXPECT_EQ(qRed(At(widget.lastFrame(), x, y)), 255) << "no repaint while redraw is off";

    // refresh renders synchronously: the frame is checked right after it with no wait, and the
    // hidden hand leaves a transparent pixel.
    widget.refresh();
    EXPECT_EQ(qAlpha(At(widget.lastFrame(), x, y)), 0) << "refresh shows the change at once";

    widget.setRedrawEnabled(true);
    // The spy is made before the change, so a repaint that comes quickly is still counted.
    QSignalSpy rendered(&widget, &MovieWidget::frameRendered);
    widget.player().TSetPropertyNum("zmhand", kPropertyVisibility, 1);
    ASSERT_TRUE(rendered.wait(2000)) << "with redraw on, a change repaints by itself";
    EXPECT_EQ(qRed(At(widget.lastFrame(), x, y)), 255);
}

TEST_F(MovieWidgetTest, SettersFromAWorkerRepaintWithoutWaitingForTheGuiThread)
{
    widget.player().LoadMovie(0, Fixture("skin.ksn"));
    widget.resize(116, 116);
    widget.refresh();
    QSignalSpy rendered(&widget, &MovieWidget::frameRendered);
    std::thread driver([&] {
        for (int s = 0; s < 20; ++s) {
            widget.player().TSetPropertyNum("secondhand", kPropertyRotation, s * 6);
            widget.player().SetVariable("time", "10:08:" + std::to_string(10 + s));
        }
    });
    // All 40 changes are made before the GUI thread runs again, so the repaint that follows was
    // set off from the worker's side.
    driver.join(); // the driver never waited for the event loop
    ASSERT_TRUE(rendered.wait(2000));
}

// Counts the queued calls that reach a widget: each is one wake-up of the GUI thread.
class WakeUpCounter final : public QObject {
public:
    // The filter stays on the target for as long as the counter lives; here that is shorter than
    // the fixture's widget.
    explicit WakeUpCounter(QObject* target) { target->installEventFilter(this); }
    int count = 0;

protected:
    // Queued invocations reach a QObject as MetaCall events, so each one counted is one wake-up.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        // Returning false lets every event go on to the widget, so counting changes nothing.
        return false;
    }
};

TEST_F(MovieWidgetTest, WorkerChangesWakeTheGuiThreadOnceAndNotAtAllWithRedrawOff)
{
    widget.player().LoadMovie(0, Fixture("skin.ksn"));
    widget.resize(116, 116);
    widget.refresh();
    // Lets the calls queued by the load and refresh arrive before a counter is installed.
    QTest::qWait(20);
    // Each drive makes 100 changes from a worker: 50 rotations and 50 variable values.
    auto drive = [&](int from) {
        std::thread driver([&] {
            for (int s = from; s < from + 50; ++s) {
                widget.player().TSetPropertyNum("secondhand", kPropertyRotation, s * 6);
                widget.player().SetVariable("time", "10:08:" + std::to_string(s % 60));
            }
        });
        driver.join();
    };

    WakeUpCounter on(&widget);
    drive(0);
    QTest::qWait(50);
    EXPECT_GE(on.count, 1);
    EXPECT_LE(on.count, 2) << "100 changes made while none was handled are one wake-up";

    widget.setRedrawEnabled(false);
    // The first counter is still installed; this fresh one counts only what the second drive
    // brings.
    WakeUpCounter off(&widget);
    drive(50);
    QTest::qWait(50);
    EXPECT_EQ(off.count, 0) << "with redraw off the next refresh shows the changes";

    // A movie's command still arrives while redraw is off.
    QSignalSpy commands(&widget, &MovieWidget::fsCommand);
    // The load runs on a worker, so its command also crosses to the GUI thread while redraw is
    // off.
    std::thread([&] { widget.player().LoadMovie(0, Fixture("buttons.svg")); }).join();
    ASSERT_TRUE(commands.wait(2000));
    EXPECT_EQ(commands[0][0].toString(), "O");
}

TEST_F(MovieWidgetTest, FrameHookChangesEveryNewFrameBeforeItShowsAndIsAnnounced)
{
    widget.player().LoadMovie(0, Fixture("pivots.svg"));
    widget.resize(200, 200);
    int hooked = 0;
    int hookedAtSignal = -1;
    // The hook marks pixel (0, 0), so any frame that passed through it can be recognised
    // afterwards.
    widget.setFrameHook([&](QImage& frame) {
        ++hooked;
        frame.setPixel(0, 0, 0xFF123456u);
    });
    QObject::connect(&widget, &MovieWidget::frameRendered, [&] { hookedAtSignal = hooked; });
    widget.refresh();
    // refresh renders at once, so the hook has already run on return.
    ASSERT_EQ(hooked, 1);
    EXPECT_EQ(hookedAtSignal, 1) << "the hook runs before frameRendered";
    EXPECT_EQ(widget.currentFrame().pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(widget.lastFrame().pixel(0, 0), 0xFF123456u);

    widget.refresh();
    EXPECT_EQ(hooked, 1) << "nothing changed: no new frame, no second hook";
    widget.player().TSetPropertyNum("zmhand", kPropertyVisibility, 0);
    widget.refresh();
    EXPECT_EQ(hooked, 2);
    // The new frame carries the hook's mark as well, so the mark was not left over from the first
    // frame.
    EXPECT_EQ(widget.currentFrame().pixel(0, 0), 0xFF123456u);
}

// Assistive technology finds the movie's buttons under the widget: push buttons named by the
// movie, on the screen where they are drawn, pressed as a click presses them; a button the
// movie hides is no longer among them.
TEST_F(MovieWidgetTest, ButtonsAreAccessiblePushButtons)
{
    widget.player().LoadMovie(0, Fixture("buttons.svg"));
    widget.player().SetScaleMode(2);
    widget.refresh();
    QTest::qWait(10);
    QAccessibleInterface* movie = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->childCount(), 2) << "the hidden button is left out";
    QAccessibleInterface* over = movie->child(1);
    ASSERT_NE(over, nullptr);
    // Repeated queries return the same pointer, so interfaces can be compared by address.
    EXPECT_EQ(movie->child(1), over) << "the same interface every time";
    EXPECT_EQ(over->parent(), movie);
    EXPECT_EQ(movie->indexOfChild(over), 1);
    EXPECT_EQ(over->role(), QAccessible::Button);
    EXPECT_EQ(over->text(QAccessible::Name), "Help");
    // The stage (200 x 100) fills the widget (200 x 100): the button's rectangle as drawn.
    EXPECT_EQ(over->rect(), QRect(widget.mapToGlobal(QPoint(80, 20)), QSize(60, 40)));
    // childAt takes screen coordinates, the same ones rect() returns, so the button's centre finds
    // it.
    EXPECT_EQ(movie->childAt(over->rect().center().x(), over->rect().center().y()), over);

    QSignalSpy spy(&widget, &MovieWidget::fsCommand);
    QAccessibleActionInterface* action = over->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A press goes the same way as a click and emits the same command.
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Urlr");
    EXPECT_EQ(spy[0][1].toString(), "Clk/Help.hta");

    // Hiding the button drops it from the children, while the interface already handed out stays
    // valid and reports itself invisible.
    widget.player().TSetPropertyNum("over", kPropertyVisibility, 0);
    widget.refresh();
    EXPECT_EQ(movie->childCount(), 1);
    EXPECT_TRUE(over->state().invisible);
    spy.clear();
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(spy.count(), 0) << "a hidden button takes no press";
}

TEST(MovieWidgetPixels, FramesAreSizedAsQtSizesTheBackingStore)
{
    // Each case is a logical size, a device pixel ratio and the expected size in pixels, each side
    // rounded to the nearest pixel: 117 x 115 at 1.25 is 146.25 x 143.75, giving 146 x 144; 115 x
    // 3 at 1.5 is 172.5 x 4.5, giving 173 x 5; 1 x 1 at 1.75 gives 2 x 2; a zero side stays zero.
    const struct {
        QSize logical;
        qreal ratio;
        QSize pixels;
    } cases[] = {
        {{116, 116}, 1.0, {116, 116}}, {{117, 115}, 1.25, {146, 144}}, {{115, 3}, 1.5, {173, 5}},
        {{116, 116}, 2.0, {232, 232}}, {{1, 1}, 1.75, {2, 2}},         {{0, 10}, 1.5, {0, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MovieWidget::PixelSize(c.logical, c.ratio), c.pixels)
            << c.logical.width() << "x" << c.logical.height() << " at " << c.ratio;
        // Qt's own rule for a window's size in device pixels.
        EXPECT_EQ(MovieWidget::PixelSize(c.logical, c.ratio), c.logical * c.ratio);
    }
}

} // namespace
} // namespace zentrik::movie
