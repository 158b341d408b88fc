#pragma once
// What a live analysis needs of its recorder: the record conditions of each start, the end of a recording
// when acquisition stops, and every processed block.

#include <cstdint>
#include <span>
#include <vector>

#include "model/AnalysisSettings.h"
#include "model/Sensor.h"

namespace sonvarex {

class RecordStore;

class LiveAnalysisRecorder {
public:
    virtual ~LiveAnalysisRecorder() = default;
    // Takes the conditions of the acquisition's private settings copy.
    virtual void selectRecordConditions(AnalysisSettings& settings) = 0;
    // Ends a running recording; errors (a file that cannot be finished) pass to the caller.
    virtual void stopRecorder(RecordStore* recordStore, const SensorPtr& sensor) = 0;
    // The raw block as received, the processed samples of every input (empty for a disabled input or a
    // resampler that had no whole block) and the analysis rate.
    virtual void writeTriggered(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                                const std::vector<std::vector<double>>& processed, int analysisRate) = 0;
};

} // namespace sonvarex
