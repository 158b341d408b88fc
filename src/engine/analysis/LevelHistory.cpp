/*
 * Stores paired level readings in two vectors that grow to capacity and then serve as a ring,
 * overwriting the oldest pair.
 */
#include "engine/analysis/LevelHistory.h"

namespace sonvarex {

void LevelHistory::clear(int newRate)
{
    rate = newRate;
    fast.clear();
    slow.clear();
    oldest = 0;
    dropped = 0;
}

void LevelHistory::add(float fastLevel, float slowLevel)
{
    if (fast.size() < capacity) {
        fast.push_back(fastLevel);
        slow.push_back(slowLevel);
        return;
    }
    fast[oldest] = fastLevel;
    slow[oldest] = slowLevel;
    oldest = (oldest + 1) % capacity;
    ++dropped;
}

LevelHistory::Reading LevelHistory::at(std::size_t i) const
{
    // Needs at least one reading, as the modulo is by size. Until the ring is full oldest is 0, so
    // place equals i.
    const std::size_t place = (oldest + i) % fast.size();
    const std::int64_t frame = frameOfReading(dropped + static_cast<std::int64_t>(i) + 1, rate);
    return {rate > 0 ? static_cast<double>(frame) / rate : 0.0, fast[place], slow[place]};
}

} // namespace sonvarex
