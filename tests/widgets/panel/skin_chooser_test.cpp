// The skin chooser: its dialog's folder and filters, a chosen file (also one that does not
// exist) put into EStrtMuv and the clock restarted on it, Cancel changing nothing, the header
// given back 300 ms after the dialog in either case, and the label's hover colours.
#include "panel_fixture.h"

#include "panel/desktop/colours.h"
#include "panel/pages/skin_chooser.h"
#include "panel/widgets/file_edit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class SkinChooserTest : public PanelTest {
protected:
    struct Seen {
        bool dialog = false;
        std::string folder;
        QStringList filters;
        bool headerEnabled = true;
    };

    // Presses BBStartMuv and answers its dialog: with `file` (typed) or, when empty, Cancel.
    Seen Choose(TWinT1& form, const QString& file)
    {
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != u"OpenDialogSWF")
                return;
            seen.dialog = true;
            seen.folder = dialog->directory().absolutePath().toStdString();
            seen.filters = dialog->nameFilters();
            seen.headerEnabled = form.ui().Pn1->isEnabled();
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        form.ui().BBStartMuv->click();
        return seen;
    }
};

TEST_F(SkinChooserTest, AChosenFileRestartsTheClockWithIt)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    remote_.running = true;
    journal_.lines.clear();
    // Typed, not there: taken as it is.
    const std::string chosen = P("Clk/Mine.swf");

    const Seen seen = Choose(form, QString::fromStdString(chosen));

    ASSERT_TRUE(seen.dialog);
    EXPECT_EQ(seen.folder, P("Clk"));
    EXPECT_EQ(seen.filters, (QStringList{"ClockSkins (*.ksn)", "Movies (*.swf)"}));
    EXPECT_FALSE(seen.headerEnabled);
    EXPECT_EQ(form.ui().EStrtMuv->text().toStdString(), chosen);
    EXPECT_EQ(form.ui().EStrtMuv->cursorPosition(), form.ui().EStrtMuv->text().size());
    EXPECT_EQ(form.state().LastChosenFile, chosen);
    // Restart: stored with the new path, the clock closed and started again, the short chime.
    EXPECT_NE(ReadIni().find("Clk=" + chosen), std::string::npos);
    EXPECT_TRUE(journal_.Has("close"));
    EXPECT_EQ(journal_.Starting("shell "), Lines{"shell " + P("Vantor")});
    const Lines chime = ShortChime();
    ASSERT_GE(journal_.lines.size(), chime.size());
    EXPECT_EQ(Lines(journal_.lines.end() - chime.size(), journal_.lines.end()), chime);

    EXPECT_FALSE(form.ui().Pn1->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ui().Pn1->isEnabled(); }, 2000));
}

TEST_F(SkinChooserTest, CancelChangesNothingButGivesTheHeaderBack)
{
    TWinT1& form = Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    remote_.running = true;
    const QString skin = form.ui().EStrtMuv->text();
    journal_.lines.clear();

    const Seen seen = Choose(form, QString());

    ASSERT_TRUE(seen.dialog);
    EXPECT_FALSE(seen.headerEnabled);
    EXPECT_EQ(form.ui().EStrtMuv->text(), skin);
    EXPECT_EQ(form.state().LastChosenFile, "");
    EXPECT_TRUE(journal_.lines.empty());
    EXPECT_EQ(ReadIni(), "");
    EXPECT_FALSE(form.ui().Pn1->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ui().Pn1->isEnabled(); }, 2000));
}

TEST_F(SkinChooserTest, TheLabelLightsUpUnderThePointer)
{
    TWinT1& form = Form();
    QLabel* label = form.ui().LabelStrtMuv;
    EXPECT_TRUE(HasFontColour(label, SystemColour::DkShadow3D));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(HasFontColour(label, SystemColour::WindowText));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_TRUE(HasFontColour(label, SystemColour::DkShadow3D));
}

} // namespace
} // namespace zentrik::panel::testing
