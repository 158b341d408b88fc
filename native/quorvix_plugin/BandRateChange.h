#pragma once
// Halving and doubling of the sample rate between the levels of a band analysis, with linear-phase half-band
// FIR filters (Kaiser design): a band is evaluated at the level where its filter sits well below Nyquist.

#include <vector>

namespace quorvix {

// Odd taps h[1], h[3], ..., h[reach] of a half-band low-pass (h[0] = 1/2, the other even taps are zero, unit gain
// at DC) flat up to passEdge (a fraction of its rate, below 1/4) and `attenuation` dB down from 1/2 - passEdge.
std::vector<double> halfBandTaps(double passEdge, double attenuation);

class BandDecimator {
public:
    // maxInput: the most samples one call may give.
    explicit BandDecimator(int maxInput);

    // Writes the outputs of `count` inputs to `output` and answers how many there are (count / 2 rounded either
    // way: the phase carries across calls).
    int process(const double* input, int count, double* output);

    static int maxOutput(int maxInput) { return maxInput / 2 + 1; }

private:
    std::vector<double> taps;
    std::vector<double> buffer; // the last 2 * reach inputs, then the new ones
    std::vector<double> centres; // the inputs at the output instants
    std::vector<double> others;  // the inputs between them, which meet the odd taps
    int reach = 0;
    bool evenNext = true; // whether the next input produces an output
};

class BandInterpolator {
public:
    // passEdge: the highest frequency that must stay flat, as a fraction of the doubled rate (below 1/4).
    BandInterpolator(double passEdge, int maxInput);

    // Writes 2 * count outputs to `output`.
    void process(const double* input, int count, double* output);

private:
    std::vector<double> taps;    // odd taps, doubled for the zeros the doubling inserts
    std::vector<double> buffer;  // the last `reach` inputs, then the new ones
    std::vector<double> between; // the outputs that fall between inputs
    int reach = 0;
};

} // namespace quorvix
