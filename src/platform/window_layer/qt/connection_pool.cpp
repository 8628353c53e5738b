// The owner's socket and its connections: accepting, reading frames, answering sends.
#include "platform/window_layer/qt/connection_pool_p.h"

#include "platform/log.h"

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

// Enough for the panel, a script or two and the clock's own worker threads; past it the
// connection idle the longest gives way, so idle clients cannot lock the others out.
constexpr std::size_t kMaxConnections = 64;
// How long a new connection may stay silent before it counts as idle and may be let go; until
// then the owner goes over kMaxConnections rather than cut a client off before its first frame,
// up to kHardMaxConnections.
constexpr std::chrono::milliseconds kFirstFrameGrace{500};
constexpr std::size_t kHardMaxConnections = 512;
// Frames handled per wake-up of one connection before the others get their turn.
constexpr int kReadsPerWakeup = 64;

std::int64_t Now()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace

ConnectionPool::ConnectionPool(Handler handle, QObject* parent)
    : QObject(parent), handle_(std::move(handle))
{}

ConnectionPool::~ConnectionPool() = default;

bool ConnectionPool::Listen(const fs::path& path)
{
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
    if (listenFd_) {
        AcceptClients(); // whoever connected to the old socket still gets in
        listenNotifier_.reset();
    }
    socketId_ = {st.st_dev, st.st_ino};
    listenFd_ = std::move(fd);
    listenNotifier_ = ReadNotifier(listenFd_.get(), this);
    connect(listenNotifier_.get(), &QSocketNotifier::activated, this, [this] { AcceptClients(); });
    qCDebug(log::window, "listening on %s", path.c_str());
    return true;
}

bool ConnectionPool::ListensAt(const fs::path& path) const
{
    struct stat st {};
    return !posix::Lstat(path, st) && std::make_pair(st.st_dev, st.st_ino) == socketId_;
}

void ConnectionPool::AcceptClients()
{
    for (int i = 0; i < 32; ++i) {
        std::error_code ec;
        posix::UniqueFd fd = posix::Accept(listenFd_.get(), ec);
        if (!fd)
            return;
        const std::optional<posix::Peer> peer = posix::PeerOf(fd.get(), ec);
        if (!peer || peer->uid != posix::EffectiveUser()) {
            qCDebug(log::window, "refused a connection from another user");
            ++dropped_;
            continue;
        }
        if (connections_.size() >= kMaxConnections && !EvictOne()
            && connections_.size() >= kHardMaxConnections) {
            // A flood of connections that are all too new to be let go: the newest is not
            // taken in (its client sees the reset and tries once more).
            qCDebug(log::window, "refused a connection from pid %d: %zu open", int(peer->pid),
                    connections_.size());
            ++dropped_;
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->Fd = std::move(fd);
        c->LastActive = Now();
        c->AcceptedAt = c->LastActive;
        c->Notifier = ReadNotifier(c->Fd.get(), this);
        const std::uint64_t serial = nextSerial_++;
        connect(c->Notifier.get(), &QSocketNotifier::activated, this,
                [this, serial] { ReadFrom(serial); });
        connections_.emplace(serial, std::move(c));
        qCDebug(log::window, "connection %llu from pid %d", static_cast<unsigned long long>(serial),
                int(peer->pid));
    }
}

// Lets the connection that has been idle longest go, among those that have had their chance:
// one that has sent a frame, or has been open for a while without sending one. A client is
// never cut off between connecting and its first frame. False when none may go.
bool ConnectionPool::EvictOne()
{
    const std::int64_t now = Now();
    const std::int64_t grace =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(kFirstFrameGrace).count();
    auto victim = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const Connection& c = *it->second;
        if (c.Busy || (!c.Spoke && now - c.AcceptedAt < grace))
            continue;
        if (victim == connections_.end() || c.LastActive < victim->second->LastActive)
            victim = it;
    }
    if (victim == connections_.end())
        return false;
    const std::uint64_t serial = victim->first;
    qCDebug(log::window, "letting connection %llu go, idle the longest",
            static_cast<unsigned long long>(serial));
    // What it has already sent is handled first, so a client's posts are not lost.
    Connection* c = victim->second.get();
    c->Busy = true;
    Pump(*c);
    c->Busy = false;
    CloseConnection(serial);
    return true;
}

void ConnectionPool::CloseConnection(std::uint64_t serial)
{
    auto found = connections_.find(serial);
    if (found == connections_.end())
        return;
    if (!found->second->Buffer.empty())
        ++dropped_; // a frame cut off by the end of the connection
    qCDebug(log::window, "connection %llu closed", static_cast<unsigned long long>(serial));
    connections_.erase(found); // switches the notifier off, then closes the socket
}

void ConnectionPool::ReadFrom(std::uint64_t serial)
{
    auto found = connections_.find(serial);
    if (found == connections_.end())
        return;
    Connection* c = found->second.get();
    if (c->Busy) {
        // One of this client's messages is being handled and its handler runs a nested
        // event loop: nothing more is read from this client until it returns (other
        // clients go on being served). Switching the notifier off only here keeps the
        // common path free of that cost.
        c->Notifier->setEnabled(false);
        return;
    }
    c->Busy = true;
    const bool open = Pump(*c);
    c->Busy = false;
    if (!open)
        CloseConnection(serial);
    else if (!c->Notifier->isEnabled())
        c->Notifier->setEnabled(true);
}

// Reads what the client has sent and handles every whole frame; false when the connection
// is to be closed.
bool ConnectionPool::Pump(Connection& c)
{
    char chunk[16384];
    for (int round = 0; round < kReadsPerWakeup; ++round) {
        const std::size_t room = wire::kMaxFrame - c.Buffer.size();
        std::error_code ec;
        // The connection is non-blocking: nothing more to read ends the round.
        const std::size_t n = posix::Receive(c.Fd.get(), chunk, std::min(room, sizeof chunk), ec);
        if (ec)
            return ec == std::errc::resource_unavailable_try_again;
        if (n == 0)
            return false;
        c.Buffer.append(chunk, n);
        c.LastActive = Now();
        if (!HandleFrames(c))
            return false;
        // A short read took all there was; the notifier says when more comes.
        if (n < std::min(room, sizeof chunk))
            return true;
    }
    return true;
}

bool ConnectionPool::HandleFrames(Connection& c)
{
    for (;;) {
        wire::Frame frame;
        std::size_t used = 0;
        switch (wire::Decode(c.Buffer, wire::Reader::Owner, frame, used)) {
        case wire::Parse::NeedMore: return true;
        case wire::Parse::Malformed:
            // No way to find the next frame in what follows: the connection ends.
            qCDebug(log::window, "malformed frame: the connection ends");
            ++dropped_;
            c.Buffer.clear();
            return false;
        case wire::Parse::Unknown:
            qCDebug(log::window, "dropped a frame of an unknown kind");
            ++dropped_;
            c.Buffer.erase(0, used);
            continue;
        case wire::Parse::Ok: c.Buffer.erase(0, used); break;
        }
        c.Spoke = true;
        std::optional<transport::Answer> result = handle_(frame);
        if (frame.Type == wire::Kind::Send && !Reply(c, frame, result))
            return false;
    }
}

bool ConnectionPool::Reply(Connection& c, const wire::Frame& request,
                           std::optional<transport::Answer> result)
{
    wire::Frame answer;
    answer.Type = wire::Kind::Reply;
    answer.Message =
        static_cast<std::uint32_t>(result ? wire::Status::Handled : wire::Status::NoWindow);
    answer.Window = request.Window;
    if (result) {
        answer.LParam = result->Result;
        answer.Text = std::move(result->Text);
    }
    const std::string bytes = wire::Encode(answer);
    // A client that does not read its answers fills its socket; it is let go rather than
    // waited for.
    std::error_code ec;
    if (posix::Send(c.Fd.get(), bytes, ec) == bytes.size())
        return true;
    qCDebug(log::window, "a client does not read its answers: letting it go");
    return false;
}

} // namespace zentrik::platform
