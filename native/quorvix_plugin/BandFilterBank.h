#pragma once
// The band filters of one sample rate with the exponential mean square of each output. Bands run side by side
// in groups of four so that their independent recursions fill the floating-point pipeline (and vector lanes).

#include <array>
#include <vector>

#include "Biquad.h"

namespace quorvix {

class BandFilterBank {
public:
    // Three sections per band, each with b1 = 0 and b2 = -b0 (the band-pass form).
    void addBand(const std::array<BiquadCoefficients, 3>& sections);
    int bandCount() const { return count; }

    // alpha: the exponential averaging step per sample.
    void process(const double* samples, int n, double alpha);
    double meanSquare(int band) const;

private:
    static constexpr int lanes = 4;
    struct Group {
        // [section][lane]; unused lanes have zero gain and stay silent.
        double gain[3][lanes] = {};
        double a1[3][lanes] = {};
        double a2[3][lanes] = {};
        double z1[3][lanes] = {};
        double z2[3][lanes] = {};
        double ms[lanes] = {};
    };
    std::vector<Group> groups;
    int count = 0;
};

} // namespace quorvix
