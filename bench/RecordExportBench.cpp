// Exporting a 60 s, 2-channel, 48 kHz, 24-bit record with calibrations: as CSV, as UFF, and, in the same run,
// the same job done by sox ("sox rec.wav rec.dat": a text column per channel), which our CSV export must not be
// slower than.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/record/ExportJob.h"
#include "support/ExportBenchRecord.h"

namespace {

using namespace sonvarex;
namespace fs = std::filesystem;

// Written once per process.
class BenchRecordFile {
public:
    BenchRecordFile()
    {
        folder = fs::temp_directory_path() / ("sonvarex-export-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = folder / "rec.wav";
        bench::ExportBenchRecord::write(path);
        record = bench::ExportBenchRecord::info(path);
        bytes = static_cast<std::int64_t>(fs::file_size(path));
    }
    ~BenchRecordFile()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    fs::path path;
    RecordInfo record;
    std::int64_t bytes = 0;
};

BenchRecordFile& benchRecordFile()
{
    static BenchRecordFile record;
    return record;
}

template <class Exporter>
void runBenchExport(benchmark::State& state, bool isUff, const char* extension)
{
    BenchRecordFile& bench = benchRecordFile();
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
    BenchRecordFile& bench = benchRecordFile();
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
