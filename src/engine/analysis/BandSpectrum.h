#pragma once
// The constant-percentage-band spectrum of a band analyser, as the band chart copies it.

#include <memory>
#include <string>
#include <vector>

namespace sonvarex {

struct BandSpectrum {
    std::vector<double> centres; // Hz
    std::vector<double> values;  // one per band
    std::string xUnit = "Hz";
    std::string label; // unit of the values with the weighting suffix
};

// Replaced, never changed in place.
using BandSpectrumPtr = std::shared_ptr<const BandSpectrum>;

} // namespace sonvarex
