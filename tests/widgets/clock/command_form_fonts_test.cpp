// The command form's fonts, in a process of its own (Qt fills its list of fonts once per
// process): its hidden controls leave Qt's list empty, and an error box is drawn with the
// installed fonts as before.
#include "clock/clock_state.h"
#include "clock/command_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace zentrik::clock {
namespace {

// The family fontconfig gives for the default face: Qt's default font ends there.
QString InstalledSansFamily()
{
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                                             QStringLiteral("sans-serif")});
    if (!match.waitForFinished(10000))
        return {};
    return QString::fromUtf8(match.readAllStandardOutput()).trimmed();
}

TEST(CommandFormFonts, QtReadsTheInstalledFontsOnlyWhenAnErrorBoxShows)
{
    const QString installed = InstalledSansFamily();
    ASSERT_FALSE(installed.isEmpty()) << "no font installed";

    ClockState state;
    TMainClkXP form(state);
    form.show();
    form.SetEdit2Text("200");
    QTest::qWait(20);
    EXPECT_EQ(form.Edit2Text(), "200");
    EXPECT_FALSE(QFontDatabase::families().contains(installed));

    form.ShowError("Vantor", "Unable to write to /tmp/none");
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(QFontDatabase::families().contains(installed));
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(QFontInfo(label->font()).family(), installed);
    box->close();
}

} // namespace
} // namespace zentrik::clock
