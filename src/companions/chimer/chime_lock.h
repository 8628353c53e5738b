// One chime at a time in a session: flock(2) on a regular file of our own in the runtime folder.
// The kernel lets the lock go however its holder ends, so a Chimer that died leaves nothing
// behind. A holder that keeps it longer than any chime may take (stopped, or stuck in the
// kernel where not even its own deadline ends it) loses it to the next chime, and anything else
// found at the file's place (a folder, a FIFO, a link, another user's file) is set aside. Every
// such decision is said in the log; only a lock another chime holds right now keeps a chime
// quiet.
#pragma once

#include "platform/posix/posix.h"

#include <chrono>
#include <filesystem>

namespace zentrik::companions {

class ChimeLock {
public:
    enum class State {
        Held,      // this chime may sound
        Busy,      // another chime holds it and is within its time
        Unguarded, // no lock could be made: sound anyway rather than miss the alarm
    };

    // Tries once (never waits for the holder). `staleAfter`: how long a holder may have held it
    // before the lock is taken from it; longer than a chime's whole deadline.
    static ChimeLock Take(const std::filesystem::path& file, std::chrono::seconds staleAfter);

    State CurrentState() const { return state_; }

private:
    ChimeLock(State state, platform::posix::FileLock lock) : state_(state), lock_(std::move(lock))
    {}

    State state_;
    platform::posix::FileLock lock_;
};

} // namespace zentrik::companions
