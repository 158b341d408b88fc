#pragma once
// Values as levels in dB against the preferences' reference of their quantity.

#include <functional>
#include <optional>
#include <string>

#include "engine/analysis/CpbAnalyzer.h"
#include "engine/analysis/WindowMeters.h"
#include "model/LevelReference.h"

namespace sonvarex {

// The reference and converter a level meter uses for a signal unit: a unit the registry does not know is
// taken against 1.0 of itself, unconverted; a quantity without a reference (force, voltage) gives none.
struct LevelScale {
    std::optional<LevelReference> reference;
    std::optional<UnitConverter> converter;

    bool usable() const { return reference && converter; }
    // 20 log10 of the converted value over the reference; a ratio of 0 gives minus infinity.
    double level(double value) const;
};

LevelScale levelScaleFor(const std::string& unit, const PreferencesStore& preferences);

// Whether the spectrum unit's values are squares of the signal's unit (power, PSD, ESD) rather than of its own
// dimension (RMS, amplitude, RMSSD).
bool isSquaredSpectrumUnit(SpectrumUnit unit);
// A spectrum value of a signal in that unit as a level in dB against its quantity's reference, the bars of a band
// spectrum and the cells of a spectrogram alike: 10 log10 of a squared value (its root is taken first, so the
// reference of the quantity serves), 20 log10 of the others.
std::function<double(double)> spectrumLevel(const std::string& signalUnit, SpectrumUnit spectrumUnit,
                                            const PreferencesStore& preferences);

// The unit of a sound level of a signal in that unit: "dB" re the pressure reference ("dB(A)" ... weighted),
// or "dBFS" ("dBFS(A)" ...) re full scale for a signal of no known unit, as a microphone not yet calibrated.
std::string soundLevelUnit(const std::string& signalUnit, AcousticWeightingMode weighting);

// The RMS value of the chain's RmsMeter as a level.
class VibrationLevelMeter : public Analyzer {
public:
    explicit VibrationLevelMeter(const RmsMeter& source) : source(source) {}

    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    void reset() override {}

    double level = 0.0;
    std::string label = "dB"; // "dBFS" for an input not calibrated, as a sound level's
    bool valid = false;
    const PreferencesStore* preferences = nullptr;

private:
    const RmsMeter& source;
    LevelScale scale;
};

// The overall level of the chain's CpbAnalyzer, labelled with its weighting ("dB(A)", or "dB" for none).
class SoundLevelMeter : public Analyzer {
public:
    explicit SoundLevelMeter(const CpbAnalyzer& source) : source(source) {}

    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    void reset() override {}

    double level = 0.0;
    std::string label;
    bool valid = false;
    const PreferencesStore* preferences = nullptr;

private:
    const CpbAnalyzer& source;
    LevelScale scale;
};

} // namespace sonvarex
