#pragma once
// The main frequency and amplitude of the last spectrum of the chain's FFT analyser, in the spectrum's unit.

#include <functional>
#include <string>

#include "engine/analysis/FftAnalyzer.h"

namespace sonvarex {

class MainPeakMeter : public Analyzer {
public:
    // frequency, frequency unit, amplitude, amplitude unit
    using PeakListener = std::function<void(double, const std::string&, double, const std::string&)>;

    // Follows every spectrum of source from here on, until the meter goes.
    explicit MainPeakMeter(FftAnalyzer& source)
        : source(source), feed(source.spectra.subscribe([this](const SpectrumResultPtr& s) { onSpectrum(s); }))
    {}
    // The subscription calls back into this meter.
    MainPeakMeter(const MainPeakMeter&) = delete;
    MainPeakMeter& operator=(const MainPeakMeter&) = delete;

    // The amplitude is read from the spectrum, so it is in the spectrum's unit (g^2/Hz under a PSD); the chain
    // configures its FFT analyser before this meter.
    void configure(const SignalInfo&, const AnalysisSettings&, const PreferencesStore&) override
    {
        amplitudeUnit = source.label;
    }
    void push(const Samples&, std::int64_t, const LocalDateTime&) override {}
    void reset() override {}

    void onSpectrum(const SpectrumResultPtr& spectrum)
    {
        frequency = spectrum->mainFrequency;
        amplitude = spectrum->mainAmplitude;
        if (peakListener)
            peakListener(frequency, frequencyUnit, amplitude, amplitudeUnit);
    }

    const FftAnalyzer& source;
    double frequency = 0.0;
    std::string frequencyUnit = "Hz";
    double amplitude = 0.0;
    std::string amplitudeUnit;
    PeakListener peakListener;

private:
    Subscription feed;
};

} // namespace sonvarex
