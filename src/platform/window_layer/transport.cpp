#include "platform/window_layer/transport_p.h"

#include "platform/posix/posix.h"
#include "platform/window_layer/directory_p.h"

#include <chrono>
#include <csignal>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace zentrik::platform::transport {
namespace {

// A post must not hang on an owner that has stopped reading; this is how long it may wait for
// room in the socket (or in the owner's queue of connections).
constexpr std::chrono::milliseconds kPostPatience{1000};
constexpr std::size_t kCachedConnections = 8;

std::mutex serverMutex;
std::shared_ptr<const LocalServer> localServer;

// Processes confirmed as window owners, held by process descriptors (pid -> descriptor).
std::mutex confirmedMutex;
std::map<pid_t, posix::UniqueFd> confirmed;

using Socket = posix::UniqueFd;

// Connects to the owner's socket and makes sure the one listening is the owner the directory
// names and runs as this user: a socket somebody else managed to put there gets nothing.
Socket Connect(const HWND& window)
{
    const std::optional<std::filesystem::path> folder = directory::Folder();
    if (!folder)
        return Socket();
    // A full queue of connections: wait a little for the owner to take ours.
    std::error_code ec;
    Socket s = posix::ConnectLocal(directory::SocketPath(*folder, window.pid, window.ownerStart),
                                   kPostPatience, ec);
    if (!s)
        return Socket();
    const std::optional<posix::Peer> peer = posix::PeerOf(s.get(), ec);
    if (!peer || peer->uid != posix::EffectiveUser() || peer->pid != window.pid)
        return Socket();
    // Reads block (a send waits for its reply); writes never wait in the call and wait by poll.
    if (posix::SetBlocking(s.get(), true))
        return Socket();
    return s;
}

enum class WriteResult { Done, Refused, Partial };

WriteResult WriteAll(const Socket& s, std::string_view data, Clock::time_point deadline)
{
    std::size_t written = 0;
    while (written < data.size()) {
        std::error_code ec;
        const std::size_t n = posix::Send(s.get(), data.substr(written), ec);
        if (n > 0) {
            written += n;
            continue;
        }
        if (ec == std::errc::resource_unavailable_try_again
            && posix::WaitReady(s.get(), posix::Readiness::Writable, deadline))
            continue;
        return written == 0 ? WriteResult::Refused : WriteResult::Partial;
    }
    return WriteResult::Done;
}

// `reset`: the connection ended (or was reset) before any byte of a reply came.
std::optional<wire::Frame> ReadReply(const Socket& s, Clock::time_point deadline, bool& reset)
{
    std::string buffer;
    char chunk[256];
    for (;;) {
        wire::Frame reply;
        std::size_t used = 0;
        switch (wire::Decode(buffer, wire::Reader::Caller, reply, used)) {
        case wire::Parse::Ok:
            if (used != buffer.size())
                return std::nullopt; // more than one reply to one send: not an owner we understand
            return reply;
        case wire::Parse::NeedMore: break;
        default: return std::nullopt;
        }
        // The owner may be busy or slow: wait for as long as it lives, unless told otherwise.
        if (deadline != kForever
            && !posix::WaitReady(s.get(), posix::Readiness::Readable, deadline))
            return std::nullopt;
        std::error_code ec;
        const std::size_t n = posix::Receive(s.get(), chunk, sizeof chunk, ec);
        if (n > 0) {
            buffer.append(chunk, n);
            continue;
        }
        reset = buffer.empty() && (!ec || ec == std::errc::connection_reset);
        return std::nullopt; // the owner closed the connection or died
    }
}

// Each thread keeps its own connection to each owner, so the messages one thread posts arrive
// in the order it posted them.
struct ConnectionCache {
    std::map<std::pair<pid_t, std::uint64_t>, Socket> sockets;
};
thread_local ConnectionCache cache;

} // namespace

void SetLocalServer(std::optional<LocalServer> server)
{
    std::lock_guard lock(serverMutex);
    localServer = server ? std::make_shared<const LocalServer>(std::move(*server)) : nullptr;
}

bool OwnerReachable(const HWND& window)
{
    if (!window || window.pid <= 0)
        return false;
    const auto key = std::make_pair(window.pid, window.ownerStart);
    if (cache.sockets.count(key) != 0)
        return true; // checked when it was connected
    Socket s = Connect(window);
    if (s.get() < 0)
        return false;
    if (cache.sockets.size() >= kCachedConnections)
        cache.sockets.erase(cache.sockets.begin());
    cache.sockets.emplace(key, std::move(s));
    return true;
}

bool OwnerConfirmed(const HWND& window)
{
    if (!OwnerReachable(window))
        return false;
    // The owner answered as this pid; a descriptor taken now names the process that has the pid
    // now, and the start time checked after taking it shows that this is the owner itself.
    std::error_code ec;
    posix::UniqueFd process = posix::OpenProcess(window.pid, ec);
    if (!process || posix::ProcessStartTime(window.pid) != window.ownerStart)
        return false;
    std::lock_guard lock(confirmedMutex);
    if (confirmed.size() >= kCachedConnections && confirmed.count(window.pid) == 0)
        confirmed.erase(confirmed.begin());
    confirmed[window.pid] = std::move(process);
    return true;
}

bool EndProcess(pid_t pid)
{
    if (pid <= 0)
        return false;
    posix::UniqueFd process;
    {
        std::lock_guard lock(confirmedMutex);
        if (auto found = confirmed.find(pid); found != confirmed.end()) {
            process = std::move(found->second);
            confirmed.erase(found);
        }
    }
    std::error_code ec;
    if (!process)
        process = posix::OpenProcess(pid, ec);
    return process && !posix::SignalProcess(process.get(), SIGKILL);
}

std::optional<Answer> Deliver(const HWND& window, const wire::Frame& frame,
                              Clock::time_point replyDeadline)
{
    if (!window || window.pid <= 0)
        return std::nullopt;
    if (frame.Text.size() > wire::kMaxText)
        return std::nullopt;

    // Our own windows are reached in memory. A handle kept from an earlier process that had
    // this pid is not one of ours.
    if (window.pid == posix::CurrentProcess()
        && window.ownerStart == posix::ProcessStartTime(window.pid)) {
        std::shared_ptr<const LocalServer> server;
        {
            std::lock_guard lock(serverMutex);
            server = localServer;
        }
        if (server && server->Queue) {
            if (frame.Type == wire::Kind::Send && server->OnServingThread())
                return server->Handle(frame);
            if (frame.Type == wire::Kind::Post)
                return server->Queue->Post(frame) ? std::optional<Answer>(Answer{}) : std::nullopt;
            return server->Queue->Send(frame, replyDeadline);
        }
    }

    const auto key = std::make_pair(window.pid, window.ownerStart);
    const std::string bytes = wire::Encode(frame);
    const bool post = frame.Type == wire::Kind::Post;
    const Clock::time_point deadline = post ? Clock::now() + kPostPatience : kForever;

    // A cached connection the owner has dropped in the meantime is replaced once; what was
    // refused on it never reached the owner, so nothing is delivered twice. A new connection
    // that is reset before its first reply is tried once more: an owner under a flood of
    // connections may have let it go before reading from it, and it answers every frame it has
    // read before it lets a connection go.
    bool freshRetried = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto found = cache.sockets.find(key);
        bool fresh = false;
        // A connection the owner has closed shows when it is written to (the write is refused)
        // or when its reply is read (the read ends); both retry on a new connection below.
        if (found == cache.sockets.end()) {
            Socket s = Connect(window);
            if (s.get() < 0)
                return std::nullopt;
            if (cache.sockets.size() >= kCachedConnections)
                cache.sockets.erase(cache.sockets.begin());
            found = cache.sockets.emplace(key, std::move(s)).first;
            fresh = true;
        }
        auto retry = [&] {
            if (!fresh)
                return true;
            return !std::exchange(freshRetried, true);
        };
        WriteResult written = WriteAll(found->second, bytes, deadline);
        if (written != WriteResult::Done) {
            cache.sockets.erase(found);
            if (written == WriteResult::Refused && retry())
                continue;
            return std::nullopt;
        }
        if (post)
            return Answer{};
        bool reset = false;
        std::optional<wire::Frame> reply = ReadReply(found->second, replyDeadline, reset);
        if (!reply) {
            // Also a reply that did not come in time: coming later, it would be taken for the
            // reply to the next send on this connection.
            cache.sockets.erase(found);
            // An owner answers every send it has read before it lets a connection go; a
            // connection that ends without an answer was let go before ours was read. A dead
            // owner takes no new connection, so the retry cannot deliver twice.
            if (reset && retry())
                continue;
            return std::nullopt;
        }
        if (reply->Message != static_cast<std::uint32_t>(wire::Status::Handled))
            return std::nullopt;
        return Answer{static_cast<std::intptr_t>(reply->LParam), std::move(reply->Text)};
    }
    return std::nullopt;
}

// ---- the in-process queue -------------------------------------------------------------------

struct SelfQueue::State {
    struct Item {
        wire::Frame frame;
        std::shared_ptr<std::promise<std::optional<Answer>>> reply; // sends only
    };
    std::mutex mutex;
    std::deque<Item> items;
    bool closed = false;
    posix::EventCounter event;

    bool Push(Item item)
    {
        std::lock_guard lock(mutex);
        if (closed || !event.valid())
            return false;
        items.push_back(std::move(item));
        event.Add();
        return true;
    }
};

SelfQueue::SelfQueue() : state_(std::make_unique<State>())
{
    std::error_code ec;
    state_->event = posix::EventCounter::Create(ec);
}

SelfQueue::~SelfQueue()
{
    Close();
}

int SelfQueue::fd() const
{
    return state_->event.fd();
}

bool SelfQueue::Post(wire::Frame frame)
{
    return state_->Push({std::move(frame), nullptr});
}

std::optional<Answer> SelfQueue::Send(wire::Frame frame, Clock::time_point deadline)
{
    auto reply = std::make_shared<std::promise<std::optional<Answer>>>();
    std::future<std::optional<Answer>> answer = reply->get_future();
    if (!state_->Push({std::move(frame), reply}))
        return std::nullopt;
    // Given up on, the send is still handled; its answer goes nowhere.
    if (deadline != kForever && answer.wait_until(deadline) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

void SelfQueue::Drain(const Handler& handle)
{
    std::deque<State::Item> work;
    {
        std::lock_guard lock(state_->mutex);
        (void)state_->event.Take();
        work.swap(state_->items);
    }
    for (State::Item& item : work) {
        std::optional<Answer> result = handle(item.frame);
        if (item.reply)
            item.reply->set_value(result);
    }
}

void SelfQueue::Close()
{
    std::deque<State::Item> left;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        left.swap(state_->items);
    }
    for (State::Item& item : left)
        if (item.reply)
            item.reply->set_value(std::nullopt);
}

} // namespace zentrik::platform::transport
