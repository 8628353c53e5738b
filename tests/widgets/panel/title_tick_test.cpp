// The form's title clock: its caption, the application's title and the header movie's time.
#include "panel_fixture.h"

#include "german_formats.h"
#include "movie/qt/movie_widget.h"

namespace zentrik::panel::testing {
namespace {

using zentrik::testing::GermanFormats;

using TitleTick = PanelTest;

// Checks the form's starting titles and timer, then the caption, application title and header
// movie time after one tick with German formats.
TEST_F(TitleTick, TheFormsCaptionTitleAndHeaderVariable)
{
    formats_ = GermanFormats();
    TWinT1& f = MakeForm();
    EXPECT_EQ(f.applicationTitle(), "Dialdeck") << "before the first tick";
    EXPECT_TRUE(f.windowTitle().isEmpty());
    EXPECT_TRUE(Ui().TimerVremyaVzagoloke->isActive());
    EXPECT_EQ(Ui().TimerVremyaVzagoloke->interval(), 1000);

    // A direct call stands in for the 1000 ms timer, so one tick is enough to check all three
    // texts.
    f.TimerVremyaVzagolokeTimer();
    EXPECT_EQ(f.windowTitle(),
              QString::fromUtf8("       04:05:06            Dezember . 13 . Sonntag"));
    EXPECT_EQ(f.applicationTitle(), "Zentrik CONTROL");
    EXPECT_EQ(Ui().SFlash1->player().GetVariable("time"), "04:05:06");
}

} // namespace
} // namespace zentrik::panel::testing
