#include "engine/analysis/RecordIndexes.h"

#include <algorithm>

#include "engine/analysis/TriggerEvaluation.h"

namespace sonvarex {
namespace {

struct IndexRequest {
    std::int64_t frames;
    std::int64_t blockStart;
    std::int64_t recordRate;
    const DecodedBlock& decoded;
    std::int64_t analysisRate;
};

// The first trigger position at or after searchStart, as a recording frame; -1 when there is none.
std::int64_t triggerIndex(Trigger& runTrigger, int refInput, std::int64_t searchStart, const IndexRequest& r)
{
    if (refInput < 0 || refInput >= static_cast<int>(r.decoded.size()))
        return -1;
    const std::vector<double>& list = r.decoded[static_cast<std::size_t>(refInput)];
    if (list.empty() || r.recordRate <= 0 || r.analysisRate <= 0)
        return -1;
    const std::int64_t length = static_cast<std::int64_t>(list.size());
    const std::int64_t start = std::max(searchStart, r.blockStart);
    const int rate = static_cast<int>(r.analysisRate);
    std::vector<std::int64_t> positions;
    if (start == r.blockStart) {
        positions = triggerPositions(runTrigger, list, length, r.blockStart * r.analysisRate / r.recordRate, rate);
    } else if (start < r.blockStart + r.frames) {
        const std::int64_t offset = (start - r.blockStart) * r.analysisRate / r.recordRate;
        if (offset >= 0 && offset < length) {
            const std::span<const double> rest = std::span<const double>(list).subspan(
                static_cast<std::size_t>(offset));
            positions = triggerPositions(runTrigger, rest, length - offset, start * r.analysisRate / r.recordRate,
                                         rate);
        }
    }
    if (positions.empty())
        return -1;
    return std::max<std::int64_t>(positions.front(), 0) * r.recordRate / r.analysisRate;
}

} // namespace

std::int64_t recordStartIndex(RecordStartCondition& condition, std::int64_t frames, std::int64_t blockStart,
                              int recordRate, const DecodedBlock& decoded, int analysisRate)
{
    switch (condition.kind()) {
    case RecordStartConditionType::startByUser:
        return 0;
    case RecordStartConditionType::startAfterSeconds:
        return blockStart + std::int64_t{recordRate} * static_cast<DelayedStartCondition&>(condition).delay;
    case RecordStartConditionType::startByTrigger: {
        auto& byTrigger = static_cast<TriggerStartCondition&>(condition);
        if (!byTrigger.runTrigger)
            return -1;
        return triggerIndex(*byTrigger.runTrigger, byTrigger.refInput, blockStart,
                            {frames, blockStart, recordRate, decoded, analysisRate});
    }
    }
    return -1;
}

std::int64_t recordStopIndex(RecordStopCondition& condition, std::int64_t frames, std::int64_t blockStart,
                             int recordRate, const DecodedBlock& decoded, int analysisRate,
                             std::int64_t startIndex)
{
    switch (condition.kind()) {
    case RecordStopConditionType::stopByUser:
        return -1;
    case RecordStopConditionType::fixedLength:
        return startIndex + std::int64_t{recordRate} * static_cast<LengthStopCondition&>(condition).len;
    case RecordStopConditionType::stopByTrigger: {
        auto& byTrigger = static_cast<TriggerStopCondition&>(condition);
        // The recorder needs a stop after the start, so this never stops the recording.
        if (!byTrigger.runTrigger)
            return startIndex;
        return triggerIndex(*byTrigger.runTrigger, byTrigger.refInput, startIndex,
                            {frames, blockStart, recordRate, decoded, analysisRate});
    }
    }
    return -1;
}

} // namespace sonvarex
