#pragma once
// The common interface of the analysers of a processing chain. Each keeps its own results, which the screens
// read between blocks and only the engine writes.

#include <cstdint>

#include "engine/analysis/SampleHistory.h"
#include "model/AnalysisSettings.h"
#include "model/UnitRegistry.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

class Analyzer {
public:
    virtual ~Analyzer() = default;
    // Prepares a new run at the signal's rate and unit.
    virtual void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                           const PreferencesStore& preferences) = 0;
    // One block of the input; count is the number of samples.
    virtual void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) = 0;
    // Ends a run; results stay readable.
    virtual void reset() = 0;
};

} // namespace sonvarex
