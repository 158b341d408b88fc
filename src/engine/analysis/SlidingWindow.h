#pragma once
// Sum, sum of squares, maximum and minimum of the newest samples of a fixed-length window, kept per sample
// in constant time, so a meter costs O(block) instead of O(window) per block.

#include <cstdint>
#include <deque>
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
    void push(double x);

    // Samples in the window: min(length, samples pushed since the last reset or clear).
    std::int64_t size() const { return count; }
    double mean() const;
    double rms() const;
    double maximum() const { return maxQueue.front().value; }
    double minimum() const { return minQueue.front().value; }

private:
    struct Indexed {
        std::int64_t index;
        double value;
    };
    void recount();

    unsigned tracked;
    std::vector<double> ring;
    std::int64_t length = 0;
    std::int64_t count = 0;
    std::int64_t next = 0; // absolute index of the next sample
    std::int64_t sinceRecount = 0;
    // Long sums with a periodic exact recount keep the running values within rounding of the plain sums.
    long double sum = 0;
    long double sumSquares = 0;
    std::deque<Indexed> maxQueue; // decreasing values
    std::deque<Indexed> minQueue; // increasing values
};

} // namespace sonvarex
