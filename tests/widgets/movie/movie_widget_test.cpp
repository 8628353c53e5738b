// The movie widget on the offscreen platform: commands reach the GUI thread, the redraw switch
// holds repaints back, refresh forces one, clicks become commands.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

#include "movie/qt/movie_widget.h"

namespace zentrik::movie {
namespace {

std::string Fixture(const std::string& name)
{
    return std::string(MOVIE_FIXTURES) + "/" + name;
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y);
}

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
    Qt::HANDLE guiThread = QThread::currentThreadId();
    Qt::HANDLE seenOn = nullptr;
    QObject::connect(&widget, &MovieWidget::fsCommand,
                     [&] { seenOn = QThread::currentThreadId(); });
    std::thread loader([&] { widget.player().LoadMovie(0, Fixture("buttons.svg")); });
    loader.join();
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
    widget.refresh();
    QTest::qWait(10);
    QSignalSpy spy(&widget, &MovieWidget::fsCommand);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(110, 40));
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last()[0].toString(), "Urlr");
    EXPECT_EQ(spy.last()[1].toString(), "Clk/Help.hta");
    spy.clear();
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(195, 5));
    QTest::qWait(10);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(MovieWidgetTest, RedrawOffHoldsChangesBackUntilRefresh)
{
    widget.player().LoadMovie(0, Fixture("pivots.svg"));
    widget.resize(200, 200);
    widget.refresh();
    const int x = 60 * widget.devicePixelRatio(), y = 40 * widget.devicePixelRatio();
    ASSERT_EQ(qRed(At(widget.lastFrame(), x, y)), 255);

    widget.setRedrawEnabled(false);
    widget.player().TSetPropertyNum("zmhand", kPropertyVisibility, 0);
    QTest::qWait(50);
    widget.update();
    QTest::qWait(50);
    EXPECT_EQ(qRed(At(widget.lastFrame(), x, y)), 255) << "no repaint while redraw is off";

    widget.refresh();
    EXPECT_EQ(qAlpha(At(widget.lastFrame(), x, y)), 0) << "refresh shows the change at once";

    widget.setRedrawEnabled(true);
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
    driver.join(); // the driver never waited for the event loop
    ASSERT_TRUE(rendered.wait(2000));
}

} // namespace
} // namespace zentrik::movie

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
