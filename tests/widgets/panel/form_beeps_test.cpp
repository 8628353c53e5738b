// The form's chimes follow its "Beep" box: switched off, only the pauses stay.
#include "panel_fixture.h"

#include <QCheckBox>

namespace zentrik::panel::testing {
namespace {

using FormBeeps = PanelTest;

TEST_F(FormBeeps, FollowCheckBoxBeep)
{
    TWinT1& f = MakeForm();
    ASSERT_TRUE(Ui().CheckBoxBEEP->isChecked());
    f.beeps().ShortChime();
    EXPECT_EQ(timeline_.Tones().size(), 3u);
    timeline_.Clear();
    Ui().CheckBoxBEEP->setChecked(false);
    f.beeps().ShortChime();
    EXPECT_TRUE(timeline_.Tones().empty());
    EXPECT_EQ(timeline_.elapsedMs, 171u);
}

} // namespace
} // namespace zentrik::panel::testing
