#include "CpbProcessor.h"

#include <algorithm>
#include <cmath>

#include "BandFilter.h"
#include "TimeWeighting.h"

namespace quorvix {

namespace {

// Highest upper band edge, as a fraction of the rate, at which an order-3 Butterworth band-pass from the bilinear
// transform still keeps its lower skirt inside the class 1 limits (it loses attenuation far below the band as the
// band nears Nyquist; octave bands sooner). Each level holds the bands whose upper edge lies between half this
// fraction and this fraction of its rate.
double levelEdgeFraction(BandMode mode) { return mode == BandMode::octave ? 0.17 : 0.225; }

// Halvings from the input rate to the band's level; negative for doublings.
int levelOf(double upperEdge, double rate, double fraction)
{
    int shift = 0;
    while (upperEdge > fraction * std::ldexp(rate, -shift))
        --shift;
    while (upperEdge <= fraction * std::ldexp(rate, -(shift + 1)))
        ++shift;
    return shift;
}

// ms += alpha (x^2 - ms) per sample, four samples per step so the recursion does not bound the speed.
double decayMeanSquare(double ms, const double* x, int count, double alpha)
{
    const double d = 1.0 - alpha;
    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d2 * d2;
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const double fresh =
            d3 * x[n] * x[n] + d2 * x[n + 1] * x[n + 1] + d * x[n + 2] * x[n + 2] + x[n + 3] * x[n + 3];
        ms = d4 * ms + alpha * fresh;
    }
    for (; n < count; ++n)
        ms += alpha * (x[n] * x[n] - ms);
    return ms;
}

} // namespace

CpbProcessor::CpbProcessor(double rate, BandMode mode, BandRange range, Weighting weightingMode,
                           BandAveraging averaging, int maxInput)
    : weighting(weightingMode, rate, maxInput),
      timeConstant(averaging == BandAveraging::slow ? slowTimeConstant : fastTimeConstant)
{
    const double fraction = levelEdgeFraction(mode);
    std::vector<int> shifts;
    int highest = 0; // doublings above the input rate
    int deepest = 0; // halvings below it
    for (int index = range.first; index <= range.last; ++index) {
        shifts.push_back(levelOf(bandUpperEdge(mode, index), rate, fraction));
        highest = std::max(highest, -shifts.back());
        deepest = std::max(deepest, shifts.back());
    }

    inputLevel = static_cast<std::size_t>(highest);
    levels.resize(static_cast<std::size_t>(highest + 1 + deepest));
    const int input = std::max(maxInput, 1);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const int shift = static_cast<int>(l) - highest;
        levels[l].alpha = timeWeightingStep(timeConstant, std::ldexp(rate, -shift));
        levels[l].bank = BandFilterBank(levels[l].alpha);
    }
    // Doubled levels: each interpolator stays flat up to the highest band edge of every level above it.
    for (int l = highest - 1; l >= 0; --l) {
        double topEdge = 0.0;
        for (std::size_t k = 0; k < shifts.size(); ++k)
            if (-shifts[k] >= highest - l)
                topEdge = std::max(topEdge, bandUpperEdge(mode, range.first + static_cast<int>(k)));
        const double levelRate = std::ldexp(rate, highest - l);
        const int below = input << (highest - l - 1);
        levels[static_cast<std::size_t>(l)].fromBelow =
            std::make_unique<BandInterpolator>(std::min(topEdge / levelRate, 0.23), below);
        levels[static_cast<std::size_t>(l)].samples.assign(static_cast<std::size_t>(2 * below), 0.0);
    }
    int capacity = input;
    levels[inputLevel].samples.assign(static_cast<std::size_t>(capacity), 0.0);
    for (std::size_t l = inputLevel + 1; l < levels.size(); ++l) {
        levels[l].fromAbove = std::make_unique<BandDecimator>(capacity);
        capacity = BandDecimator::maxOutput(capacity);
        levels[l].samples.assign(static_cast<std::size_t>(capacity), 0.0);
    }

    for (std::size_t k = 0; k < shifts.size(); ++k) {
        const int index = range.first + static_cast<int>(k);
        const double lower = bandLowerEdge(mode, index);
        const double upper = bandUpperEdge(mode, index);
        Band band;
        band.level = highest + shifts[k];
        band.width = upper - lower;
        Level& level = levels[static_cast<std::size_t>(band.level)];
        band.position = level.bank.bandCount();
        level.bank.addBand(designBandPass(lower, upper, std::ldexp(rate, -shifts[k])));
        bands.push_back(band);
    }
}

double CpbProcessor::bandMeanSquare(int k) const
{
    const Band& band = bands[static_cast<std::size_t>(k)];
    return levels[static_cast<std::size_t>(band.level)].bank.meanSquare(band.position);
}

void CpbProcessor::process(const float* samples, int count)
{
    Level& input = levels[inputLevel];
    weighting.process(samples, count, input.samples.data());
    input.count = count;
    overall = decayMeanSquare(overall, input.samples.data(), count, input.alpha);

    for (std::size_t l = inputLevel; l-- > 0;) {
        const Level& below = levels[l + 1];
        levels[l].fromBelow->process(below.samples.data(), below.count, levels[l].samples.data());
        levels[l].count = 2 * below.count;
    }
    for (std::size_t l = inputLevel + 1; l < levels.size(); ++l) {
        const Level& above = levels[l - 1];
        levels[l].count = levels[l].fromAbove->process(above.samples.data(), above.count, levels[l].samples.data());
    }
    for (Level& level : levels)
        if (level.bank.bandCount() > 0)
            level.bank.process(level.samples.data(), level.count);
}

} // namespace quorvix
