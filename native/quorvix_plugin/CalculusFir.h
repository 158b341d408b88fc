#pragma once
// Linear-phase FIR stages of the calculus: the correction that makes a trapezoid integrator exact up to
// 0.4 x rate, and a differentiator. Both delay by a whole number of samples.

#include <vector>

namespace quorvix {

class CalculusFir {
public:
    // Taps at the centre and at +-k: half[0], half[k]; odd symmetry negates the taps before the centre
    // (half[0] unused). maxBlock: the most samples one process call takes.
    CalculusFir(std::vector<double> half, bool oddSymmetry, int maxBlock);

    // Magnitude tan(pi f/rate) / (pi f/rate) within 0.001 dB up to 0.39 x rate.
    static CalculusFir trapezoidCorrection(int maxBlock);
    // Response j 2 pi f / rate within 0.001 dB up to 0.39 x rate (multiply by the rate for 1/s).
    static CalculusFir differentiator(int maxBlock);

    // In place; the history carries across calls.
    void process(double* samples, int count);
    int delay() const { return static_cast<int>(half.size()) - 1; }

private:
    std::vector<double> half;
    bool odd;
    std::vector<double> work; // 2 x delay samples of history, then the current block
};

} // namespace quorvix
