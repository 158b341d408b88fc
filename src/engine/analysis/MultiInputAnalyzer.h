#pragma once
// The interface of the analysers that read several inputs at once (a transfer function, an impact test): every
// block they get holds the same sample positions of every joined input, the delays of the inputs' routes
// evened out, so that a position means one moment on all of them.

#include <cstdint>
#include <vector>

#include "engine/analysis/SampleHistory.h"
#include "model/AnalysisSettings.h"
#include "model/UnitRegistry.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {

// What the joint stream of a run carries.
struct JointSignals {
    std::vector<SignalInfo> inputs; // per input: the rate and unit its chain analyses
    std::vector<bool> joined;       // per input: whether its route reaches the joint stream at all
    std::vector<double> fullScales; // per input: the value its format's full scale reads, 0 where not known
    int sampleRate = 48000;         // of every joined input
    std::int64_t firstPosition = 0; // the position of the run's first joint sample
};

// The same positions [start, start + count) of every input in the block.
struct JointBlock {
    std::int64_t start = 0;
    std::int64_t count = 0;
    LocalDateTime time;
    // Per input, count samples; none for an input left out of the block (disabled, or not joined).
    std::vector<Samples> inputs;
};

class MultiInputAnalyzer {
public:
    virtual ~MultiInputAnalyzer() = default;
    // Prepares a new run.
    virtual void configure(const JointSignals& joint, const AnalysisSettings& settings,
                           const PreferencesStore& preferences) = 0;
    virtual void push(const JointBlock& block) = 0;
    // Ends a run; results stay readable.
    virtual void reset() = 0;
    // The next configure continues a paused replay from where it stopped: an analyser that averages may keep its
    // average when nothing else changed.
    bool resuming = false;
};

} // namespace sonvarex
