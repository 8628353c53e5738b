// What a screen reader reads of the form's captions: a caption the form draws on several padded
// lines (set at creation, apart from the layout that names the controls) is read as one line.
#include "panel_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>

namespace zentrik::panel::testing {
namespace {

using AccessibleNames = PanelTest;

// The caption's words on one line; letters stacked one per line make one word.
QString OneLine(const QString& caption)
{
    QStringList lines = caption.split(QLatin1Char('\n'));
    bool letters = true;
    for (QString& line : lines) {
        line = line.simplified();
        letters = letters && line.size() == 1;
    }
    return lines.join(letters ? QString() : QStringLiteral(" "));
}

TEST_F(AccessibleNames, MultiLineCaptionsAreReadAsOneLine)
{
    TWinT1& f = MakeForm();
    // Each control with a caption on several lines, and that caption: a button's own, or the
    // label that names a control.
    std::vector<std::pair<QWidget*, QString>> captioned;
    for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
        if (b->text().contains(QLatin1Char('\n')))
            captioned.emplace_back(b, b->text());
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->buddy() != nullptr && l->text().contains(QLatin1Char('\n')))
            captioned.emplace_back(l->buddy(), l->text());
    ASSERT_GE(captioned.size(), 6u) << "Close, Restart and Uninstall Clock, two Send, Auto run";
    for (const auto& [control, caption] : captioned) {
        SCOPED_TRACE(control->objectName().toStdString());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        // A name may say more than its caption (which group a Send button sends), never less.
        EXPECT_TRUE(name.startsWith(OneLine(caption)))
            << "'" << name.toStdString() << "' for '" << caption.toStdString() << "'";
        EXPECT_FALSE(name.contains(QLatin1Char('\n')));
    }
}

} // namespace
} // namespace zentrik::panel::testing
