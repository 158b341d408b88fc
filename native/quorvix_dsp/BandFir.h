#pragma once
// The inner loop of the symmetric FIR filters of the band analysis (half-band rate changes, weighting
// correction), computed a block of outputs at a time in vector registers.

namespace quorvix {

// out[n] = centreTap * centre[n] + sum_j taps[j] * (base[n - leftStart - j] + base[n + rightStart + j]),
// for n = 0 ... count - 1.
void symmetricFir(double* out, int count, const double* centre, double centreTap, const double* base, int leftStart,
                  int rightStart, const double* taps, int tapCount);

} // namespace quorvix
