#include "companions/notelet/snooze_wake.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace zentrik::companions {
namespace {

using namespace std::chrono_literals;
using platform::posix::BootClock;

class SnoozeWakeTest : public ::testing::Test {
protected:
    // Runs the event loop until `wake` has called back `times` times or `limit` has passed.
    void RunUntil(std::size_t times, std::chrono::milliseconds limit)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (calls_.size() < times && elapsed.elapsed() < limit.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    int argc_ = 1;
    char name_[16] = "companions";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    std::vector<BootClock::time_point> calls_;
    SnoozeWake wake_{[this] { calls_.push_back(BootClock::now()); }};
};

// A short snooze on the real boot-time timer calls back once, not before its deadline.
TEST_F(SnoozeWakeTest, FiresOnceWhenTheDeadlinePasses)
{
    const BootClock::time_point deadline = BootClock::now() + 200ms;
    wake_.WakeAt(deadline);
    RunUntil(1, 5s);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_GE(calls_[0], deadline);
    RunUntil(2, 400ms);
    EXPECT_EQ(calls_.size(), 1u);
}

// A deadline that passed already (the machine slept through the snooze) is due at once; a new
// deadline replaces the one before, and a cancelled one never calls back.
TEST_F(SnoozeWakeTest, PassedDeadlineIsDueAtOnceAndRearmingReplaces)
{
    wake_.WakeAt(BootClock::now() - 6min);
    RunUntil(1, 1s);
    ASSERT_EQ(calls_.size(), 1u);

    wake_.WakeAt(BootClock::now() + 100ms);
    const BootClock::time_point later = BootClock::now() + 300ms;
    wake_.WakeAt(later);
    RunUntil(2, 5s);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_GE(calls_[1], later);

    wake_.WakeAt(BootClock::now() + 100ms);
    wake_.Cancel();
    RunUntil(3, 500ms);
    EXPECT_EQ(calls_.size(), 2u);
}

} // namespace
} // namespace zentrik::companions
