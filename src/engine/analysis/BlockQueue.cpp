#include "engine/analysis/BlockQueue.h"

#include <chrono>
#include <utility>

namespace sonvarex {

BlockQueue::BlockQueue(Scheduler& scheduler, Listener listener) : scheduler(scheduler), listener(std::move(listener))
{
}

BlockQueue::~BlockQueue()
{
    *alive = false;
    // The pending task points at this queue.
    if (drainScheduled)
        scheduler.cancel(drainTask);
}

void BlockQueue::add(RawSampleBlock block)
{
    if (isClosed)
        return;
    blocks.push_back(std::move(block));
    if (!drainScheduled) {
        drainScheduled = true;
        drainTask = scheduler.schedule(std::chrono::milliseconds(0), [this] { drain(); });
    }
}

void BlockQueue::close()
{
    isClosed = true;
    blocks.clear();
    if (drainScheduled) {
        scheduler.cancel(drainTask);
        drainScheduled = false;
    }
}

void BlockQueue::drain()
{
    drainScheduled = false;
    // The listener may close the queue; a block it adds waits for the task it schedules.
    const std::shared_ptr<bool> living = alive;
    std::size_t due = blocks.size();
    while (due-- > 0 && !isClosed && !blocks.empty()) {
        RawSampleBlock block = std::move(blocks.front());
        blocks.pop_front();
        listener(block);
        if (!*living)
            return;
    }
}

} // namespace sonvarex
