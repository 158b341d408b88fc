#pragma once
// How many output samples a resampler lags the signal it is fed: the rate change and the calculus filters
// delay what they give back, and a position found on their output must be moved back by as much.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Enumerations.h"

namespace sonvarex {

// Measured on a probe context made with the same settings: the group delay at a twentieth of the output
// rate, in output samples. 0 when the library gives no context. Raises as createResampler does.
double resamplerLatency(std::string_view unit, CalculusType calculus, HighPassFilter highPass, int inputRate,
                        int outputRate);
// Per input: the latency of its resampler, made for the unit given (none: no resampler, no lag). The inputs of
// one sensor mostly share their unit, and all share the settings: each unit is measured once.
std::vector<double> resamplerLatencies(const std::vector<std::optional<std::string>>& units, CalculusType calculus,
                                       HighPassFilter highPass, int inputRate, int outputRate);

} // namespace sonvarex
