/*
 * Calls due_ once a snooze deadline on the boot-time clock has passed. It does this either through
 * a boot-time timer descriptor watched by a QSocketNotifier or through a one-second QTimer that
 * compares BootClock::now() with deadline_. If creating the timer or arming it fails, the notifier
 * is dropped for good, and every later WakeAt polls.
 */
#include "companions/notelet/snooze_wake.h"

#include "companions/companion_log.h"

#include <QSocketNotifier>
#include <QTimer>

namespace zentrik::companions {

using platform::posix::BootClock;

SnoozeWake::SnoozeWake(std::function<void()> due) : due_(std::move(due))
{
    std::error_code ec;
    timer_ = platform::posix::BootTimer::Create(ec);
    if (ec) {
        qCWarning(log::companion, "no boot-time timer (%s): the snooze is checked every second",
                  ec.message().c_str());
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(timer_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        // due_ runs only when Take reports a positive count, so a wake-up that reports no expiry
        // runs nothing.
        if (timer_.Take() > 0)
            due_();
    });
}

SnoozeWake::~SnoozeWake() = default;

void SnoozeWake::WakeAt(BootClock::time_point deadline)
{
    // Stored on every call, so that a fallback poll compares against the current deadline.
    deadline_ = deadline;
    if (notifier_ != nullptr) {
        const std::error_code ec = timer_.ArmAt(deadline);
        if (!ec)
            return;
        qCWarning(log::companion, "cannot set the snooze timer (%s): checked every second instead",
                  ec.message().c_str());
        // Once the notifier is reset, nothing recreates it.
        notifier_.reset();
    }
    if (poll_ == nullptr) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(1000);
        QObject::connect(poll_.get(), &QTimer::timeout, [this] {
            if (BootClock::now() < deadline_)
                return;
            // Stopping first makes due_ run once; a WakeAt made from inside due_ starts the poll
            // again.
            poll_->stop();
            due_();
        });
    }
    poll_->start();
}

void SnoozeWake::Cancel()
{
    if (notifier_ != nullptr)
        (void)timer_.Disarm();
    if (poll_ != nullptr)
        poll_->stop();
}

} // namespace zentrik::companions
