// Movies that would freeze the clock are refused at load, each with a reason that points at the
// cause; rich but sane ones still load. (What accepted movies cost is measured in bench/movie.)
#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// The zm namespace carries the movie's own attributes (zm:var, zm:visible-if). The 200×200 viewBox
// bounds the coordinates the builders below produce.
const std::string kHead = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:zm='urn:zentrik:movie' "
                          "xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 200 200'>";

// Joins part(0) … part(n-1); n of zero or less gives an empty string.
template <typename F>
std::string Repeat(int n, F&& part)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += part(i);
    return s;
}

// Each text shows the `time` variable, so every one counts toward the live-text limit. Positions
// wrap inside the 200-unit box.
std::string Texts(int n)
{
    return Repeat(n, [](int i) {
        return "<text x='" + std::to_string(i % 200) + "' y='" + std::to_string(i * 7 % 200)
               + "' zm:var='time'>00:00</text>";
    });
}

// `extra` is spliced into each rect's attributes, for example a filter, so the same animated
// elements can also be made costly to draw.
std::string Animated(int n, const std::string& extra = "")
{
    return Repeat(n, [&](int i) {
        return "<rect x='" + std::to_string(i % 190) + "' width='10' height='10'" + extra
               + "><animate attributeName='opacity' values='0;1' dur='1s' "
                 "repeatCount='indefinite'/></rect>";
    });
}

// Static rectangles with no animation, which count only toward the element total and drawing cost.
std::string Rects(int n, const std::string& extra = "")
{
    return Repeat(n, [&](int i) {
        return "<rect x='" + std::to_string(i % 190) + "' y='" + std::to_string(i * 7 % 190)
               + "' width='10' height='10'" + extra + "/>";
    });
}

// `levels` of groups, each using the one below `fan` times: fan^levels drawn rectangles.
std::string FanOut(int levels, int fan)
{
    // l0 is the single leaf rectangle, and each level l groups `fan` uses of level l-1.
    // FanOut(5,10) draws 100000 rectangles and FanOut(3,10) draws 1000.
    std::string s = "<defs><rect id='l0' width='1' height='1'/>";
    for (int l = 1; l <= levels; ++l)
        s += "<g id='l" + std::to_string(l) + "'>"
             + Repeat(fan,
                      [&](int i) {
                          return "<use xlink:href='#l" + std::to_string(l - 1) + "' x='"
                                 + std::to_string(i) + "'/>";
                      })
             + "</g>";
    // Only the top level is drawn. Everything above sits in <defs>.
    return s + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/>";
}

std::string Path(int segments)
{
    // Each vertex is (37i mod 200, 91i mod 200), so consecutive points jump across the box rather
    // than tracing a smooth line.
    return "<path stroke='black' d='M0 0"
           + Repeat(segments,
                    [](int i) {
                        return " L" + std::to_string(i * 37 % 200) + " "
                               + std::to_string(i * 91 % 200);
                    })
           + "'/>";
}

// Every case that blurs references this filter as url(#b).
const std::string kBlur = "<defs><filter id='b'><feGaussianBlur stdDeviation='3'/></filter></defs>";

// The counted limits are tested just past their edge: 65 against 64, 20001 against 20000, and
// 70000 bytes against 64 KiB (65536). Blur, morphology, convolution, markers and fan-out are
// refused for their drawing cost rather than by a count. `says` is a fragment that must appear in
// the load error, which shows the reason names the cause, down to the costliest layer or part.
TEST(Budget, CostlyMoviesAreRefusedWithTheirCause)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"2000 live text fields", Texts(2000), "more than 64 texts showing variables"},
        {"many animated elements", Animated(65), "more than 64 animated elements"},
        {"many conditions",
         Repeat(65, [](int) { return std::string("<rect zm:visible-if='date'/>"); }),
         "more than 64 conditional elements"},
        {"elements beyond the count", Rects(20001), "more than 20000 elements"},
        {"animated elements that blur", kBlur + Animated(8, " filter='url(#b)'"),
         "a change of the movie would redraw"},
        {"live texts that blur", kBlur + "<g filter='url(#b)'>" + Texts(1) + Rects(4000) + "</g>",
         "the costliest layer is <g"},
        {"<use> fan-out", FanOut(5, 10), "drawing the movie once would take"},
        {"a blur on many elements", kBlur + Rects(100, " filter='url(#b)'"), "drawing the movie"},
        {"a style sheet blurring everything",
         kBlur + "<style>rect { filter: url(#b) }</style>" + Rects(100), "drawing the movie"},
        {"a wide morphology",
         "<defs><filter id='m'><feMorphology radius='20'/></filter></defs>"
             + Rects(8, " filter='url(#m)'"),
         "drawing the movie"},
        {"a huge convolution",
         "<defs><filter id='c'><feConvolveMatrix order='60'/></filter></defs>"
             + Rects(1, " filter='url(#c)'"),
         "drawing the movie"},
        {"a long text", "<text y='10'>" + std::string(5000, 'x') + "</text>", "<text"},
        {"a long self-crossing path", Path(3000), "the costliest part is <path"},
        {"markers on every vertex",
         "<defs><marker id='k'>" + Rects(300) + "</marker></defs><g marker-mid='url(#k)'>"
             + Path(400) + "</g>",
         "drawing the movie"},
        {"a cycle of <use>",
         "<g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g>",
         "references form a cycle"},
        {"a cycle through a clip path",
         "<clipPath id='c'><rect clip-path='url(#c)' width='1' height='1'/></clipPath>"
         "<rect clip-path='url(#c)' width='5' height='5'/>",
         "references form a cycle"},
        {"a huge style sheet", "<style>/*" + std::string(70000, 'x') + "*/</style>",
         "style sheets larger than 64 KiB"},
    };
    // Each case gets a fresh Player. A refused movie never reaches 100 percent loaded, and its
    // error must contain the expected phrase. The full error is printed when it does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.LoadMovie(0, dir.Write("m.svg", kHead + c.body + "</svg>"));
        EXPECT_LT(p.PercentLoaded(), 100);
        EXPECT_NE(p.LoadError().find(c.says), std::string::npos) << p.LoadError();
    }
}

// Each case sits inside the limits that the refused cases cross: 40 texts and 40 animations
// against 64, 8000 elements against 20000, and a fan-out of 1000 against 100000. The path has 1000
// segments against 3000, and the text is 1000 characters against 5000.
TEST(Budget, RichButSaneMoviesLoad)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"40 live text fields", Texts(40)},
        {"40 animated elements", Animated(40)},
        {"a dial of 8000 elements", Rects(8000)},
        {"<use> fan-out of 1000", FanOut(3, 10)},
        {"16 blurred shadows", kBlur + Rects(16, " filter='url(#b)'")},
        {"a long path", Path(1000)},
        {"a paragraph", "<text y='10'>" + std::string(1000, 'x') + "</text>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.LoadMovie(0, dir.Write("m.svg", kHead + c.body + "</svg>"));
        // The load error is printed only to explain an unexpected refusal.
        EXPECT_EQ(p.PercentLoaded(), 100) << p.LoadError();
    }
}

} // namespace
} // namespace zentrik::movie::testing
