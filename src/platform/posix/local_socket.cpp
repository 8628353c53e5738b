/*
 * Unix stream sockets on a file-system path. ListenLocal binds, sets the socket file's mode and
 * listens; ConnectLocal connects, waiting a bounded time while the listener is busy; Accept takes
 * connections; PeerOf reads the peer's pid, uid and gid from the kernel. Sockets are non-blocking
 * and close-on-exec, so callers pace their own I/O: Send never blocks or raises SIGPIPE, and
 * WaitReady polls one direction until a deadline.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <cstring>
#include <fcntl.h>
#include <sys/un.h>
#include <thread>

namespace fs = std::filesystem;

namespace zentrik::platform::posix {
namespace {

using Clock = std::chrono::steady_clock;

const sockaddr* Generic(const sockaddr_un& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

// A new socket and the address of `path` for it; nothing for a path too long for an address.
UniqueFd NewSocket(const fs::path& path, sockaddr_un& address, std::error_code& ec)
{
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL: a path as long as sun_path has no room
    // left for it.
    if (path.native().size() >= sizeof address.sun_path) {
        ec = std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    // The copy includes the terminator.
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = Sys().socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ec = fd < 0 ? LastError() : std::error_code();
    return UniqueFd(fd);
}

} // namespace

UniqueFd ListenLocal(const fs::path& path, mode_t mode, std::error_code& ec)
{
    sockaddr_un address;
    UniqueFd fd = NewSocket(path, address, ec);
    if (!fd)
        return {};
    (void)Unlink(path);
    // On any failure the socket file is removed again, so no half-made socket stays behind; up to
    // 128 connections may queue.
    if (Sys().bind(fd.get(), Generic(address), sizeof address) != 0
        || Sys().chmod(path.c_str(), mode) != 0 || Sys().listen(fd.get(), 128) != 0) {
        ec = LastError();
        (void)Unlink(path);
        return {};
    }
    return fd;
}

UniqueFd ConnectLocal(const fs::path& path, std::chrono::milliseconds patience, std::error_code& ec)
{
    sockaddr_un address;
    UniqueFd fd = NewSocket(path, address, ec);
    if (!fd)
        return {};
    // The socket is non-blocking, so connect returns at once instead of waiting for the listener.
    if (Sys().connect(fd.get(), Generic(address), sizeof address) == 0)
        return fd;
    // A full queue of connections (EAGAIN): wait a little for the listener to take ours. An
    // interrupted connect goes on by itself; asking again tells when it is through.
    if (errno != EAGAIN && errno != EINPROGRESS && errno != EINTR) {
        ec = LastError();
        return {};
    }
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (Clock::now() >= deadline) {
            ec = std::make_error_code(std::errc::resource_unavailable_try_again);
            return {};
        }
        // Tries again every 2 ms until patience runs out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // EISCONN means an earlier attempt went through meanwhile, which counts as connected.
        if (Sys().connect(fd.get(), Generic(address), sizeof address) == 0 || errno == EISCONN)
            return fd;
        if (errno != EAGAIN && errno != EINPROGRESS && errno != EALREADY && errno != EINTR) {
            ec = LastError();
            return {};
        }
    }
}

UniqueFd Accept(int listenFd, std::error_code& ec)
{
    const int fd = RetryOnInterrupt(
        [&] { return Sys().accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); });
    ec = fd < 0 ? LastError() : std::error_code();
    return UniqueFd(fd);
}

std::optional<Peer> PeerOf(int socketFd, std::error_code& ec)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (Sys().getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        ec = LastError();
        return std::nullopt;
    }
    ec.clear();
    return Peer{peer.pid, peer.uid, peer.gid};
}

std::error_code SetBlocking(int fd, bool blocking)
{
    const int flags = Sys().fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return LastError();
    const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (wanted != flags && Sys().fcntl(fd, F_SETFL, wanted) != 0)
        return LastError();
    return {};
}

std::size_t Send(int fd, std::string_view data, std::error_code& ec)
{
    const ssize_t n = RetryOnInterrupt(
        [&] { return Sys().send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
    ec = n < 0 ? LastError() : std::error_code();
    // A failure gives 0 with ec set (EAGAIN when the buffer is full); a partial count leaves the
    // rest for the caller to send.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t Receive(int fd, char* buffer, std::size_t size, std::error_code& ec)
{
    const ssize_t n = RetryOnInterrupt([&] { return Sys().recv(fd, buffer, size, 0); });
    ec = n < 0 ? LastError() : std::error_code();
    // 0 with no error means the peer closed its end.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

bool WaitReady(int fd, Readiness readiness, Clock::time_point deadline)
{
    pollfd p{fd, static_cast<short>(readiness == Readiness::Readable ? POLLIN : POLLOUT), 0};
    const auto timeout = [&] {
        // A deadline of time_point::max() waits with no limit (-1 for poll).
        if (deadline == Clock::time_point::max())
            return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A deadline already past gives 0: one look without waiting.
        return left < 0 ? 0 : static_cast<int>(left);
    };
    // The timeout is worked out again on each retry, so an interrupted poll does not restart the
    // whole wait; an error or hang-up on the descriptor also counts as ready.
    return RetryOnInterrupt([&] { return Sys().poll(&p, 1, timeout()); }) > 0;
}

} // namespace zentrik::platform::posix
