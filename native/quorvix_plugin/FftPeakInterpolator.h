#pragma once
// Locates a tone between two spectrum lines from the ratio of the lines and the window's known transform, so the
// main peak reads the tone's true frequency and amplitude wherever it falls.

#include <vector>

#include "Indexes.h"

namespace quorvix {

class FftPeakInterpolator {
public:
    FftPeakInterpolator(Window window, int n);

    struct Offset {
        double lines = 0.0; // from the peak line towards its larger neighbour, 0 ... 0.5
        double gain = 1.0;  // the window's response there: the peak line's magnitude over the tone's
    };

    // ratio: magnitude of the larger neighbour over the peak line's, 0 ... 1.
    Offset locate(double ratio) const;

private:
    // At offsets d = i / (2 steps): the neighbour-to-peak ratio W(1 - d) / W(d), rising, and W(d).
    std::vector<double> ratios;
    std::vector<double> gains;
};

} // namespace quorvix
