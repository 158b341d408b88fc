#pragma once
// The three processing chains, each with its analysers under their roles.

#include <functional>
#include <memory>

#include "engine/analysis/CpbAnalyzer.h"
#include "engine/analysis/FftAnalyzer.h"
#include "engine/analysis/IntegratingSoundLevelMeter.h"
#include "engine/analysis/LevelMeters.h"
#include "engine/analysis/MainPeakMeter.h"
#include "engine/analysis/ProcessingChain.h"
#include "engine/analysis/ScopeAnalyzer.h"
#include "engine/analysis/StabilityTracker.h"
#include "engine/analysis/WindowMeters.h"

namespace sonvarex {

// Scope, RMS, vibration level, peak, average, FFT, main peak.
class VibrationChain : public ProcessingChain {
public:
    VibrationChain();

    ScopeAnalyzer& scope;
    RmsMeter& rms;
    VibrationLevelMeter& level;
    PeakMeter& peak;
    AverageMeter& average;
    FftAnalyzer& fft;
    MainPeakMeter& mainPeak;
};

// Scope, bands, sound level, the sound level meter's readouts.
class AcousticChain : public ProcessingChain {
public:
    AcousticChain();

    ScopeAnalyzer& scope;
    CpbAnalyzer& cpb;
    SoundLevelMeter& soundLevel;
    IntegratingSoundLevelMeter& levelMeter;
};

// Scope, FFT, main peak, run on settings of its own: no calculus, a Hann window and its spectrum unit; the
// main peak feeds the chain's stability tracker, which is no analyser of the list.
class CalibrationChain : public ProcessingChain {
public:
    CalibrationChain();

    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;

    ScopeAnalyzer& scope;
    FftAnalyzer& fft;
    MainPeakMeter& mainPeak;
    SpectrumUnit spectrumUnit = SpectrumUnit::amplitude;
    StabilityTracker tracker;
    // Called at the end of configure with the main peak meter and the settings given to configure: after the
    // stability tracker has attached itself.
    std::function<void(MainPeakMeter&, const AnalysisSettings&)> onConfigured;

private:
    std::unique_ptr<AnalysisSettings> runSettings;
};

} // namespace sonvarex
