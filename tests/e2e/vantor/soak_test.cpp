// Most of an hour of the real clock's day at sixty times the pace, across midnight: each armed
// slot fires once with its message and its sound, and Pauser starts once in the new day. The
// whole day is lived by bench/soak.
#include "fake_day.h"

namespace zentrik::testing {
namespace {

using FakeHour = FakeDayE2E;

TEST_F(FakeHour, EachSlotFiresOnceAndPauserStartsOnceAcrossMidnight)
{
    FakeDayPlan plan;
    plan.Start = "2026-06-09 23:48:00";
    plan.Minutes = 45;
    plan.Speed = 60;
    plan.SlotTimes = {"23:56", "00:20"}; // one on each side of midnight
    const FakeDayReport day = LiveDay(plan);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(day.StartedInTime) << "the clock took " << day.StartSeconds << " s to show";

    EXPECT_TRUE(day.ClockAlive);
    ASSERT_EQ(day.Slots.size(), 2u);
    for (const FakeDayReport::Slot& slot : day.Slots) {
        EXPECT_EQ(slot.Firings, 1) << "slot " << slot.Letter << " at " << slot.Time;
        EXPECT_EQ(slot.Notes, std::vector<std::string>{std::string("-") + slot.Letter})
            << "slot " << slot.Letter << " at " << slot.Time;
    }
    EXPECT_EQ(day.ChimerStarts, 2);
    EXPECT_EQ(day.PauserStarts, 1);
    EXPECT_TRUE(day.Unexpected.empty()) << day.Unexpected.front();
}

} // namespace
} // namespace zentrik::testing
