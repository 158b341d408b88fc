#pragma once
// The in-order queue between the device's block messages and their processing: adding only queues, and a task
// on the scheduler hands every queued block to the listener later, oldest first, on the same thread.

#include <deque>
#include <functional>
#include <memory>

#include "engine/Scheduler.h"
#include "engine/device/RawSampleBlock.h"

namespace sonvarex {

class BlockQueue {
public:
    using Listener = std::function<void(RawSampleBlock& block)>;

    // The scheduler must outlive the queue.
    BlockQueue(Scheduler& scheduler, Listener listener);
    ~BlockQueue();
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Ignored once closed.
    void add(RawSampleBlock block);
    // Drops what is still queued; later blocks are ignored.
    void close();
    bool closed() const { return isClosed; }
    std::size_t pending() const { return blocks.size(); }

private:
    void drain();

    Scheduler& scheduler;
    Listener listener;
    std::deque<RawSampleBlock> blocks;
    Scheduler::TaskId drainTask = 0;
    bool drainScheduled = false;
    bool isClosed = false;
    // Cleared by the destructor: the listener may drop the queue while it drains.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace sonvarex
