#pragma once
// Periodic analysis windows of the FFT spectra, and the shape of their transforms near the main lobe that the
// main-peak search needs to undo scalloping.

#include <vector>

#include "Indexes.h"

namespace quorvix {

// The n samples of the periodic window (w[i] == w[n - i]), peak 1.
std::vector<float> windowSamples(Window window, int n);

// |W(offset)| / |W(0)|: the magnitude of the transform of the n-sample window at `offset` lines from its centre,
// relative to the centre. The peak search asks for offsets of up to one line.
double windowResponse(Window window, int n, double offset);

} // namespace quorvix
