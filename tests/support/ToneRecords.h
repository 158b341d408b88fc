#pragma once
// Record files of sine tones of known levels, for the tests that read a record as a meter does: pieces of a
// tone, one after the other, on every channel of a 24-bit file in the records folder.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "model/RecordInfo.h"

namespace sonvarex::testing {

struct TonePiece {
    double frequency = 1000.0; // Hz
    double rms = 1.0;          // in the record's unit (of full scale without one)
    double seconds = 1.0;
};

struct ToneRecordSpec {
    std::string name = "Tone";
    int rate = 48000;
    int channels = 1;
    // "Pa" for a calibrated microphone, "m/s^2" for an accelerometer, "" for full scale.
    std::string unit = "Pa";
    // A file without a calibration chunk reads relative to full scale, as a microphone not yet calibrated.
    bool calibrated = true;
    std::vector<TonePiece> pieces;
    // A raised-cosine onset of the record's first seconds: a tone switched on at once rings in a weighting
    // filter, and its crest reads above the steady tone's.
    double fadeInSeconds = 0.0;
};

// 2^20 counts of 24 bits per unit: 1 Pa RMS (94 dB) is 1.48 million counts at its crest, within range.
inline constexpr double toneCountsPerUnit = 1048576.0;
// A 24-bit sample's full scale.
inline constexpr double fullScaleCounts = 8388607.0;

// Writes the file and returns its entry (not listed in any store).
inline RecordInfoPtr writeToneRecord(const ToneRecordSpec& spec)
{
    const std::filesystem::path folder = recordsFolder();
    std::filesystem::create_directories(folder);
    const std::string fileName = spec.name + ".wav";
    const double counts = spec.calibrated ? toneCountsPerUnit : fullScaleCounts;
    const std::vector<TransducerLink> links(static_cast<std::size_t>(spec.channels),
                                            TransducerLink{counts, "", spec.unit, nullptr});
    WavRecordWriter writer;
    writer.name = spec.name;
    writer.channels = spec.channels;
    writer.sampleRate = spec.rate;
    writer.bitsPerSample = 24;
    if (spec.calibrated)
        writer.calibrations = links;
    writer.createWav(folder / fileName);
    std::int64_t frames = 0;
    std::vector<std::int32_t> samples;
    for (const TonePiece& piece : spec.pieces) {
        const auto n = static_cast<std::int64_t>(std::llround(piece.seconds * spec.rate));
        samples.clear();
        samples.reserve(static_cast<std::size_t>(n * spec.channels));
        const double amplitude = std::min(fullScaleCounts, counts * piece.rms * std::numbers::sqrt2);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(frames + i) / spec.rate;
            const double fade =
                t < spec.fadeInSeconds ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / spec.fadeInSeconds) : 1.0;
            const auto value = static_cast<std::int32_t>(
                std::lround(fade * amplitude * std::sin(2.0 * std::numbers::pi * piece.frequency * t)));
            for (int c = 0; c < spec.channels; ++c)
                samples.push_back(value);
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        frames += n;
    }
    writer.finishWav();

    auto record = std::make_shared<RecordInfo>();
    const LocalDateTime start{2024, 3, 5, 10, 15, 30};
    const std::vector<DigitalSensitivity> sensitivities(
        static_cast<std::size_t>(spec.channels),
        DigitalSensitivity{static_cast<std::int64_t>(counts), 1.0, spec.unit, nullptr});
    initRecordInfo(*record, spec.name, start, addMilliseconds(start, frames * 1000 / spec.rate), fileName,
                   "Microphone-1", "id-1", spec.rate, spec.channels, SampleFormat::PCM24,
                   spec.calibrated ? sensitivities : std::vector<DigitalSensitivity>{},
                   spec.calibrated ? links : std::vector<TransducerLink>{}, {});
    return record;
}

} // namespace sonvarex::testing
