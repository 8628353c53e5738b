// zentrik-skin as skin authors run it: a real process, its exit status, its output, its PNG.
#include <array>
#include <cstdio>
#include <sys/wait.h>

#include <cairo.h>

#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

struct ToolRun {
    int status = -1;
    std::string output;
};

// Runs the tool through the shell with stderr merged into output. Unlike the resources tests there
// is no time-out, and a death by signal reports -1. Arguments go into the command as given, so
// paths must be wrapped with Quote.
ToolRun Tool(const std::string& args)
{
    ToolRun r;
    std::string cmd = std::string(ZENTRIK_SKIN_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.output.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Single quotes keep a temp path with spaces as one shell word.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

TEST(SkinTool, CheckReportsWhatASkinLacks)
{
    TempDir dir;
    const std::string head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:zm='urn:zentrik:movie' viewBox='0 0 10 10'>";
    const std::string hands =
        "<g id='hourhand'/><g id='minutehand' zm:pivot='5 5'/><g id='secondhand'/>";
    const std::string time = "<text zm:var='time'>12:00</text>";
    // Each case gives a movie, the exit status check must return and a phrase its output must
    // contain. A missing date field is reported but still passes with status 0.
    struct Case {
        const char* name;
        std::string movie;
        int status;
        const char* says;
    } cases[] = {
        {"complete", head + hands + time + "<text zm:var='date'>d</text></svg>", 0, ": ok"},
        {"no date field is allowed", head + hands + time + "</svg>", 0,
         "no text shows the variable \"date\""},
        {"missing hand", head + "<g id='hourhand'/><g id='secondhand'/>" + time + "</svg>", 1,
         "no clip \"minutehand\""},
        {"hand inside defs",
         head + "<defs><g id='hourhand'/></defs><g id='minutehand'/><g id='secondhand'/>" + time
             + "</svg>",
         1, "\"hourhand\" is not drawn"},
        {"no time", head + hands + "</svg>", 1, "no text shows the variable \"time\""},
        {"unknown attribute", head + hands + "<text zm:variable='time'>x</text>" + time + "</svg>",
         1, "zm:variable"},
        {"does not load", "FWS" + std::string(20, '\1'), 1, "does not load"},
        {"an image outside its folder",
         head + hands + time + "<image href='../x.png' width='1' height='1'/></svg>", 1,
         "does not load \"../x.png\""},
        {"too costly", head + hands + time + "<text>" + std::string(5000, 'x') + "</text></svg>", 1,
         "drawing the movie once would take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same skin.ksn.
        ToolRun r = Tool("check " + Quote(dir.Write("skin.ksn", c.movie)));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(SkinTool, EveryShippedSkinPassesTheCheck)
{
    int seen = 0;
    // Looks for Clock1 to Clock5 and skips any that are absent. With none at all, the test is
    // reported as skipped rather than passed.
    for (int i = 1; i <= 5; ++i) {
        std::string skin = Asset("Clock" + std::to_string(i) + ".ksn");
        if (!std::filesystem::exists(skin))
            continue;
        ++seen;
        ToolRun r = Tool("check " + Quote(skin));
        EXPECT_EQ(r.status, 0) << r.output;
    }
    if (seen == 0)
        GTEST_SKIP() << "no shipped skins yet";
}

TEST(SkinTool, RenderDrawsTheSkinAtTheGivenTime)
{
    TempDir dir;
    std::string png = dir.Path("out.png");
    // Renders the fixture at a fixed time at 200 x 200, so the centre is at 100, 100 and the
    // probes below sit 40 pixels from it.
    ToolRun r = Tool("render " + Quote(Fixture("skin.ksn")) + " " + Quote(png)
                     + " --size 200x200 --time 03:00:00 --seconds off");
    ASSERT_EQ(r.status, 0) << r.output;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 200);
    Frame f;
    f.Width = cairo_image_surface_get_width(s);
    f.Height = cairo_image_surface_get_height(s);
    f.Stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    f.Pixels.assign(data, data + static_cast<size_t>(f.Stride) * f.Height);
    cairo_surface_destroy(s);
    // At three o'clock the hour hand points right, the minute hand up.
    EXPECT_TRUE(IsColour(f, 140, 100, 0x1a, 0x1a, 0x1a));
    EXPECT_TRUE(IsColour(f, 100, 40, 0x1a, 0x1a, 0x1a));
    // Left of centre, where the hour hand would point at nine, must not have the hand's colour.
    EXPECT_FALSE(IsColour(f, 60, 100, 0x1a, 0x1a, 0x1a));

    // Each of these must exit with status 2: a zero size, an hour past 23, an unknown seconds
    // value and an unknown option.
    for (const char* bad :
         {"--size 0x10", "--time 25:00:00", "--seconds maybe", "--frobnicate 1"}) {
        ToolRun b = Tool("render " + Quote(Fixture("skin.ksn")) + " " + Quote(png) + " " + bad);
        EXPECT_EQ(b.status, 2) << bad;
    }
    ToolRun missing = Tool("render " + Quote(dir.Path("none.ksn")) + " " + Quote(png));
    // A file that cannot be opened exits with 1, which is distinct from the 2 for bad usage.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
}

} // namespace
} // namespace zentrik::movie::testing
