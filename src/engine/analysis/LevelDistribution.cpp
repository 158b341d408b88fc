/*
 * Counts levels into a fixed histogram and reads percentiles from it by walking down from the
 * loudest class. The lowest and highest class used are tracked, so clearing and reading touch only
 * that stretch.
 */
#include "engine/analysis/LevelDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvarex {

namespace {

// 450 dB in tenths, both end classes included: 4501. The 0.5 rounds before the cast truncates.
constexpr int classCount =
    static_cast<int>((LevelDistribution::highestLevel - LevelDistribution::lowestLevel) * 10.0 + 0.5) + 1;

} // namespace

void LevelDistribution::add(double level)
{
    if (classes.empty())
        classes.assign(static_cast<std::size_t>(classCount), 0);
    int at = 0;
    // NaN stays in class 0, and infinities are clamped before the cast, which could not represent
    // them.
    if (!std::isnan(level)) {
        const double position = std::round((level - lowestLevel) / classWidth);
        at = static_cast<int>(std::clamp(position, 0.0, static_cast<double>(classCount - 1)));
    }
    ++classes[static_cast<std::size_t>(at)];
    ++total;
    if (highestUsed < lowestUsed) {
        lowestUsed = highestUsed = at;
    } else {
        lowestUsed = std::min(lowestUsed, at);
        highestUsed = std::max(highestUsed, at);
    }
}

void LevelDistribution::clear()
{
    // An empty range also means classes may not be sized yet.
    if (highestUsed >= lowestUsed)
        std::fill(classes.begin() + lowestUsed, classes.begin() + highestUsed + 1, 0);
    total = 0;
    lowestUsed = 0;
    highestUsed = -1;
}

double LevelDistribution::exceededLevel(double percent) const
{
    if (total == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Ten counts at 94.0 and 50 %: the share is 5, the upper edge 94.05, and half the class comes
    // off, giving 94.0.
    const double share = std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(total);
    double above = 0.0;
    for (int k = highestUsed; k >= lowestUsed; --k) {
        const auto n = static_cast<double>(classes[static_cast<std::size_t>(k)]);
        if (n > 0.0 && above + n >= share) {
            const double upperEdge = lowestLevel + (k + 0.5) * classWidth;
            return upperEdge - classWidth * (share - above) / n;
        }
        above += n;
    }
    return lowestLevel - 0.5 * classWidth;
}

} // namespace sonvarex
