#pragma once
// A scheduler whose clock moves only when told: tasks run inside advance(), in due-time order (equal times in
// the order they were scheduled). Tests and benchmarks use it to drive time by hand.

#include <chrono>
#include <map>
#include <utility>

#include "engine/Scheduler.h"

namespace sonvarex {

class ManualScheduler : public Scheduler {
public:
    TaskId schedule(std::chrono::milliseconds delay, Task task) override;
    TaskId schedulePeriodic(std::chrono::milliseconds period, Task task) override;
    void cancel(TaskId id) override;

    // Moves the clock forward, running every task that falls due on the way (also tasks scheduled meanwhile).
    void advance(std::chrono::milliseconds by);
    // Runs the tasks due now, without moving the clock.
    void runDue() { advance(std::chrono::milliseconds(0)); }

    std::chrono::milliseconds now() const { return clock; }
    std::size_t pendingCount() const { return tasks.size(); }

private:
    struct Entry {
        TaskId id;
        std::chrono::milliseconds period; // 0 for a one-shot task
        Task task;
    };
    // Keyed by (due time, id): due order, then scheduling order.
    std::map<std::pair<std::chrono::milliseconds, TaskId>, Entry> tasks;
    std::chrono::milliseconds clock{0};
    TaskId nextId = 1;
};

} // namespace sonvarex
