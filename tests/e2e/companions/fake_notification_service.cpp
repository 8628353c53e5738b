// A notification service on the session bus for the tests: records each call as a line in the
// log file (argv[1]); with an action name as argv[2], invokes that action on the first
// notification half a second after it arrived, as a user's click on its button would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

// Stands in for the desktop notification service on the session bus, so tests can read what a
// program asked it for. main registers one Service at the standard path and name, writes "ready"
// to the log and runs the event loop. Each Notify takes the next id, starting at 1, and appends
// one pipe-separated line, and CloseNotification appends "Close|id". With an action name in
// argv[2], only notification 1 gets an ActionInvoked signal for that action half a second later.
class Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    Service(QString log, QString action) : log_(std::move(log)), action_(std::move(action)) {}

    // Opens the log in append mode for every line, so each line is on disk as soon as it is
    // written. If the open fails, the line is dropped.
    void Write(const QString& line)
    {
        QFile file(log_);
        if (file.open(QIODevice::Append))
            file.write((line + '\n').toUtf8());
    }

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout)
    {
        const uint id = ++last_;
        // Fields are written unescaped, so a body holding newlines spans several log lines. The
        // chained arg calls fill %1 upward, and the four-string arg fills %4 to %7 at once.
        Write(QStringLiteral("Notify|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                  .arg(id)
                  .arg(app)
                  .arg(replaces)
                  .arg(icon, summary, body, actions.join(','))
                  .arg(hints.value(QStringLiteral("urgency")).toInt())
                  .arg(timeout));
        // The lambda captures id and the action by value, so it stays valid after Notify has
        // returned.
        if (!action_.isEmpty() && id == 1)
            QTimer::singleShot(500, this, [id, action = action_] {
                QDBusMessage signal =
                    QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("ActionInvoked"));
                signal << id << action;
                QDBusConnection::sessionBus().send(signal);
            });
        return id;
    }
    void CloseNotification(uint id) { Write(QStringLiteral("Close|%1").arg(id)); }
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    QString log_, action_;
    uint last_ = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without a log path it exits with 2 before touching the bus.
    if (argc < 2)
        return 2;
    Service service(QString::fromLocal8Bit(argv[1]),
                    argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // If the object or the name cannot be registered, it exits with 1 without writing "ready".
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    service.Write(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_notification_service.moc"
