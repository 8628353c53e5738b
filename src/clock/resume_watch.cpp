#include "clock/resume_watch.h"

#include "clock/clock_log.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace zentrik::clock {
namespace {

// Whether a system bus can be reached at all: connecting to one that is not there makes the bus
// library try, and a clock started where none runs (a container, a bare X session) need not.
bool SystemBusPresent()
{
    // An address set by the environment may name any transport: the bus library tries it.
    if (!qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket"))
           || QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
}

} // namespace

ResumeWatch::ResumeWatch(QObject* parent) : QObject(parent) {}

void ResumeWatch::Start()
{
    if (started_)
        return;
    started_ = true;
    if (!SystemBusPresent()) {
        qCDebug(log::clock, "no system bus: a wake from sleep is seen by the clock's timers only");
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()
        || !bus.connect(QStringLiteral("org.freedesktop.login1"),
                        QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"),
                        QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool))))
        qCDebug(log::clock, "no login manager on the system bus: a wake from sleep is seen by the "
                            "clock's timers only");
}

void ResumeWatch::PrepareForSleep(bool starting)
{
    if (!starting)
        emit resumed();
}

} // namespace zentrik::clock
