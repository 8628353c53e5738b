// The main window's layout: its size, every named control, the points a click must find on
// their controls, and the reusable widgets behaving as the panel's controls must.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"
#include "panel/desktop/help_about.h"
#include "panel/layout/panel_layout.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/spin_edit.h"
#include "panel/widgets/track_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <fstream>

namespace zentrik::panel::testing {
namespace {

using Layout = PanelTest;

TEST_F(Layout, ClientAreaAndTheFixedPlaces)
{
    TWinT1& f = MakeForm();
    f.show();
    EXPECT_EQ(f.size(), QSize(628, 419));
    // Equal minimum and maximum sizes mean the window cannot be resized, so any change to the
    // form's size constraints has to keep both at 628x419.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "the size is fixed";
    EXPECT_EQ(Ui().Pn1->geometry(), QRect(0, 0, 628, 145));
    EXPECT_EQ(Ui().SFlash1->geometry(), QRect(0, 0, 628, 145));
    EXPECT_EQ(Ui().FRW11->geometry(), QRect(0, 146, 628, 236)) << "from 146 to 382";
    // The editor spans x 4 to 621 and y 173 to 376, inside the pages' band of 146 to 382, so it
    // can cover a page without reaching the header above or the buttons below.
    EXPECT_EQ(Ui().RichEdit1->geometry(), QRect(4, 173, 617, 203));
    EXPECT_FALSE(Ui().RichEdit1->isVisible());
    // The send box is compared in form coordinates with the shared layout constant, so moving the
    // widget means moving the constant with it.
    EXPECT_EQ(Ui().SendBox->mapTo(&f, QPoint(0, 0)), layout::kSendBoxOrigin);
    // The editor covers the pages' content but not their tabs.
    const QRect tabs(Ui().PageC1->tabBar()->mapTo(&f, QPoint(0, 0)), Ui().PageC1->tabBar()->size());
    // QRect::bottom is top plus height minus one, so this holds only if the last row of tab pixels
    // lies at or above the editor's top edge, which keeps the tabs clickable while the editor is
    // open.
    EXPECT_LE(tabs.bottom(), 173);
    EXPECT_GE(Ui().TabSheet1->mapTo(&f, QPoint(0, 0)).y(), tabs.bottom());
}

// findChild matches on objectName, so each control must be created under exactly these names; the
// name streamed with a failure tells which one is missing.
TEST_F(Layout, EveryNamedControlExists)
{
    TWinT1& f = MakeForm();
    const char* const names[] = {"Pn1",          "SFlash1",       "FRW11",         "PageC1",
                                 "TabSheet1",    "TabSheet2",     "TabSheet4",     "SendBox",
                                 "LWhen",        "STadd",         "LabelStrtMuv",  "BBStartMuv",
                                 "EStrtMuv",     "StaticSendAdd", "ESobj",         "ESet1",
                                 "ESet2",        "BBS",           "StaticWithWin", "EH1",
                                 "EH2",          "EH3",           "BBSh",          "SpinEditEDelay",
                                 "EDelayLabel",  "Label17",       "BBopenAdd",     "EopenAdd",
                                 "GroupBox11",   "StaticText1",   "Button1",       "Button2",
                                 "Label1",       "Edit1",         "TrackBar1",     "ShowDate",
                                 "ShowSec",      "StaticText6",   "BBUnLoad",      "BBRun",
                                 "BBUnInst",     "CheckBoxBEEP",  "Image1",        "RichEdit1",
                                 "CheckWin",     "ChecWinLabel",  "Pn2",           "BBok",
                                 "BBprimenit",   "BBVremya",      "BBexit",        "Im12",
                                 "CheckVddd",    "CheckVccc",     "CheckVbbb",     "CheckVaaa",
                                 "TimeP1",       "TimeP2",        "TimeP3",        "TimeP4",
                                 "Date_1",       "Date_2",        "Date_3",        "Date_4",
                                 "Ez1",          "Ez2",           "Ez3",           "Ez4",
                                 "Es1",          "Es2",           "Es3",           "Es4",
                                 "BitBtn1",      "BitBtn2",       "BitBtn3",       "BitBtn4",
                                 "Eo1",          "Eo2",           "Eo3",           "Eo4",
                                 "CheckBoxAdd1", "CheckBoxAdd2",  "CheckBoxAdd3",  "CheckBoxAdd4",
                                 "LCap1",        "LCap2",         "LCap3",         "LCap4",
                                 "LFopen3",      "LFopen2",       "LFopen1",       "LFopen"};
    for (const char* name : names)
        EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
    // Timers are QObjects rather than widgets, so they need their own findChild type.
    for (const char* timer : {"TimerExit", "TimerVremyaVzagoloke", "TimerFl", "Timer1"})
        EXPECT_NE(f.findChild<QTimer*>(timer), nullptr) << timer;
    // The exit timer is created stopped with a 100 ms interval; Quit and OK start it, as the
    // lifecycle and editor tests check.
    EXPECT_EQ(Ui().TimerExit->interval(), 100);
    EXPECT_FALSE(Ui().TimerExit->isActive());
    // TimerFlGivesTheHeaderBackOnce times its waits against this 300 ms interval.
    EXPECT_EQ(Ui().TimerFl->interval(), 300);
    EXPECT_EQ(Ui().PageC1->tabText(0), "Control");
    // The second tab's text ends in a blank, and the comparison is exact.
    EXPECT_EQ(Ui().PageC1->tabText(1), "Addition ");
    EXPECT_EQ(Ui().PageC1->tabText(2), "Pos/Size/Terminate");
    // Captions set at creation, "\r" breaking them into lines.
    EXPECT_EQ(Ui().BBUnLoad->text(), "Close    \nClock   ");
    EXPECT_EQ(Ui().BBUnInst->text(), "Uninstall\n  Clock  ");
    EXPECT_EQ(Ui().BBRun->text(), "Restart  \nClock ");
    EXPECT_EQ(Ui().ChecWinLabel->text(), "        Auto run\nat Windows startup");
    // One letter per line gives both send buttons a vertical caption.
    EXPECT_EQ(Ui().BBS->text(), "S\ne\nn\nd");
    EXPECT_EQ(Ui().BBSh->text(), "S\ne\nn\nd");
    EXPECT_EQ(Ui().Rows[1].Daily->text(), "     Daily");
    // The messages' typing limit belongs to the alarm rows (MessageTyping tests it).
    EXPECT_TRUE(HasColour(Ui().CheckWin, SystemColour::BtnFace));
}

// Whether a click at `point` of the form lands on `control` (or a part of it).
bool Hits(TWinT1& f, QPoint point, QWidget* control)
{
    QWidget* hit = f.childAt(point);
    return hit != nullptr && (hit == control || control->isAncestorOf(hit));
}

TEST_F(Layout, EveryPointerPointLiesOnItsControl)
{
    // The empty Chimer file is the same one that makes the activation test show the beep column,
    // and it is written before the form is built because every row's Beep point is checked here.
    std::ofstream(app_ / "Chimer") << "";
    TWinT1& f = MakeForm();
    f.show();
    // childAt sees only shown, laid-out widgets, so the window must be exposed before any point is
    // tested.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // kRowPoints and Rows are indexed in parallel, with the top row at index 0.
        const layout::RowPoints& p = layout::kRowPoints[i];
        const AlarmRowControls& r = Ui().Rows[i];
        // The Daily label lies over the date's text, not over its box, where the point is.
        r.Daily->show();
        EXPECT_TRUE(Hits(f, p.Check, r.Check));
        EXPECT_TRUE(Hits(f, p.Time, r.Time));
        EXPECT_TRUE(Hits(f, p.Date, r.Date));
        // Hitting the picker as a whole would accept any part of it; this line pins the point to
        // the box that the click is meant to toggle.
        EXPECT_TRUE(Hits(f, p.Date, r.Date->box())) << "the date's point is its box";
        EXPECT_TRUE(Hits(f, p.Message, r.Message));
        EXPECT_TRUE(Hits(f, p.FileButton, r.FileButton));
        EXPECT_TRUE(Hits(f, p.Beep, r.Beep));
    }
    // ClickAt in the editor tests uses the OK and Apply points, so these four points must stay on
    // their buttons.
    EXPECT_TRUE(Hits(f, layout::kOkPoint, Ui().BBok));
    EXPECT_TRUE(Hits(f, layout::kApplyPoint, Ui().BBprimenit));
    EXPECT_TRUE(Hits(f, layout::kChangeTimePoint, Ui().BBVremya));
    EXPECT_TRUE(Hits(f, layout::kQuitPoint, Ui().BBexit));
}

TEST_F(Layout, TabStopsOfTheRows)
{
    std::ofstream(app_ / "Chimer") << "";
    TWinT1& f = MakeForm();
    f.show();
    for (const AlarmRowControls& r : Ui().Rows) {
        // The Daily labels, the File edits and EStrtMuv take no Tab focus, so the walk below never
        // stops on them; FileEdit's own test checks the same policy on the bare widget.
        EXPECT_EQ(r.Daily->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(r.File->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_FALSE(Ui().EStrtMuv->focusPolicy() & Qt::TabFocus);
    // Row by row: switch, time, date, message, file button, beep box.
    const AlarmRowControls& r1 = Ui().Rows[0];
    const AlarmRowControls& r2 = Ui().Rows[1];
    // Keyboard focus follows Tab only in an exposed and active window; without these waits
    // focusWidget can stay null.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Each Tab is sent to whatever holds focus at that moment, so the walk follows the real tab
    // chain from the top row's switch.
    r1.Check->setFocus(Qt::OtherFocusReason);
    // The date's stop is the picker's box rather than the picker, and the last stop is the second
    // row's switch, which shows that one row's chain leads on to the next.
    const std::vector<QWidget*> expected{r1.Time,       r1.Date->box(), r1.Message,
                                         r1.FileButton, r1.Beep,        r2.Check};
    for (QWidget* stop : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // An ancestor is accepted because a composite control may hand focus to an inner child.
        EXPECT_TRUE(now == stop || stop->isAncestorOf(now))
            << "expected " << stop->objectName().toStdString() << ", got "
            << (now ? now->objectName().toStdString() + " (" + now->metaObject()->className() + ")"
                    : std::string("nothing"));
    }
}

TEST_F(Layout, TheAboutBox)
{
    TWinT1& f = MakeForm();
    TDlgA& about = f.about();
    EXPECT_EQ(about.size(), QSize(313, 203));
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.Label2->text(), "Version 1.2");
    EXPECT_EQ(about.Label3->text(), "for Windows XP");
    EXPECT_FALSE(about.Im->pixmap().isNull());
    EXPECT_FALSE(about.Im1->pixmap().isNull());
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
    // The click opens no window; the fixture's launcher_ records a single launch of kMakerAddress.
    about.Label6Click();
    ASSERT_EQ(launcher_.launches.size(), 1u);
    EXPECT_EQ(launcher_.launches[0].file, kMakerAddress);
}

TEST_F(Layout, ADarkThemeKeepsTextsReadable)
{
    // The old palette is kept for the end of the test, where restoring it also checks that a theme
    // change made while the panel runs reaches the editor.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(dark);
    TWinT1& f = MakeForm();
    // Contrast is the difference in HSL lightness, from 0 to 255; for example, grey 0x2b has
    // lightness 43 and grey 0xee has 238, which gives 195.
    auto contrast = [](const QColor& a, const QColor& b) {
        return std::abs(a.lightness() - b.lightness());
    };
    // Every pair of the four backgrounds and two text colours, as MapColour resolves them for the
    // dark palette, must differ by at least 120, and a failure prints both enum values.
    for (SystemColour background :
         {SystemColour::Window, SystemColour::BtnFace, SystemColour::Cream, SystemColour::Light3D})
        for (SystemColour text : {SystemColour::WindowText, SystemColour::DkShadow3D})
            EXPECT_GE(contrast(MapColour(background, dark), MapColour(text, dark)), 120)
                << int(background) << " / " << int(text);
    // Disabled grey text only needs a difference of 50 against the button face.
    EXPECT_GE(
        contrast(MapColour(SystemColour::BtnFace, dark), MapColour(SystemColour::GrayText, dark)),
        50);
    // The editor's cream follows the theme, and so does a theme changed while the panel runs.
    EXPECT_LT(Ui().RichEdit1->palette().color(QPalette::Base).lightness(), 80);
    QApplication::setPalette(saved);
    // Processing events after the palette is set lets the change notice reach the form, which is
    // how the editor's base goes back to cream.
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui().RichEdit1->palette().color(QPalette::Base), QColor(255, 251, 240));
    // The form is used only through the fixture, and the cast keeps the otherwise unused reference
    // from drawing a warning.
    static_cast<void>(f);
}

// ---- the reusable widgets ------------------------------------------------------------------

TEST(DatePicker, ReportsAChangeOnlyWhenAValueChanges)
{
    widgets::DatePicker picker;
    picker.setMinimumDate(QDate(2005, 10, 28));
    picker.setDate(QDate(2024, 6, 19));
    picker.setChecked(false);
    // The spy is attached after the setup, so the setup's own changes are not counted.
    QSignalSpy changed(&picker, &widgets::DatePicker::changed);

    // Setting the date and state the picker already has emits nothing.
    picker.setDate(QDate(2024, 6, 19));
    picker.setChecked(false);
    EXPECT_EQ(changed.count(), 0);
    picker.setDate(QDate(2024, 6, 20));
    EXPECT_EQ(changed.count(), 1);
    picker.setChecked(true);
    EXPECT_EQ(changed.count(), 2);
    // Clicking the box turns the checked picker off, and that is the third change.
    picker.box()->click();
    EXPECT_FALSE(picker.isChecked());
    EXPECT_EQ(changed.count(), 3) << "the user's click on the box is a change too";

    // A date before the minimum set above is clamped to that minimum.
    picker.setDate(QDate(2001, 1, 1));
    EXPECT_EQ(picker.date(), QDate(2005, 10, 28)) << "nothing before the earliest date";
    EXPECT_EQ(picker.sizeHint(), QSize(99, 21));
}

TEST(TrackBar, ZeroToTwentyFiveAndChangesOnlyOnChange)
{
    widgets::TrackBar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 25);
    EXPECT_EQ(bar.position(), 12) << "the designed position";
    QSignalSpy changed(&bar, &widgets::TrackBar::changed);
    // Setting the current position of 12 emits nothing; moving to 15 emits once and carries the
    // new value.
    bar.setPosition(12);
    EXPECT_EQ(changed.count(), 0);
    bar.setPosition(15);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 15);
    // Out-of-range values are clamped, 99 to 25 and -3 to 0, and each of these is a change, so the
    // count reaches 3 (15, 25, 0).
    bar.setPosition(99);
    EXPECT_EQ(bar.position(), 25);
    bar.setPosition(-3);
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(SpinEdit, StepsOfAHundredAndNoTyping)
{
    widgets::SpinEdit spin;
    spin.setValue(2100);
    QSignalSpy changed(&spin, &widgets::SpinEdit::changed);
    // From 2100, one step up gives 2200 and two steps down give 2000, so the step is 100; those
    // three steps are the three signals, and setValue(2000) adds none because the value is already
    // 2000.
    spin.stepUp();
    EXPECT_EQ(spin.value(), 2200);
    spin.stepDown();
    spin.stepDown();
    EXPECT_EQ(spin.value(), 2000);
    spin.setValue(2000);
    EXPECT_EQ(changed.count(), 3);
    spin.show();
    spin.setFocus();
    // Typing a digit while the spin has focus leaves the value unchanged.
    QTest::keyClicks(&spin, "5");
    EXPECT_EQ(spin.value(), 2000) << "typing is switched off";
}

TEST(FileEdit, CaretPastTheEndShowsTheEndAndTabSkipsIt)
{
    widgets::FileEdit edit;
    edit.resize(80, 21);
    // The path is far wider than 80 pixels, so the caret position decides which part of it shows.
    edit.setText("/a/very/long/folder/name/that/does/not/fit/Clock1.ksn");
    edit.SetCaret(0);
    EXPECT_EQ(edit.cursorPosition(), 0);
    // A caret far beyond the text is clamped to the text's length, which scrolls to the end of the
    // path.
    edit.SetCaret(12000);
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_FALSE(edit.focusPolicy() & Qt::TabFocus);
}

} // namespace
} // namespace zentrik::panel::testing
