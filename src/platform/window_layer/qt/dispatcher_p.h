// Turns a message to a published window into what a user's click or typing would do there, and
// keeps the directory entry true to what the handler changed.
#pragma once

#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/qt/published_windows_p.h"
#include "platform/window_layer/transport_p.h"

#include <optional>

namespace zentrik::platform {

// GUI thread only. A handler may run a nested event loop, in which further messages are
// dispatched; each sees its own current message.
class Dispatcher {
public:
    explicit Dispatcher(PublishedWindows& windows) : windows_(windows) {}

    // Nothing when the window the frame names is not published (any more).
    std::optional<transport::Answer> Dispatch(const wire::Frame& frame);

    // The message being handled right now, 0 when none.
    unsigned Current() const { return current_; }

private:
    transport::Answer Handle(PublishedWindows::Control& c, const wire::Frame& frame);

    PublishedWindows& windows_;
    unsigned current_ = 0;
};

} // namespace zentrik::platform
