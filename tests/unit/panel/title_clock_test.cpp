// The title clock's texts with the locale's names and clock.
#include "panel/core/title_clock.h"
#include "sim_clock.h"

#include <gtest/gtest.h>

namespace zentrik::panel::testing {
namespace {

using clock::testing::SimClock;

platform::LocaleFormats German()
{
    platform::LocaleFormats f =
        platform::LocaleFormats::FromStrftime("%H:%M:%S", "%d.%m.%Y", "%I:%M:%S %p", "", "");
    f.longMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    f.longDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
    return f;
}

TEST(TitleClock, CaptionWithTheLocalesNamesAndClock)
{
    SimClock clock;
    clock.set(2026, 3, 5, 16, 7, 8);
    TitleTexts t = TitleClock(clock, German()).Tick();
    EXPECT_EQ(t.caption, "       16:07:08            März . 05 . Donnerstag");
    EXPECT_EQ(t.movieTime, "16:07:08");
    EXPECT_EQ(t.applicationTitle, "Zentrik CONTROL");

    // A 12-hour locale carries its designator, in the caption and in the movie's time.
    const platform::LocaleFormats twelve =
        platform::LocaleFormats::FromStrftime("%I:%M:%S %p", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    t = TitleClock(clock, twelve).Tick();
    EXPECT_EQ(t.movieTime, "04:07:08 PM");
    EXPECT_EQ(t.caption, "       04:07:08 PM            March . 05 . Thursday");
}

} // namespace
} // namespace zentrik::panel::testing
