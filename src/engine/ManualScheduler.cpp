#include "engine/ManualScheduler.h"

namespace sonvarex {

Scheduler::TaskId ManualScheduler::schedule(std::chrono::milliseconds delay, Task task)
{
    const TaskId id = nextId++;
    tasks.emplace(std::make_pair(clock + std::max(delay, std::chrono::milliseconds(0)), id),
                  Entry{id, std::chrono::milliseconds(0), std::move(task)});
    return id;
}

Scheduler::TaskId ManualScheduler::schedulePeriodic(std::chrono::milliseconds period, Task task)
{
    const TaskId id = nextId++;
    // A period below 1 ms would never let the clock move on.
    const auto step = std::max(period, std::chrono::milliseconds(1));
    tasks.emplace(std::make_pair(clock + step, id), Entry{id, step, std::move(task)});
    return id;
}

void ManualScheduler::cancel(TaskId id)
{
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
        if (it->second.id == id) {
            tasks.erase(it);
            return;
        }
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const auto until = clock + std::max(by, std::chrono::milliseconds(0));
    while (!tasks.empty() && tasks.begin()->first.first <= until) {
        auto node = tasks.extract(tasks.begin());
        clock = node.key().first;
        Entry entry = std::move(node.mapped());
        if (entry.period.count() > 0) {
            // Re-arm before running, so that the task can cancel itself.
            Task copy = entry.task;
            const auto id = entry.id;
            tasks.emplace(std::make_pair(clock + entry.period, id), std::move(entry));
            copy();
        } else {
            entry.task();
        }
    }
    clock = until;
}

} // namespace sonvarex
