#include "engine/analysis/SlidingWindow.h"

#include <algorithm>
#include <cmath>

namespace sonvarex {

namespace {

// Short enough that the samples of a half-left chunk are few to add at a reading, long enough that the chunk
// totals are few to keep.
constexpr std::int64_t defaultChunkLength = 64;

} // namespace

void SlidingWindow::WideSum::add(double x)
{
    // Knuth's two-sum: s + e is exactly hi + x; then the pair is renormalised so that lo stays below an ulp of hi.
    const double s = hi + x;
    const double back = s - hi;
    const double e = (hi - (s - back)) + (x - back);
    const double low = lo + e;
    hi = s + low;
    lo = low - (hi - s);
}

void SlidingWindow::IndexedRing::reset(std::int64_t capacity)
{
    items.assign(static_cast<std::size_t>(std::max<std::int64_t>(capacity, 1)), Indexed{0, 0.0});
    clear();
}

void SlidingWindow::IndexedRing::pushBack(Indexed item)
{
    items[last] = item;
    last = after(last);
}

void SlidingWindow::reset(std::int64_t newLength)
{
    length = std::max<std::int64_t>(newLength, 0);
    const bool keepsSums = (tracked & (sums | squares)) != 0 && length > 0;
    // A chunk never longer than the window, so the current one lies wholly inside it.
    chunkLength = std::clamp<std::int64_t>(length, 1, defaultChunkLength);
    ring.assign(keepsSums ? static_cast<std::size_t>(length) : 0, 0.0);
    // The chunks of the window and of a block as long as the window, with room to spare.
    chunks.assign(keepsSums ? static_cast<std::size_t>(2 * (length / chunkLength) + 4) : 0, Sums{});
    // A window of n samples keeps at most n + 1 in a queue, and a ring tells full from empty with one more.
    const std::int64_t queueLength = (tracked & extremes) && length > 0 ? length + 2 : 0;
    maxQueue.reset(queueLength);
    minQueue.reset(queueLength);
    clear();
}

void SlidingWindow::clear()
{
    count = 0;
    next = 0;
    slot = 0;
    completed = firstWhole = inChunk = sinceRecount = 0;
    current = Sums{};
    wholeSum = wholeSquares = WideSum{};
    maxQueue.clear();
    minQueue.clear();
}

void SlidingWindow::push(const double* values, std::int64_t n)
{
    if (length == 0 || n <= 0)
        return;
    // Only the newest length samples of a long block can still be in the window: the window starts afresh with them.
    if (n > length) {
        values += n - length;
        n = length;
        clear();
    }
    if (tracked & extremes)
        pushExtremes(values, n);
    if (tracked & (sums | squares))
        pushSums(values, n);
    count = std::min(length, count + n);
    next += n;
    if (tracked & (sums | squares))
        retireChunks();
}

void SlidingWindow::pushExtremes(const double* values, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = values[i];
        const std::int64_t index = next + i;
        const std::int64_t expired = index - length; // this index and older have left the window
        while (!maxQueue.empty() && maxQueue.back().value <= x)
            maxQueue.popBack();
        maxQueue.pushBack({index, x});
        while (maxQueue.front().index <= expired)
            maxQueue.popFront();
        while (!minQueue.empty() && minQueue.back().value >= x)
            minQueue.popBack();
        minQueue.pushBack({index, x});
        while (minQueue.front().index <= expired)
            minQueue.popFront();
    }
}

void SlidingWindow::pushSums(const double* values, std::int64_t n)
{
    // Runs that end at a chunk's end or the ring's end, so the inner loop has no test but its own.
    while (n > 0) {
        const auto ringRoom = static_cast<std::int64_t>(ring.size() - slot);
        const std::int64_t run = std::min({n, chunkLength - inChunk, ringRoom});
        double* stored = ring.data() + slot;
        double sum = current.sum;
        double squares = current.squares;
        for (std::int64_t i = 0; i < run; ++i) {
            const double x = values[i];
            stored[i] = x;
            sum += x;
            squares += x * x;
        }
        current = {sum, squares};
        values += run;
        n -= run;
        inChunk += run;
        slot += static_cast<std::size_t>(run);
        if (slot == ring.size())
            slot = 0;
        if (inChunk == chunkLength)
            completeChunk();
    }
}

void SlidingWindow::completeChunk()
{
    chunks[static_cast<std::size_t>(completed) % chunks.size()] = current;
    wholeSum.add(current.sum);
    wholeSquares.add(current.squares);
    ++completed;
    inChunk = 0;
    current = Sums{};
}

void SlidingWindow::retireChunks()
{
    const std::int64_t windowStart = next - count;
    bool retired = false;
    while (firstWhole < completed && firstWhole * chunkLength < windowStart) {
        const Sums& leaving = chunks[static_cast<std::size_t>(firstWhole) % chunks.size()];
        wholeSum.add(-leaving.sum);
        wholeSquares.add(-leaving.squares);
        ++firstWhole;
        ++sinceRecount;
        retired = true;
    }
    // The wide totals made afresh once per window's worth of chunks, so not even their rounding can pile up.
    if (retired && sinceRecount * chunkLength >= length) {
        wholeSum = wholeSquares = WideSum{};
        for (std::int64_t c = firstWhole; c < completed; ++c) {
            const Sums& chunk = chunks[static_cast<std::size_t>(c) % chunks.size()];
            wholeSum.add(chunk.sum);
            wholeSquares.add(chunk.squares);
        }
        sinceRecount = 0;
    }
}

SlidingWindow::Sums SlidingWindow::windowSums() const
{
    // The window: the samples from windowStart up to the first whole chunk, the whole chunks, the current chunk.
    WideSum sum = wholeSum;
    WideSum squares = wholeSquares;
    sum.add(current.sum);
    squares.add(current.squares);
    const std::int64_t windowStart = next - count;
    const std::int64_t firstWholeStart = std::min(firstWhole, completed) * chunkLength;
    Sums head;
    for (std::int64_t i = windowStart; i < firstWholeStart; ++i) {
        // The ring holds index next - 1 just before slot.
        auto at = static_cast<std::int64_t>(slot) - (next - i);
        if (at < 0)
            at += static_cast<std::int64_t>(ring.size());
        const double v = ring[static_cast<std::size_t>(at)];
        head.sum += v;
        head.squares += v * v;
    }
    sum.add(head.sum);
    squares.add(head.squares);
    return {sum.value(), squares.value()};
}

double SlidingWindow::mean() const
{
    return windowSums().sum / static_cast<double>(count);
}

double SlidingWindow::rms() const
{
    return std::sqrt(std::max(windowSums().squares, 0.0) / static_cast<double>(count));
}

} // namespace sonvarex
