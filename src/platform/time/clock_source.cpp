#include "platform/time/clock_source.h"

#include <chrono>
#include <thread>

namespace zentrik::platform {

void SystemSleeper::Sleep(unsigned milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace zentrik::platform
