#pragma once
// Constant-percentage-band spectra of an input, computed by the native library block by block.

#include <functional>

#include "engine/analysis/Analyzer.h"
#include "engine/analysis/BandSpectrum.h"
#include "engine/native/CpbContext.h"

namespace sonvarex {

class CpbAnalyzer : public Analyzer {
public:
    CpbAnalyzer();

    // Raises NativeLibraryError when the library cannot be bound.
    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    void reset() override;

    bool hasFrames() const { return context.hasContext() && context.hasFrames(); }
    double overallLevel() const { return context.overallLevel(); }

    SignalInfo signal;
    AnalysisSettings settings; // own copy, overwritten by every configure
    CpbContext context;
    std::string unitText;
    std::vector<double> centres;
    BandSpectrumPtr result;
    std::function<double(double)> bandLevel; // a band value as a level in dB; none until configured
};

// " (A)" ... " (D)" for a weighting, "" for N.
std::string weightingSuffix(AcousticWeightingMode weighting);

} // namespace sonvarex
