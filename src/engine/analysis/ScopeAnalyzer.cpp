#include "engine/analysis/ScopeAnalyzer.h"

#include <cmath>

namespace sonvarex {

void ScopeAnalyzer::configure(const SignalInfo& newSignal, const AnalysisSettings& settings, const PreferencesStore&)
{
    signal = newSignal;
    scopeLength = settings.scopeLen;
    sampleCount = static_cast<std::int64_t>(std::ceil(signal.sampleRate * scopeLength)) + 1;
    history.resetHistory(sampleCount, signal.sampleRate);
}

void ScopeAnalyzer::push(const Samples& samples, std::int64_t count, const LocalDateTime& time)
{
    history.appendBlock(samples, count, time);
}

} // namespace sonvarex
