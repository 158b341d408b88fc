#pragma once
// At which frame of a recording a start or stop condition is met, asked block by block; -1 is no index.

#include <cstdint>
#include <vector>

#include "model/RecordConditions.h"

namespace sonvarex {

// One block as the live analysis hands it to the recorder: per input, the samples at the analysis rate;
// a disabled input has an empty list.
using DecodedBlock = std::vector<std::vector<double>>;

// frames: frames in this block; blockStart: the recording frame of its first frame; recordRate: frames per
// second of the recording; analysisRate: samples per second of the decoded lists. Advances the
// condition's run trigger.
std::int64_t recordStartIndex(RecordStartCondition& condition, std::int64_t frames, std::int64_t blockStart,
                              int recordRate, const DecodedBlock& decoded, int analysisRate);
// As recordStartIndex; startIndex is the recording's start frame, before which no stop is searched.
std::int64_t recordStopIndex(RecordStopCondition& condition, std::int64_t frames, std::int64_t blockStart,
                             int recordRate, const DecodedBlock& decoded, int analysisRate,
                             std::int64_t startIndex);

} // namespace sonvarex
