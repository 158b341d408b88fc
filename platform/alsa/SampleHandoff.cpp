/*
 * Passes capture events between threads through a deque under a mutex, with an eventfd to wake the
 * reader. push() queues first and signals afterwards, while take() clears the signal first and
 * empties the queue afterwards; this order keeps an event from being left queued without a signal.
 * The count of waiting blocks follows the deque and limits blocks alone.
 */
#include "alsa/SampleHandoff.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace sonvarex {

// At least one, since a limit of 0 would refuse every block.
SampleHandoff::SampleHandoff(std::size_t maxBlocks) : maxBlocks(std::max<std::size_t>(maxBlocks, 1))
{
    eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

SampleHandoff::~SampleHandoff()
{
    close(eventFd);
}

bool SampleHandoff::push(CaptureEvent event)
{
    {
        const std::lock_guard lock(mutex);
        if (event.kind == CaptureEvent::Kind::block) {
            if (blocks >= maxBlocks)
                return false;
            ++blocks;
        }
        events.push_back(std::move(event));
    }
    wake();
    return true;
}

std::deque<CaptureEvent> SampleHandoff::take()
{
    // Reading resets the eventfd counter to zero. A push between this read and the lock is taken
    // now, yet its signal remains, so a later take() may come back empty.
    std::uint64_t count = 0;
    // Emptied before taking: a push after this wakes the loop again.
    [[maybe_unused]] const auto got = read(eventFd, &count, sizeof count);
    const std::lock_guard lock(mutex);
    std::deque<CaptureEvent> taken;
    taken.swap(events);
    blocks = 0;
    return taken;
}

void SampleHandoff::discard(std::uint64_t session)
{
    const std::lock_guard lock(mutex);
    std::erase_if(events, [&](const CaptureEvent& e) { return e.session == session; });
    // Counted afresh because the erased events may include blocks; the descriptor stays as it was.
    blocks = static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [](const CaptureEvent& e) { return e.kind == CaptureEvent::Kind::block; }));
}

void SampleHandoff::wake()
{
    const std::uint64_t one = 1;
    // Only a counter at its limit refuses, and then the loop is woken already.
    [[maybe_unused]] const auto put = write(eventFd, &one, sizeof one);
}

} // namespace sonvarex
