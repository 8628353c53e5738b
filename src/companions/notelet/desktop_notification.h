// The note as a desktop notification (org.freedesktop.Notifications on the session bus), for
// desktops whose notification centre users watch. Present only when such a service is running;
// otherwise every call does nothing. Calls never wait for the service.
#pragma once

#include <QObject>
#include <QString>

namespace zentrik::companions {

class DesktopNotification : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotification(QObject* parent = nullptr);

    // A notification service is on the session bus.
    bool available() const { return available_; }

    // Shows (or replaces) the notification: critical urgency, so it stays until answered;
    // `iconPath` is an absolute file path, empty for none.
    void show(const QString& summary, const QString& body, const QString& iconPath);
    // Withdraws it, if it is shown.
    void close();

signals:
    void dismissRequested();
    void snoozeRequested(int minutes);
    void activated();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    bool available_ = false;
    uint id_ = 0;          // the service's number for our notification; 0 while none is shown
    bool pending_ = false; // a show is on its way and its number not yet known
    bool closeWhenKnown_ = false;
};

} // namespace zentrik::companions
