// A day of the real clock lived in minutes; see CMakeLists.txt. Exits non-zero when a slot did
// not fire exactly once, Pauser did not start exactly once, the clock ended early, or its
// private dirty memory grew in the second half by more than noise.
#include "fake_day.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zentrik::testing {
namespace {

// Filled in by main from the command line before RUN_ALL_TESTS; the test only reads it.
FakeDayPlan gPlan;

using Soak = FakeDayE2E;

TEST_F(Soak, ADay)
{
    // The real duration is fake minutes over speed: 1440 minutes at x120 is 12.0 real minutes.
    std::printf("soak: %d fake minutes from %s at x%d (%.1f real minutes), slots at", gPlan.Minutes,
                gPlan.Start.c_str(), gPlan.Speed, gPlan.Minutes / static_cast<double>(gPlan.Speed));
    for (const std::string& time : gPlan.SlotTimes)
        std::printf(" %s", time.c_str());
    std::printf("\n");
    std::fflush(stdout);
    // The callback prints each start as it happens and flushes, so progress shows during the long
    // run.
    const FakeDayReport day = LiveDay(gPlan, [](const std::string& start) {
        std::printf("  %s\n", start.c_str());
        std::fflush(stdout);
    });
    // Stops the test if LiveDay already recorded a failure, so the report below is never read from
    // a broken day.
    ASSERT_FALSE(HasFailure());
    std::printf("the face showed after %.1f s: %s\n", day.StartSeconds,
                day.StartedInTime ? "in time" : "TOO LATE, or something was due before the day");

    for (const FakeDayReport::Slot& slot : day.Slots) {
        std::string notes;
        for (const std::string& note : slot.Notes)
            notes += " [" + note + "]";
        // A slot passes only if it fired once and left exactly one note, "-" followed by its
        // letter; slot B needs exactly {"-B"}.
        const bool ok = slot.Firings == 1 && slot.Notes.size() == 1
                        && slot.Notes[0] == std::string("-") + slot.Letter;
        std::printf("slot %c %s: fired %d, Notelet%s  %s\n", slot.Letter, slot.Time.c_str(),
                    slot.Firings, notes.empty() ? " never" : notes.c_str(), ok ? "ok" : "WRONG");
        EXPECT_TRUE(ok) << "slot " << slot.Letter;
    }
    std::printf("Chimer: %d starts (expected %zu)\n", day.ChimerStarts, day.Slots.size());
    std::printf("Pauser: %d starts (expected 1)\n", day.PauserStarts);
    for (const std::string& line : day.Unexpected)
        std::printf("unexpected start: %s\n", line.c_str());
    std::printf("clock %s\n", day.ClockAlive ? "still running at the end" : "ENDED EARLY");
    std::printf("private dirty:");
    for (const FakeDayReport::MemorySample& m : day.Memory)
        std::printf("  %ld kB at ~%s", m.PrivateDirtyKb, m.Moment.c_str());
    // %+ld prints the growth with its sign, so a shrink shows as negative.
    std::printf("\nsecond half: %+ld kB (noise up to %ld kB): %s\n", day.SecondHalfGrowthKb(),
                day.NoiseKb(), day.MemorySteady() ? "steady" : "GROWS");
    std::fflush(stdout);

    EXPECT_TRUE(day.StartedInTime);
    // One Chimer start is expected for each slot.
    EXPECT_EQ(day.ChimerStarts, static_cast<int>(day.Slots.size()));
    EXPECT_EQ(day.PauserStarts, 1);
    EXPECT_TRUE(day.Unexpected.empty());
    EXPECT_TRUE(day.ClockAlive);
    EXPECT_EQ(day.Memory.size(), 3u);
    EXPECT_TRUE(day.MemorySteady());
}

} // namespace
} // namespace zentrik::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* usage =
        "usage: soak_bench [--hours H] [--speed S] [--start \"YYYY-MM-DD HH:MM:SS\"]\n"
        "  a fake day (24 h) from 23:50 the day before at x120 by default";
    zentrik::testing::FakeDayPlan& plan = zentrik::testing::gPlan;
    // Each option takes the next argument as its value. An unknown option, or one without a value,
    // prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        // Fractional hours are allowed: 1.5 becomes 90 fake minutes, with any remainder truncated.
        if (std::strcmp(argv[i], "--hours") == 0 && hasValue)
            plan.Minutes = static_cast<int>(std::atof(argv[++i]) * 60);
        else if (std::strcmp(argv[i], "--speed") == 0 && hasValue)
            plan.Speed = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--start") == 0 && hasValue)
            plan.Start = argv[++i];
        else {
            std::fprintf(stderr, "%s\n", usage);
            return 2;
        }
    }
    // Four slots need a quarter of an hour between them and the start, the end and each other.
    if (plan.Minutes < 75 || plan.Speed < 1 || !zentrik::testing::ParseLocalTime(plan.Start)) {
        std::fprintf(stderr, "%s\n  at least 1.25 fake hours\n", usage);
        return 2;
    }
    // Slot times are computed only after the plan has passed the checks above.
    plan.SlotTimes = plan.SpreadSlots(4);
    return RUN_ALL_TESTS();
}
