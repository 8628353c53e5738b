/*
 * A thread waits on the condition variable until the deadline passes or the destructor sets done_,
 * and calls onExpiry only when the time ran out.
 */
#include "companions/chimer/chime_deadline.h"

namespace zentrik::companions {

ChimeDeadline::ChimeDeadline(std::chrono::steady_clock::duration limit,
                             std::function<void()> onExpiry)
    : thread_(
        [this, until = std::chrono::steady_clock::now() + limit, onExpiry = std::move(onExpiry)] {
            std::unique_lock hold(lock_);
            // The predicate ignores spurious wakeups; a false result means time ran out while
            // done_ was still unset.
            if (!wake_.wait_until(hold, until, [this] { return done_; }))
                onExpiry();
        })
{}

ChimeDeadline::~ChimeDeadline()
{
    {
        std::lock_guard hold(lock_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

} // namespace zentrik::companions
