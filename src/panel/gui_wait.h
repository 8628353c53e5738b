// Waiting on the GUI thread without freezing the window. The panel's commands take fixed pauses
// and play tones on its one thread, and take no input meanwhile; here the window goes on
// painting and its timers go on ticking during such a wait, while input (and messages from
// other programs) waits until the pause is over, in the order it came.
#pragma once

#include "panel/beeps.h"
#include "platform/time/clock_source.h"

namespace zentrik::panel {

// Sleep(ms) that keeps painting. Sleep(0) only yields.
class GuiSleeper final : public platform::Sleeper {
public:
    void sleep(unsigned milliseconds) override;
};

// Beep on the tone generator, played on a worker thread while the GUI thread waits as above.
class GuiToneSink final : public ToneSink {
public:
    void Beep(unsigned frequencyHz, unsigned durationMs) override;
};

} // namespace zentrik::panel
