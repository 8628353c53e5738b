// The local time as the clock's workers read it. Looking at the system's time zone (a stat of the
// zone file before each reading) costs a file-system lookup, several times a second; here the
// zone is looked at again only when the system says the zone file changed (a file-system watch,
// which costs nothing while nothing happens) and, for changes no watch sees (a zone file mounted
// over, a TZ file replaced), at least once a minute. Every other reading keeps the zone loaded.
#pragma once

#include "platform/time/clock_source.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>

class QFileSystemWatcher;

namespace zentrik::clock {

class WatchedTimeSource final : public QObject, public platform::TimeSource {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLookAtLeastEvery{60};
    using Steady = std::function<std::chrono::steady_clock::time_point()>;

    // Created on the GUI thread, whose event loop delivers the watch's news; read from any
    // thread. `zoneFile` is the system's zone file; `steady` the clock of the minute's look.
    explicit WatchedTimeSource(std::filesystem::path zoneFile = "/etc/localtime",
                               Steady steady = std::chrono::steady_clock::now);
    ~WatchedTimeSource() override;

    platform::LocalDateTime Now() override;
    platform::LocalDateTime NowInSameZone() override;
    // The clock was set or the machine woke up: the zone may have changed unseen (a zone file
    // replaced while the machine slept is news no watch delivered).
    void LookAgain() override { changed_.store(true); }

    // How often the zone was looked at, for tests.
    int Looks() const { return looks_.load(); }

signals:
    // The zone file changed: the time shown may have moved by hours.
    void zoneChanged();

private:
    void Changed();

    std::filesystem::path zoneFile_;
    Steady steady_;
    QFileSystemWatcher* watcher_ = nullptr;
    std::atomic<bool> changed_{true}; // the first reading looks
    std::atomic<std::chrono::steady_clock::rep> lastLook_{0};
    std::atomic<int> looks_{0};
};

} // namespace zentrik::clock
