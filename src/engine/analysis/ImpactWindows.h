#pragma once
// The windows of an impact test, laid on a hit's frame before its spectra: the force window keeps the hammer's
// pulse and drops the noise after it, the exponential window brings a ringing response to zero within the frame,
// and the damping that window adds to every mode, taken out again of a damping read from the windowed response.

#include <cstdint>
#include <vector>

namespace sonvarex {

// 1 from the frame's start to width seconds after the trigger sample, 0 after; with a taper, the last taper
// (a fraction, 0..1) of that span falls from 1 to 0 as a half cosine instead. n samples at rate.
std::vector<double> forceWindow(std::int64_t n, int rate, std::int64_t trigger, double width, double taper);

// w[k] = exp(ln(end) k / (n - 1)): 1 at the frame's start, end at its last sample.
std::vector<double> exponentialWindow(std::int64_t n, double end);

// The window's time constant in seconds, tau = (n - 1) / (rate ln(1 / end)).
double exponentialWindowTau(std::int64_t n, int rate, double end);

// A damping ratio read from a response under an exponential window of time constant tau, at a mode of
// frequency hz, without the window's share: zeta - 1 / (tau wn).
double dampingWithoutWindow(double measured, double tau, double hz);

} // namespace sonvarex
