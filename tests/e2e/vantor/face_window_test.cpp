// The face window as the desktop sees it: opacity, click-through, see-through corners, the
// position/size mode and back, and the round window a skin asks for.
#include "vantor_fixture.h"

#include <QImage>

namespace zentrik::testing {
namespace {

// Repeats the byte a into all four bytes of the 32-bit opacity value: Alpha(155) is 0x9b9b9b9b and
// Alpha(255) is 0xffffffff.
std::uint32_t Alpha(unsigned a)
{
    return a * 0x01010101u; // a/255 of 0xffffffff, as the compositor reads it
}

using FaceWindowTest = VantorE2E;

TEST_F(FaceWindowTest, Edit2SetsTheOpacityAndANonNumberShowsAnErrorAndChangesNothing)
{
    Child clock = StartVantor();
    const unsigned long face = FaceWindow(clock.Pid());
    // Reads the face's opacity property; an absent property counts as fully opaque (0xffffffff),
    // as the window-manager hints standard reads it.
    auto opacity = [&] {
        auto v = CardinalProperty(*desktop_, face, "_NET_WM_WINDOW_OPACITY");
        return v.empty() ? 0xffffffffu : v[0];
    };
    // 155 is the opacity the clock starts with when no settings say otherwise.
    EXPECT_TRUE(WaitFor([&] { return opacity() == Alpha(155); }, 5s)) << std::hex << opacity();

    // The expected 44 is the low byte of 300 (300 − 256).
    ASSERT_EQ(Msg({"settext", kFormClass, kCaption, "TEdit", "-", "300"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return opacity() == Alpha(44); }, 5s)) << std::hex << opacity();

    // The pattern "." matches any name, so this counts all of the clock's named windows before the
    // bad text is sent.
    const size_t windowsBefore = WindowsNamed(clock.Pid(), ".").size();
    ASSERT_EQ(Msg({"settext", kFormClass, kCaption, "TEdit", "-", "abc"}).exitCode, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            // The error box is a dialog titled exactly "Vantor", told apart from the face by its
            // dialog type.
            for (unsigned long w : WindowsNamed(clock.Pid(), "^Vantor$"))
                if (IsDialog(w))
                    return true;
            return false;
        },
        5s))
        << "no error box";
    EXPECT_GT(WindowsNamed(clock.Pid(), ".").size(), windowsBefore);
    // Checked after the error box is seen, so the bad text has been handled before the opacity is
    // compared.
    EXPECT_EQ(opacity(), Alpha(44)) << "a text that is no number leaves the alpha alone";
    EXPECT_TRUE(clock.Running());
}

TEST_F(FaceWindowTest, FaceIsTopMostOffTheTaskBarAndTakesNoFocus)
{
    Child clock = StartVantor();
    const std::string face = std::to_string(FaceWindow(clock.Pid()));
    std::string state;
    EXPECT_TRUE(WaitFor(
        [&] {
            // Polled because the window manager may set these states some time after the face is
            // mapped.
            state = XRun(*desktop_, {"xprop", "-id", face, "_NET_WM_STATE"}).out;
            return state.find("_NET_WM_STATE_ABOVE") != std::string::npos
                   && state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos
                   && state.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos;
        },
        5s))
        << state;
    const std::string hints = XRun(*desktop_, {"xprop", "-id", face, "WM_HINTS"}).out;
    // An input hint of False is what keeps the window manager from giving the face the keyboard
    // focus.
    EXPECT_NE(hints.find("accepts input or input focus: False"), std::string::npos) << hints;
}

TEST_F(FaceWindowTest, AClickOnTheFaceReachesTheWindowBelow)
{
    const std::filesystem::path clicks = root_ / "clicks.log";
    // The catcher covers 980,0 to 1280,200, and the face must sit wholly inside it, so any click
    // on the face lands over the catcher.
    Child catcher = Child::Start({E2E_CLICK_CATCHER, "980", "0", "300", "200", clicks.string()},
                                 {desktop_->DisplayEnv(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(
        WaitFor([&] { return !WindowsNamed(catcher.Pid(), "^e2e-click-catcher$").empty(); }, 10s));
    Child clock = StartVantor();
    const QRect face = Geometry(FaceWindow(clock.Pid()));
    ASSERT_TRUE(QRect(980, 0, 300, 200).contains(face));

    // The middle of the dial is drawn, so only click-through can let the click pass.
    const QPoint middle = face.center();
    XRun(*desktop_, {"xdotool", "mousemove", std::to_string(middle.x()), std::to_string(middle.y()),
                     "sleep", "0.1", "click", "1"});
    // The catcher creates its log only on a mouse press, so the file existing is proof that the
    // click fell through.
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(clicks); }, 5s))
        << "the click did not reach the window below the face";
    EXPECT_TRUE(clock.Running());
}

class SeeThroughCorners : public VantorE2E, public ::testing::WithParamInterface<bool> {
protected:
    // true runs the case with a compositor, false without one.
    bool WithCompositor() const override { return GetParam(); }
};

TEST_P(SeeThroughCorners, CornersShowTheDesktopAndTheDialDoesNot)
{
    Child clock = StartVantor();
    const QRect face = Geometry(FaceWindow(clock.Pid()));
    // Each sample is one pixel inside a corner of the face, away from the frame's very edge.
    const QPoint corners[] = {face.topLeft() + QPoint(1, 1), face.topRight() + QPoint(-1, 1),
                              face.bottomLeft() + QPoint(1, -1),
                              face.bottomRight() + QPoint(-1, -1)};
    QImage shot;
    QRgb desktop = 0;
    // The skin needs a moment to load and paint; the corners must then match the desktop
    // far away from the face (a compositor paints its own wallpaper).
    bool ok = WaitFor(
        [&] {
            shot = desktop_->Screenshot();
            if (shot.isNull())
                return false;
            // The reference colour is taken 5 pixels from the left edge, halfway down the screen,
            // far from the face; the mask drops the top byte so only the RGB is compared.
            desktop = shot.pixel(5, XDesktop::kHeight / 2) & 0xffffff;
            for (QPoint p : corners)
                if ((shot.pixel(p) & 0xffffff) != desktop)
                    return false;
            // The middle must differ from the desktop, so a face that is not drawn at all, and is
            // therefore transparent everywhere, does not pass.
            return (shot.pixel(face.center()) & 0xffffff) != desktop;
        },
        10s);
    ASSERT_FALSE(shot.isNull());
    if (!ok)
        shot.save(QString::fromStdString((root_ / "screen.png").string()));
    EXPECT_TRUE(ok) << std::hex << "desktop " << desktop << ", corner "
                    << (shot.pixel(corners[0]) & 0xffffff) << ", middle "
                    << (shot.pixel(face.center()) & 0xffffff);
    // Rules out the case where the desktop itself is sampled as black and the corners are painted
    // solid black instead of showing it.
    EXPECT_NE(shot.pixel(corners[0]) & 0xffffff, 0u) << "a black box";
}

INSTANTIATE_TEST_SUITE_P(Desktop, SeeThroughCorners, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "picom" : "bare"; });

TEST_F(FaceWindowTest, PositionSizeModeIsFramedAndDraggableAndTopScreenKeepsTheInnerSize)
{
    // 116 by 116 is the inner size the framed face must keep.
    WriteIni("[Position]\r\nCX=400\r\nCY=300\r\nCW=116\r\nCH=116\r\n");
    Child clock = StartVantor();
    ASSERT_EQ(Geometry(FaceWindow(clock.Pid())), QRect(400, 300, 116, 116));

    ASSERT_EQ(Press("Set Pos/Size").exitCode, 0);
    std::vector<unsigned> extents;
    ASSERT_TRUE(WaitFor(
        [&] {
            unsigned long face = FaceWindow(clock.Pid());
            extents = CardinalProperty(*desktop_, face, "_NET_FRAME_EXTENTS");
            // The frame extents are left, right, top, bottom; a top extent above 0 means the title
            // bar is on.
            return extents.size() == 4 && extents[2] > 0;
        },
        5s))
        << "no frame in position/size mode";
    QRect framed = Geometry(FaceWindow(clock.Pid()));
    EXPECT_EQ(framed.size(), QSize(116, 116)) << "the inside keeps its size";

    // Drag the title bar.
    const int titleX = framed.center().x(), titleY = framed.top() - int(extents[2]) / 2;
    // The drag is made of small steps with pauses so the window manager sees a move, for a total
    // of 120 by 90 pixels.
    XRun(*desktop_, {"xdotool",
                     "mousemove",
                     std::to_string(titleX),
                     std::to_string(titleY),
                     "sleep",
                     "0.2",
                     "mousedown",
                     "1",
                     "sleep",
                     "0.2",
                     "mousemove",
                     std::to_string(titleX + 60),
                     std::to_string(titleY + 40),
                     "sleep",
                     "0.2",
                     "mousemove",
                     std::to_string(titleX + 120),
                     std::to_string(titleY + 90),
                     "sleep",
                     "0.2",
                     "mouseup",
                     "1"});
    QRect moved;
    EXPECT_TRUE(WaitFor(
        [&] {
            moved = Geometry(FaceWindow(clock.Pid()));
            return moved.topLeft() == framed.topLeft() + QPoint(120, 90);
        },
        5s))
        << "from " << framed.x() << "," << framed.y() << " to " << moved.x() << "," << moved.y();

    ASSERT_EQ(Press("Set TopScreen").exitCode, 0);
    QRect back;
    EXPECT_TRUE(WaitFor(
        [&] {
            unsigned long face = FaceWindow(clock.Pid());
            auto e = CardinalProperty(*desktop_, face, "_NET_FRAME_EXTENTS");
            back = Geometry(face);
            // The frame is gone when there are no extents or the top extent is 0, and the inside
            // must still be 116 by 116.
            return (e.empty() || e[2] == 0) && back.size() == QSize(116, 116);
        },
        5s))
        << back.width() << "x" << back.height();
    // The outer corner stays where it was dragged to; without the frame the inside starts there.
    EXPECT_EQ(back.topLeft(), moved.topLeft() - QPoint(int(extents[0]), int(extents[2])))
        << back.x() << "," << back.y() << " after " << moved.x() << "," << moved.y();
}

class RoundSkin : public VantorE2E {
protected:
    // Always run with a compositor, since the expected shape below is the one a compositor gives.
    bool WithCompositor() const override { return true; }
};

TEST_F(RoundSkin, SkinAskingForARoundWindowGetsAnEllipse)
{
    WriteIni("[Position]\r\nCX=500\r\nCY=200\r\nCW=116\r\nCH=116\r\n[Main]\r\nClk="
             + (app_ / "Clk" / "Clock2.ksn").string() + "\r\n");
    Child clock = StartVantor();
    QRegion shape;
    // With a compositor the shape is the movie's region alone: the inscribed ellipse.
    EXPECT_TRUE(WaitFor(
        [&] {
            shape = BoundingShape(*desktop_, FaceWindow(clock.Pid()));
            // A plain rectangle is a single rect, so more than one rect means a curved shape has
            // been set.
            return shape.rectCount() > 1;
        },
        10s));
    // The middle and the midpoints of each edge, one or two pixels in, lie inside the ellipse
    // inscribed in 116 by 116.
    for (QPoint inside : {QPoint(58, 58), QPoint(1, 58), QPoint(58, 1), QPoint(114, 58)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    // Points two pixels in from each corner lie inside the square but outside the ellipse.
    for (QPoint outside : {QPoint(2, 2), QPoint(113, 2), QPoint(2, 113), QPoint(113, 113)})
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
}

} // namespace
} // namespace zentrik::testing
