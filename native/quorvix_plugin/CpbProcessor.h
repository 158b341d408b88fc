#pragma once
// The band analysis behind a CPB context: frequency weighting, then fractional-octave band filters, each
// evaluated at the rate of a halving or doubling ladder where it sits well below Nyquist, and exponential time
// weighting of every band's mean square and of the broadband one.

#include <memory>
#include <vector>

#include "BandFilterBank.h"
#include "BandRateChange.h"
#include "BandTable.h"
#include "Indexes.h"
#include "WeightingFilter.h"

namespace quorvix {

class CpbProcessor {
public:
    // maxInput: the most samples one call of process may give.
    CpbProcessor(double rate, BandMode mode, BandRange bands, Weighting weighting, BandAveraging averaging,
                 int maxInput);

    void process(const float* samples, int count);

    int bandCount() const { return static_cast<int>(bands.size()); }
    // Time-weighted mean square of band k (0 = the first band) and of the whole weighted signal.
    double bandMeanSquare(int k) const;
    double overallMeanSquare() const { return overall; }
    // Upper minus lower edge of band k, in Hz.
    double bandWidth(int k) const { return bands[static_cast<std::size_t>(k)].width; }
    // The time constant of the exponential averaging, in seconds.
    double averagingTime() const { return timeConstant; }

private:
    struct Band {
        int level = 0;    // position in levels
        int position = 0; // position in that level's bank
        double width = 0.0;
    };
    // One rate of the ladder. Levels run from the highest rate down; the input rate is levels[inputLevel].
    struct Level {
        std::vector<double> samples;
        int count = 0;
        double alpha = 0.0; // exponential averaging step at this rate
        BandFilterBank bank;
        std::unique_ptr<BandInterpolator> fromBelow; // levels above the input rate
        std::unique_ptr<BandDecimator> fromAbove;    // levels below it
    };

    WeightingFilter weighting;
    std::vector<Band> bands;
    std::vector<Level> levels;
    std::size_t inputLevel = 0;
    double timeConstant; // Fast's or Slow's
    double overall = 0.0;
};

} // namespace quorvix
