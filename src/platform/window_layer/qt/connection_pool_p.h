// The owner's listening socket and the connections other processes open to it: reads their
// frames, hands each to a handler, writes back the answers to sends. Knows nothing of widgets.
#pragma once

#include "platform/posix/posix.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/qt/owned_notifier_p.h"
#include "platform/window_layer/transport_p.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zentrik::platform {

// Lives on the GUI thread; the handler runs there, one frame at a time, and may run a nested
// event loop.
class ConnectionPool : public QObject {
public:
    // What the owner does with a frame; nothing when the window it names is not there.
    using Handler = std::function<std::optional<transport::Answer>(const wire::Frame&)>;

    explicit ConnectionPool(Handler handle, QObject* parent = nullptr);
    ~ConnectionPool() override;

    // Listens at `path` in place of the socket it had, whose connections stay. The inode is kept
    // to notice when the file is removed or replaced. False, with the reason on the log, when the
    // socket cannot be made.
    bool Listen(const std::filesystem::path& path);
    bool Listening() const { return static_cast<bool>(listenFd_); }
    // True while the file at `path` is still the socket listened on.
    bool ListensAt(const std::filesystem::path& path) const;

    // Frames that were malformed, truncated, oversized, of an unknown kind or from another user.
    quint64 Dropped() const { return dropped_; }

private:
    struct Connection {
        posix::UniqueFd Fd;
        OwnedNotifier Notifier; // goes before the socket closes
        std::string Buffer;
        std::int64_t LastActive = 0; // steady clock: the user may change the time of day
        std::int64_t AcceptedAt = 0;
        bool Spoke = false; // has sent a whole frame
        bool Busy = false;
    };

    void AcceptClients();
    bool EvictOne();
    void CloseConnection(std::uint64_t serial);
    void ReadFrom(std::uint64_t serial);
    bool Pump(Connection& c);
    bool HandleFrames(Connection& c);
    bool Reply(Connection& c, const wire::Frame& request, std::optional<transport::Answer> result);

    Handler handle_;
    posix::UniqueFd listenFd_;
    OwnedNotifier listenNotifier_;
    std::pair<dev_t, ino_t> socketId_{};
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextSerial_ = 1;
    quint64 dropped_ = 0;
};

} // namespace zentrik::platform
