#pragma once
// The timers the core needs (re-scans, block pacing, playback ticks), all on the one thread of control.
// The application implements it with its event loop; tests and benchmarks drive ManualScheduler by hand.

#include <chrono>
#include <cstdint>
#include <functional>

namespace sonvarex {

class Scheduler {
public:
    using TaskId = std::uint64_t;
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;
    // Runs the task once, after the delay.
    virtual TaskId schedule(std::chrono::milliseconds delay, Task task) = 0;
    // Runs the task every period until it is cancelled.
    virtual TaskId schedulePeriodic(std::chrono::milliseconds period, Task task) = 0;
    // A task that already ran, or an unknown id, is ignored.
    virtual void cancel(TaskId id) = 0;
};

} // namespace sonvarex
