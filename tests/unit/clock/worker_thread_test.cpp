// The workers' common life on the simulated clock: a failure is logged and the worker runs
// again after a growing back-off; the stopped flag is set once it ends for good, and a close
// during the back-off ends it at once.
#include "clock/worker_thread.h"

#include "log_capture.h"
#include "sim_clock.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

namespace zentrik::clock {
namespace {

using testing::SimClock;
using zentrik::testing::LogCapture;

class WorkerThreadTest : public ::testing::Test {
protected:
    WorkerThreadTest() { clock.Set(2024, 6, 19, 12, 0, 0); }

    // The back-offs as slept: consecutive slices summed, one entry per pause between runs.
    std::vector<unsigned> Pauses() const
    {
        std::vector<unsigned> out;
        std::size_t slice = 0;
        for (std::size_t at : runStarts) {
            unsigned total = 0;
            for (; slice < at; ++slice)
                total += clock.sleeps[slice];
            if (total > 0)
                out.push_back(total);
        }
        return out;
    }

    std::atomic<bool> stopFlag{false};
    std::atomic<bool> stopped{false};
    SimClock clock;
    std::vector<std::size_t> runStarts; // clock.sleeps.size() at every start of the life
};

TEST_F(WorkerThreadTest, FailuresAreLoggedAndTheWorkerRunsAgainAfterADoublingBackOff)
{
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* logged;
    } cases[] = {
        {"std::exception", [] { throw std::runtime_error("player gone"); },
         "tick failed: player gone"},
        {"anything else", [] { throw 42; }, "tick failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopFlag = false;
        stopped = false;
        runStarts.clear();
        clock.sleeps.clear();
        LogCapture log;
        WorkerThread worker("tick", stopFlag, stopped, clock);
        int runs = 0;
        worker.Run([&] {
            runStarts.push_back(clock.sleeps.size());
            EXPECT_FALSE(stopped) << "not stopped while it runs again";
            if (++runs <= 3)
                c.fail();
            stopFlag = true; // the close, seen at the end of a cycle
        });
        EXPECT_EQ(runs, 4);
        EXPECT_EQ(worker.Restarts(), 3);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(Pauses(), (std::vector<unsigned>{1000, 2000, 4000}));
        for (unsigned slice : clock.sleeps)
            EXPECT_LE(slice, WorkerThread::kBackOffSliceMs);
        ASSERT_EQ(log.LinesWith(c.logged).size(), 3u);
        EXPECT_EQ(log.LinesWith(c.logged)[0].rfind("zentrik.clock: ", 0), 0u);
        EXPECT_EQ(log.LinesWith("tick starts again in 1000 ms").size(), 1u);
        EXPECT_EQ(log.LinesWith("tick starts again in 4000 ms").size(), 1u);
    }
}

TEST_F(WorkerThreadTest, BackOffStopsGrowingAtItsMaximum)
{
    WorkerThread worker("tick", stopFlag, stopped, clock);
    int runs = 0;
    worker.Run([&] {
        runStarts.push_back(clock.sleeps.size());
        if (++runs <= 9)
            throw std::runtime_error("again");
        stopFlag = true;
    });
    EXPECT_EQ(Pauses(),
              (std::vector<unsigned>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    EXPECT_TRUE(stopped);
}

TEST_F(WorkerThreadTest, CloseDuringTheBackOffEndsTheWorkerWithinASlice)
{
    WorkerThread worker("tick", stopFlag, stopped, clock);
    clock.afterSleep = [&] {
        if (clock.sleeps.size() == 3)
            stopFlag = true;
    };
    int runs = 0;
    worker.Run([&] {
        ++runs;
        throw std::runtime_error("always");
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(worker.Restarts(), 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(std::accumulate(clock.sleeps.begin(), clock.sleeps.end(), 0u),
              3 * WorkerThread::kBackOffSliceMs);
}

TEST_F(WorkerThreadTest, FailureAfterTheCloseWasAskedForEndsWithoutBackOff)
{
    WorkerThread worker("tick", stopFlag, stopped, clock);
    worker.Run([&] {
        stopFlag = true;
        throw std::runtime_error("late");
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(worker.Restarts(), 0);
}

TEST_F(WorkerThreadTest, OnItsOwnThreadJoinReturnsOnceStoppedIsSet)
{
    WorkerThread worker("tick", stopFlag, stopped, clock);
    int runs = 0;
    worker.Start([&] {
        if (++runs == 1)
            throw std::runtime_error("once");
        while (!stopFlag)
            clock.Sleep(120);
    });
    // The close, from another thread, as the command form raises it.
    while (worker.Restarts() == 0)
        std::this_thread::yield();
    stopFlag = true;
    worker.Join();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace zentrik::clock
