// The whole chime's deadline: a thread that runs `onExpiry` once the time is up unless the
// deadline was called off (by ending its life) first. It watches what nothing else can: a sound
// device whose open or set-up waits without end, in a call no timeout reaches. `onExpiry` runs
// on that thread while the chime may still be stuck on another, so it ends the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zentrik::companions {

class ChimeDeadline {
public:
    ChimeDeadline(std::chrono::steady_clock::duration limit, std::function<void()> onExpiry);
    // Calls the deadline off and waits for its thread.
    ~ChimeDeadline();
    ChimeDeadline(const ChimeDeadline&) = delete;
    ChimeDeadline& operator=(const ChimeDeadline&) = delete;

private:
    std::mutex lock_; // guards done_
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_; // last: started once everything it uses is there
};

} // namespace zentrik::companions
