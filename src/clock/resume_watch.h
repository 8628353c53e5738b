// Hears from the login manager (logind, on the system bus) that the machine woke from sleep, so
// the clock reads the time again at once. The timers of the real-time clock already end on a
// resume; this covers systems where they do not. Where no system bus runs, nothing is watched.
#pragma once

#include <QObject>

namespace zentrik::clock {

class ResumeWatch final : public QObject {
    Q_OBJECT
public:
    explicit ResumeWatch(QObject* parent = nullptr);

    // Connects to the system bus, if it has a socket; once.
    void Start();

signals:
    void resumed();

private slots:
    void PrepareForSleep(bool starting);

private:
    bool started_ = false;
};

} // namespace zentrik::clock
