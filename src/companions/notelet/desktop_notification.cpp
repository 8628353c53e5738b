/*
 * Speaks to the freedesktop notification service on the session bus. The constructor checks once
 * whether the service is registered and subscribes to its ActionInvoked and NotificationClosed
 * signals. show sends Notify asynchronously and stores the id from the reply; close sends
 * CloseNotification. The stored id links incoming signals to this note, and a close() asked for
 * while Notify is still pending is put off until that id arrives.
 */
#include "companions/notelet/desktop_notification.h"

#include "companions/companion_log.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace zentrik::companions {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

constexpr unsigned char kUrgencyCritical = 2;

QDBusMessage Call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no bus or no bus interface, available_ stays false and every later call returns at
    // once.
    if (!bus.isConnected() || bus.interface() == nullptr)
        return;
    available_ = bus.interface()->isServiceRegistered(kService).value();
    if (!available_)
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

void DesktopNotification::show(const QString& summary, const QString& body, const QString& iconPath)
{
    if (!available_)
        return;
    // Key and label pairs: the keys come back in ActionInvoked, and onActionInvoked turns them
    // into signals.
    const QStringList actions{QStringLiteral("default"),   tr("Show"),
                              QStringLiteral("snooze-5"),  tr("Snooze 5 min"),
                              QStringLiteral("snooze-10"), tr("Snooze 10 min"),
                              QStringLiteral("dismiss"),   tr("Dismiss")};
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.zentrik.Vantor"));
    // Chimer makes the sound; the service must not add its own.
    hints.insert(QStringLiteral("suppress-sound"), true);
    const QString icon = iconPath.isEmpty() ? QString() : QUrl::fromLocalFile(iconPath).toString();

    QDBusMessage message = Call(QStringLiteral("Notify"));
    // Body text is markup for many services: the message is the user's text, shown as it is.
    message << QStringLiteral("Zentrik") << id_ << icon << summary << body.toHtmlEscaped()
            << actions << hints << 0;
    // Set before sending, so a close() that comes before the reply is put off rather than sent
    // with an id that is not yet known.
    pending_ = true;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        // Cleared whether the reply is a success or an error.
        pending_ = false;
        if (reply.isError()) {
            qCWarning(log::companion, "the notification service refused the note: %s",
                      qPrintable(reply.error().message()));
            return;
        }
        id_ = reply.value();
        // Carries out a close() that arrived while Notify was pending, now that the id is known.
        if (closeWhenKnown_) {
            closeWhenKnown_ = false;
            close();
        }
    });
}

void DesktopNotification::close()
{
    if (!available_)
        return;
    if (pending_) {
        closeWhenKnown_ = true;
        return;
    }
    // Nothing is shown: the note was never shown, was already closed, or the service closed it.
    if (id_ == 0)
        return;
    QDBusMessage message = Call(QStringLiteral("CloseNotification"));
    message << id_;
    // Waited for (briefly): a note that is dismissed ends the program right after, and an
    // unsent close would leave the notification behind.
    QDBusConnection::sessionBus().call(message, QDBus::Block, 1000);
    // Cleared without checking the reply, so a second close() sends nothing.
    id_ = 0;
}

void DesktopNotification::onActionInvoked(uint id, const QString& action)
{
    // The signals arrive for every application's notifications, so only one carrying our current,
    // nonzero id is acted on.
    if (id == 0 || id != id_)
        return;
    if (action == QLatin1String("dismiss"))
        emit dismissRequested();
    else if (action == QLatin1String("snooze-5"))
        emit snoozeRequested(5);
    else if (action == QLatin1String("snooze-10"))
        emit snoozeRequested(10);
    else if (action == QLatin1String("default"))
        emit activated();
}

// Whatever the reason, the id is forgotten, so a later close() sends nothing.
void DesktopNotification::onClosed(uint id, uint)
{
    // Closed by the user or expired: the note window still holds the alarm.
    if (id != 0 && id == id_)
        id_ = 0;
}

} // namespace zentrik::companions
