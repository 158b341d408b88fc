#include "engine/ManualScheduler.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sonvarex {
namespace {

using std::chrono::milliseconds;

TEST(ManualScheduler, RunsTasksInDueOrderOnlyWhenTheClockMoves)
{
    ManualScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.schedule(milliseconds(1000), [&] { ran.push_back("b@1000"); });
    scheduler.schedule(milliseconds(500), [&] { ran.push_back("a@500"); });
    scheduler.schedule(milliseconds(1000), [&] { ran.push_back("c@1000"); });
    EXPECT_TRUE(ran.empty());
    scheduler.advance(milliseconds(999));
    EXPECT_EQ(ran, (std::vector<std::string>{"a@500"}));
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(ran, (std::vector<std::string>{"a@500", "b@1000", "c@1000"})) << "equal times keep their order";
    EXPECT_EQ(scheduler.now(), milliseconds(1000));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualScheduler, PeriodicTasksRepeatUntilCancelledEvenFromInside)
{
    ManualScheduler scheduler;
    int ticks = 0;
    Scheduler::TaskId id = 0;
    id = scheduler.schedulePeriodic(milliseconds(250), [&] {
        if (++ticks == 3)
            scheduler.cancel(id);
    });
    scheduler.advance(milliseconds(10000));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualScheduler, TasksScheduledWhileRunningAreRunWhenDueWithinTheSameAdvance)
{
    ManualScheduler scheduler;
    std::vector<long> at;
    scheduler.schedule(milliseconds(100), [&] {
        at.push_back(static_cast<long>(scheduler.now().count()));
        scheduler.schedule(milliseconds(100), [&] { at.push_back(static_cast<long>(scheduler.now().count())); });
    });
    scheduler.advance(milliseconds(250));
    EXPECT_EQ(at, (std::vector<long>{100, 200}));
}

TEST(ManualScheduler, CancellingAnUnknownOrFinishedTaskIsHarmless)
{
    ManualScheduler scheduler;
    int runs = 0;
    const auto id = scheduler.schedule(milliseconds(0), [&] { ++runs; });
    scheduler.runDue();
    scheduler.cancel(id);
    scheduler.cancel(12345);
    EXPECT_EQ(runs, 1);
    const auto later = scheduler.schedule(milliseconds(5), [&] { ++runs; });
    scheduler.cancel(later);
    scheduler.advance(milliseconds(10));
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace sonvarex
