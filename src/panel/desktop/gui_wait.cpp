#include "panel/desktop/gui_wait.h"

#include "platform/sound/tone.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace zentrik::panel {

namespace {

// Paint events, timers and posted events, not input and not the window layer's sockets: a click
// or a message from another program that arrives during the pause is handled after it.
constexpr QEventLoop::ProcessEventsFlags kDuringPause =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

constexpr const char* kRunsDuringWaits = "zentrikRunsDuringWaits";

bool OnGuiThread()
{
    return QCoreApplication::instance() != nullptr
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Stands between the GUI thread's events and the panel while any wait runs. It is an
// application-wide event filter only then, so it costs nothing the rest of the time.
class WaitGate final : public QObject {
public:
    static WaitGate& Instance()
    {
        static WaitGate* gate = new WaitGate(QCoreApplication::instance());
        return *gate;
    }

    bool Active() const { return depth_ > 0; }

    void Enter()
    {
        if (depth_++ == 0)
            QCoreApplication::instance()->installEventFilter(this);
    }

    void Leave()
    {
        if (--depth_ > 0)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued: what was held runs once the command that waited has returned, not between
        // two of its steps.
        if (!held_.empty() && !releaseQueued_) {
            releaseQueued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { Release(); }, Qt::QueuedConnection);
        }
    }

    void Hold(QObject* context, std::function<void()> action)
    {
        held_.push_back({QPointer<QObject>(context), std::move(action)});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!OnGuiThread())
            return false;
        switch (event->type()) {
        case QEvent::Timer:
            // A held timer fires after its next interval: QTimer and the single-shot timers
            // stay armed until they have fired. Widgets' own timers (a caret, a style's
            // animation) only paint.
            if (auto* timer = qobject_cast<QTimer*>(watched))
                return !timer->property(kRunsDuringWaits).toBool();
            return watched->inherits("QSingleShotTimer");
        case QEvent::Close:
            // The window manager's close request (the title bar's button, Alt+F4); the
            // program's own close() is not spontaneous.
            if (event->spontaneous() && watched->isWindowType()) {
                event->ignore();
                QPointer<QWindow> window(static_cast<QWindow*>(watched));
                Hold(window, [window] { window->close(); });
                return true;
            }
            return false;
        default: return false;
        }
    }

private:
    using QObject::QObject;

    void Release()
    {
        releaseQueued_ = false;
        // A wait that began since then holds them on; its end queues this again.
        if (Active())
            return;
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;
        held.swap(held_);
        for (auto& [context, action] : held) {
            if (context.isNull())
                continue;
            // An action may start a command that waits again: what follows is held anew.
            if (Active())
                Hold(context, std::move(action));
            else
                action();
        }
    }

    int depth_ = 0;
    bool releaseQueued_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held_;
};

// One nested loop under the gate until `done` quits it.
class GatedLoop {
public:
    GatedLoop() { WaitGate::Instance().Enter(); }
    ~GatedLoop() { WaitGate::Instance().Leave(); }
    GatedLoop(const GatedLoop&) = delete;
    GatedLoop& operator=(const GatedLoop&) = delete;

    QEventLoop& loop() { return loop_; }
    void Run() { loop_.exec(kDuringPause); }

private:
    QEventLoop loop_;
};

} // namespace

void GuiSleeper::Sleep(unsigned milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (!OnGuiThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    GatedLoop gated;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    RunsDuringWaits(&pause);
    QObject::connect(&pause, &QTimer::timeout, &gated.loop(), &QEventLoop::quit);
    pause.start(std::chrono::milliseconds(milliseconds));
    gated.Run();
}

void GuiToneSink::Beep(unsigned frequencyHz, unsigned durationMs)
{
    if (!OnGuiThread()) {
        platform::Beep(frequencyHz, durationMs);
        return;
    }
    // The generator returns within half a second of the tone's end whatever the device does,
    // so the loop always ends.
    GatedLoop gated;
    QEventLoop& loop = gated.loop();
    std::thread player([&loop, frequencyHz, durationMs] {
        platform::Beep(frequencyHz, durationMs);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    gated.Run();
    player.join();
}

void ProcessPendingEvents()
{
    if (!OnGuiThread())
        return;
    WaitGate::Instance().Enter();
    QCoreApplication::processEvents(kDuringPause);
    WaitGate::Instance().Leave();
}

void RunsDuringWaits(QTimer* timer)
{
    timer->setProperty(kRunsDuringWaits, true);
}

bool WaitInProgress()
{
    return OnGuiThread() && WaitGate::Instance().Active();
}

void RunOutsideWaits(QObject* context, std::function<void()> action)
{
    if (WaitInProgress())
        WaitGate::Instance().Hold(context, std::move(action));
    else
        action();
}

} // namespace zentrik::panel
