#pragma once
// The band filters of one sample rate with the exponential mean square of each output. Bands run side by side
// in groups of four so that their independent recursions fill the floating-point pipeline (and vector lanes).

#include <array>
#include <vector>

#include "Biquad.h"

namespace quorvix {

class BandFilterBank {
public:
    // alpha: the exponential averaging step per sample.
    explicit BandFilterBank(double alpha = 0.0) : alpha(alpha) {}

    // Three sections per band, each with b1 = 0 and b2 = -b0 (the band-pass form).
    void addBand(const std::array<BiquadCoefficients, 3>& sections);
    int bandCount() const { return count; }

    void process(const double* samples, int n);
    double meanSquare(int band) const;

private:
    static constexpr int lanes = 4;
    // Each section runs as w = (x - x[-2]) - a1 w[-1] - a2 w[-2], its gain taken out: the cascade's output is the
    // product of the three gains times the last w, and the average runs on w^2 / alpha, so that a sample costs
    // one dependent multiply-add per section and per mean square.
    struct Group {
        // [section][lane]; unused lanes carry no band and are never read.
        double a1[3][lanes] = {};
        double a2[3][lanes] = {};
        double w1[3][lanes] = {}; // w[-1]
        double w2[3][lanes] = {}; // w[-2]
        double sum[lanes] = {};   // the mean square over alpha * gain^2
        double scale[lanes] = {}; // alpha * gain^2
    };
    std::vector<Group> groups;
    double previous[2] = {}; // x[-1], x[-2] of the next call
    double alpha;
    int count = 0;
};

} // namespace quorvix
