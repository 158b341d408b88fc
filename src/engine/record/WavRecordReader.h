#pragma once
// Opens a record file (or a foreign PCM WAV file to import), checks it, takes the header, the sensor identity
// ("CAL1"), the per-channel calibration ("CALS") and the metadata ("RMET"), and reads frames as raw integers or
// as calibrated values. Any byte sequence is either a record or not one: the reader never crashes and never
// throws out of openWav on what a file holds.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record/RecordTimestamp.h"
#include "engine/record/WavChunks.h"
#include "engine/record/WavRefusal.h"
#include "model/AppLocalizations.h"
#include "model/DateTime.h"
#include "model/DeviceInfo.h"
#include "model/SampleRates.h"
#include "model/Sensor.h"

namespace sonvarex {

class WavRecordReader {
public:
    WavRecordReader() = default;
    ~WavRecordReader();
    WavRecordReader(const WavRecordReader&) = delete;
    WavRecordReader& operator=(const WavRecordReader&) = delete;

    // All empty, zero or absent until openWav succeeds.
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::int64_t dataSize = 0;   // bytes of the data chunk
    std::string sensorModel;     // CAL1
    std::string descriptor;      // CAL1: the sensor identity text
    std::int64_t dataOffset = 0; // file position of the first sample byte
    int blockAlign = 0;          // bytes per frame
    // The identity the descriptor holds: the record was made by a Sensor or a Conditioner.
    std::optional<SensorIdentity> identity;
    // The identity's input sensitivities, only when it has exactly one input per channel.
    std::vector<DigitalSensitivity> inputSensitivities;
    // CALS, only when it holds one good entry per channel.
    std::optional<std::vector<TransducerLink>> calibrations;
    std::string name;       // RMET
    std::string sensorName; // RMET
    std::string sensorId;   // RMET
    std::optional<LocalDateTime> startTime;
    std::optional<LocalDateTime> endTime;

    // True when the file is a record file (a PCM WAV with a valid format, our own chunks well formed when
    // present, a data chunk within the file); the file then stays open. On false the file is closed and the
    // fields are empty. Texts that are not valid UTF-8 are kept with the bad bytes replaced by U+FFFD.
    // refusal() says why a file was not opened.
    bool openWav(const std::filesystem::path& path);
    // As openWav, for a record file whose writer never finished it: the data chunk is taken to reach to the end
    // of the file in whole frames, also with the size 0 its header may still give; 0 frames read as valid.
    bool openUnfinishedWav(const std::filesystem::path& path);
    bool isOpen() const { return file_ != nullptr; }
    // Why the last open failed; problem none after one that succeeded.
    const WavRefusal& refusal() const { return refusal_; }
    // Whole frames of the data chunk.
    std::int64_t frameCount() const;

    // Raw samples of frames [start, start + count), interleaved, as signed integers (8-bit unsigned bytes less
    // 128). The count is cut at the end of the data chunk and at the room of out; the frames read are returned,
    // 0 without an open file or past the end. A read failure of the file gives the frames read before it.
    std::int64_t readRawFrames(std::span<std::int32_t> out, std::int64_t startFrame, std::int64_t count);
    // The value a channel's largest raw sample reads with the links, as the channel reads give it.
    double fullScaleValue(int channel, const std::vector<TransducerLink>& links) const;

    // One channel's values. With calibrations, each raw value is divided by the channel's sensitivity in links
    // (its stored transducer's when it has one; 1 when links has no entry for the channel or the sensitivity
    // is 0 or not finite), brought to 24-bit full scale and, for a record of a sensor or conditioner
    // (identity present), divided by the sample-rate gain. Without calibrations the raw integer, unchanged.
    std::int64_t readChannelBlock(int channel, std::span<double> out, std::int64_t startFrame, std::int64_t count,
                                  const std::vector<TransducerLink>& links);

    // Every channel at once, one buffer per channel, scaled as readChannelBlock does. 0 when the number of
    // buffers is not the channel count; the count is cut at the smallest buffer.
    std::int64_t readAllChannels(std::span<std::vector<double>> buffers, std::int64_t startFrame, std::int64_t count,
                                 const std::vector<TransducerLink>& links);

    // Whether readRunExtremes gives for these links what readAllChannels' values would: every channel's scale
    // keeps the order of the raw samples and tells any two apart (no value rounds onto another, none overflows).
    bool runExtremesExact(const std::vector<TransducerLink>& links) const;
    // Frames [startFrame, ends.back()) of every channel, scaled as readAllChannels does, cut into runs that end
    // (exclusive, ascending frames) at ends: per channel one entry per run in out[channel], without a buffer of
    // the values. Only runs read whole are given; the frames read are returned (0 when out is not one list
    // per channel). Exact only where runExtremesExact holds.
    struct RunExtremes {
        double first = 0.0;
        double last = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        // The frames of the first minimum and the first maximum.
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
    };
    std::int64_t readRunExtremes(std::span<const std::int64_t> ends, std::int64_t startFrame,
                                 const std::vector<TransducerLink>& links, std::span<std::vector<RunExtremes>> out);

    void closeWav();

private:
    bool open(const std::filesystem::path& path, bool unfinished);
    void clearFields();
    // Frames that may be read from the start frame, cut at the end of the data chunk.
    std::int64_t framesAvailable(std::int64_t startFrame, std::int64_t count) const;
    // Reads whole frames into bytes_, at most maxFrames; the frames read.
    std::int64_t readFrameBytes(std::int64_t startFrame, std::int64_t maxFrames);
    // A channel's value is its raw value times fullScale (a power of two: exact) divided by divisor, so that it is
    // the exact quotient of the sample and the sensitivity, not one unit in the last place off as a product with
    // the reciprocal can be. Both 1 without calibrations.
    struct ChannelScale {
        double fullScale = 1.0;
        double divisor = 1.0;
        double operator()(double raw) const { return raw * fullScale / divisor; }
    };
    ChannelScale channelScale(int channel, const std::vector<TransducerLink>& links) const;

    std::FILE* file_ = nullptr;
    WavRefusal refusal_;
    std::vector<unsigned char> bytes_; // reused between reads
};

} // namespace sonvarex
