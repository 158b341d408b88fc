#pragma once
// From the capture thread to the user-interface thread: a queue of blocks and notes that the capture side
// never waits on (a full queue drops the block and counts its frames), and a file descriptor that turns
// readable while something is queued, for the event loop to watch.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace sonvarex {

struct CaptureEvent {
    enum class Kind { block, note, ended };
    Kind kind = Kind::block;
    std::uint64_t session = 0; // the start it belongs to
    // block
    std::vector<std::int32_t> data;
    std::int64_t chs = 0;
    std::int64_t countPerCh = 0;
    // note and ended: the console text; ended: whether the device went away
    std::string text;
    bool vanished = false;
};

class SampleHandoff {
public:
    // Raises std::system_error when no event descriptor can be made.
    explicit SampleHandoff(std::size_t maxBlocks);
    ~SampleHandoff();
    SampleHandoff(const SampleHandoff&) = delete;
    SampleHandoff& operator=(const SampleHandoff&) = delete;

    // Readable while events wait.
    int fd() const { return eventFd; }

    // Capture side. A block beyond maxBlocks waiting is dropped: false. Notes and ends always go in.
    bool push(CaptureEvent event);
    // User-interface side: everything queued, in order.
    std::deque<CaptureEvent> take();
    // Forgets the events of one start.
    void discard(std::uint64_t session);

private:
    void wake();

    std::mutex mutex;
    std::deque<CaptureEvent> events;
    std::size_t blocks = 0;
    std::size_t maxBlocks;
    int eventFd = -1;
};

} // namespace sonvarex
