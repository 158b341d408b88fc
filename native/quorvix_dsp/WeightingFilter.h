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

private:
    static constexpr int maxSections = 3;
    Weighting weighting;
    // Unused sections pass their input through. The state lives here rather than in Biquad objects so the
    // per-sample loop keeps it in registers.
    BiquadCoefficients sections[maxSections];
    double z1[maxSections] = {};
    double z2[maxSections] = {};
    std::vector<double> fir;    // symmetric half: fir[0] is the centre tap
    std::vector<double> buffer; // the last 2 * (fir.size() - 1) section outputs, then the new ones
};

} // namespace quorvix
