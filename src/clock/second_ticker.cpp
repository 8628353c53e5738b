/*
 * Turns the real-time clock's absolute timer into Qt ticks. A socket notifier watches the timer's
 * descriptor and is enabled only once the timer is armed. Fired takes the expiry, arms for the
 * next second, then emits tick with the reason, while Wake posts a Woken tick.
 */
#include "clock/second_ticker.h"

#include "clock/clock_log.h"
#include "platform/log.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <chrono>

namespace zentrik::clock {

SecondTicker::SecondTicker(QObject* parent) : QObject(parent)
{
    std::error_code ec;
    timer_ = platform::posix::WallTimer::Create(ec);
    // Without a timer no notifier is made, so Arm and Stop only touch the flag and only Wake
    // ticks.
    if (ec) {
        qCWarning(log::clock, "no timer on the real-time clock: %s", ec.message().c_str());
        return;
    }
    notifier_ = new QSocketNotifier(timer_.fd(), QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &SecondTicker::Fired);
}

SecondTicker::~SecondTicker() = default;

void SecondTicker::Start()
{
    active_ = true;
    Arm();
}

void SecondTicker::Stop()
{
    active_ = false;
    if (notifier_ != nullptr)
        notifier_->setEnabled(false);
}

void SecondTicker::Arm()
{
    if (notifier_ == nullptr)
        return;
    if (const std::error_code ec = timer_.ArmForNext(std::chrono::seconds(1))) {
        qCWarning(log::clock, "cannot set the second's timer: %s", ec.message().c_str());
        return;
    }
    notifier_->setEnabled(true);
}

void SecondTicker::Fired()
{
    const platform::posix::WallTimer::End end = timer_.Take();
    // An activation that takes no expiry emits no tick and arms nothing.
    if (end == platform::posix::WallTimer::End::None)
        return;
    // Armed for the next second before the tick's work, which may take a while: a tick that
    // runs late does not shift the ones after it.
    Arm();
    emit tick(end == platform::posix::WallTimer::End::ClockSet ? platform::WaitEnd::ClockSet
                                                               : platform::WaitEnd::Reached);
}

void SecondTicker::Wake()
{
    // Queued, so the tick runs on the ticker's thread after the caller returns, never inside Wake.
    QMetaObject::invokeMethod(
        this, [this] { emit tick(platform::WaitEnd::Woken); }, Qt::QueuedConnection);
}

} // namespace zentrik::clock
