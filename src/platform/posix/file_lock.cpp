/*
 * Takes an flock lock on a descriptor it is given and returns a FileLock that holds the
 * descriptor. Without patience, flock waits for as long as it takes; with patience, non-blocking
 * attempts are repeated with growing sleeps until the deadline, then LockTimedOut.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <algorithm>
#include <sys/file.h>
#include <thread>

namespace zentrik::platform::posix {

FileLock FileLock::Acquire(UniqueFd fd, int operation,
                           std::optional<std::chrono::milliseconds> patience, std::error_code& ec)
{
    ec.clear();
    if (!fd) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return {};
    }
    if (!patience) {
        if (RetryOnInterrupt([&] { return Sys().flock(fd.get(), operation); }) != 0) {
            ec = LastError();
            return {};
        }
        return FileLock(std::move(fd));
    }
    // flock has no timeout of its own: try, and sleep a little longer each time.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + *patience;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (RetryOnInterrupt([&] { return Sys().flock(fd.get(), operation | LOCK_NB); }) == 0)
            return FileLock(std::move(fd));
        // Any failure other than the lock being held ends the wait at once.
        if (errno != EWOULDBLOCK) {
            ec = LastError();
            return {};
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            ec = Refusal::LockTimedOut;
            return {};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        // Sleeps grow 1, 2, 4, 8, 16, 32 ms, then stay at 50; the last one is cut to what the
        // deadline leaves.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace zentrik::platform::posix
