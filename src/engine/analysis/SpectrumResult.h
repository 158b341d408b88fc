#pragma once
// One computed frame of an FFT analyser: a spectrum, or the frame itself as a time record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonvarex {

struct SpectrumResult {
    std::string xUnit = "s"; // "Hz" for a spectrum, "s" for a time record
    std::string label;       // the unit of the y values
    std::vector<double> x;
    std::vector<double> y;
    std::int64_t lines = 0;
    double mainFrequency = 0.0;
    double mainAmplitude = 0.0;
};

// Replaced, never changed in place: a screen redraws when the pointer differs from the one it drew.
using SpectrumResultPtr = std::shared_ptr<const SpectrumResult>;

} // namespace sonvarex
