// Activation, Quit, Change time, help and About, the power event and the header's re-enable
// timer.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"
#include "panel/desktop/gui_wait.h"
#include "panel/desktop/help_about.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/track_bar.h"
#include "platform/session/atoms.h"
#include "platform_helper.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWhatsThis>

#include <fstream>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using zentrik::testing::ScopedEnv;

using Activation = PanelTest;

TEST_F(Activation, TheBeepColumnOnlyWithTheSoundProgram)
{
    // Opacity=155 is read only once the Chimer file exists: before that the track bar keeps its
    // designed 12, and the beep column and its heading STadd stay hidden.
    WriteIni("[Main]\nOpacity=155\n");
    TWinT1& f = MakeForm();
    f.show();
    f.FormActivate();
    EXPECT_FALSE(Ui().STadd->isVisible());
    for (const AlarmRowControls& r : Ui().Rows)
        EXPECT_FALSE(r.Beep->isVisible());
    EXPECT_EQ(Ui().TrackBar1->position(), 12) << "left alone without the sound program";

    Touch(app_ / "Chimer");
    // A second activation picks up the new file, shows the column and sets the bar to 155 / 10,
    // which integer division makes 15.
    f.FormActivate();
    EXPECT_TRUE(Ui().STadd->isVisible());
    for (const AlarmRowControls& r : Ui().Rows)
        EXPECT_TRUE(r.Beep->isVisible());
    EXPECT_EQ(Ui().TrackBar1->position(), 15) << "155 / 10";
}

TEST_F(Activation, DatePickersFromTheDateStringsAndTheirRowsSwitches)
{
    // The one valid date string gives the top row a checked picker, while notadate and the missing
    // strings leave the other rows unchecked.
    WriteIni("[vars]\nDateVaaa=061924\nDateVccc=notadate\nCheckVbbb=0\nCheckVddd=1\n"
             "[Main]\nQQQ=0\n");
    TWinT1& f = MakeForm();
    f.show();
    f.FormActivate();
    const AlarmRowControls& top = Ui().Rows[0];
    EXPECT_TRUE(top.Date->isChecked());
    EXPECT_EQ(top.Date->date(), QDate(2024, 6, 19));
    // A dated picker is painted in the window colour and hides its Daily label, while an undated
    // one takes the button face and shows the label.
    EXPECT_TRUE(HasColour(top.Date, SystemColour::Window));
    EXPECT_FALSE(top.Daily->isVisible()) << "a row with a date shows it";
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(Ui().Rows[i].Date->isChecked()) << i;
        EXPECT_TRUE(HasColour(Ui().Rows[i].Date, SystemColour::BtnFace)) << i;
        EXPECT_TRUE(Ui().Rows[i].Daily->isVisible()) << i;
    }
    EXPECT_TRUE(Ui().Rows[0].Date->isEnabled());
    EXPECT_FALSE(Ui().Rows[2].Date->isEnabled()) << "row 3's switch CheckVbbb is off";
    EXPECT_FALSE(Ui().Rows[2].Time->isEnabled());
    EXPECT_FALSE(Ui().ShowDate->isEnabled()) << "QQQ=0";
    EXPECT_EQ(Ui().Rows[0].Time->displayFormat(), "HH:mm:");
}

TEST_F(Activation, TheTimeFormatWithoutTheUsersOwn)
{
    // With the user's own time format cleared, the locale's 12-hour strftime format becomes hh:mm
    // AP with the seconds dropped, so 1:30 PM reads back as 13:30.
    sTimeFormat_.reset();
    formats_ =
        platform::LocaleFormats::FromStrftime("%I:%M:%S %p", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    WriteIni("[vars]\nTimeVddd=1:30 PM\n");
    TWinT1& f = MakeForm();
    f.FormActivate();
    EXPECT_EQ(Ui().Rows[0].Time->displayFormat(), "hh:mm AP");
    EXPECT_EQ(Ui().Rows[0].Time->time(), QTime(13, 30));
}

TEST_F(Activation, TheHeaderMovieIsLoadedFromTheProgramFolder)
{
    // The header movie is read from app_/Clk: it must load in full, take that folder as a file URL
    // base, and have Vmodv set to "true".
    fs::copy_file(fs::path(ZENTRIK_ASSETS_DIR) / "Select", app_ / "Clk" / "Select");
    TWinT1& f = MakeForm();
    f.FormActivate();
    movie::Player& header = Ui().SFlash1->player();
    EXPECT_EQ(header.PercentLoaded(), 100);
    EXPECT_EQ(header.Base(), "file://" + (app_ / "Clk").string());
    EXPECT_EQ(header.GetVariable("Vmodv"), "true");
}

TEST_F(Activation, FocusEndsOnTheTopRowsSwitch)
{
    TWinT1& f = MakeForm();
    f.show();
    // focusWidget reports only for the active window, so the form is made active before activation
    // runs.
    QApplication::setActiveWindow(&f);
    f.FormActivate();
    EXPECT_EQ(QApplication::focusWidget(), Ui().Rows[0].Check);
}

using Commands = PanelTest;

TEST_F(Commands, QuitLocksAndClosesThroughTheExitTimer)
{
    TWinT1& f = MakeForm();
    f.show();
    // The atom exists before Quit, so the check at the end shows that closing removed it.
    platform::GlobalAddAtom("Halvik_OK");
    // One click disables the pages and all four bottom buttons and starts TimerExit, but the
    // window stays open until that timer fires, which must happen within 2 s.
    QTest::mouseClick(Ui().BBexit, Qt::LeftButton);
    for (QWidget* w : {static_cast<QWidget*>(Ui().PageC1), static_cast<QWidget*>(Ui().BBexit),
                       static_cast<QWidget*>(Ui().BBVremya), static_cast<QWidget*>(Ui().BBprimenit),
                       static_cast<QWidget*>(Ui().BBok)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(Ui().TimerExit->isActive());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 2000));
    EXPECT_EQ(platform::GlobalFindAtom("Halvik_OK"), 0) << "the close query deletes it";
}

TEST_F(Commands, ChangeTimeStartsTheDesktopsSettingsOrSaysThereIsNone)
{
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // With XDG_CURRENT_DESKTOP scoped to nullopt and PATH set to nothing but the test's bin
    // folder, the search can find only what the test puts there.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    {
        ScopedEnv path("PATH", bin.string());
        TWinT1& f = MakeForm();
        // Nothing is found, so one message box is shown, nothing is launched, and the button is
        // unlocked again.
        f.BBVremyaClick();
        ASSERT_EQ(dialogs_.boxes.size(), 1u);
        EXPECT_TRUE(launcher_.launches.empty());
        EXPECT_TRUE(Ui().BBVremya->isEnabled()) << "unlocked again";
    }
    // Once an xfce4-datetime-settings file exists on PATH, the same click launches it through
    // "winexec" without a box; Form() reuses the form built above.
    Touch(bin / "xfce4-datetime-settings");
    {
        ScopedEnv path("PATH", bin.string());
        dialogs_.boxes.clear();
        Form().BBVremyaClick();
        EXPECT_TRUE(dialogs_.boxes.empty());
        ASSERT_EQ(launcher_.launches.size(), 1u);
        EXPECT_EQ(launcher_.launches[0].how, "winexec");
        EXPECT_NE(launcher_.launches[0].file.find("xfce4-datetime-settings"), std::string::npos);
        EXPECT_TRUE(Ui().PageC1->isEnabled());
    }
}

TEST_F(Commands, F1OpensTheHelpDocumentWhereverTheFocusIs)
{
    TWinT1& f = MakeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::setActiveWindow(&f);
    // Focus sits on a row's message edit, yet F1 sent to the window still opens help.
    Ui().Rows[1].Message->setFocus();
    QTest::keyClick(f.windowHandle(), Qt::Key_F1);
    ASSERT_EQ(launcher_.launches.size(), 1u);
    EXPECT_EQ(launcher_.launches[0].how, "shell");
    EXPECT_EQ(launcher_.launches[0].file, (app_ / "Clk" / "Help.hta").string());
    EXPECT_EQ(launcher_.launches[0].show, platform::SW_RESTORE);

    // With the browsable twin installed, that is what opens.
    std::ofstream(app_ / "Clk" / "Help.html") << "<html></html>";
    QTest::keyClick(f.windowHandle(), Qt::Key_F1);
    ASSERT_EQ(launcher_.launches.size(), 2u);
    EXPECT_EQ(launcher_.launches[1].file, (app_ / "Clk" / "Help.html").string());
    // Other keys open nothing.
    QTest::keyClick(f.windowHandle(), Qt::Key_F2);
    EXPECT_EQ(launcher_.launches.size(), 2u);
}

TEST_F(Commands, AboutZentrikIsInThePanelsOwnMenuAndShowsTheBoxModally)
{
    TWinT1& f = MakeForm();
    f.show();
    QAction* about = nullptr;
    // The action is found by its text in the form's own window menu, and its data must be 1025.
    for (QAction* a : f.windowMenu().actions())
        if (a->text() == "About Zentrik")
            about = a;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->data().toInt(), 1025);
    bool sawModal = false;
    // The box runs modally, so trigger() returns only after it closes; the single shot fires
    // inside the modal loop, records whether the box was visible and modal, and then closes it
    // with OK.
    QTimer::singleShot(50, [&] {
        sawModal = f.about().isVisible() && f.about().isModal();
        f.about().OKBtn->click();
    });
    about->trigger();
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(f.about().isVisible());
}

TEST_F(Commands, APowerEventEndsTheLoopAndDeletesTheAtom)
{
    TWinT1& f = MakeForm();
    platform::GlobalAddAtom("Halvik_OK");
    // PowerBroadcast runs once exec starts and must end the loop with code 0; the guard exits with
    // 1 after 5 s, so a hang fails the test instead of blocking it.
    QTimer::singleShot(0, &f, [&f] { f.PowerBroadcast(); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(platform::GlobalFindAtom("Halvik_OK"), 0);
}

TEST_F(Commands, TimerFlGivesTheHeaderBackOnceAndIsNotPushedBack)
{
    TWinT1& f = MakeForm();
    Ui().Pn1->setEnabled(false);
    // The first start puts the tick at 300 ms and the second comes at 150 ms. Enabling within the
    // next 250 ms, that is by 400 ms, holds only if the second start did not restart the count,
    // since a restart would move the tick to 450 ms.
    f.StartTimerFl();
    // Half-way through the timer's interval: the moment the second start is about.
    QTest::qWait(150);
    // A second dialog within the 300 ms does not move the pending tick.
    f.StartTimerFl();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ui().Pn1->isEnabled(); }, 250));
    EXPECT_FALSE(Ui().TimerFl->isActive()) << "one tick per start";
}

TEST_F(Commands, TheTitleBarsHelpButtonOpensHelpWithoutTheQuestionMarkPointer)
{
    TWinT1& f = MakeForm();
    QEvent enter(QEvent::EnterWhatsThisMode);
    // Sending EnterWhatsThisMode stands for the title bar's help button: help must open, and the
    // form must not stay in question-mark mode.
    QCoreApplication::sendEvent(&f, &enter);
    ASSERT_EQ(launcher_.launches.size(), 1u);
    EXPECT_EQ(launcher_.launches[0].file, (app_ / "Clk" / "Help.hta").string());
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
}

} // namespace
} // namespace zentrik::panel::testing
