#include "clock/zone_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace zentrik::clock {

WatchedTimeSource::WatchedTimeSource(std::filesystem::path zoneFile, Steady steady)
    : zoneFile_(std::move(zoneFile)), steady_(std::move(steady))
{
    watcher_ = new QFileSystemWatcher(this);
    // The folder tells of the file replaced (a new link, a file renamed over it); the file, of
    // changes in place.
    watcher_->addPath(QString::fromStdString(zoneFile_.parent_path().string()));
    watcher_->addPath(QString::fromStdString(zoneFile_.string()));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &WatchedTimeSource::Changed);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &WatchedTimeSource::Changed);
}

WatchedTimeSource::~WatchedTimeSource() = default;

void WatchedTimeSource::Changed()
{
    changed_.store(true);
    // A file replaced drops out of the watch: the new one is watched in its place.
    const QString file = QString::fromStdString(zoneFile_.string());
    if (!watcher_->files().contains(file) && QFileInfo::exists(file))
        watcher_->addPath(file);
    emit zoneChanged();
}

platform::LocalDateTime WatchedTimeSource::Now()
{
    using namespace std::chrono;
    const steady_clock::rep at = steady_().time_since_epoch().count();
    const steady_clock::rep every =
        duration_cast<steady_clock::duration>(kLookAtLeastEvery).count();
    const bool changed = changed_.exchange(false);
    if (changed || at - lastLook_.load() >= every) {
        lastLook_.store(at);
        looks_.fetch_add(1);
        return platform::LocalDateTime::Now();
    }
    return platform::LocalDateTime::NowInLoadedZone();
}

platform::LocalDateTime WatchedTimeSource::NowInSameZone()
{
    return platform::LocalDateTime::NowInLoadedZone();
}

} // namespace zentrik::clock
