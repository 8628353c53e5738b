#include "platform/window_layer/qt/window_host.h"

#include "platform/log.h"
#include "platform/posix/posix.h"

#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/transport_p.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <map>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

// Enough for the panel, a script or two and the clock's own worker threads; past it the
// connection idle the longest gives way, so idle clients cannot lock the others out.
constexpr std::size_t kMaxConnections = 64;
// Button captions have no change signal; they are compared this often.
constexpr int kCaptionCheckMs = 1000;
// A caption that changes again within this time of its last change (a title that shows the
// time) is no longer written to the entry at each change, which would be a file written every
// second for as long as the program runs: the entry marks it as changing and lookups ask us
// for it. Unchanged for this long, it is written again.
constexpr std::chrono::seconds kChangingCaption{60};
// How long a new connection may stay silent before it counts as idle and may be let go; until
// then the owner goes over kMaxConnections rather than cut a client off before its first frame,
// up to kHardMaxConnections.
constexpr std::chrono::milliseconds kFirstFrameGrace{500};
constexpr std::size_t kHardMaxConnections = 512;
// Frames handled per wake-up of one connection before the others get their turn.
constexpr int kReadsPerWakeup = 64;

// Controls inside composite widgets (a spin box's or combo box's line edit) are parts of
// those widgets, not controls of the form.
bool PartOfComposite(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != top; w = w->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
            return true;
    return false;
}

std::string ClassOf(const QWidget* widget)
{
    if (qobject_cast<const QCheckBox*>(widget))
        return "TCheckBox";
    if (qobject_cast<const QPushButton*>(widget))
        return "TButton";
    if (qobject_cast<const QLineEdit*>(widget))
        return "TEdit";
    return {};
}

QString CaptionOf(const QWidget* widget, bool topLevel)
{
    if (topLevel)
        return widget->windowTitle();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

} // namespace

class WindowHostPrivate : public QObject {
public:
    struct Control {
        QPointer<QWidget> widget;
        const QWidget* key = nullptr; // identity only; never dereferenced
        std::uint32_t parent = 0;     // 0 for a top-level window
        std::string className;
        std::vector<std::uint32_t> children; // top-level only, in tab order
        QString caption;                     // as last looked at
        bool known = false;                  // `caption` has been looked at
        // When `caption` last changed; nothing when it has not since it was published.
        std::optional<std::chrono::steady_clock::time_point> changedAt;
        bool changing = false; // the entry marks the caption as changing
        std::string published; // the caption the entry holds
        bool pressed = false;
    };

    struct Connection {
        posix::UniqueFd fd;
        std::string buffer;
        QSocketNotifier* notifier = nullptr;
        std::int64_t lastActive = 0; // steady clock: the user may change the time of day
        std::int64_t acceptedAt = 0;
        bool spoke = false; // has sent a whole frame
        bool busy = false;
    };

    explicit WindowHostPrivate(WindowHost* host) : q(host)
    {
        // Buttons have no text-changed signal, so their captions are looked at once a second.
        // The look is a few string compares; the directory is rebuilt only when one differs.
        // A very coarse timer wakes on the whole second, together with the program's own timers.
        captionTimer.setInterval(kCaptionCheckMs);
        captionTimer.setTimerType(Qt::VeryCoarseTimer);
        connect(&captionTimer, &QTimer::timeout, this, [this] {
            if (captionsChanged() || controlsGone())
                rescanAll();
            else if (changingSettled())
                writeEntry();
            // While the folder is watched, its changes call for the look; otherwise (no watch,
            // or publishing failed and is retried) it is made here.
            if (!folderWatched())
                checkPublished();
        });
    }

    ~WindowHostPrivate() override
    {
        transport::SetLocalServer(std::nullopt);
        if (selfQueue)
            selfQueue->Close();
        for (auto& [serial, c] : connections)
            delete c->notifier;
        connections.clear();
        if (listenFd) {
            delete listenNotifier;
            listenFd.reset();
            directory::Remove(folder, pid, start);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            scheduleRescan();
        return QObject::eventFilter(watched, event);
    }

    bool listen()
    {
        if (listenFd)
            return true;
        if (std::optional<fs::path> found = directory::Folder())
            folder = std::move(*found);
        else
            return false; // the reason is on the log
        pid = posix::CurrentProcess();
        start = posix::ProcessStartTime(pid).value_or(0);
        if (!bindSocket())
            return false;
        watchFolder();

        // Our own threads reach our windows through memory, never through the socket file.
        selfQueue = std::make_shared<transport::SelfQueue>();
        selfNotifier = new QSocketNotifier(selfQueue->fd(), QSocketNotifier::Read, this);
        connect(selfNotifier, &QSocketNotifier::activated, this, [this] {
            selfQueue->Drain([this](const wire::Frame& frame) { return dispatch(frame); });
        });
        QThread* gui = q->thread();
        transport::SetLocalServer(transport::LocalServer{
            [gui] { return QThread::currentThread() == gui; },
            [this](const wire::Frame& frame) { return dispatch(frame); },
            selfQueue,
        });
        return true;
    }

    // A listening socket at our path in `folder`, in place of the one we had (whose connections
    // stay). The inode is kept to notice when the file is removed or replaced.
    bool bindSocket()
    {
        const fs::path path = directory::SocketPath(folder, pid, start);
        if (start == 0) {
            qCWarning(log::window, "cannot use socket path %s", path.c_str());
            return false;
        }
        // The folder is already closed to others; the socket is too, in case it is ever opened.
        std::error_code ec;
        posix::UniqueFd fd = posix::ListenLocal(path, 0600, ec);
        struct stat st {};
        if (fd && (ec = posix::Lstat(path, st)))
            (void)posix::Unlink(path);
        if (ec == std::errc::filename_too_long) {
            qCWarning(log::window, "cannot use socket path %s", path.c_str());
            return false;
        }
        if (ec) {
            qCWarning(log::window, "cannot listen on %s: %s", path.c_str(), ec.message().c_str());
            return false;
        }
        if (listenFd) {
            acceptClients(); // whoever connected to the old socket still gets in
            delete listenNotifier;
        }
        socketId = {st.st_dev, st.st_ino};
        listenFd = std::move(fd);
        listenNotifier = new QSocketNotifier(listenFd.get(), QSocketNotifier::Read, this);
        connect(listenNotifier, &QSocketNotifier::activated, this, [this] { acceptClients(); });
        return true;
    }

    // A cleaner of the runtime folder may remove our socket, our entry or the whole folder; we
    // notice at the next look and publish ourselves again. After a failed attempt the next one
    // waits twice as long (up to a minute), so a folder that stays unusable is not retried and
    // complained about every second.
    void checkPublished()
    {
        if (!listenFd || topLevels.empty())
            return;
        if (++checksSinceFailure < checksBeforeRetry)
            return;
        struct stat st {};
        const bool socketThere = !posix::Lstat(directory::SocketPath(folder, pid, start), st)
                                 && std::make_pair(st.st_dev, st.st_ino) == socketId;
        const bool entryThere =
            lastWritten.empty() || !posix::Lstat(directory::EntryPath(folder, pid, start), st);
        if (socketThere && entryThere)
            return;
        checksSinceFailure = 0;
        std::optional<fs::path> found = directory::Folder();
        if (!found || (folder = std::move(*found), !bindSocket())) {
            checksBeforeRetry = std::min(checksBeforeRetry * 2, 64);
            return;
        }
        checksBeforeRetry = 1;
        lastWritten.clear();
        writeEntry();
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
            folderWatch = new QFileSystemWatcher(this);
            publishCheck.setSingleShot(true);
            publishCheck.setInterval(kCaptionCheckMs);
            connect(&publishCheck, &QTimer::timeout, this, [this] { checkPublished(); });
            connect(folderWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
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

    // --- publishing ---------------------------------------------------------------------

    std::uint32_t idOf(const QWidget* widget) const
    {
        for (const auto& [id, c] : controls)
            if (c.key == widget && c.widget)
                return id;
        return 0;
    }

    HWND publish(QWidget* top, const QString& className)
    {
        if (top == nullptr || !listen())
            return HWND{};
        std::uint32_t id = idOf(top);
        if (id != 0 && controls[id].parent != 0) {
            qCWarning(log::window, "a published control cannot be published as a window");
            return HWND{};
        }
        if (id == 0) {
            id = nextId++;
            Control& c = controls[id];
            c.widget = top;
            c.key = top;
            topLevels.push_back(id);
            top->installEventFilter(this);
            connect(top, &QObject::destroyed, this, [this, id] { removeTopLevel(id); });
            connect(top, &QWidget::windowTitleChanged, this, [this] { writeEntry(); });
        }
        controls[id].className = className.toStdString();
        rescan(id);
        writeEntry();
        captionTimer.start();
        return handle(id);
    }

    void unpublish(QWidget* top)
    {
        std::uint32_t id = idOf(top);
        if (id == 0 || controls[id].parent != 0)
            return;
        top->removeEventFilter(this);
        disconnect(top, nullptr, this, nullptr);
        removeTopLevel(id);
    }

    void removeTopLevel(std::uint32_t id)
    {
        auto found = controls.find(id);
        if (found == controls.end())
            return;
        for (std::uint32_t child : found->second.children)
            controls.erase(child);
        controls.erase(found);
        topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), id), topLevels.end());
        if (topLevels.empty())
            captionTimer.stop();
        writeEntry();
    }

    // Brings a window's list of controls up to date; known controls keep their numbers.
    void rescan(std::uint32_t topId)
    {
        Control& top = controls[topId];
        QWidget* form = top.widget;
        if (form == nullptr)
            return;
        std::vector<QWidget*> found;
        auto take = [&](QWidget* w) {
            if (form->isAncestorOf(w) && !ClassOf(w).empty() && !PartOfComposite(w, form)
                && std::find(found.begin(), found.end(), w) == found.end())
                found.push_back(w);
        };
        int guard = 0;
        for (QWidget* w = form->nextInFocusChain(); w != nullptr && w != form && guard < 100000;
             w = w->nextInFocusChain(), ++guard)
            take(w);
        for (QWidget* w : form->findChildren<QWidget*>())
            take(w);

        std::vector<std::uint32_t> children;
        for (QWidget* w : found) {
            std::uint32_t id = 0;
            for (std::uint32_t known : top.children)
                if (controls[known].key == w && controls[known].widget)
                    id = known;
            if (id == 0) {
                id = nextId++;
                Control& c = controls[id];
                c.widget = w;
                c.key = w;
                c.parent = topId;
                if (auto* edit = qobject_cast<QLineEdit*>(w))
                    connect(edit, &QLineEdit::textChanged, this, [this] { writeEntry(); });
                if (auto* box = qobject_cast<QCheckBox*>(w))
                    connect(box, &QCheckBox::toggled, this, [this] { writeEntry(); });
            }
            controls[id].className = ClassOf(w);
            children.push_back(id);
        }
        Control& again = controls[topId]; // the map may have grown
        for (std::uint32_t old : again.children)
            if (std::find(children.begin(), children.end(), old) == children.end())
                controls.erase(old);
        again.children = std::move(children);
    }

    void rescanAll()
    {
        rescanPending = false;
        for (std::uint32_t id : std::vector<std::uint32_t>(topLevels))
            rescan(id);
        writeEntry();
    }

    void scheduleRescan()
    {
        if (rescanPending)
            return;
        rescanPending = true;
        QTimer::singleShot(0, this, [this] { rescanAll(); });
    }

    bool controlsGone() const
    {
        for (const auto& [id, c] : controls)
            if (!c.widget)
                return true;
        return false;
    }

    bool captionsChanged() const
    {
        for (const auto& [id, c] : controls)
            if (c.widget && CaptionOf(c.widget, c.parent == 0) != c.caption)
                return true;
        return false;
    }

    // Looks at a control's caption and decides what its entry holds: the caption, or the mark
    // that it keeps changing.
    void noteCaption(Control& c, bool topLevel)
    {
        const QString now = CaptionOf(c.widget, topLevel);
        const auto at = std::chrono::steady_clock::now();
        if (!c.known) {
            c.known = true;
        } else if (now != c.caption) {
            if (c.changedAt && at - *c.changedAt < kChangingCaption)
                c.changing = true;
            c.changedAt = at;
        } else if (c.changing && at - *c.changedAt >= kChangingCaption) {
            c.changing = false;
        }
        c.caption = now;
        if (!c.changing)
            c.published = now.toStdString();
    }

    // A changing caption that has stayed the same long enough to go back into the entry.
    bool changingSettled() const
    {
        const auto at = std::chrono::steady_clock::now();
        for (const auto& [id, c] : controls)
            if (c.changing && at - *c.changedAt >= kChangingCaption)
                return true;
        return false;
    }

    void writeEntry()
    {
        if (!listenFd)
            return;
        directory::Entry entry{pid, start, {}};
        for (std::uint32_t id : topLevels) {
            Control& top = controls[id];
            if (!top.widget)
                continue;
            noteCaption(top, true);
            entry.windows.push_back(
                {id, 0, top.className, top.published, std::nullopt, top.changing});
            for (std::uint32_t child : top.children) {
                Control& c = controls[child];
                if (!c.widget)
                    continue;
                noteCaption(c, false);
                std::optional<bool> checked;
                if (auto* box = qobject_cast<const QCheckBox*>(c.widget.data()))
                    checked = box->isChecked();
                entry.windows.push_back({child, id, c.className, c.published, checked, c.changing});
            }
        }
        std::string text = directory::Serialize(entry);
        if (text == lastWritten)
            return;
        if (entry.windows.empty()) {
            (void)posix::Unlink(directory::EntryPath(folder, pid, start));
        } else if (!directory::Write(folder, entry)) {
            qCWarning(log::window, "cannot write %s",
                      directory::EntryPath(folder, pid, start).c_str());
            return;
        }
        lastWritten = std::move(text);
    }

    HWND handle(std::uint32_t id) const { return HWND{pid, start, id}; }

    // --- messages -------------------------------------------------------------------------

    std::optional<transport::Answer> dispatch(const wire::Frame& frame)
    {
        auto found = controls.find(frame.window);
        if (found == controls.end() || !found->second.widget)
            return std::nullopt;
        const unsigned saved = current;
        current = frame.message;
        transport::Answer result = handleMessage(frame.window, frame);
        current = saved;
        // A handler may have renamed, removed or added controls; whoever looks next must see it.
        if (controlsGone())
            rescanAll();
        else if (captionsChanged())
            writeEntry();
        return result;
    }

    transport::Answer handleMessage(std::uint32_t id, const wire::Frame& frame)
    {
        Control& c = controls[id];
        QPointer<QWidget> widget = c.widget;
        const bool topLevel = c.parent == 0;
        if (frame.message == wire::kForegroundMessage) {
            QWidget* window = widget->window();
            window->raise();
            window->activateWindow();
            return {1, {}};
        }
        if (frame.message == WM_GETTEXT) {
            // Only a send gets the text back; a reply holds at most kMaxText bytes, cut before
            // a character rather than inside one.
            QByteArray text = CaptionOf(widget, topLevel).toUtf8();
            if (text.size() > qsizetype(wire::kMaxText)) {
                qsizetype cut = wire::kMaxText;
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                    --cut;
                text.truncate(cut);
            }
            return {static_cast<std::intptr_t>(text.size()), text.toStdString()};
        }
        if (frame.message == WM_SETTEXT) {
            const QString text = QString::fromUtf8(frame.text.data(), qsizetype(frame.text.size()));
            if (topLevel) {
                widget->setWindowTitle(text);
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget.data())) {
                // An edit control reports every WM_SETTEXT as a change, even to the same text.
                if (edit->text() == text)
                    emit edit->textChanged(text);
                else
                    edit->setText(text);
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) {
                button->setText(text);
            }
            return {1, {}};
        }
        if (topLevel) {
            if (frame.message == WM_CLOSE)
                widget->close(); // the window's close query may refuse
            return {};
        }
        // A control takes no WM_CLOSE: closing one would tear it out of its form.
        if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) {
            if (frame.message == WM_LBUTTONDOWN) {
                c.pressed = true;
            } else if (frame.message == WM_LBUTTONUP && c.pressed) {
                // The release that follows a press is the click; a second release finds the
                // button no longer pressed, so down, down, up, up clicks once.
                c.pressed = false;
                button->click();
            }
        }
        return {};
    }

    // --- connections ------------------------------------------------------------------------

    void acceptClients()
    {
        for (int i = 0; i < 32; ++i) {
            std::error_code ec;
            posix::UniqueFd fd = posix::Accept(listenFd.get(), ec);
            if (!fd)
                return;
            const std::optional<posix::Peer> peer = posix::PeerOf(fd.get(), ec);
            if (!peer || peer->uid != posix::EffectiveUser()) {
                ++dropped;
                continue;
            }
            if (connections.size() >= kMaxConnections && !evictOne()
                && connections.size() >= kHardMaxConnections) {
                // A flood of connections that are all too new to be let go: the newest is not
                // taken in (its client sees the reset and tries once more).
                ++dropped;
                continue;
            }
            auto c = std::make_unique<Connection>();
            c->fd = std::move(fd);
            c->lastActive = std::chrono::steady_clock::now().time_since_epoch().count();
            c->acceptedAt = c->lastActive;
            c->notifier = new QSocketNotifier(c->fd.get(), QSocketNotifier::Read, this);
            const std::uint64_t serial = nextSerial++;
            connect(c->notifier, &QSocketNotifier::activated, this,
                    [this, serial] { readFrom(serial); });
            connections.emplace(serial, std::move(c));
        }
    }

    // Lets the connection that has been idle longest go, among those that have had their chance:
    // one that has sent a frame, or has been open for a while without sending one. A client is
    // never cut off between connecting and its first frame. False when none may go.
    bool evictOne()
    {
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::int64_t grace =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(kFirstFrameGrace)
                .count();
        auto victim = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            const Connection& c = *it->second;
            if (c.busy || (!c.spoke && now - c.acceptedAt < grace))
                continue;
            if (victim == connections.end() || c.lastActive < victim->second->lastActive)
                victim = it;
        }
        if (victim == connections.end())
            return false;
        const std::uint64_t serial = victim->first;
        // What it has already sent is handled first, so a client's posts are not lost.
        Connection* c = victim->second.get();
        c->busy = true;
        pump(*c);
        c->busy = false;
        closeConnection(serial);
        return true;
    }

    void closeConnection(std::uint64_t serial)
    {
        auto found = connections.find(serial);
        if (found == connections.end())
            return;
        Connection& c = *found->second;
        if (!c.buffer.empty())
            ++dropped; // a frame cut off by the end of the connection
        c.notifier->setEnabled(false);
        c.notifier->deleteLater();
        connections.erase(found); // closes the socket
    }

    void readFrom(std::uint64_t serial)
    {
        auto found = connections.find(serial);
        if (found == connections.end())
            return;
        Connection* c = found->second.get();
        if (c->busy) {
            // One of this client's messages is being handled and its handler runs a nested
            // event loop: nothing more is read from this client until it returns (other
            // clients go on being served). Switching the notifier off only here keeps the
            // common path free of that cost.
            c->notifier->setEnabled(false);
            return;
        }
        c->busy = true;
        const bool open = pump(*c);
        c->busy = false;
        if (!open)
            closeConnection(serial);
        else if (!c->notifier->isEnabled())
            c->notifier->setEnabled(true);
    }

    // Reads what the client has sent and handles every whole frame; false when the connection
    // is to be closed.
    bool pump(Connection& c)
    {
        char chunk[16384];
        for (int round = 0; round < kReadsPerWakeup; ++round) {
            const std::size_t room = wire::kMaxFrame - c.buffer.size();
            std::error_code ec;
            // The connection is non-blocking: nothing more to read ends the round.
            const std::size_t n =
                posix::Receive(c.fd.get(), chunk, std::min(room, sizeof chunk), ec);
            if (ec)
                return ec == std::errc::resource_unavailable_try_again;
            if (n == 0)
                return false;
            c.buffer.append(chunk, n);
            c.lastActive = std::chrono::steady_clock::now().time_since_epoch().count();
            if (!handleFrames(c))
                return false;
            // A short read took all there was; the notifier says when more comes.
            if (n < std::min(room, sizeof chunk))
                return true;
        }
        return true;
    }

    bool handleFrames(Connection& c)
    {
        for (;;) {
            wire::Frame frame;
            std::size_t used = 0;
            switch (wire::Decode(c.buffer, wire::Reader::Owner, frame, used)) {
            case wire::Parse::NeedMore: return true;
            case wire::Parse::Malformed:
                // No way to find the next frame in what follows: the connection ends.
                ++dropped;
                c.buffer.clear();
                return false;
            case wire::Parse::Unknown:
                ++dropped;
                c.buffer.erase(0, used);
                continue;
            case wire::Parse::Ok: c.buffer.erase(0, used); break;
            }
            c.spoke = true;
            std::optional<transport::Answer> result = dispatch(frame);
            if (frame.kind == wire::Kind::Send && !reply(c, frame, result))
                return false;
        }
    }

    bool reply(Connection& c, const wire::Frame& request, std::optional<transport::Answer> result)
    {
        wire::Frame answer;
        answer.kind = wire::Kind::Reply;
        answer.message =
            static_cast<std::uint32_t>(result ? wire::Status::Handled : wire::Status::NoWindow);
        answer.window = request.window;
        if (result) {
            answer.lParam = result->result;
            answer.text = std::move(result->text);
        }
        const std::string bytes = wire::Encode(answer);
        // A client that does not read its answers fills its socket; it is let go rather than
        // waited for.
        std::error_code ec;
        return posix::Send(c.fd.get(), bytes, ec) == bytes.size();
    }

    WindowHost* q;
    fs::path folder;
    pid_t pid = 0;
    std::uint64_t start = 0;
    posix::UniqueFd listenFd;
    QSocketNotifier* listenNotifier = nullptr;
    std::pair<dev_t, ino_t> socketId{};
    QFileSystemWatcher* folderWatch = nullptr;
    QTimer publishCheck;
    int checksSinceFailure = 0;
    int checksBeforeRetry = 1;
    std::shared_ptr<transport::SelfQueue> selfQueue;
    QSocketNotifier* selfNotifier = nullptr;

    std::map<std::uint32_t, Control> controls;
    std::vector<std::uint32_t> topLevels;
    std::uint32_t nextId = 1;
    QTimer captionTimer;
    bool rescanPending = false;
    std::string lastWritten;

    std::map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t nextSerial = 1;
    quint64 dropped = 0;
    unsigned current = 0;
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
    const std::uint32_t id = d->idOf(widget);
    return id == 0 ? HWND{} : d->handle(id);
}

void WindowHost::unpublish(QWidget* topLevel)
{
    d->unpublish(topLevel);
}

quint64 WindowHost::droppedFrames() const
{
    return d->dropped;
}

unsigned WindowHost::currentMessage() const
{
    return d->current;
}

} // namespace zentrik::platform
