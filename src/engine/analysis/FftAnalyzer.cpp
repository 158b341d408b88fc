#include "engine/analysis/FftAnalyzer.h"

#include "engine/analysis/TriggerEvaluation.h"
#include "model/SampleRates.h"

namespace sonvarex {

FftAnalyzer::FftAnalyzer() : result(std::make_shared<const SpectrumResult>()) {}

void FftAnalyzer::configure(const SignalInfo& given, const AnalysisSettings& givenSettings,
                            const PreferencesStore&)
{
    signal = given;
    copyAnalysisSettings(settings, givenSettings);
    settings.freq = signal.sampleRate;
    settings.calcu = CalculusType::none;
    if (settings.lines == 0)
        settings.lines = signal.sampleRate;
    const std::int64_t n = settings.lines;
    const int rate = signal.sampleRate;

    auto empty = std::make_shared<SpectrumResult>();
    empty->xUnit = "Hz";
    empty->label = label;
    result = std::move(empty);

    auto capacity = static_cast<std::int64_t>(settings.fftMaxBack * 1.2 * rate);
    const double framesWorth = 1.2 * static_cast<double>(n);
    if (framesWorth > static_cast<double>(capacity))
        capacity = static_cast<std::int64_t>(framesWorth);
    history.resetHistory(capacity, rate);
    pending.clear();

    if (settings.trigger && settings.trigger->kind() == TriggerType::freeRun) {
        auto& freeRun = static_cast<FreeRunTrigger&>(*settings.trigger);
        freeRun.step = settings.lines;
        // The history's total outlives runs: start at the first multiple of n of the new run directly
        // rather than walking every stale position since 0.
        freeRun.nextPosition = n > 0 ? (history.total + n - 1) / n * n : 0;
    }

    context.releaseFftContext();
    context.createFftContext(settings.lines, rate, signal.unit, settings.fftwin, settings.fftSpec,
                             settings.fftSpecUnit, settings.avgMode, settings.avgNum);
    label = context.fftUnitText();
}

void FftAnalyzer::push(const Samples& samples, std::int64_t count, const LocalDateTime& time)
{
    const std::int64_t before = history.total;
    history.appendBlock(samples, count, time);
    if (settings.trigger && samples) {
        for (const std::int64_t p : triggerPositions(*settings.trigger, *samples, count, before, signal.sampleRate))
            pending.push_back(p);
    }
    processPending();
}

void FftAnalyzer::processPending()
{
    const std::int64_t n = settings.lines;
    while (!pending.empty()) {
        const std::int64_t p = pending.front();
        if (history.total < p + n)
            return;
        if (p >= history.total - history.held) {
            resultStart = p;
            computeSpectrum(history.frameAt(p, n));
        }
        pending.pop_front();
    }
}

void FftAnalyzer::computeSpectrum(const std::vector<double>& frame)
{
    auto next = std::make_shared<SpectrumResult>();
    const auto m = static_cast<std::int64_t>(frame.size());
    const double rate = signal.sampleRate;
    if (context.hasContext()) {
        context.calculateFrame(frame);
        next->xUnit = "Hz";
        next->label = label;
        next->x.resize(static_cast<std::size_t>(m / 2 + 1));
        for (std::size_t j = 0; j < next->x.size(); ++j)
            next->x[j] = rate / static_cast<double>(m) * static_cast<double>(j);
        next->y = context.spectrumMagnitudes();
        next->lines = static_cast<std::int64_t>(linesOfLength(static_cast<double>(m)));
        next->mainFrequency = context.mainFrequency();
        next->mainAmplitude = context.mainAmplitude();
    } else {
        next->xUnit = "s";
        next->label = signal.unit;
        next->x.resize(frame.size());
        for (std::size_t j = 0; j < frame.size(); ++j)
            next->x[j] = static_cast<double>(j) / rate;
        next->y = frame;
        next->lines = m;
    }
    result = std::move(next);
    if (spectrumListener)
        spectrumListener(result);
}

void FftAnalyzer::reset()
{
    pending.clear();
    history.clearHistory();
    context.releaseFftContext();
}

} // namespace sonvarex
