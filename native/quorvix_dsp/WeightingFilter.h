#pragma once
// Frequency weightings A, B, C (IEC 61672-1) and D (IEC 537) as digital filters that follow the analytic curves
// up to 0.45 x rate, also close to Nyquist where a plain bilinear design falls away.

#include <vector>

#include "Biquad.h"
#include "Weighting.h"

namespace quorvix {

class WeightingFilter {
public:
    // maxInput: the most samples one call may give.
    WeightingFilter(Weighting weighting, double rate, int maxInput);

    // Weighted samples of `count` inputs, in order; `none` copies.
    void process(const float* input, int count, double* output);
    // first.process and second.process on the same inputs, the two filters' sections side by side.
    static void processPair(WeightingFilter& first, WeightingFilter& second, const float* input, int count,
                            double* firstOutput, double* secondOutput);

private:
    // The FIR correction of the section outputs of the last `count` inputs, into output.
    void correct(int count, double* output);

    static constexpr int maxSections = 3;
    Weighting weighting;
    BiquadCoefficients sections[maxSections];
    int sectionCount = 0;
    // The last two inputs of each section and the last two outputs of the last one, newest first.
    double past[maxSections + 1][2] = {};
    std::vector<double> fir;    // symmetric half: fir[0] is the centre tap
    std::vector<double> buffer; // the last 2 * (fir.size() - 1) section outputs, then the new ones
};

} // namespace quorvix
