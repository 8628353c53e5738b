// The form's title clock: its caption, the application's title and the header movie's time.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"

namespace zentrik::panel::testing {
namespace {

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

using TitleTick = PanelTest;

TEST_F(TitleTick, TheFormsCaptionTitleAndHeaderVariable)
{
    formats_ = German();
    TWinT1& f = MakeForm();
    EXPECT_EQ(f.applicationTitle(), "Dialdeck") << "before the first tick";
    EXPECT_TRUE(f.windowTitle().isEmpty());
    EXPECT_TRUE(ui().TimerVremyaVzagoloke->isActive());
    EXPECT_EQ(ui().TimerVremyaVzagoloke->interval(), 1000);

    f.TimerVremyaVzagolokeTimer();
    EXPECT_EQ(f.windowTitle(),
              QString::fromUtf8("       04:05:06            Dezember . 13 . Sonntag"));
    EXPECT_EQ(f.applicationTitle(), "Zentrik CONTROL");
    EXPECT_EQ(ui().SFlash1->player().GetVariable("time"), "04:05:06");
}

} // namespace
} // namespace zentrik::panel::testing
