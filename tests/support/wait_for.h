// Waiting for something another process, thread or the event loop does: poll the condition
// until it holds or a generous deadline passes, so a test is as quick as the machine allows and
// never rests on a guessed pause.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zentrik::testing {

// Polls `condition` every 50 ms until it holds (true) or `timeout` passes (false); it is
// checked once more at the deadline.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace zentrik::testing
