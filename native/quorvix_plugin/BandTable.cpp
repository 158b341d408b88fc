#include "BandTable.h"

#include <algorithm>
#include <cmath>

namespace quorvix {

namespace {

// Octave ratio of the base-ten system, kept as a power of ten so that 1 kHz stays exact.
constexpr double octaveDecades = 0.3;
// A band is analysed while its upper edge lies below the Nyquist frequency: the filters of the top bands run at a
// multiple of the rate, so the band keeps its shape up to there.
constexpr double highestEdgeFraction = 0.5;

int referenceIndex(BandMode mode) { return mode == BandMode::octave ? 10 : 42; }

double edgeDecades(BandMode mode) { return octaveDecades / (2.0 * bandsPerOctave(mode)); }

} // namespace

int bandsPerOctave(BandMode mode) { return mode == BandMode::octave ? 1 : 3; }

int bandLabelCount(BandMode mode) { return mode == BandMode::octave ? 15 : 56; }

double bandMidFrequency(BandMode mode, int index)
{
    const double decades = octaveDecades * (index - referenceIndex(mode)) / bandsPerOctave(mode);
    return 1000.0 * std::pow(10.0, decades);
}

double bandLowerEdge(BandMode mode, int index)
{
    return bandMidFrequency(mode, index) * std::pow(10.0, -edgeDecades(mode));
}

double bandUpperEdge(BandMode mode, int index)
{
    return bandMidFrequency(mode, index) * std::pow(10.0, edgeDecades(mode));
}

BandRange clampBandRange(BandMode mode, double rate, int first, int last)
{
    const int highest = bandLabelCount(mode) - 1;
    BandRange range;
    range.first = std::max(first, 0);
    range.last = last < 0 ? highest : std::min(last, highest);
    while (range.last >= 0 && bandUpperEdge(mode, range.last) >= highestEdgeFraction * rate)
        --range.last;
    return range;
}

} // namespace quorvix
