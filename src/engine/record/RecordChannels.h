#pragma once
// How a record's file gives the values of its channels to whoever shows them (the replay, the waveform): a file
// with a calibration chunk through the links (the record list's, or the file's own for channels the list holds
// none for, as in an entry of an older list); a file without one decoded as a live input, with the sensor
// identity's sensitivities when the file has them, else relative to its format's full scale as a microphone
// not yet calibrated.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/record/WavRecordReader.h"
#include "model/Enumerations.h"
#include "model/Sensor.h"

namespace sonvarex {

// The record list's links, and for the channels it holds none for (an entry of an older list) the file's own
// calibration chunk's; as they are when the file has no calibration.
std::vector<TransducerLink> recordLinksWithFile(const std::vector<TransducerLink>& recordLinks,
                                                const WavRecordReader& file);

class RecordChannels {
public:
    // Until taken from a file, the record list's links apply as they are.
    explicit RecordChannels(std::vector<TransducerLink> recordLinks = {});

    // From the header of an open file.
    void take(const WavRecordReader& file);
    // The unit a channel's values are in: its link's, or for a file without calibration the identity's, else
    // "" (full scale); "" for a channel past what is known.
    std::string unitText(std::size_t channel) const;
    // The device sensitivity a channel's values read with, in the unit of unitText: a link's sensitivity
    // truncated to whole counts per unit, as a record's list entry holds it; none for a channel past what is
    // known or a link whose sensitivity is not a finite count.
    std::optional<DigitalSensitivity> sensitivity(std::size_t channel) const;
    // Frames [startFrame, startFrame + count) of every channel of the open file, one buffer per channel, the
    // count cut at the smallest buffer and at the end of the data; the frames read, 0 when the buffers are not
    // the file's channels.
    std::int64_t read(WavRecordReader& file, std::span<std::vector<double>> buffers, std::int64_t startFrame,
                      std::int64_t count) const;
    // One channel's frames [startFrame, startFrame + count) as read does, the count cut at out's size; 0 for a
    // channel the file does not hold.
    std::int64_t readChannel(WavRecordReader& file, int channel, std::span<double> out, std::int64_t startFrame,
                             std::int64_t count) const;

    // The value the file's full scale reads on a channel, as read gives it; 0 for a channel past what is known.
    double fullScaleValue(const WavRecordReader& file, std::size_t channel) const;

    // Whether readRunExtremes gives exactly the extremes of the values read gives, for this open file.
    bool readsRunExtremes(const WavRecordReader& file) const;
    // read's values of every channel reduced to the extremes of runs, as WavRecordReader::readRunExtremes; 0
    // where readsRunExtremes does not hold.
    std::int64_t readRunExtremes(WavRecordReader& file, std::span<const std::int64_t> ends, std::int64_t startFrame,
                                 std::span<std::vector<WavRecordReader::RunExtremes>> out) const;

private:
    // A channel of interleaved raw frames of a file without calibration, decoded into out.
    void decode(const WavRecordReader& file, const std::vector<std::int32_t>& raw, std::int64_t frames,
                std::size_t channel, std::span<double> out) const;

    std::vector<TransducerLink> recordLinks;
    bool taken = false;
    bool calibrated = true;
    std::vector<TransducerLink> links;
    std::vector<InputSensitivity> sensitivities;
    bool gainCorrection = false;
    SampleFormat format = SampleFormat::PCM16;
};

} // namespace sonvarex
