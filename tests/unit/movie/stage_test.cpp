// Texts bound to variables, scale modes and the Base folder, checked on rendered pixels.
#include <cairo.h>

#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// Builds a 200 x 60 stage with one centred text, anchored at x 100 on the baseline y 40. extra
// goes into the text element's opening tag and content between its tags. Rendered at 400 x 120,
// everything is scaled by 2.
std::string TextMovie(const std::string& content, const std::string& extra = "")
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:zm='urn:zentrik:movie' viewBox='0 0 200 "
           "60'>"
           "<text id='t' x='100' y='40' font-family='DejaVu Sans' font-size='24' fill='#102030'"
           " text-anchor='middle' "
           + extra + ">" + content + "</text></svg>";
}

TEST(Text, BoundTextShowsTheValueSet)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bound;   // movie with the binding
        std::string literal; // the same text written into the movie
    } cases[] = {
        {"on text", TextMovie("12:00", "zm:var='time'"), TextMovie("13:45:30")},
        {"on Inkscape's line tspan", TextMovie("<tspan x='100' y='40' zm:var='time'>12:00</tspan>"),
         TextMovie("<tspan x='100' y='40'>13:45:30</tspan>")},
        {"text holding the tspan",
         TextMovie("<tspan x='100' y='40'>12:00</tspan>", "zm:var='time'"),
         TextMovie("<tspan x='100' y='40'>13:45:30</tspan>")},
        {"escaped value", TextMovie("x", "zm:var='time'"), TextMovie("&lt;a&amp;b&gt;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // initial renders the bound movie untouched, and literal renders the expected text written
        // into the movie. bound gets the value set, and all three are rendered at 400 x 120.
        Player bound, literal, initial;
        Frame initialFrame = LoadAndRender(initial, dir.Write("initial.svg", c.bound), 400, 120);
        bound.LoadMovie(0, dir.Write("bound.svg", c.bound));
        // The escaped case sets raw markup characters. It must match the literal movie, where they
        // are written as entities, so the value is drawn as text and not parsed.
        bound.SetVariable("time", std::string(c.name) == std::string("escaped value") ? "<a&b>"
                                                                                      : "13:45:30");
        Frame got, want = LoadAndRender(literal, dir.Write("literal.svg", c.literal), 400, 120);
        ASSERT_TRUE(bound.Render(got, 400, 120));
        // Changing texts are drawn from the glyph cache, whole pixels apart: compare 4 x 4 means.
        Difference d = CompareBlocks(got, want, 4, 40);
        EXPECT_EQ(d.fractionAbove, 0) << "max block difference " << d.maxChannel;
        // At 400 x 120 there are 100 x 30 = 3000 blocks. The initial text must differ from the
        // wanted one in more than 30 of them, so the match above cannot come from two blank
        // frames.
        EXPECT_GT(CompareBlocks(initialFrame, want, 4, 40).fractionAbove, 0.01)
            << "the value must show";
        if (std::string(c.name) != "escaped value") {
            bound.SetVariable("time", "13:45:31");
            ASSERT_TRUE(bound.Render(got, 400, 120));
            // 0.002 of 3000 blocks is 6, so changing only the last digit must change more than 6
            // blocks.
            EXPECT_GT(CompareBlocks(got, want, 4, 40).fractionAbove, 0.002)
                << "one character off shows";
        }
    }
}

TEST(Text, InitialTextStaysUntilSetAndGetVariableReadsIt)
{
    TempDir dir;
    Player p;
    p.LoadMovie(0, dir.Write("m.svg", TextMovie("12:00", "zm:var='time'")));
    // Before any set, a bound variable reads as the text written in the movie, and an unknown one
    // reads as empty.
    EXPECT_EQ(p.GetVariable("time"), "12:00");
    EXPECT_EQ(p.GetVariable("other"), "");
    p.SetVariable("time", "");
    EXPECT_EQ(p.GetVariable("time"), "");
    p.SetVariable("other", "x"); // a variable nothing shows is kept all the same
    EXPECT_EQ(p.GetVariable("other"), "x");
}

TEST(Text, VisibleIfFollowsTheVariable)
{
    TempDir dir;
    std::string movie =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:zm='urn:zentrik:movie' viewBox='0 0 100 "
        "100'>"
        "<rect x='0' y='0' width='50' height='50' fill='#ff0000' zm:visible-if='Vmodv=true'/>"
        "<rect x='50' y='50' width='50' height='50' fill='#0000ff' zm:visible-if='date'/></svg>";
    Player p;
    // Before any variable is set neither condition holds, so both squares are transparent.
    Frame f = LoadAndRender(p, dir.Write("m.svg", movie), 100, 100);
    EXPECT_TRUE(IsClear(f, 25, 25));
    EXPECT_TRUE(IsClear(f, 75, 75));
    p.SetVariable("Vmodv", "true");
    p.SetVariable("date", "13.12.2026");
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsColour(f, 25, 25, 255, 0, 0));
    EXPECT_TRUE(IsColour(f, 75, 75, 0, 0, 255));
    // 'True' does not equal 'true', and an empty date hides the square that only needs the
    // variable to have a value.
    p.SetVariable("Vmodv", "True");
    p.SetVariable("date", "");
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsClear(f, 25, 25)) << "values compare exactly";
    EXPECT_TRUE(IsClear(f, 75, 75));
}

TEST(Stage, ScaleModesPlaceTheStage)
{
    // fixtures/stage.svg: a 200 x 100 red stage with a 20 x 20 blue mark at its top left,
    // rendered into 400 x 400.
    struct Probe {
        int x, y;
        char what; // r red, b blue, c clear
    };
    // The 200 x 100 stage goes into 400 x 400. Mode 0 scales by 2 to 400 x 200, centred at y
    // 100..300, with the mark at 0..40, 100..140. Mode 1 fills the frame: every probed corner is
    // red and the mark is not at the top left. Mode 2 stretches by 2 and 4, so the mark becomes 40
    // x 80. Mode 3 keeps 200 x 100 centred at x 100..300, y 150..250, with the mark at 100..120,
    // 150..170.
    struct Case {
        int mode;
        std::vector<Probe> probes;
    } cases[] = {
        {0,
         {{200, 99, 'c'},
          {200, 101, 'r'},
          {200, 298, 'r'},
          {200, 301, 'c'},
          {39, 139, 'b'},
          {41, 141, 'r'}}},
        {1, {{200, 5, 'r'}, {200, 395, 'r'}, {5, 5, 'r'}, {395, 395, 'r'}}},
        {2, {{200, 5, 'r'}, {395, 395, 'r'}, {39, 79, 'b'}, {41, 79, 'r'}, {39, 81, 'r'}}},
        {3,
         {{99, 200, 'c'},
          {101, 151, 'b'},
          {119, 169, 'b'},
          {121, 171, 'r'},
          {299, 249, 'r'},
          {301, 200, 'c'},
          {200, 149, 'c'},
          {200, 251, 'c'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale mode " + std::to_string(c.mode));
        Player p;
        Frame f = LoadAndRender(p, Fixture("stage.svg"), 400, 400, c.mode);
        for (const Probe& pr : c.probes) {
            // The probe letter picks the check: c for clear, r for red and anything else for blue.
            bool ok = pr.what == 'c'   ? IsClear(f, pr.x, pr.y)
                      : pr.what == 'r' ? IsColour(f, pr.x, pr.y, 255, 0, 0)
                                       : IsColour(f, pr.x, pr.y, 0, 0, 255);
            EXPECT_TRUE(ok) << "expected '" << pr.what << "' at " << pr.x << "," << pr.y;
        }
    }
}

TEST(Stage, NoScaleUsesDeviceIndependentPixels)
{
    Player p;
    p.LoadMovie(0, Fixture("stage.svg"));
    p.SetScaleMode(3);
    Frame f;
    // The last argument is the device pixel ratio. At 2.0 the unscaled stage is drawn at twice its
    // size, with the mark 40 x 40 starting at 200, 300.
    p.Render(f, 800, 800, 2.0);
    // 200 x 100 at twice the density, centred: x 200..600, y 300..500.
    EXPECT_TRUE(IsClear(f, 198, 400));
    EXPECT_TRUE(IsColour(f, 202, 302, 0, 0, 255));
    EXPECT_TRUE(IsColour(f, 202, 400, 255, 0, 0));
    EXPECT_TRUE(IsColour(f, 598, 400, 255, 0, 0));
    EXPECT_TRUE(IsClear(f, 400, 298));
}

// A red 10 x 10 PNG.
std::string RedPng(const TempDir& dir, const std::string& name)
{
    // Write creates the folders and an empty file, which cairo then overwrites with the PNG.
    std::string path = dir.Write(name, "");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
}

TEST(Stage, RelativeReferencesResolveAgainstBaseOnly)
{
    TempDir dir;
    RedPng(dir, "images/dot.png");
    RedPng(dir, "outside/dot.png");
    // The image covers the whole 100 x 100 view box, so its centre shows whether it loaded.
    auto movieWith = [&](const std::string& href) {
        return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
               "viewBox='0 0 100 100'><image x='0' y='0' width='100' height='100' xlink:href='"
               + href + "'/></svg>";
    };
    std::string movie = dir.Write("movies/m.svg", movieWith("dot.png"));
    // Only a file URL naming the image's folder, with or without a trailing slash, lets dot.png
    // show. The movie's own folder, no Base, another scheme and references leaving Base all leave
    // the image out.
    struct Case {
        const char* name;
        std::string movie;
        std::string base;
        bool shown;
    } cases[] = {
        {"Base names the image's folder", movie, "file://" + (dir.Path() / "images").string(),
         true},
        {"trailing slash", movie, "file://" + (dir.Path() / "images").string() + "/", true},
        {"the movie's own folder is not a base", movie,
         "file://" + (dir.Path() / "movies").string(), false},
        {"no Base", movie, "", false},
        {"a Base that is no file URL", movie, "http://example.invalid/images", false},
        {"outside Base's folder", dir.Write("movies/up.svg", movieWith("../outside/dot.png")),
         "file://" + (dir.Path() / "images").string(), false},
        {"absolute path outside Base",
         dir.Write("movies/abs.svg",
                   movieWith("file://" + (dir.Path() / "outside/dot.png").string())),
         "file://" + (dir.Path() / "images").string(), false},
        {"network", dir.Write("movies/net.svg", movieWith("http://127.0.0.1:9/dot.png")),
         "file://" + (dir.Path() / "images").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.LoadMovie(0, c.movie);
        // Base is set after the load and still applies to the next render.
        p.SetBase(c.base);
        // A refused image does not fail the load.
        EXPECT_EQ(p.PercentLoaded(), 100);
        Frame f;
        p.Render(f, 100, 100);
        EXPECT_EQ(IsColour(f, 50, 50, 255, 0, 0), c.shown);
        // A refused image must leave the centre transparent, not drawn in some other colour.
        if (!c.shown) {
            EXPECT_TRUE(IsClear(f, 50, 50));
        }
    }
}

TEST(Stage, BaseOutlivesAReloadAndTakesEffectWhenChanged)
{
    TempDir dir;
    RedPng(dir, "old/dot.png");
    std::string movie =
        dir.Write("new/m.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
                               "<image width='100' height='100' href='dot.png'/></svg>");
    Player p;
    // A Base set before LoadMovie is kept through the load and is read back unchanged.
    p.SetBase("file://" + (dir.Path() / "old").string());
    p.LoadMovie(0, movie);
    EXPECT_EQ(p.Base(), "file://" + (dir.Path() / "old").string());
    Frame f;
    p.Render(f, 100, 100);
    EXPECT_TRUE(IsColour(f, 50, 50, 255, 0, 0)) << "the image comes from the old folder";
    // The new folder holds the movie but no dot.png. Once Base moves there, the image disappears
    // without a reload.
    p.SetBase("file://" + (dir.Path() / "new").string());
    ASSERT_TRUE(p.Render(f, 100, 100));
    EXPECT_TRUE(IsClear(f, 50, 50));
}

} // namespace
} // namespace zentrik::movie::testing
