// Close, Restart and Uninstall, step by step: what the clock is sent, every pause in its place,
// the atoms, the store before the clock is asked to close, what is started, the boxes, and the
// controls locked during the action and free after it.
#include "panel_fixture.h"

#include "panel/pages/termination.h"
#include "panel/widgets/file_edit.h"
#include "platform/session/atoms.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
namespace p = platform;
using Lines = std::vector<std::string>;

// The journal line each forced end of the clock leaves; Close expects it twice, Restart once and
// Uninstall twice.
const std::string kKill = "kill TMainClkXP Corvell`s Vantor Clock";

// Each test drives one action button through the form from PanelTest and checks the fixture's
// journal of sleeps, messages and starts, the atoms and the widgets' enabled state.
class TerminationTest : public PanelTest {
protected:
    TerminationTest()
    {
        // Atoms are session-wide: each test starts without the ones it looks at.
        for (const char* name : {kClockAtom, "Halvik_OK"})
            while (p::Atom atom = p::GlobalFindAtom(name))
                p::GlobalDeleteAtom(atom);
    }

    // Whether everything the lock and the action disabled is enabled.
    bool AllEnabled(TWinT1& form) const
    {
        const TWinT1Controls& ui = form.ui();
        // Button1 is disabled by several tests before the click, so this list also proves the
        // action enables it again afterwards.
        for (QWidget* w : {static_cast<QWidget*>(ui.FRW11), static_cast<QWidget*>(ui.PageC1),
                           static_cast<QWidget*>(ui.BBexit), static_cast<QWidget*>(ui.BBVremya),
                           static_cast<QWidget*>(ui.BBprimenit), static_cast<QWidget*>(ui.BBok),
                           static_cast<QWidget*>(ui.BBUnLoad), static_cast<QWidget*>(ui.BBRun),
                           static_cast<QWidget*>(ui.Button1)})
            if (!w->isEnabled())
                return false;
        // True only when all nine widgets are enabled; a single disabled one makes it false.
        return true;
    }
    // While the clock is asked to close: the lock and the frame are on.
    void CheckLockedOnClose(TWinT1& form, QPushButton* action)
    {
        // Replaces any earlier onClose and records the lock state at the moment the clock is asked
        // to close, so "locked yes" lands right after "close". It captures the form by reference,
        // so the form must outlive the call.
        remote_.onClose = [this, &form, action] {
            journal_.Add(std::string("locked ")
                         + (!form.ui().FRW11->isEnabled() && !form.ui().PageC1->isEnabled()
                                    && !form.ui().BBok->isEnabled() && !action->isEnabled()
                                ? "yes"
                                : "no"));
        };
    }
};

TEST_F(TerminationTest, CloseAsksTheClockThenMakesSureItIsGone)
{
    TWinT1& form = Form();
    // With the clock reported running, the panel sends "close" before it starts its pauses and
    // kills.
    remote_.running = true;
    p::GlobalAddAtom(kClockAtom);
    // Disabled here so that AllEnabled afterwards shows the action re-enabled it.
    form.ui().Button1->setEnabled(false);
    CheckLockedOnClose(form, form.ui().BBUnLoad);
    journal_.lines.clear();

    form.ui().BBUnLoad->click();

    // A 500 ms pause, then two kill rounds, with 34 and 30 ms pauses after them, and the short
    // chime last.
    EXPECT_EQ(journal_.lines, (Lines{"close", "locked yes", "sleep 500", "sleep 0", kKill,
                                     "sleep 34", "sleep 0", kKill, "sleep 30", "sleep 0"}
                               + ShortChime()));
    EXPECT_EQ(p::GlobalFindAtom(kClockAtom), 0);
    EXPECT_TRUE(AllEnabled(form));
    // Close stores nothing.
    EXPECT_EQ(ReadIni(), "");
}

TEST_F(TerminationTest, CloseWithoutAClockSendsNothingAndStillClearsTheAtom)
{
    TWinT1& form = Form();
    p::GlobalAddAtom(kClockAtom);
    // With the chime box unchecked, the sequence ends in three 57 ms pauses where the running case
    // ended in ShortChime.
    form.ui().CheckBoxBEEP->setChecked(false);
    journal_.lines.clear();
    form.ui().BBUnLoad->click();
    // No "close" or "locked" line, since no clock is running; the pauses and both kills still
    // come.
    EXPECT_EQ(journal_.lines, (Lines{"sleep 500", "sleep 0", kKill, "sleep 34", "sleep 0", kKill,
                                     "sleep 30", "sleep 0", "sleep 57", "sleep 57", "sleep 57"}));
    EXPECT_EQ(p::GlobalFindAtom(kClockAtom), 0);
    EXPECT_TRUE(AllEnabled(form));
}

TEST_F(TerminationTest, RestartStoresFirstThenReplacesTheClock)
{
    TWinT1& form = Form();
    form.ui().EStrtMuv->setText(QString::fromStdString(P("Clk/Clock2.ksn")));
    // Both states run on one form: each pass deletes the settings file, re-adds the atom and
    // disables Button1 again, so neither pass inherits the other's results.
    for (bool running : {true, false}) {
        fs::remove(settingsFolder_ / "Vantor.ini");
        remote_.running = running;
        p::GlobalAddAtom(kClockAtom);
        form.ui().Button1->setEnabled(false);
        CheckLockedOnClose(form, form.ui().BBRun);
        // The clock, asked to close, finds the settings the panel shows already in the file.
        remote_.onClose = [this, on = remote_.onClose] {
            on();
            journal_.Add(ReadIni().find("Clk=" + P("Clk/Clock2.ksn")) != std::string::npos
                             ? "stored"
                             : "not stored");
        };
        journal_.lines.clear();

        form.ui().BBRun->click();

        const Lines asked = running ? Lines{"close", "locked yes", "stored"} : Lines{};
        // Restart pauses 90 ms before anything else, sends "close" only while the clock runs,
        // kills once, and starts the clock with a shell line before the chime.
        const Lines expected = Lines{"sleep 90"} + asked
                               + Lines{"sleep 500", "sleep 0",  kKill,     "sleep 20",
                                       "sleep 0",   "sleep 30", "sleep 0", "shell " + P("Vantor")}
                               + ShortChime();
        // Streaming `running` tells which pass failed.
        EXPECT_EQ(journal_.lines, expected) << running;
        EXPECT_NE(ReadIni().find("Clk=" + P("Clk/Clock2.ksn")), std::string::npos);
        EXPECT_EQ(p::GlobalFindAtom(kClockAtom), 0);
        EXPECT_TRUE(AllEnabled(form));
    }
}

// A settings path that cannot be written must stop Restart before the clock is touched: one
// message, with no close, kill or start.
TEST_F(TerminationTest, RestartWhoseStoreFailsLeavesTheClockAndFreesThePanel)
{
    TWinT1& form = Form();
    remote_.running = true;
    // A folder where the settings file should be: it cannot be written.
    fs::create_directories(settingsFolder_ / "Vantor.ini");
    journal_.lines.clear();
    form.ui().BBRun->click();
    ASSERT_EQ(journal_.Starting("message ").size(), 1u);
    EXPECT_TRUE(journal_.Starting("close").empty());
    EXPECT_TRUE(journal_.Starting("kill").empty());
    EXPECT_TRUE(journal_.Starting("shell").empty());
    EXPECT_TRUE(remote_.running);
    EXPECT_TRUE(AllEnabled(form));
}

TEST_F(TerminationTest, UninstallAnsweredNoOnlyChimes)
{
    TWinT1& form = Form();
    remote_.running = true;
    p::GlobalAddAtom("Halvik_OK");
    Touch(app_ / "Uninstall" / "unins000");
    journal_.lines.clear();
    form.ui().BBUnInst->click();
    // The uninstall chime comes before the question; answering no sends no kill and keeps both the
    // Halvik_OK atom and the running clock.
    EXPECT_EQ(journal_.lines,
              UninstallChime() + Lines{"confirm " + std::string(kUninstallQuestion)});
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Question);
    EXPECT_NE(p::GlobalFindAtom("Halvik_OK"), 0);
    EXPECT_TRUE(remote_.running);
}

TEST_F(TerminationTest, UninstallStartsTheUninstallerAndClosesThePanel)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    remote_.running = true;
    dialogs_.answerYes = true;
    p::GlobalAddAtom("Halvik_OK");
    p::GlobalAddAtom(kClockAtom);
    Touch(app_ / "Uninstall" / "unins000");
    // With both files present, only unins000 is started.
    Touch(app_ / "Uninstall" / "unins001");
    journal_.lines.clear();

    form.ui().BBUnInst->click();

    // Pauses of 120 ms come before the first kill round and again before the uninstaller starts.
    const Lines expected = UninstallChime()
                           + Lines{"confirm " + std::string(kUninstallQuestion),
                                   "sleep 120",
                                   "sleep 0",
                                   kKill,
                                   "sleep 20",
                                   "sleep 0",
                                   kKill,
                                   "sleep 0",
                                   "sleep 120",
                                   "sleep 0",
                                   "shell " + P("Uninstall/unins000")};
    EXPECT_EQ(journal_.lines, expected);
    EXPECT_EQ(p::GlobalFindAtom("Halvik_OK"), 0);
    // Uninstall ends the clock without deleting its atom.
    EXPECT_NE(p::GlobalFindAtom(kClockAtom), 0);
    // After starting the uninstaller the panel hides its form.
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TerminationTest, UninstallWithoutTheUninstallerSaysSoAndKeepsThePanel)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    dialogs_.answerYes = true;
    // Only unins001 exists, so the start of unins000 has to fail.
    Touch(app_ / "Uninstall" / "unins001");
    journal_.lines.clear();

    form.ui().BBUnInst->click();

    const std::string message = "message \xD0\xA1"
                                "annot find the uninstall program.\rDelete the directory manually.";
    const Lines expected = {message, "shell " + P("Uninstall/unins001"),
                            "shell " + P("Uninstall/unins000")};
    const Lines& all = journal_.lines;
    ASSERT_GE(all.size(), expected.size());
    // Only the last three lines are compared: the message, then the starts tried for unins001 and
    // unins000, in that order.
    EXPECT_EQ(Lines(all.end() - 3, all.end()), expected);
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::None);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
} // namespace zentrik::panel::testing
