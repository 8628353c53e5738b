/*
 * Gathers three end-of-session sources into the single powerEvent signal. Start subscribes to
 * logind's PrepareForSleep on the system bus, forwards the application's commitDataRequest through
 * a queued connection, and watches SIGTERM through a descriptor read by a QSocketNotifier.
 */
#include "panel/desktop/power_events.h"

#include "panel/core/panel_log.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>

namespace zentrik::panel {

PowerEvents::PowerEvents(QObject* parent) : QObject(parent) {}

// The watch gives SIGTERM its earlier handling back.
PowerEvents::~PowerEvents() = default;

void PowerEvents::Start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // A missing bus or a failed subscription is only logged, and the other two sources are still
    // set up.
    if (!bus.isConnected()
        || !bus.connect(QStringLiteral("org.freedesktop.login1"),
                        QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"),
                        QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)))) {
        qCInfo(log::panel, "no system bus: the system going to sleep is not followed");
    }
    // Queued: the session manager's request is answered before the panel ends.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &PowerEvents::powerEvent,
                Qt::QueuedConnection);
    WatchTerminationSignal();
}

void PowerEvents::PrepareForSleep(bool starting)
{
    // False means the system is waking up, which is not reported.
    if (starting)
        emit powerEvent();
}

void PowerEvents::WatchTerminationSignal()
{
    // Repeated calls keep the existing watch, so there is never a second notifier.
    if (termination_.active())
        return;
    std::error_code ec;
    termination_ = platform::posix::SignalWatch::Start(SIGTERM, ec);
    if (ec) {
        qCWarning(log::panel, "SIGTERM is not followed: %s", ec.message().c_str());
        return;
    }
    signalNotifier_ = new QSocketNotifier(termination_.fd(), QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        // The signal is taken before emitting, because a read notifier keeps firing while its
        // descriptor stays readable.
        termination_.Take();
        emit powerEvent();
    });
}

} // namespace zentrik::panel
