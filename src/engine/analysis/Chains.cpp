#include "engine/analysis/Chains.h"

namespace sonvarex {

VibrationChain::VibrationChain()
    : ProcessingChain(ChainKind::Vibration), scope(add<ScopeAnalyzer>()), rms(add<RmsMeter>()),
      level(add<VibrationLevelMeter>(rms)), peak(add<PeakMeter>()), average(add<AverageMeter>()),
      fft(add<FftAnalyzer>()), mainPeak(add<MainPeakMeter>(fft))
{}

AcousticChain::AcousticChain()
    : ProcessingChain(ChainKind::Acoustic), scope(add<ScopeAnalyzer>()), cpb(add<CpbAnalyzer>()),
      soundLevel(add<SoundLevelMeter>(cpb)), levelMeter(add<IntegratingSoundLevelMeter>())
{
    // The bands come before the meter in the list, so the meter reads their levels of the same block.
    levelMeter.bandSource = &cpb;
}

CalibrationChain::CalibrationChain()
    : ProcessingChain(ChainKind::Calibration), scope(add<ScopeAnalyzer>()), fft(add<FftAnalyzer>()),
      mainPeak(add<MainPeakMeter>(fft))
{}

void CalibrationChain::configure(const SignalInfo& signal, const AnalysisSettings& settings,
                                 const PreferencesStore& preferences)
{
    auto fresh = std::make_unique<AnalysisSettings>();
    copyAnalysisSettings(*fresh, settings);
    fresh->calcu = CalculusType::none;
    fresh->fftwin = WindowType::hanning;
    fresh->fftSpecUnit = spectrumUnit;
    // Kept for the run: an analyser may hold on to the settings it was configured with.
    runSettings = std::move(fresh);
    ProcessingChain::configure(signal, *runSettings, preferences);
    tracker.attach(mainPeak, settings);
    if (onConfigured)
        onConfigured(mainPeak, settings);
}

std::unique_ptr<ProcessingChain> makeProcessingChain(ChainKind kind)
{
    switch (kind) {
    case ChainKind::Vibration:
        return std::make_unique<VibrationChain>();
    case ChainKind::Calibration:
        return std::make_unique<CalibrationChain>();
    case ChainKind::Joint:
        return std::make_unique<JointOnlyChain>();
    case ChainKind::Acoustic:
        break;
    }
    return std::make_unique<AcousticChain>();
}

} // namespace sonvarex
