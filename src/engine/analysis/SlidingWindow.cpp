#include "engine/analysis/SlidingWindow.h"

#include <algorithm>
#include <cmath>

namespace sonvarex {

namespace {

// Short enough that the samples of a half-left chunk are few to go through at a reading, long enough that the
// chunks are few to keep.
constexpr std::int64_t defaultChunkLength = 64;

bool larger(double a, double b)
{
    return a >= b;
}

bool smaller(double a, double b)
{
    return a <= b;
}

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

void SlidingWindow::ExtremeQueue::reset(std::size_t capacity)
{
    items.assign(std::max<std::size_t>(capacity, 1), Item{0, 0.0});
    clear();
}

template <class Better>
void SlidingWindow::ExtremeQueue::pushBack(std::int64_t chunk, double value, Better better)
{
    while (!empty() && better(value, items[before(last)].value))
        last = before(last);
    items[last] = {chunk, value};
    last = after(last);
}

void SlidingWindow::ExtremeQueue::dropBefore(std::int64_t firstChunk)
{
    while (!empty() && items[first].chunk < firstChunk)
        first = after(first);
}

void SlidingWindow::reset(std::int64_t newLength)
{
    length = std::max<std::int64_t>(newLength, 0);
    // A chunk never longer than the window, so the current one lies wholly inside it.
    chunkLength = std::clamp<std::int64_t>(length, 1, defaultChunkLength);
    ring.assign(static_cast<std::size_t>(length), 0.0);
    // The chunks of the window and of a block as long as the window, with room to spare; a queue holds fewer.
    const auto chunkCount = static_cast<std::size_t>(length > 0 ? 2 * (length / chunkLength) + 4 : 0);
    chunks.assign(chunkCount, Chunk{});
    maxQueue.reset(chunkCount + 1);
    minQueue.reset(chunkCount + 1);
    clear();
}

void SlidingWindow::clear()
{
    count = 0;
    next = 0;
    slot = 0;
    completed = firstWhole = inChunk = sinceRecount = 0;
    current = Chunk{};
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
    const bool withSums = (tracked & (sums | squares)) != 0;
    const bool withExtremes = (tracked & extremes) != 0;
    if (withSums && withExtremes)
        pushRuns<true, true>(values, n);
    else if (withSums)
        pushRuns<true, false>(values, n);
    else
        pushRuns<false, true>(values, n);
    count = std::min(length, count + n);
    next += n;
    retireChunks();
}

template <bool withSums, bool withExtremes>
void SlidingWindow::pushRuns(const double* values, std::int64_t n)
{
    // Runs that end at a chunk's end or the ring's end, so the inner loop has no test but its own.
    while (n > 0) {
        const auto ringRoom = static_cast<std::int64_t>(ring.size() - slot);
        const std::int64_t run = std::min({n, chunkLength - inChunk, ringRoom});
        double* stored = ring.data() + slot;
        Chunk c = current;
        for (std::int64_t i = 0; i < run; ++i) {
            const double x = values[i];
            stored[i] = x;
            if constexpr (withSums) {
                c.sum += x;
                c.squares += x * x;
            }
            if constexpr (withExtremes) {
                c.maximum = x > c.maximum ? x : c.maximum;
                c.minimum = x < c.minimum ? x : c.minimum;
            }
        }
        current = c;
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
    if (tracked & (sums | squares)) {
        wholeSum.add(current.sum);
        wholeSquares.add(current.squares);
    }
    if (tracked & extremes) {
        maxQueue.pushBack(completed, current.maximum, larger);
        minQueue.pushBack(completed, current.minimum, smaller);
    }
    ++completed;
    inChunk = 0;
    current = Chunk{};
}

void SlidingWindow::retireChunks()
{
    const std::int64_t windowStart = next - count;
    const std::int64_t before = firstWhole;
    while (firstWhole < completed && firstWhole * chunkLength < windowStart) {
        if (tracked & (sums | squares)) {
            const Chunk& leaving = chunks[static_cast<std::size_t>(firstWhole) % chunks.size()];
            wholeSum.add(-leaving.sum);
            wholeSquares.add(-leaving.squares);
        }
        ++firstWhole;
    }
    if (firstWhole == before)
        return;
    maxQueue.dropBefore(firstWhole);
    minQueue.dropBefore(firstWhole);
    // The wide totals made afresh once per window's worth of chunks, so not even their rounding can pile up.
    sinceRecount += firstWhole - before;
    if ((tracked & (sums | squares)) && sinceRecount * chunkLength >= length) {
        wholeSum = wholeSquares = WideSum{};
        for (std::int64_t c = firstWhole; c < completed; ++c) {
            const Chunk& chunk = chunks[static_cast<std::size_t>(c) % chunks.size()];
            wholeSum.add(chunk.sum);
            wholeSquares.add(chunk.squares);
        }
        sinceRecount = 0;
    }
}

SlidingWindow::Chunk SlidingWindow::head() const
{
    Chunk part;
    const std::int64_t windowStart = next - count;
    const std::int64_t firstWholeStart = firstWhole * chunkLength;
    for (std::int64_t i = windowStart; i < firstWholeStart; ++i) {
        // The ring holds index next - 1 just before slot.
        auto at = static_cast<std::int64_t>(slot) - (next - i);
        if (at < 0)
            at += static_cast<std::int64_t>(ring.size());
        const double v = ring[static_cast<std::size_t>(at)];
        part.sum += v;
        part.squares += v * v;
        part.maximum = v > part.maximum ? v : part.maximum;
        part.minimum = v < part.minimum ? v : part.minimum;
    }
    return part;
}

double SlidingWindow::mean() const
{
    WideSum sum = wholeSum;
    sum.add(current.sum);
    sum.add(head().sum);
    return sum.value() / static_cast<double>(count);
}

double SlidingWindow::rms() const
{
    WideSum squares = wholeSquares;
    squares.add(current.squares);
    squares.add(head().squares);
    return std::sqrt(std::max(squares.value(), 0.0) / static_cast<double>(count));
}

double SlidingWindow::maximum() const
{
    double m = head().maximum;
    m = current.maximum > m ? current.maximum : m;
    return !maxQueue.empty() && maxQueue.front() > m ? maxQueue.front() : m;
}

double SlidingWindow::minimum() const
{
    double m = head().minimum;
    m = current.minimum < m ? current.minimum : m;
    return !minQueue.empty() && minQueue.front() < m ? minQueue.front() : m;
}

} // namespace sonvarex
