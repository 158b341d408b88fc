// The waveform's block reduction and the range reader's one-pass reduction of a record file.
#include "charts/WaveformLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/record/WavRecordWriter.h"

namespace sonvarex::ui {
namespace {

TEST(ReduceWaveformBlock, KeepsTheExtremesOfAColumnThatANaNOpens)
{
    // The block begins at the last position of a column, so its first point leads the next column's group,
    // and the first point of that column is a NaN.
    const std::int64_t total = 1'000'000;
    const double width = 720.0;
    std::int64_t start = 100'000;
    while (linearPixelColumn(start + 1, total, width) == linearPixelColumn(start, total, width))
        ++start;
    const PositionToX xOf = [](std::int64_t i) { return static_cast<double>(i) / 48000.0; };
    for (const double spike : {50.0, -50.0}) {
        SCOPED_TRACE(spike);
        std::vector<double> values(4000, 1.0);
        values[1] = std::numeric_limits<double>::quiet_NaN();
        values[700] = spike; // a column holds about 1389 positions: still the NaN's column
        std::vector<ChartPoint> reduced;
        reduceWaveformBlock(values, start, total, width, xOf, reduced);
        EXPECT_NE(std::find(reduced.begin(), reduced.end(), ChartPoint{xOf(start + 700), spike}), reduced.end());
    }
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

// A record file in a folder of its own, removed with it.
class WaveformRecord {
public:
    WaveformRecord()
        : folder(std::filesystem::temp_directory_path() /
                 ("sonvarex-waveform-" + std::to_string(::getpid()) + "-" + std::to_string(++made)))
    {
        std::filesystem::create_directories(folder);
    }
    ~WaveformRecord() { std::filesystem::remove_all(folder); }
    WaveformRecord(const WaveformRecord&) = delete;
    WaveformRecord& operator=(const WaveformRecord&) = delete;

    std::filesystem::path path() const { return folder / "rec.wav"; }

private:
    static inline int made = 0;
    std::filesystem::path folder;
};

// The reduction of every 65536-frame block of the range read from the start of the range, written out plainly:
// a group's first point, then in x order its first minimum and maximum (strictly below or above all before
// them; the first point is not repeated) and its last; a group runs on through the column of its second point.
std::vector<ChartPoint> plainReduction(const std::vector<double>& values, double width, int rate)
{
    const auto total = static_cast<std::int64_t>(values.size());
    const auto pointAt = [&](std::int64_t i) {
        return ChartPoint{static_cast<double>(i) / rate, values[static_cast<std::size_t>(i)]};
    };
    std::vector<ChartPoint> points;
    if (static_cast<double>(total) <= 4.0 * width) {
        for (std::int64_t i = 0; i < total; ++i)
            points.push_back(pointAt(i));
        return points;
    }
    const auto columnOf = [&](std::int64_t i) { return linearPixelColumn(i, total, width); };
    for (std::int64_t block = 0; block < total; block += WaveformRangeReader::blockFrames) {
        const std::int64_t end = std::min(total, block + WaveformRangeReader::blockFrames);
        std::int64_t k = block;
        while (k < end) {
            const ChartPoint first = pointAt(k);
            points.push_back(first);
            if (k + 1 >= end)
                break;
            const std::int64_t column = columnOf(k + 1);
            ChartPoint minimum = first;
            ChartPoint maximum = first;
            std::int64_t j = k + 1;
            for (; j < end && columnOf(j) == column; ++j) {
                const ChartPoint p = pointAt(j);
                if (p.y < minimum.y)
                    minimum = p;
                if (p.y > maximum.y)
                    maximum = p;
            }
            std::vector<ChartPoint> kept;
            for (const ChartPoint& p : {minimum, maximum, pointAt(j - 1)})
                if (!(p == first) && std::find(kept.begin(), kept.end(), p) == kept.end())
                    kept.push_back(p);
            std::sort(kept.begin(), kept.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
            points.insert(points.end(), kept.begin(), kept.end());
            k = j;
        }
    }
    return points;
}

ChannelPoints readWaveform(const std::filesystem::path& path, int channels, const std::vector<TransducerLink>& links,
                           double start, double end, double width)
{
    WaveformRangeReader reader(path, channels, links, start, end, width);
    EXPECT_TRUE(reader.open());
    while (reader.step()) {
    }
    return reader.takePoints();
}

// Each block read into values and reduced as a series, as the waveform was read before it reduced in one pass.
ChannelPoints readWaveformFromValues(const std::filesystem::path& path, int channels,
                                     const std::vector<TransducerLink>& links, std::int64_t first, std::int64_t frames,
                                     double width)
{
    WavRecordReader file;
    EXPECT_TRUE(file.openWav(path));
    RecordChannels values(links);
    values.take(file);
    std::vector<std::vector<double>> buffers(static_cast<std::size_t>(file.channels),
                                             std::vector<double>(WaveformRangeReader::blockFrames));
    const int rate = file.sampleRate;
    const PositionToX xOf = [rate](std::int64_t i) { return static_cast<double>(i) / rate; };
    ChannelPoints points;
    for (int c = 0; c < channels; ++c)
        points[c];
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n =
            values.read(file, buffers, first + done, std::min(WaveformRangeReader::blockFrames, frames - done));
        if (n <= 0)
            break;
        for (int c = 0; c < channels; ++c)
            reduceWaveformBlock(
                std::span<const double>(buffers[static_cast<std::size_t>(c)]).first(static_cast<std::size_t>(n)), done,
                frames, width, xOf, points[c]);
        done += n;
    }
    return points;
}

void expectSamePoints(const ChannelPoints& got, const ChannelPoints& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [channel, list] : expected) {
        SCOPED_TRACE(channel);
        ASSERT_TRUE(got.count(channel));
        const auto& points = got.at(channel);
        ASSERT_EQ(points.size(), list.size());
        // Bit for bit: a -0.0 or an infinity must be the same point too.
        EXPECT_EQ(std::memcmp(points.data(), list.data(), list.size() * sizeof(ChartPoint)), 0);
    }
}

TEST(WaveformRangeReader, ReducesInOnePassExactlyAsBlocksOfValues)
{
    struct Case {
        const char* name;
        int channels;
        int bits;
        std::int64_t frames;
        double width;
        std::vector<double> sensitivities; // of the record's links, by channel; none: a file without calibration
        int levels = 0;                    // 0: any sample of the width, full scale among them; else that many
        double start = 0.0;                // the range, in seconds
        double end = -1.0;
    };
    const Case cases[] = {
        {"1 channel, 16-bit", 1, 16, 200'003, 720.0, {419430.4}},
        {"2 channels, 24-bit, odd width", 2, 24, 3 * 65536 + 777, 1033.0, {419430.4, 1000.0}},
        {"8 channels, 32-bit, ties everywhere", 8, 32, 150'001, 720.0, {1, 2, 3, 4, 5, 6, 7, 0.1}, 3},
        {"8-bit, a range from inside the record", 2, 8, 300'000, 801.0, {25.0, 1.0}, 0, 1.2345, 5.0},
        {"a negative sensitivity turns the order round", 2, 24, 140'000, 720.0, {-3.7, 2.0}, 5},
        {"values beyond the largest double tie at infinity", 1, 24, 140'000, 720.0, {1e-303}},
        {"quotients too small for a normal double", 1, 32, 140'000, 720.0, {1e307}},
        {"a file without calibration", 2, 16, 140'000, 720.0, {}},
        {"too short to reduce", 1, 24, 2000, 720.0, {419430.4}},
    };
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rate = 48000;
        const bool calibrated = !c.sensitivities.empty();
        std::vector<TransducerLink> links;
        for (const double s : c.sensitivities)
            links.push_back({s, "", "m/s^2", nullptr});
        const std::int64_t top = std::int64_t{1} << (c.bits - 1);
        std::vector<std::int32_t> raw(static_cast<std::size_t>(c.frames * c.channels));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::int64_t any = static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(2 * top)) - top;
            raw[i] = static_cast<std::int32_t>(c.levels > 0 ? (any % c.levels) * (top / c.levels) : any);
        }
        raw[7 % raw.size()] = static_cast<std::int32_t>(-top);
        raw[raw.size() / 2] = static_cast<std::int32_t>(top - 1);

        WaveformRecord record;
        WavRecordWriter writer;
        writer.channels = c.channels;
        writer.sampleRate = rate;
        writer.bitsPerSample = c.bits;
        if (calibrated)
            writer.calibrations =
                std::vector<TransducerLink>(static_cast<std::size_t>(c.channels), {1.0, "", "m/s^2", nullptr});
        ASSERT_TRUE(writer.createWav(record.path()));
        writer.writeWavSamples(raw, static_cast<std::int64_t>(raw.size()));
        ASSERT_TRUE(writer.finishWav());

        const std::int64_t first = static_cast<std::int64_t>(std::trunc(c.start * rate));
        const std::int64_t last = c.end >= 0.0 ? static_cast<std::int64_t>(std::trunc(c.end * rate)) : c.frames;
        const ChannelPoints got = readWaveform(record.path(), c.channels, links, c.start, c.end, c.width);
        expectSamePoints(got, readWaveformFromValues(record.path(), c.channels, links, first, last - first, c.width));
        if (!calibrated)
            continue;
        const double fullScale = c.bits == 8 ? 65536.0 : c.bits == 16 ? 256.0 : c.bits == 32 ? 1.0 / 256.0 : 1.0;
        ChannelPoints expected;
        for (int ch = 0; ch < c.channels; ++ch) {
            std::vector<double> values;
            for (std::int64_t i = first; i < last; ++i)
                values.push_back(raw[static_cast<std::size_t>(i * c.channels + ch)] * fullScale /
                                 c.sensitivities[static_cast<std::size_t>(ch)]);
            expected[ch] = plainReduction(values, c.width, rate);
        }
        expectSamePoints(got, expected);
    }
}

TEST(WaveformRangeReader, AFileOfFloatSamplesIsNoRecord)
{
    WaveformRecord record;
    {
        std::ofstream out(record.path(), std::ios::binary);
        const auto le = [&out](std::uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b)
                out.put(static_cast<char>((v >> (8 * b)) & 0xFF));
        };
        const std::uint32_t dataBytes = 4 * 2 * 50'000;
        out << "RIFF";
        le(4 + 24 + 8 + dataBytes, 4);
        out << "WAVEfmt ";
        le(16, 4);
        le(3, 2); // IEEE float
        le(2, 2);
        le(48000, 4);
        le(48000 * 8, 4);
        le(8, 2);
        le(32, 2);
        out << "data";
        le(dataBytes, 4);
        for (std::uint32_t i = 0; i < dataBytes / 4; ++i) {
            const float v = static_cast<float>(i % 100) / 100.0f;
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            le(bits, 4);
        }
    }
    WaveformRangeReader reader(record.path(), 2, {}, 0.0, -1.0, 720.0);
    EXPECT_FALSE(reader.open());
    EXPECT_EQ(reader.refusal().problem, WavProblem::floatSamples);
}

} // namespace
} // namespace sonvarex::ui
