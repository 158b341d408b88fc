#pragma once
// The Fast and Slow levels of a run, one reading every tenth of a second, for a chart of the level over time.
// Its memory is bounded: past a day of readings the oldest go, a tenth of a second at a time, while the run's
// intervals and totals (which never read the history) go on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvarex {

class LevelHistory {
public:
    static constexpr int readingsPerSecond = 10;
    // A day of readings: 864000, two floats each, 6.9 MB.
    static constexpr std::size_t capacity = std::size_t{24} * 3600 * readingsPerSecond;

    struct Reading {
        double time; // s since the run's start
        double fast; // LxF, dB
        double slow; // LxS, dB
    };

    // The frame since the run's start of reading k (k = 1 at a tenth of a second): whole frames, so that hours of
    // readings at a rate such as 11025 Hz keep to the rate's clock.
    static std::int64_t frameOfReading(std::int64_t k, int rate) { return k * rate / readingsPerSecond; }

    void clear(int rate);
    // The reading that follows the last one.
    void add(float fast, float slow);

    // The readings still held; the first is reading first() + 1.
    std::size_t size() const { return fast.size(); }
    std::int64_t first() const { return dropped; }
    std::int64_t last() const { return dropped + static_cast<std::int64_t>(fast.size()); }
    // i from 0 (the oldest held) to size() - 1.
    Reading at(std::size_t i) const;

private:
    int rate = 0;
    std::vector<float> fast;
    std::vector<float> slow;
    std::size_t oldest = 0;   // where the ring starts once full
    std::int64_t dropped = 0; // readings that went
};

} // namespace sonvarex
