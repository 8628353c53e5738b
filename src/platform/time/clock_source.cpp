/*
 * System implementations of Sleeper and WallClockWait. Sleeping goes through std::this_thread.
 * Wall-clock waits go through a posix::WallTimer kept behind the private Timer struct, which the
 * constructor creates once and every wait re-arms.
 */
#include "platform/time/clock_source.h"

#include "platform/posix/posix.h"

#include <system_error>
#include <thread>

namespace zentrik::platform {

void SystemSleeper::Sleep(unsigned milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct SystemWallClockWait::Timer {
    posix::WallTimer timer;
};

SystemWallClockWait::SystemWallClockWait() : timer_(std::make_unique<Timer>())
{
    std::error_code ec;
    timer_->timer = posix::WallTimer::Create(ec);
    if (ec)
        throw std::system_error(ec, "wall clock timer");
}

SystemWallClockWait::~SystemWallClockWait() = default;

WaitEnd SystemWallClockWait::WaitForNext(std::chrono::seconds every)
{
    // Each call arms the timer anew before waiting; an arming failure throws just as a failed
    // creation does.
    if (const std::error_code ec = timer_->timer.ArmForNext(every))
        throw std::system_error(ec, "wall clock timer");
    switch (timer_->timer.Wait()) {
    case posix::WallTimer::End::ClockSet: return WaitEnd::ClockSet;
    case posix::WallTimer::End::Woken: return WaitEnd::Woken;
    // Any other end of the wait counts as the time reached.
    default: return WaitEnd::Reached;
    }
}

void SystemWallClockWait::Wake()
{
    timer_->timer.Wake();
}

} // namespace zentrik::platform
