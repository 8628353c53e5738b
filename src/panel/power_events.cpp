/*
 * Turns three outside events into one powerEvent signal: the system going to sleep (login1's
 * PrepareForSleep on the system bus), the session manager asking for data to be saved, and
 * SIGTERM. Start sets up all three after construction. The SIGTERM handler only writes a byte into
 * a non-blocking pipe. A socket notifier watches the read end in the event loop, drains it there
 * and emits the signal. The destructor puts SIGTERM back to its default action once the watch was
 * set up.
 */
#include "panel/power_events.h"

#include "platform/log.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zentrik::panel {

namespace {

// The write end is all the signal handler touches (write() is async-signal-safe).
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    // errno is saved and restored so the interrupted code sees it unchanged. When the pipe is full
    // the write fails, and bytes are already waiting to wake the notifier.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

PowerEvents::PowerEvents(QObject* parent) : QObject(parent) {}

PowerEvents::~PowerEvents()
{
    // Non-null only after WatchTerminationSignal went past the pipe check, so the handler was
    // installed.
    if (signalNotifier_ != nullptr) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &action, nullptr);
    }
}

void PowerEvents::Start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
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
    // Only the start of sleep counts; the wake-up (false) is ignored.
    if (starting)
        emit powerEvent();
}

void PowerEvents::WatchTerminationSignal()
{
    // The pipe is global and made once per process; a later Start reuses it.
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(log::panel, "SIGTERM is not followed: no pipe");
        return;
    }
    signalNotifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Draining every byte makes several signals that arrive before the loop runs give one
        // powerEvent, and stops the notifier from firing again on leftover bytes.
        while (::read(gSignalPipe[0], buffer, sizeof buffer) > 0) {}
        emit powerEvent();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by SIGTERM resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace zentrik::panel
