// The caller's end of the message socket: per-thread connections to owners, posts and sends.
#pragma once

#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/windows.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zentrik::platform::transport {

using Clock = std::chrono::steady_clock;
inline constexpr Clock::time_point kForever = Clock::time_point::max();

// What an owner answers to a send: the message's result and, for WM_GETTEXT, the text.
struct Answer {
    std::intptr_t Result = 0;
    std::string Text;
};

// Messages a process sends or posts to its own windows, from any of its threads, handed to the
// thread that serves the windows in memory: they never depend on the socket or on any file,
// which a cleaner of the runtime folder may remove. fd() becomes readable while work waits.
class SelfQueue {
public:
    using Handler = std::function<std::optional<Answer>(const wire::Frame&)>;

    SelfQueue();
    ~SelfQueue();
    SelfQueue(const SelfQueue&) = delete;
    SelfQueue& operator=(const SelfQueue&) = delete;

    int fd() const;
    // False once closed.
    bool Post(wire::Frame frame);
    // Waits until the serving thread has handled it; nothing when the queue is closed first or
    // `deadline` passes.
    std::optional<Answer> Send(wire::Frame frame, Clock::time_point deadline = kForever);
    // On the serving thread: handles what is queued, in order.
    void Drain(const Handler& handle);
    // Refuses what comes later and answers waiting sends with nothing.
    void Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What a process that owns windows lends the caller's side. A send from the very thread that
// serves the windows cannot wait for that thread, so such a send is handled in place, as Windows
// does for a window of the calling thread; every other message to one's own windows goes through
// the queue.
struct LocalServer {
    std::function<bool()> OnServingThread;
    SelfQueue::Handler Handle;
    std::shared_ptr<SelfQueue> Queue;
};
void SetLocalServer(std::optional<LocalServer> server);

// Writes the frame to the window's owner. A post gives up after a short while when the owner
// takes nothing in; a send then waits for the reply for as long as the owner lives, or until
// `replyDeadline`. A post answers 0 when the frame went out; nullopt means the owner or the
// window is gone (or the reply did not come in time).
std::optional<Answer> Deliver(const HWND& window, const wire::Frame& frame,
                              Clock::time_point replyDeadline = kForever);

// True when the window's owner answers at its socket as the process the handle names (the
// connection is kept for what this thread sends next).
bool OwnerReachable(const HWND& window);

// True when the window's owner is at its socket and the system confirms it is the process the
// handle names, so a directory entry alone never decides which process is ended. The confirmed
// process is then held by a process descriptor until EndConfirmedOwner or a later confirmation.
bool OwnerConfirmed(const HWND& window);

// Sends SIGKILL to the process with this pid that OwnerConfirmed confirmed last, through the
// descriptor taken then, so a process that got the pid since is never hit. A pid that was never
// confirmed is ended through a descriptor taken now. False when that process is gone.
bool EndProcess(pid_t pid);

} // namespace zentrik::platform::transport
