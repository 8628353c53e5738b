// Position, size, opacity, date and seconds: the track bar's arithmetic and what it sends, the
// activation rule, Set and End Pos/Size with and without a clock, and the date and seconds
// boxes that follow a mouse release only.
#include "panel_fixture.h"

#include "panel/layout/panel_layout.h"
#include "panel/pages/clock_handling.h"
#include "panel/widgets/track_bar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace zentrik::panel::testing {
namespace {

using Lines = std::vector<std::string>;

class ClockHandlingTest : public PanelTest {
protected:
    // The form shown on the "Pos/Size/Terminate" page, the journal empty.
    TWinT1& ShownOnPosSize()
    {
        TWinT1& form = Form();
        ShowActivated(form);
        form.ui().PageC1->setCurrentIndex(2);
        journal_.lines.clear();
        return form;
    }
};

TEST_F(ClockHandlingTest, TrackBarGivesTheOpacityValueAndSendsItsText)
{
    TWinT1& form = Form();
    journal_.lines.clear();
    remote_.running = true;
    struct Case {
        int position;
        int opacity;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 15}, Case{24, 245}, Case{25, 255}, Case{12, 125}}) {
        journal_.lines.clear();
        form.ui().TrackBar1->setPosition(c.position);
        EXPECT_EQ(form.state().Opacity, c.opacity);
        EXPECT_EQ(form.ui().Edit1->text(), QString::number(c.opacity));
        EXPECT_EQ(journal_.lines, (Lines{"sleep 0", "settext TEdit " + std::to_string(c.opacity)}));
    }
    // Without a clock the panel's own value still follows; nothing is sent or said.
    remote_.running = false;
    journal_.lines.clear();
    form.ui().TrackBar1->setPosition(3);
    EXPECT_EQ(form.ui().Edit1->text(), "35");
    EXPECT_EQ(journal_.lines, Lines{"sleep 0"});
    EXPECT_EQ(form.CollectValues().Opacity, 35);
}

TEST_F(ClockHandlingTest, ActivationPutsTheTrackBarAtTheStoredOpacityOverTen)
{
    struct Case {
        bool soundProgram;
        int stored;
        int position;
        int opacity;
        Lines sent;
    };
    const Case cases[] = {
        // 12 is where the track bar already stands: no change, 120 stays 120.
        {true, 120, 12, 120, {}},
        {true, 155, 15, 155, {"sleep 0", "settext TEdit 155"}},
        {true, 123, 12, 123, {}},
        {true, 0, 0, 5, {"sleep 0", "settext TEdit 5"}},
        {true, 255, 25, 255, {"sleep 0", "settext TEdit 255"}},
        // Without the sound program the track bar is left alone.
        {false, 155, 12, 155, {}},
    };
    for (const Case& c : cases) {
        DropForm(); // a fresh form per case
        remote_.running = true;
        std::filesystem::remove(app_ / "Chimer");
        if (c.soundProgram)
            Touch(app_ / "Chimer");
        WriteIni("[Main]\nOpacity=" + std::to_string(c.stored) + "\n");
        TWinT1& form = Form();
        EXPECT_EQ(form.ui().Edit1->text(), QString::number(c.stored));
        journal_.lines.clear();
        form.FormActivate();
        const std::string name = std::to_string(c.stored) + (c.soundProgram ? "" : " silent");
        EXPECT_EQ(form.ui().TrackBar1->position(), c.position) << name;
        EXPECT_EQ(form.state().Opacity, c.opacity) << name;
        EXPECT_EQ(form.ui().Edit1->text(), QString::number(c.opacity)) << name;
        EXPECT_EQ(journal_.lines, c.sent) << name;
    }
}

TEST_F(ClockHandlingTest, SetPosSizeWithAndWithoutAClock)
{
    TWinT1& form = Form();
    journal_.lines.clear();
    remote_.running = true;
    form.ui().Button1->click();
    EXPECT_EQ(journal_.lines, Lines{"posted Set Pos/Size"} + ShortChime());
    EXPECT_FALSE(form.ui().Button1->isEnabled());

    form.ui().Button1->setEnabled(true);
    remote_.running = false;
    journal_.lines.clear();
    form.ui().Button1->click();
    EXPECT_EQ(journal_.lines,
              Lines{"message Cannot find a clock.\rPlease restart the Clock. "} + ShortChime());
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Information);
    EXPECT_TRUE(form.ui().Button1->isEnabled());
}

TEST_F(ClockHandlingTest, EndPosSizeAlwaysEnablesSetPosSize)
{
    TWinT1& form = Form();
    for (bool running : {true, false}) {
        remote_.running = running;
        form.ui().Button1->setEnabled(false);
        journal_.lines.clear();
        form.ui().Button2->click();
        EXPECT_EQ(journal_.lines,
                  (running ? Lines{"posted Set TopScreen"} : Lines{}) + ShortChime())
            << running;
        EXPECT_TRUE(form.ui().Button1->isEnabled());
    }
    // Beeps off: the pauses stay, the tones go.
    form.ui().CheckBoxBEEP->setChecked(false);
    remote_.running = true;
    journal_.lines.clear();
    form.ui().Button2->click();
    EXPECT_EQ(journal_.lines, (Lines{"posted Set TopScreen", "sleep 57", "sleep 57", "sleep 57"}));
}

TEST_F(ClockHandlingTest, TheExitStoreEndsPosSizeEvenWithTheFrameDisabled)
{
    TWinT1& form = Form();
    remote_.running = true;
    form.ui().Button1->setEnabled(false);
    // As OK leaves the panel until it closes.
    form.ui().FRW11->setEnabled(false);
    journal_.lines.clear();
    ASSERT_TRUE(form.FormDestroy());
    EXPECT_EQ(journal_.Starting("posted"), Lines{"posted Set TopScreen"});
    EXPECT_TRUE(journal_.Starting("beep").empty());
}

TEST_F(ClockHandlingTest, DateAndSecondsFollowAMouseReleaseOnly)
{
    TWinT1& form = ShownOnPosSize();
    QCheckBox* date = form.ui().ShowDate;
    QCheckBox* sec = form.ui().ShowSec;
    const QPoint inside(8, date->height() / 2);
    remote_.running = true;
    const bool dateBefore = date->isChecked();

    QTest::mouseClick(date, Qt::LeftButton, {}, inside);
    EXPECT_EQ(date->isChecked(), !dateBefore);
    EXPECT_EQ(journal_.lines, Lines{"posted Date"});

    // A right click, or a left press let go outside the box: the clock's box toggles, ours not.
    journal_.lines.clear();
    QTest::mouseClick(date, Qt::RightButton, {}, inside);
    QTest::mousePress(date, Qt::LeftButton, {}, inside);
    EXPECT_EQ(journal_.lines, Lines{"posted Date"}) << "sent on the press";
    QTest::mouseRelease(date, Qt::LeftButton, {}, QPoint(-40, -40));
    EXPECT_EQ(date->isChecked(), !dateBefore);
    EXPECT_EQ(journal_.lines, (Lines{"posted Date", "posted Date"}));

    // The space bar toggles only ours.
    journal_.lines.clear();
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Space);
    EXPECT_EQ(date->isChecked(), dateBefore);
    EXPECT_TRUE(journal_.lines.empty());

    const bool secBefore = sec->isChecked();
    QTest::mouseClick(sec, Qt::LeftButton, {}, inside);
    EXPECT_EQ(sec->isChecked(), !secBefore);
    EXPECT_EQ(journal_.lines, Lines{"posted ShowTheSeconds/ LongTimeFormat"});

    // No clock: only our box, nothing said.
    remote_.running = false;
    journal_.lines.clear();
    QTest::mouseClick(sec, Qt::LeftButton, {}, inside);
    EXPECT_EQ(sec->isChecked(), secBefore);
    EXPECT_TRUE(journal_.lines.empty());
}

// A greyed box acts on nothing: with a skin that has no date (the panel greys ShowDate) and on a
// locked page, a click on either box sends nothing to the clock.
TEST_F(ClockHandlingTest, AGreyedBoxSendsNothing)
{
    TWinT1& form = ShownOnPosSize();
    QCheckBox* date = form.ui().ShowDate;
    QCheckBox* sec = form.ui().ShowSec;
    const QPoint inside(8, date->height() / 2);
    remote_.running = true;

    date->setEnabled(false); // as activation leaves it for a skin without a date
    journal_.lines.clear();
    QTest::mouseClick(date, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(journal_.lines.empty()) << "a greyed ShowDate flipped the clock's date";
    QTest::mouseClick(sec, Qt::LeftButton, {}, inside);
    EXPECT_EQ(journal_.lines, Lines{"posted ShowTheSeconds/ LongTimeFormat"});

    date->setEnabled(true);
    form.ControlLock();
    journal_.lines.clear();
    for (QCheckBox* box : {date, sec})
        QTest::mouseClick(box, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(journal_.lines.empty()) << "a locked page's box reached the clock";
    form.ControlUnlock();
}

// The subsystem needs no form: its context is enough, so it can be built and driven alone.
TEST(ClockHandlingAlone, BuildsOnItsContextAndActsThroughIt)
{
    Journal journal;
    Timeline timeline{&journal};
    RecordingRemote remote{&journal};
    RecordingDialogs dialogs{&journal};
    PanelServices services;
    services.Sleeper = &timeline;
    services.Tones = &timeline;
    services.Remote = &remote;
    services.Dialogs = &dialogs;
    QWidget window;
    TWinT1Controls ui;
    BuildLayout(&window, ui);
    PanelState state;
    KeyboardFocusFlag focus;
    ControlBeeps beeps(
        timeline, timeline, [] { return false; }, BeepPath::KernelBeep);
    int locks = 0;
    PanelContext context{ui,
                         state,
                         services,
                         beeps,
                         focus,
                         window,
                         [&] { ++locks; },
                         [&] { --locks; },
                         [] { return true; },
                         [] { return std::string("Zentrik CONTROL"); },
                         [] {}};
    ClockHandling handling(context);

    remote.running = false;
    ui.Button1->click();
    // With the beeps off the short chime keeps only its pauses.
    const Lines pauses{"sleep 57", "sleep 57", "sleep 57"};
    EXPECT_EQ(journal.lines, Lines{"message " + std::string(kNoClockForPosSize)} + pauses);
    EXPECT_EQ(dialogs.boxes.back().caption, "Zentrik CONTROL");
    remote.running = true;
    journal.lines.clear();
    ui.Button1->click();
    EXPECT_EQ(journal.lines, Lines{"posted Set Pos/Size"} + pauses);
    EXPECT_FALSE(ui.Button1->isEnabled());
}

} // namespace
} // namespace zentrik::panel::testing
