// The alarm rows of the "Control" page: the switch rule, the start-up refresh, the date rule
// with the Daily labels, the file choice and the pointer that follows the Tab key.
#include "panel_fixture.h"

#include "panel/desktop/colours.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/alarm_rows.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <fstream>
#include <functional>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;

// What a row shows, control by control.
struct RowLook {
    bool timeEnabled, dateEnabled, messageEnabled, fileButtonEnabled, fileEnabled, beepEnabled;
    SystemColour time, date, message, messageText, file, fileText, dailyText;
};

RowLook LookOf(const AlarmRowControls& r)
{
    auto colour = [](const QWidget* w) {
        for (SystemColour c : {SystemColour::Window, SystemColour::BtnFace})
            if (HasColour(w, c))
                return c;
        return SystemColour::Cream; // none of the two: a value no rule gives
    };
    auto text = [](const QWidget* w) {
        for (SystemColour c : {SystemColour::WindowText, SystemColour::GrayText})
            if (HasFontColour(w, c))
                return c;
        return SystemColour::Cream;
    };
    return {
        r.Time->isEnabled(), r.Date->isEnabled(), r.Message->isEnabled(), r.FileButton->isEnabled(),
        r.File->isEnabled(), r.Beep->isEnabled(), colour(r.Time),         colour(r.Date),
        colour(r.Message),   text(r.Message),     colour(r.File),         text(r.File),
        text(r.Daily)};
}

void ExpectLook(const AlarmRowControls& r, const RowLook& want, const std::string& where)
{
    const RowLook got = LookOf(r);
    SCOPED_TRACE(where);
    EXPECT_EQ(got.timeEnabled, want.timeEnabled);
    EXPECT_EQ(got.dateEnabled, want.dateEnabled);
    EXPECT_EQ(got.messageEnabled, want.messageEnabled);
    EXPECT_EQ(got.fileButtonEnabled, want.fileButtonEnabled);
    EXPECT_EQ(got.fileEnabled, want.fileEnabled);
    EXPECT_EQ(got.beepEnabled, want.beepEnabled);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.message, want.message);
    EXPECT_EQ(got.messageText, want.messageText);
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.fileText, want.fileText);
    EXPECT_EQ(got.dailyText, want.dailyText);
}

using S = SystemColour;
// Row on, date box ticked / clear; row off (whatever the date box).
constexpr RowLook kOnWithDate{true,      true,          true,         true,      true,
                              true,      S::Window,     S::Window,    S::Window, S::WindowText,
                              S::Window, S::WindowText, S::WindowText};
constexpr RowLook kOnDaily{true,      true,          true,         true,      true,
                           true,      S::Window,     S::BtnFace,   S::Window, S::WindowText,
                           S::Window, S::WindowText, S::WindowText};
constexpr RowLook kOff{false,      false,       false,      false,      true,
                       false,      S::BtnFace,  S::BtnFace, S::BtnFace, S::GrayText,
                       S::BtnFace, S::GrayText, S::GrayText};

void MakeExecutable(const fs::path& file)
{
    std::ofstream(file) << "#!/bin/sh\nexit 0\n";
    fs::permissions(file, fs::perms::owner_all);
}

// Runs `action` on the file dialog once it is up, from inside its modal loop.
void WhenDialogOpens(const std::function<void(QFileDialog&)>& action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        action(*dialog);
    });
    poll->start();
}

using SwitchRule = PanelTest;

TEST_F(SwitchRule, EveryRowFollowsItsSwitchWithItsDateBox)
{
    TWinT1& f = MakeForm();
    f.show();
    f.FormActivate();
    for (std::size_t i = 0; i < 4; ++i) {
        const AlarmRowControls& r = Ui().Rows[i];
        const std::string row = "row " + std::to_string(i + 1);
        ExpectLook(r, kOnDaily, row + " as loaded: on, no date");

        r.Check->click();
        ExpectLook(r, kOff, row + " switched off");
        EXPECT_TRUE(r.Check->isEnabled());
        r.File->setFocus();
        QTest::keyClicks(r.File, "/typed");
        EXPECT_EQ(r.File->text(), "/typed") << "the file edit of an off row still takes typing";

        r.Date->setChecked(true);
        EXPECT_FALSE(r.Date->isEnabled());
        r.Check->click();
        ExpectLook(r, kOnWithDate, row + " on again with its date box ticked");
        r.Date->setChecked(false);
        ExpectLook(r, kOnDaily, row + " date box cleared");
        EXPECT_TRUE(r.Daily->isVisible());

        // The other rows are not touched.
        for (std::size_t j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            EXPECT_TRUE(Ui().Rows[j].Message->isEnabled()) << row << " touched row " << j + 1;
        }
    }
}

TEST_F(SwitchRule, SettingTheSameStateRunsNothing)
{
    TWinT1& f = MakeForm();
    f.show();
    const AlarmRowControls& r = Ui().Rows[1];
    r.Message->setEnabled(false); // a state the rule would undo
    r.Check->setChecked(true);    // already ticked
    EXPECT_FALSE(r.Message->isEnabled());
}

using StartupRefresh = PanelTest;

TEST_F(StartupRefresh, ARowStoredOffGetsItsLookInThreeSteps)
{
    WriteIni("[vars]\nCheckVbbb=0\n");
    TWinT1& f = MakeForm();
    const AlarmRowControls& off = Ui().Rows[2];

    // The load: only the time picker follows the switch.
    EXPECT_FALSE(off.Time->isEnabled());
    EXPECT_TRUE(off.Date->isEnabled());
    EXPECT_TRUE(off.Message->isEnabled());
    EXPECT_TRUE(off.FileButton->isEnabled());
    EXPECT_TRUE(off.Beep->isEnabled());
    ASSERT_TRUE(Ui().Timer1->isActive()) << "Timer1 runs from the form's creation";
    EXPECT_EQ(Ui().Timer1->interval(), 200);

    // The activation: the date picker too.
    f.show();
    f.FormActivate();
    EXPECT_FALSE(off.Date->isEnabled());
    EXPECT_TRUE(off.Message->isEnabled());

    // The refresh, about 200 ms after the creation, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Ui().Timer1->isActive(); }, 2000));
    ExpectLook(off, kOff, "row 3 after the refresh");
    ExpectLook(Ui().Rows[0], kOnDaily, "row 1, on, keeps its look");
    ExpectLook(Ui().Rows[3], kOnDaily, "row 4, on, keeps its look");
}

TEST_F(StartupRefresh, LeavesThePickersEnabledStateAndTheDateColourOfOnRows)
{
    WriteIni("[vars]\nCheckVaaa=0\nDateVaaa=061924\n");
    TWinT1& f = MakeForm();
    f.show();
    f.FormActivate();
    SetColour(Ui().Rows[0].Date, SystemColour::BtnFace); // not what its ticked box says
    Ui().Rows[3].Time->setEnabled(true);
    f.alarmRows().Timer1Timer();
    EXPECT_TRUE(HasColour(Ui().Rows[0].Date, SystemColour::BtnFace));
    EXPECT_TRUE(Ui().Rows[3].Time->isEnabled());
    EXPECT_FALSE(Ui().Rows[3].FileButton->isEnabled());
    EXPECT_FALSE(Ui().Timer1->isActive());
}

using DateRule = PanelTest;

TEST_F(DateRule, TodayOnlyForARowThatHadNoDate)
{
    clock_.Set(2031, 3, 4, 10, 0, 0); // not the machine's date
    WriteIni("[vars]\nDateVaaa=061924\n");
    TWinT1& f = MakeForm();
    f.show();
    f.FormActivate();

    // Row 2 had none: ticking its box shows today, from the panel's clock.
    const AlarmRowControls& fresh = Ui().Rows[1];
    fresh.Date->setDate(QDate(2030, 1, 1));
    EXPECT_TRUE(fresh.Daily->isVisible());
    fresh.Date->setChecked(true);
    EXPECT_EQ(fresh.Date->date(), QDate(2031, 3, 4));
    EXPECT_TRUE(HasColour(fresh.Date, SystemColour::Window));
    EXPECT_FALSE(fresh.Daily->isVisible());
    // A date the user then picks stays.
    fresh.Date->setDate(QDate(2031, 5, 6));
    EXPECT_EQ(fresh.Date->date(), QDate(2031, 5, 6));
    fresh.Date->edit()->setFocus();
    QTest::keyClick(fresh.Date->edit(), Qt::Key_Up); // one step of its first field
    EXPECT_NE(fresh.Date->date(), QDate(2031, 3, 4));
    fresh.Date->setChecked(false);
    EXPECT_TRUE(HasColour(fresh.Date, SystemColour::BtnFace));
    EXPECT_TRUE(fresh.Daily->isVisible()) << "     Daily over a clear date box";
    EXPECT_EQ(fresh.Daily->text(), "     Daily");

    // Row 1 had one: clearing and ticking the box keeps the date on show.
    const AlarmRowControls& dated = Ui().Rows[0];
    ASSERT_EQ(dated.Date->date(), QDate(2024, 6, 19));
    dated.Date->setChecked(false);
    dated.Date->setChecked(true);
    EXPECT_EQ(dated.Date->date(), QDate(2024, 6, 19));
    EXPECT_FALSE(dated.Daily->isVisible());
}

TEST_F(DateRule, EarliestSelectableDate)
{
    MakeForm();
    for (const AlarmRowControls& r : Ui().Rows) {
        r.Date->setDate(QDate(2001, 1, 1));
        EXPECT_EQ(r.Date->date(), QDate(2005, 10, 28));
    }
}

// A date is kept with two digits of its year: the pickers end where those do, so what is
// stored comes back as the date the user picked.
TEST_F(DateRule, LatestSelectableDateComesBackFromTheFile)
{
    MakeForm();
    Ui().Rows[0].Check->setChecked(true);
    for (const auto& [picked, shown] :
         std::vector<std::pair<QDate, QDate>>{{QDate(2099, 12, 31), QDate(2099, 12, 31)},
                                              {QDate(2100, 1, 1), QDate(2099, 12, 31)},
                                              {QDate(2137, 6, 5), QDate(2099, 12, 31)}}) {
        Ui().Rows[0].Date->setChecked(true);
        Ui().Rows[0].Date->setDate(picked);
        EXPECT_EQ(Ui().Rows[0].Date->date(), shown) << picked.toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(Form().FullStore());
        form_.reset();
        MakeForm();
        Form().show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Ui().Rows[0].Date->isChecked(); }, 2000));
        EXPECT_EQ(Ui().Rows[0].Date->date(), shown) << "as stored";
    }
}

using FileChoice = PanelTest;

TEST_F(FileChoice, ConfirmedFromTheLastChosenFileOfAnyDialog)
{
    const fs::path skin = app_ / "Clk" / "Chosen skin.ksn";
    const fs::path script = root_ / "my alarm.sh";
    MakeExecutable(skin);
    MakeExecutable(script);
    TWinT1& f = MakeForm();
    f.show();
    f.state().LastChosenFile = skin.string(); // as the skin chooser leaves it

    bool seen = false;
    WhenDialogOpens([&](QFileDialog& dialog) {
        seen = true;
        EXPECT_EQ(dialog.objectName(), "OpenDialog1");
        EXPECT_FALSE(Ui().Pn1->isEnabled()) << "the header is off while the dialog is up";
        EXPECT_EQ(dialog.nameFilters(), QStringList{"All files (*)"});
        EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(skin.parent_path()));
        EXPECT_EQ(dialog.selectedFiles().value(0), QString::fromStdString(skin.string()));
        dialog.selectFile(QString::fromStdString(script.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    Ui().Rows[1].FileButton->click();
    ASSERT_TRUE(seen);
    widgets::FileEdit* file = Ui().Rows[1].File;
    EXPECT_EQ(file->text().toStdString(), script.string());
    EXPECT_EQ(file->cursorPosition(), file->text().size()) << "the caret shows the file's name";
    EXPECT_EQ(f.state().LastChosenFile, script.string());
    EXPECT_FALSE(Ui().Pn1->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ui().Pn1->isEnabled(); }, 1000));
    EXPECT_FALSE(Ui().TimerFl->isActive());
    for (std::size_t i : {0u, 2u, 3u})
        EXPECT_TRUE(Ui().Rows[i].File->text().isEmpty()) << "row " << i + 1;

    // The next dialog, of another row, starts there.
    WhenDialogOpens([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.selectedFiles().value(0), QString::fromStdString(script.string()));
        dialog.reject();
    });
    Ui().Rows[3].FileButton->click();
}

// Qt's own dialog, which takes the name of a file not written yet; a name with a line break
// cannot reach the clock as it is, and is refused with a box rather than changed.
TEST_F(FileChoice, QtsOwnDialogAndNoLineBreaks)
{
    const fs::path odd = root_ / "two\nlines.wav";
    std::ofstream(odd) << "x";
    TWinT1& f = MakeForm();
    f.show();
    bool native = true;
    WhenDialogOpens([&](QFileDialog& dialog) {
        native = !dialog.testOption(QFileDialog::DontUseNativeDialog);
        dialog.reject();
    });
    Ui().Rows[0].FileButton->click();
    EXPECT_FALSE(native);

    Ui().Rows[0].File->setText("/kept/as/it/was");
    f.alarmRows().TakeChosenFile(0, QString::fromStdString(odd.string()));
    EXPECT_EQ(Ui().Rows[0].File->text(), "/kept/as/it/was");
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, kLineBreakInFileName);
    EXPECT_NE(f.state().LastChosenFile, odd.string());
}

TEST_F(FileChoice, CancelledChangesOnlyTheHeaderForAMoment)
{
    TWinT1& f = MakeForm();
    f.show();
    Ui().Rows[0].File->setText("/kept/as/it/was");
    f.state().LastChosenFile = "/some/skin.ksn";
    WhenDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
    Ui().Rows[0].FileButton->click();
    EXPECT_EQ(Ui().Rows[0].File->text(), "/kept/as/it/was");
    EXPECT_EQ(f.state().LastChosenFile, "/some/skin.ksn");
    EXPECT_FALSE(Ui().Pn1->isEnabled());
    EXPECT_TRUE(Ui().TimerFl->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ui().Pn1->isEnabled(); }, 1000));
}

// The pointer follows the keyboard's focus onto the controls' fixed points, not the mouse's.
class PointerRule : public PanelTest {
protected:
    void SetUp() override
    {
        MakeExecutable(app_ / "Chimer"); // the beep column is part of the tab order then
        TWinT1& f = MakeForm();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.FormActivate();
        QApplication::processEvents();
    }
    QPoint At(QPoint client) { return Form().mapToGlobal(client); }
    void Park() { QCursor::setPos(Form().screen(), QPoint(3, 3)); }
    // A click as the window system delivers it (the keyboard-focus flag sees only such input).
    void Click(QWidget* w, QPoint at)
    {
        QTest::mouseClick(Form().windowHandle(), Qt::LeftButton, {}, w->mapTo(&Form(), at));
    }
};

TEST_F(PointerRule, TabAndShiftTabMoveItAClickDoesNot)
{
    const AlarmRowControls& top = Ui().Rows[0];
    const AlarmRowControls& second = Ui().Rows[1];
    top.Beep->setFocus();
    Park();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), second.Check);
    EXPECT_EQ(QCursor::pos(), At({16, 247}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(second.Time->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == second.Time);
    EXPECT_EQ(QCursor::pos(), At({36, 247}));

    // A click moves the focus but leaves the pointer where it is.
    Park();
    Click(second.Message, QPoint(150, 5));
    ASSERT_EQ(QApplication::focusWidget(), second.Message);
    EXPECT_EQ(QCursor::pos(), QPoint(3, 3));

    // On through the file button (the file edit is skipped) to the beep box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), second.FileButton);
    EXPECT_EQ(QCursor::pos(), At({412, 247}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), second.Beep);
    EXPECT_EQ(QCursor::pos(), At({608, 247}));

    // Shift+Tab moves it too.
    Park();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), second.FileButton);
    EXPECT_EQ(QCursor::pos(), At({412, 247}));

    // A click on a switch: no move either.
    Park();
    Click(Ui().Rows[3].Check, QPoint(3, 3));
    ASSERT_EQ(QApplication::focusWidget(), Ui().Rows[3].Check);
    EXPECT_EQ(QCursor::pos(), QPoint(3, 3));
}

using PointerAtStartUp = PanelTest;

TEST_F(PointerAtStartUp, TheActivationLeavesItOnTheTopRowsSwitch)
{
    TWinT1& f = MakeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), Ui().Rows[0].Check);
    EXPECT_EQ(QCursor::pos(), f.mapToGlobal(QPoint(16, 210)));
}

TEST_F(PointerRule, TheBottomButtonsPoints)
{
    const std::pair<QPushButton*, QPoint> buttons[] = {
        {Ui().BBok, {268, 399}},
        {Ui().BBprimenit, {364, 399}},
        {Ui().BBVremya, {468, 399}},
        {Ui().BBexit, {568, 399}},
    };
    for (const auto& [button, point] : buttons) {
        Park();
        Form().focusFlag().Set(true); // as a Tab key would leave it
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QCursor::pos(), At(point)) << button->objectName().toStdString();
        EXPECT_TRUE(button->rect().contains(button->mapFrom(&Form(), point)))
            << "the point lies on its button";
    }
    Park();
    Form().focusFlag().Set(false);
    Ui().BBok->setFocus(Qt::TabFocusReason);
    Ui().BBexit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QCursor::pos(), QPoint(3, 3)) << "without the flag nothing moves";
}

TEST_F(PointerRule, EveryRowControlsPointLiesOnIt)
{
    for (std::size_t i = 0; i < 4; ++i) {
        const AlarmRowControls& r = Ui().Rows[i];
        const layout::RowPoints& p = layout::kRowPoints[i];
        for (const auto& [w, point] : {std::pair<QWidget*, QPoint>{r.Check, p.Check},
                                       {r.Time, p.Time},
                                       {r.Date, p.Date},
                                       {r.Message, p.Message},
                                       {r.FileButton, p.FileButton},
                                       {r.Beep, p.Beep}}) {
            QPoint found;
            ASSERT_TRUE(Form().alarmRows().PointOf(w, found));
            EXPECT_EQ(found, point);
            EXPECT_TRUE(w->rect().contains(w->mapFrom(&Form(), point)))
                << w->objectName().toStdString() << " at " << point.x() << "," << point.y();
        }
    }
}

using MessageTyping = PanelTest;

TEST_F(MessageTyping, LimitedTo253TypedCharactersButLongerTextsStayWhole)
{
    const std::string stored(300, 'm');
    WriteIni("[vars]\nVVddd=" + stored + "\n");
    TWinT1& f = MakeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // A longer text from the settings file is kept whole, and typing cannot add to it; it can
    // still be shortened.
    QLineEdit* top = Ui().Rows[0].Message;
    EXPECT_EQ(top->text().size(), 300);
    top->setFocus();
    top->end(false);
    QTest::keyClicks(top, "xy");
    EXPECT_EQ(top->text().size(), 300);
    QTest::keyClick(top, Qt::Key_Backspace);
    EXPECT_EQ(top->text().size(), 299);

    // Typing stops at 253 characters.
    QLineEdit* second = Ui().Rows[1].Message;
    second->setText(QString(250, 'a'));
    second->setFocus();
    second->end(false);
    QTest::keyClicks(second, "bcdefg");
    EXPECT_EQ(second->text(), QString(250, 'a') + "bcd");
}

} // namespace
} // namespace zentrik::panel::testing
