#pragma once
// Records for the record screens' tests, written with the engine's writer into the test's data folder and
// listed in a store.

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "engine/record/WavRecordWriter.h"
#include "model/RecordInfo.h"
#include "storage/RecordStore.h"

namespace sonvarex::testing {

struct RecordSpec {
    std::string name = "Run";
    int rate = 1000;
    int channels = 1;
    std::int64_t frames = 1000;
    LocalDateTime start{2024, 3, 5, 10, 15, 30};
    LocalDateTime createAt{2024, 3, 5, 10, 16, 0};
    std::string unit = "g";
};

// A 24-bit record file in the records folder (a ramp on every channel) and its entry in the store.
inline RecordInfoPtr addTestRecord(RecordStore& store, const RecordSpec& spec)
{
    const std::filesystem::path folder = recordsFolder();
    std::filesystem::create_directories(folder);
    const std::string fileName = spec.name + ".wav";
    WavRecordWriter writer;
    writer.name = spec.name;
    writer.channels = spec.channels;
    writer.sampleRate = spec.rate;
    writer.bitsPerSample = 24;
    writer.startTime = spec.start;
    std::vector<TransducerLink> links;
    for (int c = 0; c < spec.channels; ++c)
        links.push_back(TransducerLink{1000.0 + c, "", spec.unit, nullptr});
    writer.calibrations = links;
    writer.createWav(folder / fileName);
    std::vector<std::int32_t> samples(static_cast<std::size_t>(spec.frames * spec.channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(i % 1000) * 256;
    writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    writer.finishWav();

    auto record = std::make_shared<RecordInfo>();
    const std::int64_t ms = spec.rate > 0 ? spec.frames * 1000 / spec.rate : 0;
    const LocalDateTime stop = addMilliseconds(spec.start, ms);
    std::vector<DigitalSensitivity> sensitivities;
    for (int c = 0; c < spec.channels; ++c)
        sensitivities.push_back(DigitalSensitivity{1000 + c, 1.0, spec.unit, nullptr});
    initRecordInfo(*record, spec.name, spec.start, stop, fileName, "Accelerometer-1", "id-1", spec.rate, spec.channels,
                   SampleFormat::PCM24, sensitivities, links, {});
    record->createAt = spec.createAt;
    store.addRecord(record);
    return record;
}

// A recording of one input at 8000 Hz left without its stop, as a run that died leaves it: frames of it on disk.
inline void leaveInterruptedRecording(RecordAppMode mode, int frames)
{
    Recorder recorder(mode);
    auto sensor = std::make_shared<Sensor>();
    sensor->inputs.resize(1);
    ASSERT_TRUE(recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, 8000}, 1, nullptr));
    const std::vector<std::int32_t> raw(static_cast<std::size_t>(frames), 5);
    recorder.writeTriggered(raw, 1, frames, {std::vector<double>(static_cast<std::size_t>(frames), 0.0)}, 8000);
}

} // namespace sonvarex::testing
