#include "engine/analysis/ProcessingChain.h"

namespace sonvarex {

void ProcessingChain::configure(const SignalInfo& signal, const AnalysisSettings& settings,
                                const PreferencesStore& preferences)
{
    for (const auto& analyzer : list)
        analyzer->configure(signal, settings, preferences);
}

void ProcessingChain::push(const Samples& samples, std::int64_t count, const LocalDateTime& time)
{
    for (const auto& analyzer : list)
        analyzer->push(samples, count, time);
}

void ProcessingChain::reset()
{
    for (const auto& analyzer : list)
        analyzer->reset();
}

} // namespace sonvarex
