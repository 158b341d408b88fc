#pragma once
// How long a level spent where: levels counted into classes of 0.1 dB, from which the statistical levels LN (the
// level exceeded N % of the time) are read.

#include <cstdint>
#include <vector>

namespace sonvarex {

class LevelDistribution {
public:
    // The classes are centred on the tenths of a dB (94.0 counts into [93.95, 94.05)); a level below the lowest
    // class (silence of a digital input reads minus infinity) counts into the lowest, one above the highest into
    // the highest.
    static constexpr double classWidth = 0.1;     // dB
    static constexpr double lowestLevel = -200.0; // dB, centre of the lowest class
    static constexpr double highestLevel = 250.0; // dB, centre of the highest class

    void add(double level);
    void clear();
    std::int64_t count() const { return total; }

    // The level exceeded `percent` % of the time (0 < percent < 100). Inside a class its counts are taken as spread
    // evenly over its width: walking down from the top, the level is where the counts above it reach the share,
    // so a level held steady reads within half a class of itself. NaN while nothing is counted.
    double exceededLevel(double percent) const;

private:
    std::vector<std::int64_t> classes; // sized at the first level
    std::int64_t total = 0;
    int lowestUsed = 0;
    int highestUsed = -1;
};

} // namespace sonvarex
