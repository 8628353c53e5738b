#include "platform/window_layer/qt/window_host.h"

#include "platform/log.h"
#include "platform/posix/posix.h"
#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/qt/connection_pool_p.h"
#include "platform/window_layer/qt/dispatcher_p.h"
#include "platform/window_layer/qt/owned_notifier_p.h"
#include "platform/window_layer/qt/published_windows_p.h"
#include "platform/window_layer/transport_p.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;

namespace zentrik::platform {

// Puts the pieces together: where the process publishes (the runtime folder, kept watched so a
// cleaner's work is undone), the socket other processes reach it at, the queue its own threads
// use, and the dispatcher both feed.
class WindowHostPrivate : public QObject {
public:
    explicit WindowHostPrivate(WindowHost* host)
        : q(host),
          windows(std::make_unique<PublishedWindows>(
              // While the folder is watched, its changes call for the look; otherwise (no watch,
              // or publishing failed and is retried) it is made once a second.
              [this] {
                  if (!folderWatched())
                      checkPublished();
              },
              this)),
          dispatcher(std::make_unique<Dispatcher>(*windows)),
          pool(std::make_unique<ConnectionPool>(
              [this](const wire::Frame& frame) { return dispatcher->Dispatch(frame); }, this))
    {}

    ~WindowHostPrivate() override
    {
        transport::SetLocalServer(std::nullopt);
        if (selfQueue)
            selfQueue->Close();
        const bool listened = pool->Listening();
        pool.reset(); // its connections first, then the socket
        if (listened)
            directory::Remove(folder, pid, start);
    }

    bool listen()
    {
        if (pool->Listening())
            return true;
        if (std::optional<fs::path> found = directory::Folder())
            folder = std::move(*found);
        else
            return false; // the reason is on the log
        pid = posix::CurrentProcess();
        start = posix::ProcessStartTime(pid).value_or(0);
        if (!bindSocket())
            return false;
        windows->WriteIn(folder, pid, start);
        watchFolder();

        // Our own threads reach our windows through memory, never through the socket file.
        selfQueue = std::make_shared<transport::SelfQueue>();
        selfNotifier = ReadNotifier(selfQueue->fd(), this);
        connect(selfNotifier.get(), &QSocketNotifier::activated, this, [this] {
            selfQueue->Drain(
                [this](const wire::Frame& frame) { return dispatcher->Dispatch(frame); });
        });
        QThread* gui = q->thread();
        transport::SetLocalServer(transport::LocalServer{
            [gui] { return QThread::currentThread() == gui; },
            [this](const wire::Frame& frame) { return dispatcher->Dispatch(frame); },
            selfQueue,
        });
        return true;
    }

    // A listening socket at our path in `folder`, in place of the one we had (whose connections
    // stay).
    bool bindSocket()
    {
        const fs::path path = directory::SocketPath(folder, pid, start);
        if (start == 0) {
            qCWarning(log::window, "cannot use socket path %s", path.c_str());
            return false;
        }
        return pool->Listen(path);
    }

    // A cleaner of the runtime folder may remove our socket, our entry or the whole folder; we
    // notice at the next look and publish ourselves again. After a failed attempt the next one
    // waits twice as long (up to a minute), so a folder that stays unusable is not retried and
    // complained about every second.
    void checkPublished()
    {
        if (!pool->Listening() || windows->Empty())
            return;
        if (++checksSinceFailure < checksBeforeRetry)
            return;
        struct stat st {};
        const bool socketThere = pool->ListensAt(directory::SocketPath(folder, pid, start));
        const bool entryThere =
            !windows->EntryWritten() || !posix::Lstat(directory::EntryPath(folder, pid, start), st);
        if (socketThere && entryThere)
            return;
        checksSinceFailure = 0;
        std::optional<fs::path> found = directory::Folder();
        if (found) {
            folder = std::move(*found);
            windows->WriteIn(folder, pid, start);
        }
        if (!found || !bindSocket()) {
            checksBeforeRetry = std::min(checksBeforeRetry * 2, 64);
            return;
        }
        checksBeforeRetry = 1;
        windows->Rewrite();
        watchFolder();
        qCInfo(log::window, "published again in %s", folder.c_str());
    }

    // The folder of our socket and entry, watched so that a cleaner's work is noticed when it
    // happens instead of by a look every second (two file lookups a second for as long as the
    // program runs). The look follows a change after a pause, as it did with the look every
    // second: a cleaner still at work is not raced.
    void watchFolder()
    {
        if (!folderWatch) {
            folderWatch = std::make_unique<QFileSystemWatcher>();
            publishCheck.setSingleShot(true);
            publishCheck.setInterval(kCaptionCheckMs);
            connect(&publishCheck, &QTimer::timeout, this, [this] { checkPublished(); });
            connect(folderWatch.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
                if (!publishCheck.isActive())
                    publishCheck.start();
            });
        }
        if (const QStringList old = folderWatch->directories(); !old.isEmpty())
            folderWatch->removePaths(old);
        folderWatch->addPath(QString::fromStdString(folder.string()));
    }

    bool folderWatched() const
    {
        return folderWatch && checksBeforeRetry == 1 && !folderWatch->directories().isEmpty();
    }

    HWND publish(QWidget* top, const QString& className)
    {
        if (top == nullptr || !listen())
            return HWND{};
        return windows->Publish(top, className);
    }

    WindowHost* q;
    fs::path folder;
    pid_t pid = 0;
    std::uint64_t start = 0;
    std::unique_ptr<QFileSystemWatcher> folderWatch;
    QTimer publishCheck;
    int checksSinceFailure = 0;
    int checksBeforeRetry = 1;
    std::shared_ptr<transport::SelfQueue> selfQueue;
    OwnedNotifier selfNotifier;

    std::unique_ptr<PublishedWindows> windows;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<ConnectionPool> pool;
};

namespace {
QPointer<WindowHost> theHost;

void DestroyHost()
{
    delete theHost.data();
}
} // namespace

WindowHost& WindowHost::instance()
{
    if (!theHost) {
        theHost = new WindowHost;
        // Gone before the application is, so the socket and the entry go with the event loop.
        qAddPostRoutine(DestroyHost);
    }
    return *theHost;
}

WindowHost::WindowHost() : d(std::make_unique<WindowHostPrivate>(this)) {}

WindowHost::~WindowHost() = default;

HWND WindowHost::publish(QWidget* topLevel, const QString& className)
{
    return d->publish(topLevel, className);
}

HWND WindowHost::handleOf(const QWidget* widget) const
{
    const std::uint32_t id = d->windows->IdOf(widget);
    return id == 0 ? HWND{} : d->windows->Handle(id);
}

void WindowHost::unpublish(QWidget* topLevel)
{
    d->windows->Unpublish(topLevel);
}

void WindowHost::setCaptionLooksDriven(bool driven)
{
    d->windows->SetDriven(driven);
}

void WindowHost::lookAtCaptions()
{
    d->windows->LookAtCaptions();
}

quint64 WindowHost::droppedFrames() const
{
    return d->pool->Dropped();
}

unsigned WindowHost::currentMessage() const
{
    return d->dispatcher->Current();
}

} // namespace zentrik::platform
