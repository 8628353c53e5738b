// The face driver's calls come from its own thread while the GUI thread renders. Run this
// binary once under ThreadSanitizer (see the comment in CMakeLists.txt).
#include <atomic>
#include <thread>

#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

TEST(Threads, SettersFromAnotherThreadWhileRendering)
{
    Player p;
    p.LoadMovie(0, Fixture("skin.ksn"));
    std::atomic<int> notified{0};
    p.SetChangeNotifier([&] { ++notified; });
    std::atomic<bool> done{false};
    std::atomic<int> renders{0};
    int last = 0;
    std::thread driver([&] {
        while (renders == 0)
            std::this_thread::yield();
        // Keep going until the GUI thread has rendered often in between.
        int i = 0;
        for (; i < 400 || (renders < 20 && i < 200000); ++i) {
            EXPECT_EQ(p.PercentLoaded(), 100);
            p.TSetPropertyNum("hourhand", kPropertyRotation, i * 0.5);
            p.TSetPropertyNum("minutehand", kPropertyRotation, i * 6.0);
            p.TSetPropertyNum("secondhand", kPropertyRotation, i * 6.0);
            p.TSetPropertyNum("secondhand", kPropertyVisibility, i % 2);
            p.SetVariable("time", std::to_string(i));
            p.SetVariable("date", i % 3 ? "13.12.2026" : "");
            (void)p.GetVariable("time");
            if (i % 100 == 0)
                p.SetScaleMode(i % 4);
        }
        last = i - 1;
        // The last cycle: what the GUI thread must end up showing.
        p.SetScaleMode(2);
        p.TSetPropertyNum("secondhand", kPropertyRotation, 90);
        p.TSetPropertyNum("secondhand", kPropertyVisibility, 1);
        done = true;
    });
    Frame f;
    while (!done) {
        if (p.Render(f, 116, 116))
            ++renders;
        p.Hover(58, 58);
        p.Click(58, 58);
    }
    driver.join();
    p.Render(f, 600, 600);
    EXPECT_GT(renders, 1);
    EXPECT_GT(notified.load(), 0);
    // The seconds hand points at 3: red right of the cap.
    EXPECT_TRUE(IsColour(f, 450, 300, 0xc0, 0x18, 0x18));
    EXPECT_EQ(p.GetVariable("time"), std::to_string(last));
}

TEST(Threads, ReloadingWhileAnotherThreadSetsAndRenders)
{
    Player p;
    std::atomic<bool> done{false};
    std::thread driver([&] {
        while (!done) {
            p.TSetPropertyNum("secondhand", kPropertyRotation, 30);
            p.SetVariable("time", "12:00");
            (void)p.PercentLoaded();
        }
    });
    Frame f;
    for (int i = 0; i < 30; ++i) {
        p.LoadMovie(0, Fixture(i % 3 == 2 ? "missing.ksn" : (i % 3 ? "pivots.svg" : "skin.ksn")));
        p.SetBase("file:///tmp/" + std::to_string(i % 2));
        p.Render(f, 64, 64);
        p.DispatchCommands([](const FSCommand&) {});
    }
    done = true;
    driver.join();
    EXPECT_LT(p.PercentLoaded(), 100); // the last load was of a missing file
}

} // namespace
} // namespace zentrik::movie::testing
