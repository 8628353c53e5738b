// The face on a real X server with no compositing manager: what the screen shows of it and its
// shape follow every frame, also when only the parts that changed are sent, and the pixels a
// growing shape exposes show the frame of the moment, not an older one.
#include "clock/face_window.h"
#include "movie/qt/movie_widget.h"
#include "platform/x11/desktop.h"

#include "on_desktop.h"
#include "temp_folder.h"

#include <QApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace zentrik::clock {
namespace {

using zentrik::testing::XDesktop;
using namespace std::chrono_literals;

// The server has done everything this program asked of it.
void RoundTrip()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A skin whose seconds hand reaches out of its dial into the see-through corners, so the
// window's outline changes with every tick; a lime mark on it is the colour key. A square half
// on the dial and half off shows for one second only, away from everything else that changes.
constexpr const char* kLongHand = R"(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:zm="urn:zentrik:movie" viewBox="0 0 200 200">
  <circle cx="100" cy="100" r="60" fill="#203040"/>
  <rect x="84" y="136" width="32" height="32" fill="#3070c0" zm:visible-if="time=13:45:27"/>
  <text x="100" y="80" font-family="DejaVu Sans" font-size="12" fill="#ffffff"
        text-anchor="middle" zm:var="time">12:00</text>
  <g id="hourhand" zm:pivot="100 100"><rect x="97" y="60" width="6" height="40" fill="#c0c0c0"/></g>
  <g id="minutehand" zm:pivot="100 100"><rect x="98" y="45" width="4" height="55" fill="#e0e0e0"/></g>
  <g id="secondhand" zm:pivot="100 100">
    <rect x="99" y="2" width="3" height="110" fill="#d02020"/>
    <rect x="97" y="10" width="7" height="7" fill="#00ff00"/>
  </g>
</svg>)";

class FaceOnX : public ::testing::TestWithParam<const char*> {
protected:
    FaceOnX()
    {
        settings::ClockSettings s;
        s.SkinPath = std::string(ZENTRIK_ASSETS_DIR) + "/Clock1.ksn";
        if (std::string(GetParam()) == "long hand") {
            s.SkinPath = (folder / "long.ksn").string();
            std::ofstream(s.SkinPath) << kLongHand;
        }
        s.FaceLeft = 200;
        s.FaceTop = 150;
        s.FaceWidth = 150;
        s.FaceHeight = 150;
        state.Replace(s);
        face = std::make_unique<TClkOsn1>(state, s);
        QObject::connect(&face->flash1(), &movie::MovieWidget::frameRendered, [this] { ++frames; });
        face->FirstShow();
        face->LoadMovie(s.SkinPath);
        face->SetScaleMode(2);
    }

    // Turns the hands (unless told to leave them) and waits for the redraw timer to show them.
    void Tick(double second, bool hands = true)
    {
        movie::Player& p = face->player();
        if (hands) {
            p.TSetPropertyNum("hourhand", movie::kPropertyRotation, 412.5 + second / 120);
            p.TSetPropertyNum("minutehand", movie::kPropertyRotation, 273 + second / 10);
            p.TSetPropertyNum("secondhand", movie::kPropertyRotation, second * 6);
        }
        p.SetVariable("time", "13:45:" + std::to_string(10 + static_cast<int>(second)));
        const int before = frames;
        ASSERT_TRUE(WaitServing([&] { return frames > before; }));
    }

    QRegion Shape() const { return zentrik::testing::BoundingShape(Desktop(), face->winId()); }

    // The shape is exactly the frame's visible pixels, and the screen shows the frame at the
    // pixels of `where` that the shape shows.
    void ExpectScreenShowsTheFrame(const QRegion& where)
    {
        RoundTrip();
        const QImage& frame = face->lastFrame();
        ASSERT_EQ(frame.size(), QSize(150, 150));
        const QRegion shape = Shape();
        EXPECT_EQ(shape, x11::OpaqueRegion(frame, 127));
        const QImage screen = Desktop().Screenshot();
        ASSERT_FALSE(screen.isNull());
        const QPoint origin = face->mapToGlobal(QPoint(0, 0));
        int wrong = 0;
        for (const QRect& r : shape.intersected(where)) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* row = reinterpret_cast<const quint32*>(frame.constScanLine(y));
                for (int x = r.left(); x <= r.right(); ++x)
                    if ((screen.pixel(origin + QPoint(x, y)) & 0xFFFFFF) != (row[x] & 0xFFFFFF))
                        ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the face that do not show the frame";
    }

    zentrik::testing::TempFolder folder{"vantor-face-x11"};
    ClockState state;
    std::unique_ptr<TClkOsn1> face;
    int frames = 0;
};

TEST_P(FaceOnX, ScreenAndShapeFollowEveryFrame)
{
    ASSERT_TRUE(WaitServing([&] { return face->windowHandle()->isExposed(); }));
    ASSERT_FALSE(Desktop().CompositorOwned());
    // From the redraw timer's first tick on, only the timer shows new frames.
    ASSERT_TRUE(WaitServing([&] { return !face->redrawEnabled(); }));
    // The last two: the square comes and goes while the hands stay and only the text changes
    // besides.
    for (auto [second, hands] : {std::pair{0.0, true},
                                 {1.0, true},
                                 {16.0, true},
                                 {44.0, true},
                                 {17.0, false},
                                 {18.0, false}}) {
        SCOPED_TRACE(second);
        const QRegion shownBefore = Shape();
        Tick(second, hands);
        {
            // At once where the face showed before and still does: the parts sent.
            SCOPED_TRACE("at once");
            ExpectScreenShowsTheFrame(shownBefore);
        }
        // Pixels a growing shape brings in are exposed: the server may have dropped what was
        // drawn there until the expose is served.
        WaitServing([] { return false; }, 200ms);
        SCOPED_TRACE("after the exposes");
        ExpectScreenShowsTheFrame(QRegion(0, 0, 150, 150));
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, FaceOnX, ::testing::Values("Clock1", "long hand"),
                         [](const auto& info) {
                             return std::string(info.param) == "Clock1" ? "Clock1" : "LongHand";
                         });

} // namespace
} // namespace zentrik::clock
