#pragma once
// Order-3 Butterworth band-pass sections for one fractional-octave band (IEC 61260-1 class 1 shape).

#include <array>

#include "Biquad.h"

namespace quorvix {

// Three second-order sections whose cascade passes 1 at the band's centre and -3 dB at both edges (the edges are
// pre-warped, so this holds at any rate up to the Nyquist frequency).
std::array<BiquadCoefficients, 3> designBandPass(double lowerEdge, double upperEdge, double rate);

} // namespace quorvix
