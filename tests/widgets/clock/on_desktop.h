// The clock's X tests share one private desktop (Xvfb + openbox, no compositing manager) and a
// Qt application on it, made by the tests' common main before they run.
#pragma once

#include "xdesktop.h"

#include <chrono>
#include <functional>

namespace zentrik::clock {

zentrik::testing::XDesktop& Desktop();

// Serves the event loop while it waits: screen changes, exposes and frames arrive as events.
bool WaitServing(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace zentrik::clock
