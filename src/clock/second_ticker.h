// A tick at every whole second of the wall clock, delivered by the event loop of the thread that
// owns the ticker: one wake-up of that thread a second and none in between. The timer is an
// absolute one on the real-time clock, so a tick falls on the second the clock shows, and a set
// of the clock (or the machine waking up) ticks at once, saying so.
#pragma once

#include "platform/posix/posix.h"
#include "platform/time/clock_source.h"

#include <QObject>

class QSocketNotifier;

namespace zentrik::clock {

class SecondTicker final : public QObject {
    Q_OBJECT
public:
    explicit SecondTicker(QObject* parent = nullptr);
    ~SecondTicker() override;

    // Ticks from the next whole second on; a ticker that cannot get its timer logs why and ticks
    // only when woken.
    void Start();
    void Stop();
    bool isActive() const { return active_; }
    // Whether it has its timer, so it ticks every second on its own.
    bool hasTimer() const { return notifier_ != nullptr; }
    // A tick now (Woken), from any thread.
    void Wake();

signals:
    void tick(zentrik::platform::WaitEnd why);

private:
    void Fired();
    void Arm();

    platform::posix::WallTimer timer_;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
};

} // namespace zentrik::clock
