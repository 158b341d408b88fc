#pragma once
// FFT spectra of an input, one per frame that the analyser's trigger places in the stream.

#include <deque>
#include <functional>

#include "engine/analysis/Analyzer.h"
#include "engine/analysis/SpectrumResult.h"
#include "engine/native/FftContext.h"

namespace sonvarex {

class FftAnalyzer : public Analyzer {
public:
    FftAnalyzer();

    // Raises NativeLibraryError when the library cannot be bound.
    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    void reset() override;

    // The frame length of the current run.
    std::int64_t frameLength() const { return settings.lines; }

    SignalInfo signal;
    AnalysisSettings settings; // own copy, overwritten by every configure
    SampleHistory history;
    std::deque<std::int64_t> pending; // frame starts not yet processed, in order
    std::function<void(const SpectrumResultPtr&)> spectrumListener;
    SpectrumResultPtr result;
    // The first sample of result's frame, counted as history.total counts: a listener's frame time.
    std::int64_t resultStart = 0;
    FftContext context;
    std::string label; // unit text of the spectrum values

private:
    void processPending();
    void computeSpectrum(const std::vector<double>& frame);
};

} // namespace sonvarex
