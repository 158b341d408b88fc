#include "engine/record/Recorder.h"

#include "engine/analysis/LiveAnalysis.h"

namespace sonvarex {

struct Recorder::State {};

Recorder::Recorder(RecordAppMode appMode)
    : appMode(appMode), startCondition(newStartCondition(RecordStartConditionType::startByUser)),
      stopCondition(newStopCondition(RecordStopConditionType::stopByUser)), state_(std::make_unique<State>())
{}

Recorder::~Recorder() = default;

bool Recorder::startRecorder(const SensorPtr&, SampleSpec, std::int64_t, std::shared_ptr<RecordStore>)
{
    return false; // not yet writing files
}

void Recorder::selectRecordConditions(AnalysisSettings& settings)
{
    const bool acoustic = appMode == RecordAppMode::Acoustic;
    if (auto start = acoustic ? settings.recStartAc : settings.recStartVib)
        startCondition = start;
    if (auto stop = acoustic ? settings.recStopAc : settings.recStopVib)
        stopCondition = stop;
}

void Recorder::stopRecorder(RecordStore*, const SensorPtr&)
{
    isRecording = false;
}

void Recorder::writeTriggered(std::span<const std::int32_t>, std::int64_t, std::int64_t,
                              const std::vector<std::vector<double>>&, int)
{}

RecordState Recorder::state() const
{
    if (!isRecording)
        return RecordState::ready;
    if (stopIndex >= 0 && currentIndex >= stopIndex)
        return RecordState::stopped;
    if (startIndex < 0 || currentIndex < startIndex)
        return RecordState::waitingStartTrigger;
    return RecordState::recording;
}

std::int64_t Recorder::elapsedMilliseconds() const
{
    if (!sampleSpec || channels <= 0 || sampleSpec->rate <= 0)
        return 0;
    return samplesQueued * 1000 / (std::int64_t{sampleSpec->rate} * channels);
}

bool startRecording(LiveAnalysis&)
{
    return false;
}

} // namespace sonvarex
