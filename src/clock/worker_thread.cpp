/*
 * Runs a worker's body on its own thread and starts it again after an exception, with a doubling
 * back-off that checks the stop flag every 100 ms. A guard raises the stopped flag on every way
 * out of Run, and the destructor joins.
 */
#include "clock/worker_thread.h"

#include "clock/clock_log.h"
#include "platform/log.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace zentrik::clock {
namespace {

// Sets the flag when it goes out of scope, so no way out of a worker can forget it.
class SetOnExit {
public:
    explicit SetOnExit(std::atomic<bool>& flag) : flag_(flag) {}
    ~SetOnExit() { flag_.store(true); }
    SetOnExit(const SetOnExit&) = delete;
    SetOnExit& operator=(const SetOnExit&) = delete;

private:
    std::atomic<bool>& flag_;
};

} // namespace

WorkerThread::WorkerThread(const char* name, const std::atomic<bool>& stopFlag,
                           std::atomic<bool>& stopped, platform::Sleeper& sleeper)
    : name_(name), stopFlag_(stopFlag), stopped_(stopped), sleeper_(sleeper)
{}

WorkerThread::~WorkerThread()
{
    Join();
}

void WorkerThread::Start(std::function<void()> life)
{
    // The lambda captures this, so the object must outlive the thread, which the destructor's Join
    // ensures.
    thread_ = std::thread([this, life = std::move(life)] { Run(life); });
}

void WorkerThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

bool WorkerThread::BackOff(unsigned milliseconds)
{
    for (unsigned slept = 0; slept < milliseconds; slept += kBackOffSliceMs) {
        if (stopFlag_.load())
            return false;
        // The last slice is cut short, so 250 ms sleeps 100, 100, then 50.
        sleeper_.Sleep(std::min(kBackOffSliceMs, milliseconds - slept));
    }
    return !stopFlag_.load();
}

void WorkerThread::Run(const std::function<void()>& life)
{
    SetOnExit stopped(stopped_);
    unsigned backOff = kFirstBackOffMs;
    for (;;) {
        const auto began = std::chrono::steady_clock::now();
        try {
            life();
            return;
        } catch (const std::exception& e) {
            qCCritical(log::clock, "%s failed: %s", name_, e.what());
        } catch (...) {
            qCCritical(log::clock, "%s failed", name_);
        }
        // A run that lasted over a minute resets the delay, so failures far apart each wait 1 s.
        if (std::chrono::steady_clock::now() - began > std::chrono::milliseconds(kMaxBackOffMs))
            backOff = kFirstBackOffMs;
        if (stopFlag_.load())
            return;
        qCWarning(log::clock, "%s starts again in %u ms", name_, backOff);
        if (!BackOff(backOff))
            return;
        restarts_.fetch_add(1);
        // Doubles with each failure in a row, so the waits are 1, 2, 4, 8, 16 and 32 s, then 60 s
        // at most.
        backOff = std::min(backOff * 2, kMaxBackOffMs);
    }
}

} // namespace zentrik::clock
