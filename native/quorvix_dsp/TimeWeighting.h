#pragma once
// The time weightings of a sound level meter (IEC 61672-1), Fast and Slow, as the exponential average of the
// squared signal that the band analysis and the engine's meters both run.

#include <cmath>

namespace quorvix {

inline constexpr double fastTimeConstant = 0.125; // s
inline constexpr double slowTimeConstant = 1.0;   // s

// The average's step per sample, ms += step (x^2 - ms): exact for the exponential, the discrete decay per
// sample being exp(-1 / (tau rate)) of the analog one.
inline double timeWeightingStep(double timeConstant, double rate)
{
    return -std::expm1(-1.0 / (timeConstant * rate));
}

} // namespace quorvix
