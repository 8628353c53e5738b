// The layered renderer must draw what one librsvg pass over the changed document draws.
#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

void DriveAt(Player& p, int h, int m, int s, bool seconds)
{
    p.TSetPropertyNum("hourhand", kPropertyRotation, h * 30 + m / 2.0);
    p.TSetPropertyNum("minutehand", kPropertyRotation, m * 6 + s / 10.0);
    p.TSetPropertyNum("secondhand", kPropertyRotation, s * 6);
    p.TSetPropertyNum("secondhand", kPropertyVisibility, seconds ? 1 : 0);
    char text[16];
    std::snprintf(text, sizeof text, seconds ? "%02d:%02d:%02d" : "%02d:%02d", h, m, s);
    p.SetVariable("time", text);
    p.SetVariable("date", s % 2 ? "13.12.2026" : "");
}

// ZENTRIK_DUMP_DIR=folder keeps the two pictures of a failed comparison.
void DumpOnRequest(Frame& layered, Frame& whole)
{
    const char* dir = std::getenv("ZENTRIK_DUMP_DIR");
    if (!dir)
        return;
    static int n = 0;
    ++n;
    for (auto [frame, name] : {std::pair{&layered, "layered"}, std::pair{&whole, "whole"}}) {
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            frame->Pixels.data(), CAIRO_FORMAT_ARGB32, frame->Width, frame->Height, frame->Stride);
        std::string path = std::string(dir) + "/" + std::to_string(n) + "-" + name + ".png";
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }
}

void ExpectSamePicture(Player& p, int w, int h, double dpr = 1.0)
{
    Frame layered, whole;
    p.Render(layered, w, h, dpr);
    p.RenderWholeDocument(whole, w, h, dpr);
    // Turned hands are resampled from their cached surface, so edges may differ a little;
    // a missing or misplaced part differs a lot over many pixels.
    Difference d = Compare(layered, whole, 96);
    EXPECT_LT(d.fractionAbove, 0.002)
        << w << "x" << h << " max channel difference " << d.maxChannel;
    if (d.fractionAbove >= 0.002)
        DumpOnRequest(layered, whole);
}

std::vector<std::string> Skins()
{
    std::vector<std::string> skins{Fixture("skin.ksn")};
    for (int i = 1; i <= 5; ++i) {
        std::string s = Asset("Clock" + std::to_string(i) + ".ksn");
        if (std::filesystem::exists(s))
            skins.push_back(s);
    }
    return skins;
}

TEST(Layers, SkinsLookTheSameAsTheWholeDocument)
{
    struct Time {
        int h, m, s;
        bool seconds;
    } times[] = {{0, 0, 0, true}, {13, 45, 30, true}, {23, 59, 59, false}, {6, 17, 41, true}};
    for (const std::string& skin : Skins()) {
        SCOPED_TRACE(skin);
        Player p;
        p.LoadMovie(0, skin);
        p.SetBase("file://" + std::filesystem::path(skin).parent_path().string());
        p.SetScaleMode(2);
        for (const Time& t : times) {
            SCOPED_TRACE(std::to_string(t.h) + ":" + std::to_string(t.m) + ":"
                         + std::to_string(t.s));
            DriveAt(p, t.h, t.m, t.s, t.seconds);
            ExpectSamePicture(p, 116, 116);
            ExpectSamePicture(p, 512, 512);
            ExpectSamePicture(p, 232, 150, 2.0);
            ExpectSamePicture(p, 300, 150); // a face sized wide: stretched texts come out wider
        }
    }
}

TEST(Layers, TheClockTickChangesOnlyWhatMoved)
{
    Player p;
    p.LoadMovie(0, Fixture("skin.ksn"));
    DriveAt(p, 10, 8, 30, true);
    Frame a, b;
    p.Render(a, 200, 200);
    DriveAt(p, 10, 8, 31, true);
    ASSERT_TRUE(p.Render(b, 200, 200));
    EXPECT_NE(a.Pixels, b.Pixels);
    // The 9 on the left of the face is static and stays exactly as it was.
    for (int y = 95; y < 106; ++y)
        for (int x = 30; x < 46; ++x)
            ASSERT_EQ(PixelAt(a, x, y).g, PixelAt(b, x, y).g) << x << "," << y;
}

// A text drawn ahead from the host's hint is the picture a text laid out on the spot gives, and
// a value that was not foreseen (or a hint for nothing shown) changes nothing.
TEST(Layers, ForeseenTextsLookExactlyAsTextsLaidOutOnTheSpot)
{
    for (const std::string& skin : Skins()) {
        SCOPED_TRACE(skin);
        Player ahead, onTheSpot;
        for (Player* p : {&ahead, &onTheSpot}) {
            p->LoadMovie(0, skin);
            p->SetScaleMode(2);
        }
        for (auto [w, h, dpr] : {std::tuple{116, 116, 1.0}, {512, 512, 1.0}, {232, 150, 2.0}}) {
            Frame a, b;
            for (int s = 0; s < 12; ++s) {
                if (s % 5 == 0) {
                    std::vector<std::string> next;
                    for (int k = s + 1; k < s + 4; ++k)
                        next.push_back("10:08:" + std::to_string(10 + k));
                    next.push_back("never shown");
                    ahead.ForeseeVariable("time", next);
                    ahead.ForeseeVariable("no such variable", next);
                }
                for (Player* p : {&ahead, &onTheSpot})
                    DriveAt(*p, 10, 8, 10 + s, true);
                ahead.Render(a, w, h, dpr);
                onTheSpot.Render(b, w, h, dpr);
                ASSERT_EQ(a.Pixels, b.Pixels) << w << "x" << h << " at second " << 10 + s;
            }
        }
    }
}

// Into the frame it drew last, the renderer draws only the areas that changed; the picture is
// the one a frame drawn afresh shows, tick after tick, and what the host did to the pixels
// outside those areas stays.
TEST(Layers, FramesDrawnOnlyWhereTheyChangedLookAsFramesDrawnWhole)
{
    for (const std::string& skin : Skins()) {
        SCOPED_TRACE(skin);
        Player p;
        p.LoadMovie(0, skin);
        p.SetScaleMode(2);
        for (auto [w, h, dpr] : {std::tuple{116, 116, 1.0}, {512, 512, 1.0}, {232, 150, 2.0}}) {
            Frame kept;
            for (int s = 0; s < 8; ++s) {
                DriveAt(p, 10, 8 + s / 3, 10 + 7 * s, s != 5);
                ASSERT_TRUE(p.Render(kept, w, h, dpr));
                long long drawn = 0;
                for (const FrameRect& r : kept.Changed)
                    drawn += 1LL * r.Width * r.Height;
                if (s == 0)
                    EXPECT_EQ(drawn, 1LL * kept.Width * kept.Height);
                else
                    EXPECT_LT(drawn, 1LL * kept.Width * kept.Height);
                // The host keys, reshapes and sends each area: none may hold another's pixels.
                for (size_t i = 0; i < kept.Changed.size(); ++i)
                    for (size_t j = i + 1; j < kept.Changed.size(); ++j) {
                        const FrameRect& a = kept.Changed[i];
                        const FrameRect& b = kept.Changed[j];
                        EXPECT_TRUE(a.X + a.Width <= b.X || b.X + b.Width <= a.X
                                    || a.Y + a.Height <= b.Y || b.Y + b.Height <= a.Y)
                            << "tick " << s << ": areas " << i << " and " << j << " overlap";
                    }
                Frame fresh;
                Player q;
                q.LoadMovie(0, skin);
                q.SetScaleMode(2);
                DriveAt(q, 10, 8 + s / 3, 10 + 7 * s, s != 5);
                q.Render(fresh, w, h, dpr);
                ASSERT_EQ(kept.Pixels, fresh.Pixels) << w << "x" << h << " tick " << s;
            }
            // A mark the host made outside what changes next stays; a frame that is not the one
            // drawn last is drawn whole.
            const size_t corner = 0;
            kept.Pixels[corner] = 0x5A;
            DriveAt(p, 11, 0, 1, true);
            ASSERT_TRUE(p.Render(kept, w, h, dpr));
            EXPECT_EQ(kept.Pixels[corner], 0x5A);
            Frame copy = kept;
            DriveAt(p, 11, 0, 2, true);
            ASSERT_TRUE(p.Render(copy, w, h, dpr));
            EXPECT_EQ(copy.Pixels[corner], 0) << "a copy of the frame was not drawn whole";
            ASSERT_EQ(copy.Changed.size(), 1u);
            EXPECT_EQ(copy.Changed[0], (FrameRect{0, 0, copy.Width, copy.Height}));
        }
    }
}

TEST(Layers, HeaderMovieWithItsVariablesLooksTheSame)
{
    std::string select = Asset("Select");
    if (!std::filesystem::exists(select))
        GTEST_SKIP() << "no header movie yet";
    Player p;
    p.LoadMovie(0, select);
    p.SetBase("file://" + std::string(ZENTRIK_ASSETS));
    p.SetScaleMode(2);
    ExpectSamePicture(p, 628, 145);
    p.SetVariable("Vmodv", "true");
    p.SetVariable("time", "13:45:30");
    p.SetVariable("Okk", "true");
    p.SetVariable("HSend1", "Hello");
    p.SetVariable("HSend2", "a rather long text that does not fit into its field at all");
    ExpectSamePicture(p, 628, 145);
    ExpectSamePicture(p, 1256, 290, 2.0);
}

TEST(Layers, NestedAndGroupedClipsLookTheSame)
{
    TempDir dir;
    // A turned clip inside a translucent group, a text inside a turned clip, a clip used by
    // reference, and a bound text inside a group with a filter.
    std::string movie = dir.Write(
        "m.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:zm="urn:zentrik:movie"
        xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 200 200">
      <defs><filter id="f"><feGaussianBlur stdDeviation="1"/></filter>
        <linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient>
        <rect id="proto" width="30" height="10" fill="url(#g)"/></defs>
      <rect width="200" height="200" fill="#eeeeee"/>
      <g opacity="0.5"><rect id="inner" x="20" y="20" width="60" height="12" fill="#008000" zm:pivot="20 26"/>
        <rect x="10" y="10" width="40" height="40" fill="#800000"/></g>
      <g id="outer" transform="translate(100 100)" zm:pivot="0 0">
        <rect x="-5" y="-60" width="10" height="60" fill="#000080"/>
        <text id="label" x="0" y="20" font-family="DejaVu Sans" font-size="12" zm:var="time">x</text>
        <use id="copy" xlink:href="#proto" x="10" y="-40"/></g>
      <g filter="url(#f)"><text x="20" y="190" font-family="DejaVu Sans" font-size="14" zm:var="date">d</text></g>
    </svg>)svg");
    Player p;
    p.LoadMovie(0, movie);
    ASSERT_EQ(p.PercentLoaded(), 100) << p.LoadError();
    for (double deg : {0.0, 33.0, 90.0, 412.5}) {
        SCOPED_TRACE(deg);
        p.TSetPropertyNum("inner", kPropertyRotation, deg);
        p.TSetPropertyNum("outer", kPropertyRotation, deg * 2);
        p.TSetPropertyNum("copy", kPropertyRotation, -deg);
        p.SetVariable("time", std::to_string(deg));
        p.SetVariable("date", "date " + std::to_string(deg));
        ExpectSamePicture(p, 200, 200);
        ExpectSamePicture(p, 300, 120);
    }
    p.TSetPropertyNum("label", kPropertyVisibility, 0);
    ExpectSamePicture(p, 200, 200);
}

} // namespace
} // namespace zentrik::movie::testing
