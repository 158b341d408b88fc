#pragma once
// Butterworth high-pass sections ahead of the calculus, optionally with one or two trapezoid integrators
// merged into them so that no pole sits on z = 1 and an integrated signal cannot drift.

#include <vector>

#include "Biquad.h"
#include "Indexes.h"

namespace quorvix {

// Order of every high-pass of the resampler: 40 dB/decade more than a double integration lifts.
constexpr int highPassOrder = 4;

// Corner in Hz of each HighPass; `none` gives the corner that only keeps an integration from drifting.
double highPassCorner(HighPass highPass);

// The order-4 Butterworth high-pass at `corner` (bilinear, prewarped so it reads -3 dB exactly there) times
// 1 / s^integrations realised as trapezoid integrators (T/2 (1 + z^-1) / (1 - z^-1)); integrations 0..2.
// Throws std::invalid_argument when the corner is not well below the Nyquist frequency.
std::vector<BiquadCoefficients> highPassSections(double corner, double rate, int integrations);

} // namespace quorvix
