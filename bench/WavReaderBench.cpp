// Reading a record file back from the page cache: one channel over the whole record in the blocks the
// exporters use, and all channels at once in playback slices. Counter: bytes of WAV data per second (goal for
// readChannelBlock: at least 500 MB/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/record/WavRecordReader.h"

namespace {

using namespace sonvarex;
namespace fs = std::filesystem;

// Appends the low bytes of v, least significant first: 0x1234 in 2 bytes becomes 34 12. At most 4
// bytes may be asked for, as a larger shift would exceed the width of v.
void putLe(std::string& out, std::uint32_t v, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out += static_cast<char>((v >> (8 * b)) & 0xFF);
}

// A 60 s, 2-channel, 48 kHz, 24-bit record with calibrations, written once per process.
class BenchRecord {
public:
    static constexpr int channels = 2;
    static constexpr int rate = 48000;
    static constexpr std::int64_t frames = 60 * rate;

    BenchRecord()
    {
        path = fs::temp_directory_path() / ("sonvarex-wav-bench-" + std::to_string(::getpid()) + ".wav");
        // 2880000 frames * 2 channels * 3 bytes = 17280000, which fits the 32-bit size fields of a
        // WAV header.
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 3);
        std::string header = "RIFF";
        // The RIFF size leaves out its own 8-byte chunk head: 4 for WAVE, 24 for the fmt chunk, 8
        // + 56 for CALS, 8 for the data head, then the samples, 17280100 in total.
        putLe(header, 4 + 24 + 8 + 56 + 8 + dataBytes, 4);
        header += "WAVEfmt ";
        putLe(header, 16, 4);
        putLe(header, 1, 2);
        putLe(header, channels, 2);
        putLe(header, rate, 4);
        putLe(header, rate * channels * 3, 4);
        putLe(header, channels * 3, 2);
        putLe(header, 24, 2);
        header += "CALS";
        // Each channel takes 28 bytes here, a 4-byte number and 24 characters of padded text, so
        // two make 56. The literal, repeated in the RIFF size, must change with the channel count
        // or the text width.
        putLe(header, 56, 4);
        for (int c = 0; c < channels; ++c) {
            putLe(header, 1, 4);
            header += "1.000000        m/s^2   ";
        }
        header += "data";
        putLe(header, dataBytes, 4);
        std::string data;
        data.reserve(dataBytes);
        // The 64-bit index matters, because i * 7919 passes 32 bits before the mask keeps the low
        // 24.
        for (std::int64_t i = 0; i < frames * channels; ++i)
            putLe(data, static_cast<std::uint32_t>((i * 7919) & 0xFFFFFF), 3);
        // The stream is local, so it is flushed and closed when the constructor ends, before a
        // reader opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << header << data;
        bytes = static_cast<std::int64_t>(header.size() + data.size());
    }
    ~BenchRecord() { fs::remove(path); }

    fs::path path;
    std::int64_t bytes = 0;
};

BenchRecord& benchRecord()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops, and removed
    // from disk at process exit.
    static BenchRecord record;
    return record;
}

// One entry per channel, so the list has to grow with BenchRecord::channels.
const std::vector<TransducerLink> benchLinks = {{1.0, "", "m/s^2", nullptr}, {1.0, "", "m/s^2", nullptr}};

void BM_ReadChannelBlockWholeRecord(benchmark::State& state)
{
    BenchRecord& record = benchRecord();
    const auto block = static_cast<std::int64_t>(state.range(0));
    std::vector<double> values(static_cast<std::size_t>(block));
    WavRecordReader reader;
    if (!reader.openWav(record.path)) {
        state.SkipWithError("the record does not open");
        return;
    }
    for (auto _ : state) {
        // The length does not divide evenly into blocks: with 16384 the 176th call starts at frame
        // 2867200, where 12800 frames remain, yet still asks for a full block.
        for (std::int64_t at = 0; at < BenchRecord::frames; at += block)
            benchmark::DoNotOptimize(reader.readChannelBlock(0, values, at, block, benchLinks));
        benchmark::ClobberMemory();
    }
    // Counts the whole file for each pass, header and both channels included, although only
    // channel 0 is delivered.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record.bytes);
}
BENCHMARK(BM_ReadChannelBlockWholeRecord)->Arg(16384)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadAllChannelsPlaybackSlices(benchmark::State& state)
{
    BenchRecord& record = benchRecord();
    // 48000 * 125 / 1000 = 6000 frames, so 480 slices cover the record exactly and the last one is
    // full.
    const std::int64_t slice = BenchRecord::rate * 125 / 1000;
    std::vector<std::vector<double>> buffers(BenchRecord::channels,
                                             std::vector<double>(static_cast<std::size_t>(slice)));
    WavRecordReader reader;
    if (!reader.openWav(record.path)) {
        state.SkipWithError("the record does not open");
        return;
    }
    for (auto _ : state) {
        for (std::int64_t at = 0; at < BenchRecord::frames; at += slice)
            benchmark::DoNotOptimize(reader.readAllChannels(buffers, at, slice, benchLinks));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record.bytes);
}
BENCHMARK(BM_ReadAllChannelsPlaybackSlices)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
