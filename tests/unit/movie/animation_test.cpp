// Free-playing movies: the SMIL subset runs on the player's clock; Stop freezes it.
#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// A red arm that turns a full circle about the centre every 4 seconds, forever, and a blue dot
// whose opacity falls from 1 to 0 over 2 seconds starting 1 second in; fill="freeze" keeps the dot
// at its final value.
const char* kSpinner = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect id="arm" x="46" y="10" width="8" height="40" fill="#ff0000">
    <animateTransform attributeName="transform" type="rotate" from="0 50 50" to="360 50 50" dur="4s" repeatCount="indefinite"/>
  </rect>
  <circle cx="50" cy="90" r="8" fill="#0000ff">
    <animate attributeName="opacity" values="1;0" dur="2s" begin="1s" fill="freeze"/>
  </circle>
</svg>)svg";

TEST(Animation, RunsOnThePlayersClockAndStopFreezesIt)
{
    TempDir dir;
    double now = 100;
    Player p;
    // The source is read in seconds, so each `now += 1.0` below moves the movie one second.
    p.SetTimeSource([&] { return now; });
    p.LoadMovie(0, dir.Write("spin.svg", kSpinner));
    Frame f;
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsColour(f, 50, 20, 255, 0, 0)) << "arm up at the start";
    EXPECT_TRUE(IsColour(f, 50, 90, 0, 0, 255)) << "dot shown before its animation begins";
    EXPECT_GE(p.NextFrameDelayMs(), 0);

    // 1 s of the 4 s turn is 90 degrees, so the arm that pointed up from (50,50) now points right:
    // (80,50) turns red and (50,20) is empty.
    now += 1.0; // a quarter turn; the dot starts fading
    EXPECT_TRUE(p.NeedsRender());
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsColour(f, 80, 50, 255, 0, 0)) << "arm points right after a second";
    EXPECT_TRUE(IsClear(f, 50, 20));

    // 2 s is 180 degrees, so the arm points down. The fade is 1 s into its 2 s, so opacity is
    // about 0.5 and alpha is near 128.
    now += 1.0; // half a turn, the dot half faded
    p.Render(f, 100, 100);
    EXPECT_TRUE(IsColour(f, 50, 80, 255, 0, 0));
    Argb dot = PixelAt(f, 50, 90);
    EXPECT_GT(dot.a, 100);
    EXPECT_LT(dot.a, 160);

    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.NextFrameDelayMs(), -1);
    // This time passes while stopped and must not count: the movie stays at 2 s.
    now += 0.7;
    EXPECT_FALSE(p.NeedsRender());
    EXPECT_FALSE(p.Render(f, 100, 100)) << "a stopped movie does not change";

    p.Play();
    // Playing resumes from 2 s, so the movie is at 3 s: 270 degrees, and the arm points left. The
    // fade ran from 1 s to 3 s, so it has ended.
    now += 1.0; // three quarters from where it stopped
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsColour(f, 20, 50, 255, 0, 0));
    EXPECT_TRUE(IsClear(f, 50, 90)) << "the fade is over and frozen at its end";

    p.LoadMovie(0, dir.Path("spin.svg"));
    p.Render(f, 100, 100);
    EXPECT_TRUE(IsColour(f, 50, 20, 255, 0, 0)) << "a load starts the movie from its beginning";
}

TEST(Animation, AMovieWithoutAnimationAsksForNoFrames)
{
    Player p;
    p.LoadMovie(0, Fixture("skin.ksn"));
    Frame f;
    p.Render(f, 50, 50);
    EXPECT_EQ(p.NextFrameDelayMs(), -1);
}

TEST(Animation, AnimatedFramesLookTheSameAsTheWholeDocument)
{
    std::string orbit = Asset("Orbit.swf");
    TempDir dir;
    if (!std::filesystem::exists(orbit))
        orbit = dir.Write("spin.svg", kSpinner);
    double now = 0;
    Player p;
    p.SetTimeSource([&] { return now; });
    p.LoadMovie(0, orbit);
    // 5.25 s is past the 4 s period, so the rotation has wrapped. At most 0.2% of pixels may
    // differ by more than 96 in any channel.
    for (double t : {0.0, 0.8, 1.7, 5.25}) {
        SCOPED_TRACE(t);
        now = t;
        Frame layered, whole;
        p.Render(layered, 160, 160);
        p.RenderWholeDocument(whole, 160, 160);
        Difference d = Compare(layered, whole, 96);
        EXPECT_LT(d.fractionAbove, 0.002) << "max channel difference " << d.maxChannel;
    }
}

} // namespace
} // namespace zentrik::movie::testing
