// Exporting a 60 s, 2-channel, 48 kHz, 24-bit record with calibrations: as CSV, as UFF, and, in the same run,
// the same job done by sox ("sox rec.wav rec.dat": a text column per channel), which our CSV export must not be
// slower than.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/record/ExportJob.h"
#include "engine/record/WavRecordWriter.h"

namespace {

using namespace sonvarex;
namespace fs = std::filesystem;

// Written once per process by our own writer: a 159.2 Hz tone near half scale with a little noise per channel.
class ExportBenchRecord {
public:
    static constexpr int channels = 2;
    static constexpr int rate = 48000;
    static constexpr std::int64_t frames = 60 * rate;

    ExportBenchRecord()
    {
        folder = fs::temp_directory_path() / ("sonvarex-export-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = folder / "rec.wav";
        WavRecordWriter writer;
        writer.channels = channels;
        writer.sampleRate = rate;
        writer.bitsPerSample = 24;
        writer.startTime = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
        writer.calibrations = links;
        writer.createWav(path);
        std::vector<std::int32_t> samples;
        samples.reserve(static_cast<std::size_t>(frames * channels));
        std::uint32_t noise = 12345;
        for (std::int64_t i = 0; i < frames; ++i) {
            const double tone = std::sin(2.0 * std::numbers::pi * 159.2 * static_cast<double>(i) / rate);
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double value = 4194304.0 * tone / (c + 1) + static_cast<double>(noise >> 20) - 2048.0;
                samples.push_back(static_cast<std::int32_t>(std::lround(value)));
            }
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        writer.finishWav();
        record.name = "bench";
        record.start = *writer.startTime;
        record.dataFile = path.string();
        record.freq = rate;
        record.chs = channels;
        record.format = SampleFormat::PCM24;
        record.transducers = links;
        bytes = static_cast<std::int64_t>(fs::file_size(path));
    }
    ~ExportBenchRecord()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // 419430.4 counts per g: half scale is 10 g, and every value has a long fraction, as real records do.
    const std::vector<TransducerLink> links{{419430.4, "", "g", nullptr}, {419430.4, "", "g", nullptr}};
    fs::path folder;
    fs::path path;
    RecordInfo record;
    std::int64_t bytes = 0;
};

ExportBenchRecord& exportBenchRecord()
{
    static ExportBenchRecord record;
    return record;
}

template <class Exporter>
void runBenchExport(benchmark::State& state, bool isUff, const char* extension)
{
    ExportBenchRecord& bench = exportBenchRecord();
    const fs::path out = bench.folder / (std::string("rec") + extension);
    for (auto _ : state) {
        Exporter exporter;
        ExportJob job(isUff);
        const ExportResult result = runExport(job, bench.path, out, bench.record, exporter);
        if (result.status != ExportStatus::Done) {
            state.SkipWithError(("export failed: " + result.message).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.path);
    }
    state.counters["output_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    state.SetBytesProcessed(state.iterations() * bench.bytes);
}

void BM_CsvExport60s2ch48k24bit(benchmark::State& state)
{
    runBenchExport<CsvExporter>(state, false, ".csv");
}
BENCHMARK(BM_CsvExport60s2ch48k24bit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The reference for the CSV export: the same record turned into text columns by sox, process start included.
void BM_SoxDat60s2ch48k24bit(benchmark::State& state)
{
    ExportBenchRecord& bench = exportBenchRecord();
    const fs::path out = bench.folder / "rec.dat";
    const std::string command = "sox '" + bench.path.string() + "' '" + out.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox did not run");
            break;
        }
    }
    if (fs::exists(out))
        state.counters["output_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    state.SetBytesProcessed(state.iterations() * bench.bytes);
}
BENCHMARK(BM_SoxDat60s2ch48k24bit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_UffExport60s2ch48k24bit(benchmark::State& state)
{
    runBenchExport<UffFileExporter>(state, true, ".uff");
}
BENCHMARK(BM_UffExport60s2ch48k24bit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
