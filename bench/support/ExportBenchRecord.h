#pragma once
// The record the export benchmarks work on: 60 s (or as long as asked), 2 channels, 48 kHz, 24-bit, with
// calibrations, written by our own writer as a 159.2 Hz tone near half scale with a little noise per channel.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string_view>
#include <vector>

#include "engine/record/WavRecordWriter.h"
#include "model/RecordInfo.h"

namespace sonvarex::bench {

struct ExportBenchRecord {
    static constexpr int channels = 2;
    static constexpr int rate = 48000;
    static constexpr std::int64_t frames = 60 * rate;

    // 419430.4 counts per g: half scale is 10 g, and every value has a long fraction, as real records do.
    static std::vector<TransducerLink> links()
    {
        return {{419430.4, "", "g", nullptr}, {419430.4, "", "g", nullptr}};
    }

    // The record's description as the records list keeps it, for the file at path.
    static RecordInfo info(const std::filesystem::path& path)
    {
        RecordInfo record;
        record.name = "bench";
        record.start = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
        record.dataFile = path.string();
        record.freq = rate;
        record.chs = channels;
        record.format = SampleFormat::PCM24;
        record.transducers = links();
        return record;
    }

    static void write(const std::filesystem::path& path, std::int64_t length = frames)
    {
        WavRecordWriter writer;
        writer.channels = channels;
        writer.sampleRate = rate;
        writer.bitsPerSample = 24;
        writer.startTime = info(path).start;
        writer.calibrations = links();
        writer.createWav(path);
        // A minute at a time: an hour's samples would not fit the memory of a small machine at once.
        std::vector<std::int32_t> samples;
        samples.reserve(static_cast<std::size_t>(frames * channels));
        std::uint32_t noise = 12345;
        for (std::int64_t i = 0; i < length; ++i) {
            const double tone = std::sin(2.0 * std::numbers::pi * 159.2 * static_cast<double>(i) / rate);
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double value = 4194304.0 * tone / (c + 1) + static_cast<double>(noise >> 20) - 2048.0;
                samples.push_back(static_cast<std::int32_t>(std::lround(value)));
            }
            if (static_cast<std::int64_t>(samples.size()) == frames * channels || i + 1 == length) {
                writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
                samples.clear();
            }
        }
        writer.finishWav();
    }

    // The runs' shared "make DIR [SECONDS]" command: writes DIR/rec.wav (60 s unless told) when the arguments are
    // that command.
    static bool makeCommand(int argc, char** argv)
    {
        if (argc < 3 || argc > 4 || std::string_view(argv[1]) != "make")
            return false;
        const std::int64_t seconds = argc == 4 ? std::max<std::int64_t>(1, std::atoll(argv[3])) : frames / rate;
        std::filesystem::create_directories(argv[2]);
        write(std::filesystem::path(argv[2]) / "rec.wav", seconds * rate);
        return true;
    }
};

} // namespace sonvarex::bench
