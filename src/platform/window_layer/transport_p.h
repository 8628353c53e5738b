// The caller's end of the message socket: per-thread connections to owners, posts and sends.
#pragma once

#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/windows.h"

#include <functional>
#include <optional>

namespace zentrik::platform::transport {

// What a process that owns windows lends the caller's side. A send from the very thread that
// serves the windows cannot go through the socket (nobody would read it while the thread waits
// for the reply), so such a send is handled in place, as Windows does for a window of the
// calling thread.
struct LocalServer {
    std::function<bool()> onServingThread;
    std::function<std::optional<std::intptr_t>(const wire::Frame&)> handle;
};
void SetLocalServer(std::optional<LocalServer> server);

// Writes the frame to the window's owner. A post gives up after a short while when the owner
// takes nothing in; a send then waits for the reply for as long as the owner lives.
// A post answers 0 when the frame went out; nullopt means the owner or the window is gone.
std::optional<std::intptr_t> Deliver(const HWND& window, const wire::Frame& frame);

// True when the window's owner is at its socket and the system confirms it is the process the
// handle names, so a directory entry alone never decides which process is ended.
bool OwnerConfirmed(const HWND& window);

} // namespace zentrik::platform::transport
