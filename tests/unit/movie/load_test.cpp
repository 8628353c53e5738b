// Loading: every shipped movie loads, every kind of bad input leaves an empty stage.
#include <chrono>
#include <filesystem>
#include <random>
#include <sys/stat.h>

#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// Tries every file in ZENTRIK_ASSETS named Select or ending in .ksn or .swf; each must load fully,
// with LoadError printed otherwise. If none is found the test is reported as skipped rather than
// passing with nothing checked.
TEST(Load, EveryShippedMovieLoads)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZENTRIK_ASSETS)) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        if (name != "Select" && ext != ".ksn" && ext != ".swf")
            continue;
        SCOPED_TRACE(name);
        Player p;
        p.LoadMovie(0, entry.path().string());
        EXPECT_EQ(p.PercentLoaded(), 100) << p.LoadError();
        ++seen;
    }
    if (seen == 0)
        GTEST_SKIP() << "no shipped movies yet";
}

// Wraps one rect in `depth` nested groups; Nest(2) yields <svg ...><g><g><rect
// .../></g></g></svg>. The same builder makes the 5000-deep case that must fail and the 60-deep
// one that must load.
std::string Nest(int depth)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>";
    for (int i = 0; i < depth; ++i)
        s += "<g>";
    s += "<rect width='5' height='5'/>";
    for (int i = 0; i < depth; ++i)
        s += "</g>";
    return s + "</svg>";
}

// Creates a named pipe in the temp folder and returns its path, expecting mkfifo to return 0.
// Opening a FIFO for reading with no writer blocks, so the time limit below catches a loader that
// waits on it.
std::string Fifo(const TempDir& dir)
{
    std::string path = dir.Path("fifo.ksn");
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
}

TEST(Load, BadInputLeavesAnEmptyStage)
{
    TempDir dir;
    // 4096 bytes from an mt19937 seeded with 7, so the random input is the same on every run; each
    // byte is the low byte of one generator output.
    std::string random(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : random)
        c = static_cast<char>(rng());
    // 120000 empty groups of four characters each: a file under half a megabyte with a very large
    // element count.
    std::string many = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>";
    for (int i = 0; i < 120000; ++i)
        many += "<g/>";
    many += "</svg>";
    // A well-formed SVG that is large only in size: its comment holds 9 << 20 = 9,437,184 bytes of
    // 'x'.
    std::string huge = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><!--"
                       + std::string(9u << 20, 'x') + "--></svg>";
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1000, d 10000, so
    // the text would expand to 30,000 characters. The case expects the load to fail.
    const std::string bomb =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b "
        "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><text>&d;&d;&d;</text></svg>";
    // Declares an entity that names a local system file; the case expects the load to fail instead
    // of reading that file into the text.
    const std::string external =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><text>&x;</text></svg>";
    // A name for SCOPED_TRACE and the path given to LoadMovie. Most paths are written into the
    // temp folder as the array is built, and the FIFO is made there too.
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", (dir.Path() / "nothing.ksn").string()},
        {"a folder", dir.Path().string()},
        {"a FIFO", Fifo(dir)},
        {"a device", "/dev/zero"},
        {"empty file", dir.Write("empty.ksn", "")},
        {"Flash movie",
         dir.Write("fws.swf", std::string("FWS\x0a\x10\x00\x00\x00", 8) + std::string(64, '\0'))},
        {"compressed Flash movie",
         dir.Write("cws.swf", std::string("CWS\x0a", 4) + std::string(64, '\x78'))},
        {"LZMA Flash movie",
         dir.Write("zws.swf", std::string("ZWS\x0d", 4) + std::string(64, '\x5d'))},
        {"random bytes", dir.Write("random.ksn", random)},
        {"truncated",
         dir.Write("cut.ksn",
                   "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><g><rect")},
        {"malformed",
         dir.Write("bad.ksn",
                   "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><g></rect></svg>")},
        {"not SVG", dir.Write("html.ksn", "<html><body>clock</body></html>")},
        {"SVG name, no namespace",
         dir.Write("nons.ksn", "<svg viewBox='0 0 10 10'><rect width='5' height='5'/></svg>")},
        {"no stage size",
         dir.Write("nosize.ksn",
                   "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>")},
        {"vanishing stage",
         dir.Write("tiny.ksn",
                   "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1e-300 1e-300'/>")},
        {"broken viewBox",
         dir.Write("vb.ksn", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 -1 nan'/>")},
        {"enormous file", dir.Write("huge.ksn", huge)},
        {"too many elements", dir.Write("many.ksn", many)},
        {"deep nesting", dir.Write("deep.ksn", Nest(5000))},
        {"entity expansion bomb", dir.Write("bomb.ksn", bomb)},
        {"external entity", dir.Write("xxe.ksn", external)},
    };
    // For each bad input, a new Player must report less than 100 percent and a non-empty error. It
    // must still render the requested size as all-zero, transparent pixels within 10 seconds of
    // starting the load. Later calls on the empty stage must then do nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        auto start = std::chrono::steady_clock::now();
        p.LoadMovie(0, c.path);
        EXPECT_LT(p.PercentLoaded(), 100);
        EXPECT_FALSE(p.LoadError().empty());
        Frame f;
        // Render returns true here: the first render into an empty Frame counts as a change even
        // with no movie loaded.
        EXPECT_TRUE(p.Render(f, 64, 48));
        ASSERT_EQ(f.Width, 64);
        ASSERT_EQ(f.Height, 48);
        EXPECT_TRUE(std::all_of(f.Pixels.begin(), f.Pixels.end(), [](std::uint8_t b) {
            return b == 0;
        })) << "the stage stays empty and transparent";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // These target a stage with no clips or variables; Click at (10, 10) must report that
        // nothing was hit.
        p.TSetPropertyNum("hourhand", kPropertyRotation, 10);
        p.SetVariable("time", "12:00");
        EXPECT_FALSE(p.Click(10, 10));
    }
}

// Inputs near the limits that must still load: 60 nested groups, and a DOCTYPE holding only a
// public identifier with no internal entities. One Player loads both in turn.
TEST(Load, ModerateNestingAndAPlainDoctypeStillLoad)
{
    TempDir dir;
    Player p;
    p.LoadMovie(0, dir.Write("nest.svg", Nest(60)));
    EXPECT_EQ(p.PercentLoaded(), 100) << p.LoadError();
    p.LoadMovie(0, dir.Write("doctype.svg",
                             "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                             "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
                             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"));
    EXPECT_EQ(p.PercentLoaded(), 100) << p.LoadError();
}

// A failed load must drop the previous movie: the red pixel at (30, 10) from stage.svg has to be
// clear afterwards, and Render reports that change with true.
TEST(Load, AFailedLoadReplacesTheOldMovie)
{
    Player p;
    Frame f = LoadAndRender(p, Fixture("stage.svg"), 40, 20);
    EXPECT_TRUE(IsColour(f, 30, 10, 255, 0, 0));
    p.LoadMovie(0, Fixture("no-such-movie.ksn"));
    EXPECT_LT(p.PercentLoaded(), 100);
    ASSERT_TRUE(p.Render(f, 40, 20));
    EXPECT_TRUE(IsClear(f, 30, 10));
}

// LoadMovie queues the root's zm:onload command, with zm:onload-arg as its argument or "" without
// one, and calls the change notifier at least once. DispatchCommands hands each queued command to
// the callback once and empties the queue, so a second call adds nothing. A reload queues the
// command again.
TEST(Commands, LoadCommandIsSentOnceAfterEachLoad)
{
    TempDir dir;
    struct Case {
        const char* root;
        FSCommand want;
    } cases[] = {
        {"zm:onload='O'", {"O", ""}},
        {"zm:onload='Q' zm:onload-arg='strip'", {"Q", "strip"}},
    };
    for (const Case& c : cases) {
        Player p;
        // Each case writes m.svg anew in the same folder, replacing the last case's file.
        std::string path =
            dir.Write("m.svg", std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                                           "xmlns:zm='urn:zentrik:movie' viewBox='0 0 10 10' ")
                                   + c.root + "/>");
        int notified = 0;
        p.SetChangeNotifier([&] { ++notified; });
        p.LoadMovie(0, path);
        EXPECT_GE(notified, 1);
        std::vector<FSCommand> got;
        p.DispatchCommands([&](const FSCommand& cmd) { got.push_back(cmd); });
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Command, c.want.Command);
        EXPECT_EQ(got[0].Args, c.want.Args);
        p.DispatchCommands([&](const FSCommand& cmd) { got.push_back(cmd); });
        EXPECT_EQ(got.size(), 1u) << "sent once";
        p.LoadMovie(0, path);
        p.DispatchCommands([&](const FSCommand& cmd) { got.push_back(cmd); });
        EXPECT_EQ(got.size(), 2u) << "and again after a reload";
    }
}

// Scale mode 2 renders the buttons fixture at 400x200, twice its stage size. The click points lie
// in that frame's pixels, up to 380 across.
TEST(Commands, ClickSendsTheTopmostCommandUnderThePointer)
{
    Player p;
    p.LoadMovie(0, Fixture("buttons.svg"));
    // Empties the queue of anything the load put there, so each case below sees only what its own
    // click sends.
    p.DispatchCommands([](const FSCommand&) {});
    p.SetScaleMode(2);
    Frame f;
    p.Render(f, 400, 200); // twice the stage size
    struct Case {
        double x, y;
        const char* command; // nullptr: nothing there
        const char* arg;
    } cases[] = {
        {40, 40, "Fscmod", "0"},           // only the lower button
        {200, 60, "Urlr", "Clk/Help.hta"}, // both overlap: the upper wins
        {260, 100, "Urlr", "Clk/Help.hta"},
        {380, 20, nullptr, nullptr},  // no button
        {340, 150, nullptr, nullptr}, // a hidden button does not take clicks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        std::vector<FSCommand> got;
        // Click returns true exactly when the case expects a command to be queued.
        EXPECT_EQ(p.Click(c.x, c.y), c.command != nullptr);
        p.DispatchCommands([&](const FSCommand& cmd) { got.push_back(cmd); });
        if (!c.command) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Command, c.command);
        EXPECT_EQ(got[0].Args, c.arg);
    }
    // Setting mode to edit shows the hidden button; rendering again before the click lets it be
    // hit at (340, 150).
    p.SetVariable("mode", "edit");
    p.Render(f, 400, 200);
    EXPECT_TRUE(p.Click(340, 150)) << "shown again, it takes clicks";
    std::vector<FSCommand> got;
    p.DispatchCommands([&](const FSCommand& cmd) { got.push_back(cmd); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Command, "Flrest");
}

// Hover returns true over a button and restyles only that button at the next render. (20, 20)
// turns from 0x20 grey to white while the button at (100, 50) keeps 0x40. Hovering empty space
// returns false and restores the first button.
TEST(Commands, HoverStylesTheButtonUnderThePointer)
{
    Player p;
    Frame f = LoadAndRender(p, Fixture("buttons.svg"), 200, 100);
    EXPECT_TRUE(IsColour(f, 20, 20, 0x20, 0x20, 0x20));
    EXPECT_TRUE(p.Hover(20, 20));
    ASSERT_TRUE(p.Render(f, 200, 100));
    EXPECT_TRUE(IsColour(f, 20, 20, 255, 255, 255));
    EXPECT_TRUE(IsColour(f, 100, 50, 0x40, 0x40, 0x40)) << "only the hovered button";
    EXPECT_FALSE(p.Hover(190, 5));
    ASSERT_TRUE(p.Render(f, 200, 100));
    EXPECT_TRUE(IsColour(f, 20, 20, 0x20, 0x20, 0x20));
}

// The buttons a host offers to keyboards and screen readers: those a click could reach, named by
// their <title> or else by the words they show, where the last render put them (through the
// host's turns), pressed as a click would press them.
TEST(Commands, ButtonsAreListedNamedPlacedAndPressedAsClicksReachThem)
{
    // Before the first render Buttons is empty and Press fails, even for an id that exists.
    Player p;
    p.LoadMovie(0, Fixture("named_buttons.svg"));
    p.DispatchCommands([](const FSCommand&) {});
    EXPECT_TRUE(p.Buttons().empty()) << "nothing rendered yet";
    EXPECT_FALSE(p.Press("titled"));
    p.SetScaleMode(2);
    p.TSetPropertyNum("wordless", kPropertyRotation, 45);
    Frame f;
    ASSERT_TRUE(p.Render(f, 400, 200)); // twice the stage size

    // Titled, worded and wordless come back in that order; the hidden button is absent until mode
    // is set to edit.
    std::vector<MovieButton> buttons = p.Buttons();
    ASSERT_EQ(buttons.size(), 3u) << "the hidden one is left out";
    EXPECT_EQ(buttons[0].Id, "titled");
    EXPECT_EQ(buttons[0].Name, "Fit the header");
    EXPECT_EQ(buttons[0].Box, (FrameRect{20, 20, 200, 80}));
    EXPECT_EQ(buttons[1].Id, "worded");
    EXPECT_EQ(buttons[1].Name, "Open the help");
    // Worded's box is checked only loosely, as spanning x 160 to 280, since it is not given
    // exactly here.
    EXPECT_LE(buttons[1].Box.X, 160);
    EXPECT_GE(buttons[1].Box.X + buttons[1].Box.Width, 280);
    // For the box below: the turned square reaches 20·√2/2 ≈ 14.14 units from its centre, or 28.28
    // pixels at twice the size. With the centre at (320, 40) it spans 291.7 to 348.3 across and
    // 11.7 to 68.3 down, enclosed by {291, 11, 58, 58}.
    EXPECT_EQ(buttons[2].Id, "wordless");
    EXPECT_EQ(buttons[2].Name, "");
    // A 20-unit square turned 45 degrees about its centre (160, 20), at twice the size.
    EXPECT_EQ(buttons[2].Box, (FrameRect{291, 11, 58, 58}));

    // Pressed, even where another button lies over it, as a click on it would send.
    struct Case {
        const char* id;
        // The commands queued, concatenated as command(arg); "" means Press must send nothing and
        // return false, as for the hidden button and the unknown id "nothing".
        const char* sent; // the commands queued, as "command(arg)"
    } cases[] = {
        {"titled", "Fscmod(0)"},  {"worded", "Urlr(Clk/Help.hta)"},
        {"wordless", "Setfoc()"}, {"hidden", ""},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Press returns true exactly when it queued something.
        EXPECT_EQ(p.Press(c.id), *c.sent != '\0');
        std::string sent;
        p.DispatchCommands(
            [&](const FSCommand& cmd) { sent += cmd.Command + "(" + cmd.Args + ")"; });
        EXPECT_EQ(sent, c.sent);
    }

    // After mode is set to edit and a render runs, the hidden button is listed third of four.
    p.SetVariable("mode", "edit");
    p.Render(f, 400, 200);
    buttons = p.Buttons();
    ASSERT_EQ(buttons.size(), 4u) << "shown again, it is listed";
    EXPECT_EQ(buttons[2].Id, "hidden");
    // At twice the size this box is the stage rectangle at (150, 60), 40 wide and 30 high.
    EXPECT_EQ(buttons[2].Box, (FrameRect{300, 120, 80, 60}));
    EXPECT_TRUE(p.Press("hidden"));
}

} // namespace
} // namespace zentrik::movie::testing
