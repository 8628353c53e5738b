// The tunes' tones and pauses, beeps switched off, and the direct path through the modelled
// 8254 and speaker port.
#include "panel/core/beeps.h"
#include "tone_timeline.h"

#include <gtest/gtest.h>

namespace zentrik::panel::testing {
namespace {

using platform::SpeakerPorts;

using Event = Timeline::Event;
// T and P name the two kinds of timeline entry. A tone holds its frequency and its length in
// milliseconds; a pause holds its length in the second field and 0 in the third.
constexpr auto T = Event::Tone;
constexpr auto P = Event::Pause;

TEST(Tunes, TonesAndPausesInOrder)
{
    // Each tune is checked against the exact entries it leaves and against the total time waited,
    // which is the sum of every tone and pause: the short chime gives 50+57+50+57+70+57 = 341 ms.
    struct Case {
        const char* name;
        std::span<const TuneStep> tune;
        std::vector<Event> events;
        unsigned total;
    };
    const Case cases[] = {
        {"short chime",
         kShortChime,
         {{T, 2100, 50}, {P, 57, 0}, {T, 2244, 50}, {P, 57, 0}, {T, 3000, 70}, {P, 57, 0}},
         341},
        {"long chime",
         kLongChime,
         {{T, 2100, 57}, {P, 57, 0}, {T, 2244, 57}, {P, 57, 0}, {T, 3000, 300}, {P, 57, 0}},
         585},
        {"uninstall chime",
         kUninstallChime,
         {{T, 2244, 70},
          {P, 57, 0},
          {T, 1800, 70},
          {P, 70, 0},
          {T, 2320, 120},
          {T, 2370, 50},
          {P, 57, 0}},
         494},
    };
    for (const Case& c : cases) {
        Timeline timeline;
        // The same Timeline is passed as both of the first two arguments, so tones and pauses land
        // in one ordered list; the lambda reports beeps as switched on.
        ControlBeeps beeps(timeline, timeline, [] { return true; });
        beeps.Play(c.tune);
        EXPECT_EQ(timeline.events, c.events) << c.name;
        EXPECT_EQ(timeline.elapsedMs, c.total) << c.name;
    }
}

// With beeps off the tones vanish but the pauses between them are still waited, so a tune keeps
// its rhythm without the tone lengths: three pauses of 57 ms make 171 ms.
TEST(Tunes, BeepsOffStillPause)
{
    Timeline timeline;
    ControlBeeps beeps(timeline, timeline, [] { return false; });
    beeps.ShortChime();
    EXPECT_TRUE(timeline.Tones().empty());
    EXPECT_EQ(timeline.Pauses(), (std::vector<unsigned>{57, 57, 57}));
    EXPECT_EQ(timeline.elapsedMs, 171u);
    // The timeline is reset so the second tune's time is counted alone; the uninstall chime waits
    // only three pauses, 57, 70 and 57 ms, because its last two tones follow each other with no
    // pause between them.
    timeline = Timeline();
    beeps.UninstallChime();
    EXPECT_EQ(timeline.elapsedMs, 57u + 70 + 57);
}

TEST(DirectPath, DivisorsOfTheTimerClock)
{
    // Each frequency is paired with the divisor written to the modelled timer; the sounding
    // frequency is the timer clock divided back by that divisor, so it lands near the asked one
    // rather than exactly on it.
    for (const auto& [hz, divisor] : {std::pair{19u, 62799u}, {2100u, 568u}, {3000u, 397u}}) {
        Timeline timeline;
        ControlBeeps beeps(
            timeline, timeline, [] { return true; }, BeepPath::DirectPorts);
        beeps.SpeakerOn(hz);
        EXPECT_EQ(beeps.Ports().Divisor(), divisor) << hz;
        EXPECT_EQ(beeps.Ports().SoundingHz(), SpeakerPorts::kTimerClockHz / divisor);
    }
}

TEST(DirectPath, ThePortSequenceOfATone)
{
    Timeline timeline;
    ControlBeeps beeps(
        timeline, timeline, [] { return true; }, BeepPath::DirectPorts);
    using W = SpeakerPorts::Write;
    beeps.ControlBeep(2100, 50);
    // 568 = 0x238: gate and speaker on, the square-wave control word, low then high byte, off.
    EXPECT_EQ(
        beeps.Ports().Writes(),
        (std::vector<W>{{0x61, 0x03}, {0x43, 0xB6}, {0x42, 0x38}, {0x42, 0x02}, {0x61, 0x00}}));
    EXPECT_EQ(timeline.Tones(), (std::vector<std::pair<unsigned, unsigned>>{{2100, 50}}))
        << "the speaker's sounding frequency reaches the tone generator for the duration";

    // With the speaker already on, only the divisor is written.
    Timeline again;
    ControlBeeps on(
        again, again, [] { return true; }, BeepPath::DirectPorts);
    // The first SpeakerOn makes four writes: gate and speaker, control word, and both divisor
    // bytes. The second writes only 397 = 0x18D, as 0x8D then 0x01, which makes six writes in all.
    on.SpeakerOn(2100);
    on.SpeakerOn(3000);
    EXPECT_EQ(on.Ports().Writes().size(), 6u);
    EXPECT_EQ(on.Ports().Writes().back(), (W{0x42, 0x01}));
    EXPECT_EQ(on.Ports().SoundingHz(), SpeakerPorts::kTimerClockHz / 397);
}

TEST(DirectPath, EighteenHertzAndBelowIsSilentButWaits)
{
    // Frequencies up to 18 Hz get no divisor and no tone, yet the caller still waits the full 40
    // ms, so timing matches an audible beep.
    for (unsigned hz : {0u, 1u, 18u}) {
        Timeline timeline;
        ControlBeeps beeps(
            timeline, timeline, [] { return true; }, BeepPath::DirectPorts);
        beeps.ControlBeep(hz, 40);
        EXPECT_TRUE(timeline.Tones().empty()) << hz;
        EXPECT_EQ(timeline.Pauses(), std::vector<unsigned>{40}) << hz;
        // Only the switch-off is written.
        EXPECT_EQ(beeps.Ports().Writes(), (std::vector<SpeakerPorts::Write>{{0x61, 0x00}})) << hz;
    }
}

TEST(DirectPath, NothingWhileBeepsAreOff)
{
    Timeline timeline;
    ControlBeeps beeps(
        timeline, timeline, [] { return false; }, BeepPath::DirectPorts);
    // Unlike the tune path, the direct path with beeps off leaves not even a pause in the
    // timeline, writes no port, and reads port 0x61 as 0.
    beeps.ControlBeep(2100, 50);
    beeps.SpeakerOn(2100);
    beeps.PortWrite(0x61, 3);
    EXPECT_EQ(beeps.PortRead(0x61), 0);
    EXPECT_TRUE(beeps.Ports().Writes().empty());
    EXPECT_TRUE(timeline.events.empty());
}

} // namespace
} // namespace zentrik::panel::testing
