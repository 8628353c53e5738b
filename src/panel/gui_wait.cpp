#include "panel/gui_wait.h"

#include "platform/sound/tone.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

namespace zentrik::panel {

namespace {

// Paint events, timers and posted events, not input and not the window layer's sockets: a click
// or a message from another program that arrives during the pause is handled after it.
constexpr QEventLoop::ProcessEventsFlags kDuringPause =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

bool OnGuiThread()
{
    return QCoreApplication::instance() != nullptr
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void GuiSleeper::sleep(unsigned milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (!OnGuiThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec(kDuringPause);
}

void GuiToneSink::Beep(unsigned frequencyHz, unsigned durationMs)
{
    if (!OnGuiThread()) {
        platform::Beep(frequencyHz, durationMs);
        return;
    }
    // The generator returns within half a second of the tone's end whatever the device does,
    // so the loop always ends.
    QEventLoop loop;
    std::thread player([&loop, frequencyHz, durationMs] {
        platform::Beep(frequencyHz, durationMs);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(kDuringPause);
    player.join();
}

} // namespace zentrik::panel
