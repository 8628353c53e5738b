// The title clock's texts with the locale's names and clock.
#include "german_formats.h"
#include "panel/core/title_clock.h"
#include "sim_clock.h"

#include <gtest/gtest.h>

namespace zentrik::panel::testing {
namespace {

using clock::testing::SimClock;
using zentrik::testing::GermanFormats;

TEST(TitleClock, CaptionWithTheLocalesNamesAndClock)
{
    SimClock clock;
    clock.Set(2026, 3, 5, 16, 7, 8);
    TitleTexts t = TitleClock(clock, GermanFormats()).Tick();
    EXPECT_EQ(t.Caption, "       16:07:08            März . 05 . Donnerstag");
    EXPECT_EQ(t.MovieTime, "16:07:08");
    EXPECT_EQ(t.ApplicationTitle, "Zentrik CONTROL");

    // A 12-hour locale carries its designator, in the caption and in the movie's time.
    const platform::LocaleFormats twelve =
        platform::LocaleFormats::FromStrftime("%I:%M:%S %p", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    t = TitleClock(clock, twelve).Tick();
    EXPECT_EQ(t.MovieTime, "04:07:08 PM");
    EXPECT_EQ(t.Caption, "       04:07:08 PM            March . 05 . Thursday");
}

} // namespace
} // namespace zentrik::panel::testing
