// The keyboard-focus flag: true from start-up until the first queued input, then set by a Tab
// key (with or without Shift) and cleared by any other key or mouse input; events the program
// sends itself do not count.
#include "panel_fixture.h"

#include "panel/desktop/focus_flag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace zentrik::panel::testing {
namespace {

TEST(KeyboardFocusFlag, QueuedInputSetsAndClearsIt)
{
    KeyboardFocusFlag flag;
    FocusFlagHook hook(flag);
    QApplication::instance()->installEventFilter(&hook);
    QWidget window;
    auto* a = new QLineEdit(&window);
    auto* b = new QLineEdit(&window);
    b->move(0, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    a->setFocus();

    EXPECT_TRUE(flag.Value()) << "true until the first queued input";

    // The flag as it is when a control receives the focus: what the pointer rule looks at.
    struct FocusWatch : QObject {
        KeyboardFocusFlag& flag;
        std::vector<bool> seen;
        explicit FocusWatch(KeyboardFocusFlag& f) : flag(f) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusIn)
                seen.push_back(flag.Value());
            return false;
        }
    } watch(flag);
    a->installEventFilter(&watch);
    b->installEventFilter(&watch);

    struct Step {
        const char* what;
        std::function<void()> input;
        std::vector<bool> focusArrivedWith;
        bool after;
    };
    const Step steps[] = {
        {"a letter", [&] { QTest::keyClick(a, Qt::Key_A); }, {}, false},
        {"Tab", [&] { QTest::keyClick(a, Qt::Key_Tab); }, {true}, true},
        // Shift's own release comes after the Tab and clears the flag again.
        {"Shift+Tab",
         [&] { QTest::keyClick(b, Qt::Key_Backtab, Qt::ShiftModifier); },
         {true},
         false},
        {"a mouse click", [&] { QTest::mouseClick(b, Qt::LeftButton); }, {false}, false},
        {"Tab again", [&] { QTest::keyClick(b, Qt::Key_Tab); }, {true}, true},
        {"a mouse move", [&] { QTest::mouseMove(a, QPoint(3, 3)); }, {}, false},
        {"Enter", [&] { QTest::keyClick(a, Qt::Key_Return); }, {}, false},
    };
    for (const Step& s : steps) {
        watch.seen.clear();
        s.input();
        EXPECT_EQ(watch.seen, s.focusArrivedWith) << s.what;
        EXPECT_EQ(flag.Value(), s.after) << s.what;
    }

    // A key the program sends itself is no queued input.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(a, &tab);
    EXPECT_FALSE(flag.Value());
    // Whoever moves the focus on the keyboard's behalf may set it.
    flag.Set(true);
    EXPECT_TRUE(flag.Value());

    QApplication::instance()->removeEventFilter(&hook);
}

using FormFocusFlag = PanelTest;

TEST_F(FormFocusFlag, TheFormsFlagIsSetAtCreationAndFollowsInput)
{
    TWinT1& f = MakeForm();
    EXPECT_TRUE(f.focusFlag().Value());
    f.show();
    QTest::keyClick(Ui().Rows[0].Message, Qt::Key_X);
    EXPECT_FALSE(f.focusFlag().Value());
    QTest::keyClick(Ui().Rows[0].Message, Qt::Key_Tab);
    EXPECT_TRUE(f.focusFlag().Value());
}

} // namespace
} // namespace zentrik::panel::testing
