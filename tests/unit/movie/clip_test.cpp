// Hands turned and hidden through TSetPropertyNum, checked on the rendered pixels.
#include <cmath>

#include "movie/affine.h"
#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// Pi to twenty digits, used by Along to convert the angles the tests pass into the radians
// std::sin and std::cos take.
constexpr double kPi = 3.14159265358979323846;

// One hand clip in the pivots fixture: the id given to TSetPropertyNum, the point it must turn
// about, how far out from that point it reaches, and the opaque colour its pixels must show.
struct HandCase {
    const char* id;
    double pivotX, pivotY; // in stage pixels (the fixture renders 1:1)
    double length;         // from the pivot to near the tip
    int r, g, b;
};

// Fixture geometry: see fixtures/pivots.svg.
const HandCase kHands[] = {
    {"zmhand", 60, 60, 36, 255, 0, 0},        // zm:pivot
    {"inkhand", 140, 140, 36, 0, 255, 0},     // Inkscape's rotation centre
    {"movedhand", 160, 190, 36, 255, 255, 0}, // zm:pivot in a translated group
};

// Returns the point `distance` pixels from the pivot in the direction a hand turned `degrees`
// clockwise from straight up points; x grows with the sine and y shrinks with the cosine because
// screen y runs down. Example: pivot (60, 60), 90 degrees, distance 24 gives (84, 60); 0 degrees
// gives (60, 36).
Point Along(const HandCase& h, double degrees, double distance)
{
    double rad = degrees * kPi / 180.0;
    return {h.pivotX + distance * std::sin(rad), h.pivotY - distance * std::cos(rad)};
}

TEST(Clip, HandLiesWhereItsRotationAndPivotPutIt)
{
    for (const HandCase& hand : kHands) {
        // 412.5 and 719.5 lie past a full turn, so the samples only match if the rendered hand
        // wraps them to 52.5 and 359.5 as sin and cos do.
        for (double degrees : {0.0, 90.0, 412.5, 719.5}) {
            SCOPED_TRACE(std::string(hand.id) + " at " + std::to_string(degrees));
            // A new Player for each angle, so every case starts from the freshly loaded movie and
            // not from the previous rotation.
            Player p;
            p.LoadMovie(0, Fixture("pivots.svg"));
            p.TSetPropertyNum(hand.id, kPropertyRotation, degrees);
            Frame f;
            ASSERT_TRUE(p.Render(f, 200, 200));
            // All three distances are shorter than the 36-pixel length, so each sample should land
            // on the hand; points are rounded to the nearest pixel.
            for (double dist : {12.0, 24.0, 32.0}) {
                Point on = Along(hand, degrees, dist);
                EXPECT_TRUE(IsColour(f, static_cast<int>(std::lround(on.x)),
                                     static_cast<int>(std::lround(on.y)), hand.r, hand.g, hand.b))
                    << "no hand at distance " << dist << " (" << on.x << ", " << on.y << ")";
            }
            // Half a turn away there is nothing of this hand.
            Point off = Along(hand, degrees + 180, 24);
            // The check fails only on a nearly opaque pixel (alpha above 200) of exactly the
            // hand's colour, so the background or another clip may lie there.
            Argb px = PixelAt(f, static_cast<int>(std::lround(off.x)),
                              static_cast<int>(std::lround(off.y)));
            EXPECT_FALSE(px.a > 200 && px.r == hand.r && px.g == hand.g && px.b == hand.b);
        }
    }
}

// stagehand has no pivot, so its turn is expected about (100, 100), the centre of the 200x200
// stage rendered 1:1.
TEST(Clip, WithoutPivotTurnsAboutTheStageCentre)
{
    Player p;
    p.LoadMovie(0, Fixture("pivots.svg"));
    Frame f;
    p.Render(f, 200, 200);
    EXPECT_TRUE(IsColour(f, 100, 180, 0, 0, 255));
    p.TSetPropertyNum("stagehand", kPropertyRotation, 90);
    ASSERT_TRUE(p.Render(f, 200, 200));
    // (100, 180) turned a quarter clockwise about (100, 100) is (20, 100).
    EXPECT_TRUE(IsColour(f, 20, 100, 0, 0, 255));
    EXPECT_TRUE(IsClear(f, 100, 180));
}

// At a device pixel ratio of 2.0 each stage unit covers two pixels. Turned 90 degrees, zmhand
// points right from (60, 60), so column 160 is stage x 80, on the hand. Rows 113 and 126 lie just
// inside the band, 109 and 130 just outside, so a blurred resample would fail.
TEST(Clip, TurningIsCrispOnHiDpi)
{
    Player p;
    p.LoadMovie(0, Fixture("pivots.svg"));
    p.TSetPropertyNum("zmhand", kPropertyRotation, 90);
    Frame f;
    ASSERT_TRUE(p.Render(f, 400, 400, 2.0));
    // The hand spans y 56..64 in stage units: rows 112..127 at twice the density, with sharp edges.
    EXPECT_TRUE(IsColour(f, 160, 113, 255, 0, 0));
    EXPECT_TRUE(IsColour(f, 160, 126, 255, 0, 0));
    EXPECT_TRUE(IsClear(f, 160, 109));
    EXPECT_TRUE(IsClear(f, 160, 130));
}

// (60, 40) is 20 above zmhand's pivot while it points up; (80, 60) is 20 to its right once turned
// 90 degrees; (140, 120) lies on inkhand, 20 above its pivot.
TEST(Clip, VisibilityHidesAndShowsAgain)
{
    Player p;
    p.LoadMovie(0, Fixture("pivots.svg"));
    Frame f;
    p.Render(f, 200, 200);
    EXPECT_TRUE(IsColour(f, 60, 40, 255, 0, 0));
    p.TSetPropertyNum("zmhand", kPropertyVisibility, 0);
    ASSERT_TRUE(p.Render(f, 200, 200));
    EXPECT_TRUE(IsClear(f, 60, 40));
    EXPECT_TRUE(IsColour(f, 140, 120, 0, 255, 0)) << "other clips stay";
    p.TSetPropertyNum("zmhand", kPropertyRotation, 90);
    p.Render(f, 200, 200);
    // The rotation set while hidden is kept: once visibility is 1 again the hand shows at the
    // turned position.
    EXPECT_TRUE(IsClear(f, 80, 60)) << "a hidden clip stays hidden when turned";
    p.TSetPropertyNum("zmhand", kPropertyVisibility, 1);
    ASSERT_TRUE(p.Render(f, 200, 200));
    EXPECT_TRUE(IsColour(f, 80, 60, 255, 0, 0));
}

// Three calls that must be ignored: an id the movie lacks, property number 3, which nothing here
// sets, and a NaN angle. None may mark the stage dirty.
TEST(Clip, UnknownTargetsAndPropertiesChangeNothing)
{
    Player p;
    p.LoadMovie(0, Fixture("pivots.svg"));
    Frame before;
    p.Render(before, 200, 200);
    p.TSetPropertyNum("nosuchclip", kPropertyRotation, 45);
    p.TSetPropertyNum("zmhand", 3, 45);
    p.TSetPropertyNum("zmhand", kPropertyRotation, std::nan(""));
    EXPECT_FALSE(p.NeedsRender());
    // Rendering into a copy of the last picture and comparing afterwards shows that Render,
    // returning false, wrote no pixel either.
    Frame after = before;
    EXPECT_FALSE(p.Render(after, 200, 200));
    EXPECT_EQ(before.Pixels, after.Pixels);
}

// Render returns true only when the picture changes: the first render, a new value, or a new size.
// A repeated value or a repeated size returns false.
TEST(Clip, RenderReportsOnlyRealChanges)
{
    Player p;
    p.LoadMovie(0, Fixture("pivots.svg"));
    Frame f;
    EXPECT_TRUE(p.Render(f, 200, 200));
    EXPECT_FALSE(p.NeedsRender());
    EXPECT_FALSE(p.Render(f, 200, 200));
    p.TSetPropertyNum("zmhand", kPropertyRotation, 30);
    EXPECT_TRUE(p.NeedsRender());
    EXPECT_TRUE(p.Render(f, 200, 200));
    p.TSetPropertyNum("zmhand", kPropertyRotation, 30);
    EXPECT_FALSE(p.Render(f, 200, 200)) << "the same value again is no change";
    EXPECT_TRUE(p.Render(f, 100, 100)) << "a new size is";
    // A width of 100000 is refused with false, and the frame keeps the width 100 it got from the
    // render before.
    EXPECT_FALSE(p.Render(f, 100000, 100)) << "a size no buffer should take is refused";
    EXPECT_EQ(f.Width, 100);
}

} // namespace
} // namespace zentrik::movie::testing
