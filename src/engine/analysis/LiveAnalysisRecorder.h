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

// Where the processed lists of one block lie in time, so that a position found on them can be taken back to
// the raw frames: the resampler delivers late and its filters delay the signal.
struct BlockTiming {
    std::int64_t firstFrame = 0;           // device frames processed before this block since acquisition started
    std::vector<std::int64_t> firstSample; // per input: samples of its processed stream before this block's list
    std::vector<double> latency;           // per input: processed samples by which its stream lags the raw signal
};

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
    // Whether the next block's processed lists are read: for a recorder that reads none, the analysis copies none.
    virtual bool takesLists() const { return true; }
    // As writeTriggered, with the block's timing; a recorder that has no use for it takes writeTriggered.
    virtual void writeTimedBlock(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                                 const std::vector<std::vector<double>>& processed, int analysisRate,
                                 const BlockTiming& timing)
    {
        (void)timing;
        writeTriggered(raw, chs, frames, processed, analysisRate);
    }
};

} // namespace sonvarex
