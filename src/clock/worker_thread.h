// The life of a worker of the clock (the face driver, the alarm scheduler): a thread of its
// own, kept alive through failures, and the stopped flag that the close waits for.
#pragma once

#include "platform/time/clock_source.h"

#include <atomic>
#include <functional>
#include <thread>

namespace zentrik::clock {

class WorkerThread {
public:
    // Back-off before a failed worker runs again: it starts here and doubles with every failure
    // in a row, up to the maximum; a run that lasted longer than the maximum starts it afresh.
    static constexpr unsigned kFirstBackOffMs = 1000;
    static constexpr unsigned kMaxBackOffMs = 60'000;
    // The back-off is slept in slices this long, so a close never waits for it.
    static constexpr unsigned kBackOffSliceMs = 100;

    // `name` is what the log calls the worker. `stopFlag` is the close's request, `stopped` the
    // worker's answer; both outlive the worker. The back-off sleeps on `sleeper`.
    WorkerThread(const char* name, const std::atomic<bool>& stopFlag, std::atomic<bool>& stopped,
                 platform::Sleeper& sleeper);
    // Joins a started thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs Run(life) on a thread of its own.
    void Start(std::function<void()> life);
    // Waits for a started thread after it has stopped.
    void Join();

    // Runs `life` on the calling thread until it returns, which it does once it has seen the
    // stop flag. When it throws, the failure goes to the log and `life` runs again after the
    // back-off, unless the stop flag was raised meanwhile. `stopped` is set when the worker ends
    // for good, however it ends, and not before.
    void Run(const std::function<void()>& life);

    // How often `life` was started again after a failure.
    int Restarts() const { return restarts_.load(); }

private:
    bool BackOff(unsigned milliseconds);

    const char* name_;
    const std::atomic<bool>& stopFlag_;
    std::atomic<bool>& stopped_;
    platform::Sleeper& sleeper_;
    std::atomic<int> restarts_{0};
    std::thread thread_;
};

} // namespace zentrik::clock
