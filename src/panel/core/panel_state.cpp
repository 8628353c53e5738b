/*
 * Clamps the window's outer height to 446..453 and always returns a width of 636.
 */
#include "panel/core/panel_state.h"

#include <algorithm>

namespace zentrik::panel {

WindowSize ConstrainWindowSize(int /*width*/, int height)
{
    return {kWindowWidth, std::clamp(height, kMinWindowHeight, kMaxWindowHeight)};
}

} // namespace zentrik::panel
