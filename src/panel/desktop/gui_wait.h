// Waiting on the GUI thread without freezing the window. The panel's commands take fixed pauses
// and play tones on its one thread, and must not be interrupted by another command meanwhile.
// During such a wait the window goes on painting and the timers marked RunsDuringWaits (the
// title clock) go on ticking; everything that could start another command is held until the
// wait is over: input and messages from other programs wait in their queues, other timers fire
// after it, a window manager's close request and the handlers passed to RunOutsideWaits
// (activation, power events, header commands) run once the command that waited has returned to
// the event loop.
#pragma once

#include "panel/core/beeps.h"
#include "platform/time/clock_source.h"

#include <functional>

class QObject;
class QTimer;

namespace zentrik::panel {

// Sleep(ms) that keeps painting. Sleep(0) only yields.
class GuiSleeper final : public platform::Sleeper {
public:
    void Sleep(unsigned milliseconds) override;
};

// Beep on the tone generator, played on a worker thread while the GUI thread waits as above.
class GuiToneSink final : public ToneSink {
public:
    void Beep(unsigned frequencyHz, unsigned durationMs) override;
};

// Handles the events already waiting, as a wait does: painting and marked timers, nothing that
// starts another command. For a command that lets the window catch up between two steps.
void ProcessPendingEvents();

// `timer` keeps ticking during waits; it must start no command.
void RunsDuringWaits(QTimer* timer);

// True while a pause or a tone runs on the GUI thread.
bool WaitInProgress();

// Runs `action` now when no wait runs; otherwise once every wait has ended and control is back
// in the event loop, unless `context` is gone by then. Held actions run in the order they came.
void RunOutsideWaits(QObject* context, std::function<void()> action);

} // namespace zentrik::panel
