// The pauses and tones of a command on the real GUI thread: the window paints and the title
// clock ticks meanwhile, and nothing that could start another command (a window manager's close
// request, an activation's handler, the form's own timers) runs before the command has ended.
#include "panel_fixture.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/gui_wait.h"
#include "panel/layout/panel_layout.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "platform_helper.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <functional>

namespace zentrik::panel::testing {
namespace {

using zentrik::testing::ScopedEnv;

// The real pauses, with something done at the start of the first one: what arrives while the
// command waits.
class SleeperWithArrival final : public platform::Sleeper {
public:
    void Sleep(unsigned milliseconds) override
    {
        if (milliseconds > 0 && arrival) {
            // Posted: it is handled inside the pause's own loop, as a window system's event is.
            QMetaObject::invokeMethod(qApp, std::exchange(arrival, nullptr), Qt::QueuedConnection);
        }
        pauses.push_back(milliseconds);
        QElapsedTimer clock;
        clock.start();
        real.Sleep(milliseconds);
        if (clock.elapsed() + 1 < milliseconds)
            cutShort = true;
    }
    std::function<void()> arrival;
    std::vector<unsigned> pauses;
    bool cutShort = false;

private:
    GuiSleeper real;
};

class CommandWaits : public PanelTest {
protected:
    TWinT1& Make()
    {
        PanelServices s = Services();
        s.Sleeper = &sleeper_;
        form_ = std::make_unique<TWinT1>(s);
        ShowActivated(*form_);
        form_->installEventFilter(&closes_);
        return *form_;
    }
    void Click(QPoint client)
    {
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, client);
    }

    // Notes the form's close in the remote's log, beside the clock's presses.
    class CloseWatch final : public QObject {
    public:
        explicit CloseWatch(RecordingRemote& remote) : remote_(remote) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Close)
                remote_.log.push_back("closed");
            return false;
        }

    private:
        RecordingRemote& remote_;
    };

    SleeperWithArrival sleeper_;
    CloseWatch closes_{remote_};
};

TEST_F(CommandWaits, AWindowManagersCloseDuringApplyComesAfterIt)
{
    remote_.running = true;
    TWinT1& f = Make();
    QPointer<QWindow> window = f.windowHandle();
    // What the window manager sends for the title bar's close button.
    sleeper_.arrival = [window] { window->close(); };
    Click(layout::kApplyPoint);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 2000));

    // Apply's pause, End Pos/Size's chime with its pauses, then the request carried out.
    EXPECT_EQ(remote_.log,
              (std::vector<std::string>{"sent ld12258", "posted Set TopScreen", "closed"}))
        << "the close came in the middle of Apply";
    EXPECT_EQ(sleeper_.pauses, (std::vector<unsigned>{120, 57, 57, 57}));
    EXPECT_FALSE(sleeper_.cutShort);
    EXPECT_TRUE(Ui().BBok->isEnabled()) << "Apply ended with everything usable";
}

TEST_F(CommandWaits, TheFormsTimersWaitTheTitleClockGoesOn)
{
    TWinT1& f = Make();
    const QString title = f.windowTitle();
    // Quit's timer is due within the pause; the title clock's second comes during it too.
    Ui().TimerExit->start();
    clock_.Sleep(5000);
    sleeper_.Sleep(1200);
    EXPECT_TRUE(f.isVisible()) << "Quit's timer closed the form during the pause";
    EXPECT_NE(f.windowTitle(), title) << "the title clock stood still";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 2000));
}

TEST_F(CommandWaits, AnActivationDuringAPauseIsHandledAfterIt)
{
    TWinT1& f = Make();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // FormActivate gives ShowDate its state from the skin; a change here shows when it ran.
    const bool enabled = Ui().ShowDate->isEnabled();
    Ui().ShowDate->setEnabled(!enabled);
    sleeper_.arrival = [&f] { f.activateWindow(); };
    sleeper_.Sleep(200);
    EXPECT_TRUE(f.isActiveWindow());
    EXPECT_EQ(Ui().ShowDate->isEnabled(), !enabled) << "the activation's handler ran in the pause";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ui().ShowDate->isEnabled() == enabled; }, 2000))
        << "and not after it";
}

TEST_F(CommandWaits, AHeaderCommandDuringAPauseRunsAfterIt)
{
    std::ofstream(app_ / "Clk" / "Clock2.ksn") << "<svg/>";
    Make();
    const QString before = Ui().EStrtMuv->text();
    sleeper_.arrival = [this] {
        emit Ui().SFlash1->fsCommand(QStringLiteral("FldirT"), QStringLiteral("Clock2.ksn"));
    };
    sleeper_.Sleep(200);
    EXPECT_EQ(Ui().EStrtMuv->text(), before) << "the header's command ran in the pause";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Ui().EStrtMuv->text().endsWith(QStringLiteral("Clock2.ksn")); }, 2000))
        << "and not after it";
}

// The product's own message boxes, each answered as a user would once it is up.
class AnsweredBoxes final : public Dialogs {
public:
    void Message(const std::string& text, const std::string& caption, BoxIcon icon) override
    {
        texts.push_back(text);
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                poll->deleteLater();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll->start(20);
        boxes.Message(text, caption, icon);
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }
    std::vector<std::string> texts;

private:
    MessageBoxes boxes{nullptr};
};

// A date the user picked is what the next store writes, whatever window came and went between:
// the form's activation after a box must not put the start-up dates back.
TEST_F(CommandWaits, ADatePickedSurvivesABoxShownAndDismissed)
{
    WriteIni("[vars]\nCheckVddd=1\n");
    AnsweredBoxes answered;
    PanelServices s = Services();
    s.Dialogs = &answered;
    form_ = std::make_unique<TWinT1>(s);
    ShowActivated(*form_);
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));

    widgets::DatePicker* top = Ui().Rows[0].Date;
    ASSERT_TRUE(top->isEnabled());
    QTest::mouseClick(top->box(), Qt::LeftButton);
    ASSERT_TRUE(top->isChecked());
    top->setDate(QDate(2027, 3, 9));
    // No clock: Apply's box comes up and is dismissed; the form is active again after it (the
    // window manager's work on a desktop).
    Click(layout::kApplyPoint);
    ASSERT_EQ(answered.texts.size(), 1u);
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->isActiveWindow(); }, 2000));
    // The activation's own work runs as the form gets it back; let what it posted run too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(top->isChecked());
    EXPECT_EQ(top->date(), QDate(2027, 3, 9));
    Click(layout::kOkPoint);
    EXPECT_EQ(IniValue("vars", "DateVaaa"), "030927");
}

// Pauses and tones keep the window painting: the timers marked to go on tick during them, the
// others fire once the wait is over.
TEST(GuiWait, PausesAndTonesKeepMarkedTimersRunningAndHoldTheRest)
{
    ScopedEnv device("ZENTRIK_ALSA_DEVICE", std::string("null"));
    GuiSleeper sleeper;
    GuiToneSink tones;
    for (auto wait : std::initializer_list<std::function<void()>>{[&] { sleeper.Sleep(200); },
                                                                  [&] { tones.Beep(440, 200); }}) {
        int ticks = 0;
        int held = 0;
        QTimer marked;
        RunsDuringWaits(&marked);
        QObject::connect(&marked, &QTimer::timeout, [&] { ++ticks; });
        marked.start(20);
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, [&] { ++held; });
        other.start(20);
        bool heldAction = false;
        QMetaObject::invokeMethod(
            qApp, [&] { RunOutsideWaits(qApp, [&] { heldAction = true; }); }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        wait();
        EXPECT_GE(clock.elapsed(), 190);
        EXPECT_GE(ticks, 3) << "the marked timer stopped during the wait";
        EXPECT_EQ(held, 0) << "another timer fired during the wait";
        EXPECT_FALSE(heldAction);
        EXPECT_TRUE(QTest::qWaitFor([&] { return held > 0 && heldAction; }, 1000));
    }
}

} // namespace
} // namespace zentrik::panel::testing
