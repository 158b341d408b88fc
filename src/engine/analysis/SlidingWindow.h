#pragma once
// Sum, sum of squares, maximum and minimum of the newest samples of a fixed-length window, kept per sample
// in constant time, so a meter costs O(block) instead of O(window) per block.

#include <cstdint>
#include <limits>
#include <vector>

namespace sonvarex {

class SlidingWindow {
public:
    // What a window keeps up to date; each meter pays only for its own value.
    enum Track : unsigned { sums = 1, squares = 2, extremes = 4, all = 7 };

    explicit SlidingWindow(unsigned tracked = all) : tracked(tracked) {}

    // Empties the window and sets how many of the newest samples it covers.
    void reset(std::int64_t length);
    // Forgets the samples, keeping the length.
    void clear();
    void push(double x) { push(&x, 1); }
    void push(const double* values, std::int64_t count);

    // Samples in the window: min(length, samples pushed since the last reset or clear).
    std::int64_t size() const { return count; }
    // Of a window of at least one sample.
    double mean() const;
    double rms() const;
    double maximum() const;
    double minimum() const;

private:
    // A sum of doubles held as an unevaluated pair hi + lo, about 106 bits: a chunk that enters and leaves the
    // total again leaves far less than the rounding of a plain sum of the window behind.
    struct WideSum {
        double hi = 0.0;
        double lo = 0.0;
        void add(double x);
        double value() const { return hi + lo; }
    };
    struct Chunk {
        double sum = 0.0;
        double squares = 0.0;
        double maximum = -std::numeric_limits<double>::infinity();
        double minimum = std::numeric_limits<double>::infinity();
    };

    // A double-ended queue of chunk numbers and values in a ring allocated once, for the largest (or smallest)
    // of the whole chunks: each value is dropped behind one that beats it, so the front is the extreme.
    class ExtremeQueue {
    public:
        void reset(std::size_t capacity);
        void clear() { first = last = 0; }
        bool empty() const { return first == last; }
        double front() const { return items[first].value; }
        // Appends a chunk's value, dropping those it beats (better(value, theirs)).
        template <class Better>
        void pushBack(std::int64_t chunk, double value, Better better);
        // Drops the chunks before firstChunk.
        void dropBefore(std::int64_t firstChunk);

    private:
        struct Item {
            std::int64_t chunk;
            double value;
        };
        std::size_t before(std::size_t at) const { return (at == 0 ? items.size() : at) - 1; }
        std::size_t after(std::size_t at) const { return at + 1 == items.size() ? 0 : at + 1; }
        std::vector<Item> items;
        std::size_t first = 0;
        std::size_t last = 0;
    };

    template <bool withSums, bool withExtremes>
    void pushRuns(const double* values, std::int64_t count);
    void completeChunk();
    void retireChunks();
    // The sums and extremes of the samples from the window's start up to the first whole chunk.
    Chunk head() const;

    unsigned tracked;
    std::int64_t length = 0;
    std::int64_t count = 0;
    std::int64_t next = 0; // index of the next sample, from 0 at the last reset or clear

    // The window goes by chunks of chunkLength samples: each chunk's plain sums and extremes once it is complete,
    // a wide total and the extreme queues of the complete chunks wholly inside the window, and the samples
    // themselves for the part of a chunk that has half left it. Nothing is ever taken off a running sum sample
    // by sample, so nothing drifts.
    std::vector<double> ring; // the newest length samples, for the chunk that has half left
    std::size_t slot = 0;     // where the next sample goes in the ring
    std::int64_t chunkLength = 1;
    std::vector<Chunk> chunks;     // complete chunks, by chunk number modulo their count
    std::int64_t completed = 0;    // complete chunks so far
    std::int64_t firstWhole = 0;   // first complete chunk wholly inside the window
    std::int64_t inChunk = 0;      // samples of the current chunk
    Chunk current;                 // their sums and extremes
    WideSum wholeSum;              // of the chunks firstWhole .. completed - 1
    WideSum wholeSquares;
    std::int64_t sinceRecount = 0; // chunks retired since the wide totals were made afresh
    ExtremeQueue maxQueue;
    ExtremeQueue minQueue;
};

} // namespace sonvarex
