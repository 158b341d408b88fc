#include "qt/QtScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace sonvarex::ui {
namespace {

using std::chrono::milliseconds;

// Runs the event loop until done() holds or two seconds pass; whether it held.
bool runUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Lets pending timers of up to a few tens of milliseconds fire.
void settle()
{
    QDeadlineTimer deadline(100);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtScheduler, RunsOneShotTasksOnceInDueOrderAndEqualDelaysInSchedulingOrder)
{
    QtScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.schedule(milliseconds(40), [&] { ran.push_back("c@40"); });
    scheduler.schedule(milliseconds(0), [&] { ran.push_back("a@0"); });
    scheduler.schedule(milliseconds(20), [&] { ran.push_back("b1@20"); });
    scheduler.schedule(milliseconds(20), [&] { ran.push_back("b2@20"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the event loop does";
    ASSERT_TRUE(runUntil([&] { return ran.size() == 4; }));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string>{"a@0", "b1@20", "b2@20", "c@40"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtScheduler, TaskScheduledFromATaskRuns)
{
    QtScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.schedule(milliseconds(1), [&] {
        ran.push_back("first");
        scheduler.schedule(milliseconds(1), [&] { ran.push_back("second"); });
    });
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(QtScheduler, PeriodicTaskRepeatsUntilCancelled)
{
    QtScheduler scheduler;
    int ticks = 0;
    const auto id = scheduler.schedulePeriodic(milliseconds(2), [&] { ++ticks; });
    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "a periodic task stays pending between runs";
    scheduler.cancel(id);
    const int atCancel = ticks;
    settle();
    EXPECT_EQ(ticks, atCancel);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtScheduler, CancelledTaskNeverRunsAndUnknownIdsAreIgnored)
{
    QtScheduler scheduler;
    bool cancelledRan = false;
    bool otherRan = false;
    const auto id = scheduler.schedule(milliseconds(1), [&] { cancelledRan = true; });
    scheduler.schedule(milliseconds(2), [&] { otherRan = true; });
    scheduler.cancel(id);
    scheduler.cancel(id);
    scheduler.cancel(12345);
    ASSERT_TRUE(runUntil([&] { return otherRan; }));
    settle();
    EXPECT_FALSE(cancelledRan);
}

TEST(QtScheduler, TasksMayCancelThemselvesWhileRunning)
{
    QtScheduler scheduler;
    int periodicTicks = 0;
    Scheduler::TaskId periodic = 0;
    periodic = scheduler.schedulePeriodic(milliseconds(1), [&] {
        ++periodicTicks;
        scheduler.cancel(periodic);
        // Whatever the task captured must still be usable after the cancel.
        ++periodicTicks;
    });
    int oneShotRuns = 0;
    Scheduler::TaskId oneShot = 0;
    auto captured = std::make_shared<int>(7);
    oneShot = scheduler.schedule(milliseconds(1), [&, captured] {
        scheduler.cancel(oneShot);
        oneShotRuns += *captured;
    });
    ASSERT_TRUE(runUntil([&] { return periodicTicks > 0 && oneShotRuns > 0; }));
    settle();
    EXPECT_EQ(periodicTicks, 2) << "runs once, then never again";
    EXPECT_EQ(oneShotRuns, 7);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtScheduler, DestroyingTheSchedulerCancelsItsTasks)
{
    bool oneShotRan = false;
    int periodicTicks = 0;
    {
        QtScheduler scheduler;
        scheduler.schedule(milliseconds(1), [&] { oneShotRan = true; });
        scheduler.schedulePeriodic(milliseconds(1), [&] { ++periodicTicks; });
    }
    settle();
    EXPECT_FALSE(oneShotRan);
    EXPECT_EQ(periodicTicks, 0);
}

} // namespace
} // namespace sonvarex::ui
