// The record review's overview (every channel of the whole record reduced to the waveform's points) as a whole
// process, to be timed from outside beside "sox rec.wav -n stat" (bench/overview-vs-sox):
//   sonvarex_overview_run make DIR [SECONDS]          writes DIR/rec.wav, the benchmark record (60 s unless told)
//   sonvarex_overview_run run IN.wav [COLUMNS]        the overview of IN.wav over COLUMNS pixel columns (1280)
//   sonvarex_overview_run two-step IN.wav [COLUMNS]   the same from blocks of values, each reduced as a series
//   sonvarex_overview_run check IN.wav [COLUMNS]      whether both give the same points, bit for bit
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "charts/WaveformLoader.h"
#include "support/ExportBenchRecord.h"

using namespace sonvarex;
using namespace sonvarex::ui;

namespace {

bool overview(const char* path, double columns, ChannelPoints& points)
{
    const RecordInfo record = bench::ExportBenchRecord::info(path);
    WaveformRangeReader reader(path, record.chs, record.transducers, 0.0, -1.0, columns);
    if (!reader.open())
        return false;
    while (reader.step()) {
    }
    points = reader.takePoints();
    return true;
}

// What the overview read before it reduced in one pass: a block of values per channel, reduced block by block.
bool twoStep(const char* path, double columns, ChannelPoints& points)
{
    const RecordInfo record = bench::ExportBenchRecord::info(path);
    WavRecordReader file;
    if (!file.openWav(path))
        return false;
    RecordChannels values(record.transducers);
    values.take(file);
    const std::int64_t frames = file.frameCount();
    const std::int64_t block = WaveformRangeReader::blockFrames;
    std::vector<std::vector<double>> buffers(static_cast<std::size_t>(file.channels),
                                             std::vector<double>(static_cast<std::size_t>(block)));
    const int rate = file.sampleRate;
    const PositionToX xOf = [rate](std::int64_t i) { return static_cast<double>(i) / rate; };
    for (int c = 0; c < record.chs; ++c)
        points[c];
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = values.read(file, buffers, done, std::min(block, frames - done));
        if (n <= 0)
            break;
        for (int c = 0; c < record.chs && c < file.channels; ++c)
            reduceWaveformBlock(
                std::span<const double>(buffers[static_cast<std::size_t>(c)]).first(static_cast<std::size_t>(n)), done,
                frames, columns, xOf, points[c]);
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::ExportBenchRecord::makeCommand(argc, argv))
        return 0;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s make DIR [SECONDS] | run|two-step|check IN.wav [COLUMNS]\n", argv[0]);
        return 2;
    }
    const std::string_view mode = argv[1];
    const double columns = argc == 4 ? std::atof(argv[3]) : 1280.0;
    ChannelPoints points;
    ChannelPoints reference;
    bool read = false;
    if (mode == "run")
        read = overview(argv[2], columns, points);
    else if (mode == "two-step")
        read = twoStep(argv[2], columns, points);
    else if (mode == "check")
        read = overview(argv[2], columns, points) && twoStep(argv[2], columns, reference);
    else
        return 2;
    if (!read) {
        std::fprintf(stderr, "the record does not open: %s\n", argv[2]);
        return 1;
    }
    std::size_t shown = 0;
    for (const auto& [channel, list] : points)
        shown += list.size();
    if (mode == "check") {
        bool same = points.size() == reference.size();
        for (const auto& [channel, list] : points)
            same = same && reference.count(channel) && list.size() == reference[channel].size() &&
                   std::memcmp(list.data(), reference[channel].data(), list.size() * sizeof(ChartPoint)) == 0;
        std::printf("%zu points over %zu channels; %s\n", shown, points.size(),
                    same ? "the same as from blocks of values" : "NOT the same as from blocks of values");
        return same ? 0 : 1;
    }
    std::printf("%zu points over %zu channels\n", shown, points.size());
    return 0;
}
