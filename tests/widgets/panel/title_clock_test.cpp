// The title clock's texts with the locale's names and clock, and the form's tick.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/core/title_clock.h"

namespace zentrik::panel::testing {
namespace {

// Formats for a 24-hour clock with German month and day names, used by the caption tests.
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
    // Month 3, day 5 at 16:07:08 gives "März . 05 . Donnerstag" after the padded time, with the
    // month's name from the 1-based month.
    clock.Set(2026, 3, 5, 16, 7, 8);
    TitleTexts t = TitleClock(clock, German()).Tick();
    EXPECT_EQ(t.Caption, "       16:07:08            März . 05 . Donnerstag");
    EXPECT_EQ(t.MovieTime, "16:07:08");
    EXPECT_EQ(t.ApplicationTitle, "Zentrik CONTROL");

    // A 12-hour locale carries its designator, in the caption and in the movie's time.
    const platform::LocaleFormats twelve =
        platform::LocaleFormats::FromStrftime("%I:%M:%S %p", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    // Hour 16 in the 12-hour formats comes out as 04 with PM, in both MovieTime and Caption.
    t = TitleClock(clock, twelve).Tick();
    EXPECT_EQ(t.MovieTime, "04:07:08 PM");
    // No names are given to these formats, and the caption shows March and Thursday.
    EXPECT_EQ(t.Caption, "       04:07:08 PM            March . 05 . Thursday");
}

using TitleTick = PanelTest;

TEST_F(TitleTick, TheFormsCaptionTitleAndHeaderVariable)
{
    formats_ = German();
    TWinT1& f = MakeForm();
    // Until the first tick the application title stays at its starting value and the window title
    // is empty.
    EXPECT_EQ(f.applicationTitle(), "Dialdeck") << "before the first tick";
    EXPECT_TRUE(f.windowTitle().isEmpty());
    EXPECT_TRUE(Ui().TimerVremyaVzagoloke->isActive());
    EXPECT_EQ(Ui().TimerVremyaVzagoloke->interval(), 1000);

    // Calls the timer slot directly instead of waiting the 1000 ms interval, so the caption comes
    // from the fixture's clock.
    f.TimerVremyaVzagolokeTimer();
    EXPECT_EQ(f.windowTitle(),
              QString::fromUtf8("       04:05:06            Dezember . 13 . Sonntag"));
    EXPECT_EQ(f.applicationTitle(), "Zentrik CONTROL");
    EXPECT_EQ(Ui().SFlash1->player().GetVariable("time"), "04:05:06");
}

} // namespace
} // namespace zentrik::panel::testing
