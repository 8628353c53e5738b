// The "Addition " page: the edits' colour rule, Enter sending the edit's group, BBS with and
// without a clock, BBSh with and without the header movie, and the delay's floor.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"
#include "panel/pages/additions.h"
#include "panel/widgets/spin_edit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace zentrik::panel::testing {
namespace {

using Lines = std::vector<std::string>;

class AdditionsTest : public PanelTest {
protected:
    // The form shown on the "Addition " page.
    TWinT1& ShownOnAdditions()
    {
        WriteIni("[Position]\ntransmit=1\n");
        TWinT1& form = Form();
        ShowActivated(form);
        form.ui().PageC1->setCurrentIndex(1);
        EXPECT_EQ(form.ui().PageC1->currentIndex(), 1);
        journal_.lines.clear();
        return form;
    }
};

TEST_F(AdditionsTest, AnEditIsLightWhileEmptyAndWhiteWithText)
{
    WriteIni("[contrl]\nSet1=loaded\n");
    TWinT1& form = Form();
    const TWinT1Controls& ui = form.ui();
    // After the load: the loaded one white, the others light.
    EXPECT_TRUE(HasColour(ui.ESet1, SystemColour::Window));
    for (QLineEdit* edit : {ui.ESobj, ui.ESet2, ui.EH1, ui.EH2, ui.EH3})
        EXPECT_TRUE(HasColour(edit, SystemColour::Light3D)) << edit->objectName().toStdString();

    for (QLineEdit* edit : {ui.ESobj, ui.ESet1, ui.ESet2, ui.EH1, ui.EH2, ui.EH3}) {
        edit->clear();
        EXPECT_TRUE(HasColour(edit, SystemColour::Light3D));
        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_TRUE(HasColour(edit, SystemColour::Window)) << edit->objectName().toStdString();
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(HasColour(edit, SystemColour::Light3D)) << edit->objectName().toStdString();
    }
}

TEST_F(AdditionsTest, SendStoresTheTextsAndChimesOnlyWithAClock)
{
    TWinT1& form = ShownOnAdditions();
    remote_.running = true;
    form.ui().ESobj->setText(QStringLiteral("object"));
    form.ui().BBS->click();
    EXPECT_EQ(journal_.lines, Lines{"sleep 0"} + LongChime());
    EXPECT_NE(ReadIni().find("Sobj=object"), std::string::npos);

    // Enter in ESet2 with no clock: the store, then the box that says so, no chime.
    remote_.running = false;
    journal_.lines.clear();
    form.ui().ESet2->setFocus();
    QTest::keyClicks(form.ui().ESet2, QStringLiteral("two"));
    QTest::keyClick(form.ui().ESet2, Qt::Key_Return);
    EXPECT_EQ(journal_.lines,
              (Lines{"sleep 0", "message Clock is not started,\r Settings saved."}));
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Information);
    EXPECT_NE(ReadIni().find("Set2=two"), std::string::npos);

    // Other keys send nothing; Enter in a header edit does not store.
    journal_.lines.clear();
    QTest::keyClick(form.ui().ESet1, Qt::Key_Tab);
    QTest::keyClick(form.ui().ESobj, Qt::Key_Escape);
    EXPECT_TRUE(journal_.lines.empty());
}

// A store that fails is said as such: never "Settings saved", with or without a clock.
TEST_F(AdditionsTest, SendWhoseStoreFailsSaysSoAndNotSaved)
{
    TWinT1& form = ShownOnAdditions();
    // A folder where the file belongs: no write can replace it, whoever runs the test.
    std::filesystem::remove(settingsFolder_ / "Vantor.ini");
    std::filesystem::create_directories(settingsFolder_ / "Vantor.ini");
    for (const bool running : {false, true}) {
        remote_.running = running;
        journal_.lines.clear();
        form.ui().BBS->click();
        EXPECT_EQ(journal_.lines,
                  (Lines{"sleep 0", "message Unable to write to "
                                        + (settingsFolder_ / "Vantor.ini").string()}))
            << (running ? "with a clock" : "without a clock");
        EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Error);
    }
}

TEST_F(AdditionsTest, SendToTheHeaderMovieSetsAllThreeVariables)
{
    InstallHeaderMovie();
    TWinT1& form = ShownOnAdditions();
    movie::Player& header = form.ui().SFlash1->player();
    ASSERT_EQ(header.PercentLoaded(), 100);
    form.ui().EH1->setText(QStringLiteral("first"));
    form.ui().EH2->setText(QStringLiteral("zweite \u00fc"));
    form.ui().EH3->setText(QString());
    const std::string before = ReadIni();

    form.ui().EH2->setFocus();
    QTest::keyClick(form.ui().EH2, Qt::Key_Enter);

    EXPECT_EQ(header.GetVariable("HSend1"), "first");
    EXPECT_EQ(header.GetVariable("HSend2"), "zweite \xc3\xbc");
    EXPECT_EQ(header.GetVariable("HSend3"), "");
    EXPECT_EQ(journal_.lines, LongChime() + Lines{"sleep 0"});
    // Nothing stored.
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(AdditionsTest, SendToAMissingHeaderMovieSaysSo)
{
    TWinT1& form = ShownOnAdditions();
    movie::Player& header = form.ui().SFlash1->player();
    ASSERT_LT(header.PercentLoaded(), 100);
    form.ui().EH1->setText(QStringLiteral("first"));
    form.ui().BBSh->click();
    EXPECT_EQ(journal_.lines, (Lines{"message Cannot find a top movie. \r", "sleep 0"}));
    EXPECT_EQ(dialogs_.boxes.back().icon, BoxIcon::Information);
    EXPECT_EQ(header.GetVariable("HSend1"), "");
}

TEST_F(AdditionsTest, TheDelayNeverGoesBelowZero)
{
    TWinT1& form = Form();
    widgets::SpinEdit* spin = form.ui().SpinEditEDelay;
    EXPECT_EQ(spin->value(), 2100);
    spin->setValue(100);
    spin->stepDown();
    EXPECT_EQ(spin->value(), 0);
    spin->stepDown();
    EXPECT_EQ(spin->value(), 0);
    spin->setValue(-300);
    EXPECT_EQ(spin->value(), 0);
    spin->stepUp();
    EXPECT_EQ(spin->value(), 100);
    // A stored negative value comes up as 0.
    DropForm();
    WriteIni("[contrl]\nEdelay=-500\n");
    EXPECT_EQ(Form().ui().SpinEditEDelay->value(), 0);
}

} // namespace
} // namespace zentrik::panel::testing
