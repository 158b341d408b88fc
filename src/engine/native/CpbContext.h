#pragma once
// One band analyser's native CPB context: blocks of any length in, band values, band centres and the
// overall level out.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/NativeBindings.h"
#include "model/Enumerations.h"

namespace sonvarex {

class CpbContext {
public:
    // Releases a context still held, then makes a new one; raises NativeLibraryError when the library or
    // an entry is missing. Band indexes are positions in the mode's band-label list, -1 for none.
    void createCpbContext(int rate, std::string_view unit, CPBAverageMode average, int firstBand, int lastBand,
                          SpectrumUnit spectrumUnit, AcousticWeightingMode weighting, CPBMode mode);
    bool hasContext() const { return context != nullptr; }

    // Empty without a context.
    std::string cpbUnitText() const;
    // Hands the block over in chunks of at most the context's capacity; false without a context.
    bool feedCpb(std::span<const double> samples);
    // One value per band from the first to the last band the context kept; empty without a context.
    std::vector<double> bandValues() const;
    std::vector<double> bandCentres() const;
    bool hasFrames() const;
    // Linear, in the unit of the input samples; 0 without a context.
    double overallLevel() const;
    void releaseCpbContext();

private:
    std::vector<double> bands(const float* values) const;

    NativeContext<QvCpbContext> context{nullptr, nullptr};
    SpectrumBinding entries; // of the library that made the context
};

} // namespace sonvarex
