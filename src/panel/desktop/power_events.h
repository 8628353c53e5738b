// The events that end the panel the way a power event does: the system going to sleep
// (systemd-logind's PrepareForSleep(true) on the system bus), the session ending (the session
// manager's commit-data request) and SIGTERM (what a logout sends to what is left). Each is
// reported once as powerEvent() on the GUI thread. Without a system bus the panel still works,
// and the log says once that sleep is not followed.
#pragma once

#include "platform/posix/posix.h"

#include <QObject>

class QSocketNotifier;

namespace zentrik::panel {

class PowerEvents final : public QObject {
    Q_OBJECT
public:
    explicit PowerEvents(QObject* parent = nullptr);
    ~PowerEvents() override;

    // Connects to the system bus and the session manager and takes over SIGTERM.
    void Start();

signals:
    void powerEvent();

private slots:
    void PrepareForSleep(bool starting);

private:
    void WatchTerminationSignal();

    platform::posix::SignalWatch termination_;
    QSocketNotifier* signalNotifier_ = nullptr;
};

} // namespace zentrik::panel
