// A one-hour, 2-channel, 48 kHz, 24-bit record (about 1 GB, written once with the record writer and kept in the
// temporary folder for later runs) on the record screens, offscreen on the Qt event loop:
//   - the overview waveform of the whole record, from the page cache: wall time until it shows, the longest
//     the event loop waited for a load step, and the resident memory it added;
//   - the detail window moving through the record in steps of one page: wall time per step;
//   - the replay in the vibration playback page: replayed signal per wall second (1 = real time) and the UI
//     thread's CPU time per second.
//   sonvarex_record_bench [--benchmark_filter=...]     (SONVAREX_BENCH_RECORD=path chooses the file)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/RecordWaveformChart.h"
#include "engine/record/WavRecordReader.h"
#include "engine/record/WavRecordWriter.h"
#include "qt/QtScheduler.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/RecordPlaybackBar.h"
#include "storage/DataFolder.h"
#include "support/BenchServices.h"
#include "ui/PageNavigator.h"
#include "ui/Theme.h"

using namespace sonvarex;
using namespace sonvarex::ui;
namespace fs = std::filesystem;

namespace {

constexpr int benchRate = 48000;
constexpr int benchChannels = 2;
constexpr std::int64_t benchFrames = std::int64_t{3600} * benchRate;

fs::path recordPath()
{
    if (const char* chosen = std::getenv("SONVAREX_BENCH_RECORD"))
        return chosen;
    return fs::temp_directory_path() / "sonvarex-bench-record-1h-2ch-48k-24bit.wav";
}

// Writes the record unless a whole one is there already: a 159.2 Hz and an 80 Hz sine with a little noise,
// scaled as the accelerometer's inputs (CALS) so that the replay measures in m/s^2.
void ensureRecord()
{
    const fs::path path = recordPath();
    {
        WavRecordReader reader;
        if (reader.openWav(path) && reader.frameCount() == benchFrames && reader.channels == benchChannels)
            return;
    }
    WavRecordWriter writer;
    writer.channels = benchChannels;
    writer.sampleRate = benchRate;
    writer.bitsPerSample = 24;
    writer.name = "bench";
    writer.startTime = LocalDateTime{2026, 1, 2, 3, 0, 0, 0, 0};
    writer.endTime = LocalDateTime{2026, 1, 2, 4, 0, 0, 0, 0};
    std::vector<TransducerLink> links(benchChannels);
    for (auto& link : links) {
        link.sens = 400000.0;
        link.left = "";
        link.right = "m/s^2";
    }
    writer.calibrations = links;
    writer.createWav(path);
    constexpr std::int64_t chunk = benchRate;
    std::vector<std::int32_t> samples(static_cast<std::size_t>(chunk * benchChannels));
    std::uint32_t noise = 12345;
    for (std::int64_t done = 0; done < benchFrames; done += chunk) {
        for (std::int64_t i = 0; i < chunk; ++i) {
            const double t = static_cast<double>(done + i) / benchRate;
            noise = noise * 1664525u + 1013904223u;
            const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 20000.0;
            samples[static_cast<std::size_t>(2 * i)] =
                static_cast<std::int32_t>(3.9e6 * std::sin(2.0 * M_PI * 159.2 * t) + n);
            samples[static_cast<std::size_t>(2 * i + 1)] =
                static_cast<std::int32_t>(1.9e6 * std::sin(2.0 * M_PI * 80.0 * t) + n);
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    }
    writer.finishWav();
}

RecordInfoPtr benchRecord()
{
    auto record = std::make_shared<RecordInfo>();
    record->name = "bench";
    record->dataFile = recordPath().string(); // absolute: used as it is
    record->freq = benchRate;
    record->chs = benchChannels;
    record->format = SampleFormat::PCM24;
    record->start = LocalDateTime{2026, 1, 2, 3, 0, 0, 0, 0};
    record->stop = LocalDateTime{2026, 1, 2, 4, 0, 0, 0, 0};
    WavRecordReader reader;
    if (reader.openWav(recordPath()) && reader.calibrations)
        record->transducers = *reader.calibrations;
    return record;
}

// Reads the file once so that the runs measure the page cache, not the disk.
void warmPageCache()
{
    std::ifstream in(recordPath(), std::ios::binary);
    std::vector<char> buffer(1 << 22);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0.0;
}

// Serves the event loop until the chart has applied a load; the longest wait of a 5 ms probe timer meanwhile
// (how long the event loop was held by one step) goes to worstDelay.
bool waitForLoad(RecordWaveformChart& chart, double& worstDelay)
{
    QEventLoop loop;
    bool done = false;
    const auto connection = QObject::connect(&chart, &RecordWaveformChart::loadFinished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QElapsedTimer probe;
    probe.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        worstDelay = std::max(worstDelay, static_cast<double>(probe.nsecsElapsed()) * 1e-6 - 5.0);
        probe.restart();
    });
    ticker.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    return done;
}

void BM_OverviewOfOneHourRecord(benchmark::State& state)
{
    ensureRecord();
    warmPageCache();
    QtScheduler scheduler;
    const RecordInfoPtr record = benchRecord();
    double worstDelay = 0.0;
    double addedMemory = 0.0;
    std::size_t points = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        RecordWaveformSetup overview;
        overview.viewStart = 0.0;
        overview.viewEnd = -1.0;
        RecordWaveformChart chart(scheduler, AppLocalizations::english(), record, overview);
        chart.resize(1280, 48);
        if (!waitForLoad(chart, worstDelay) || chart.loadFailed()) {
            state.SkipWithError("the overview did not load");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        addedMemory = std::max(addedMemory, residentMegabytes() - before);
        points = chart.shownPoints() ? chart.shownPoints()->size() : 0;
    }
    state.counters["worst_event_delay_ms"] = worstDelay;
    state.counters["added_rss_mb"] = addedMemory;
    state.counters["points"] = static_cast<double>(points);
    state.SetBytesProcessed(state.iterations() * benchFrames * benchChannels * 3);
}

// The review page's detail chart moving by one 10 s page per step through the record.
void BM_DetailWindowStep(benchmark::State& state)
{
    ensureRecord();
    warmPageCache();
    QtScheduler scheduler;
    const RecordInfoPtr record = benchRecord();
    RecordWaveformSetup detail;
    detail.reloadOnRange = true;
    detail.viewStart = 0.0;
    detail.viewEnd = 10.0;
    RecordWaveformChart chart(scheduler, AppLocalizations::english(), record, detail);
    chart.resize(1280, 400);
    double worstDelay = 0.0;
    waitForLoad(chart, worstDelay);
    double position = 0.0;
    double worstStep = 0.0;
    for (auto _ : state) {
        position = std::fmod(position + 37.0 * 10.0, 3590.0);
        const auto start = std::chrono::steady_clock::now();
        chart.setRange(position, position + 10.0);
        if (!waitForLoad(chart, worstDelay) || chart.loadFailed()) {
            state.SkipWithError("the detail window did not load");
            return;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worstStep = std::max(worstStep, took);
        state.SetIterationTime(took);
    }
    state.counters["worst_step_ms"] = worstStep * 1e3;
}


// The vibration playback page (spectrum view) replaying the record from its 10th minute: 10 s measured after
// 3 s to settle (the strip's own load of the whole hour runs then).
void BM_VibrationPlaybackReplay(benchmark::State& state)
{
    ensureRecord();
    warmPageCache();
    QtScheduler scheduler;
    bench::BenchServices fakes(scheduler);
    AppServices& services = fakes.services;
    PageNavigator navigator(AppLocalizations::english());
    navigator.setRoot(new bench::Root);
    navigator.resize(720, 1280);
    navigator.show();
    auto playback = std::make_shared<RecordPlayback>(benchRecord(), std::int64_t{600} * benchRate, -1,
                                                     AnalysisKind::vibration, scheduler);
    auto* page = new VibrationPlaybackPage(services, AnalysisPageLinks{}, playback);
    navigator.push(page);
    bench::runFor(100);
    page->showView(AnalysisView::spectrum);
    bench::runFor(100);
    page->playbackBar()->togglePlayback();
    bench::runFor(3000);
    for (auto _ : state) {
        const std::int64_t from = playback->recordAnalysis()->currentFrame;
        const double cpu = bench::threadSeconds();
        const auto wall = std::chrono::steady_clock::now();
        bench::runFor(10000);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const double used = bench::threadSeconds() - cpu;
        const auto replayed = static_cast<double>(playback->recordAnalysis()->currentFrame - from) / benchRate;
        state.SetIterationTime(used);
        state.counters["ui_busy_fraction"] = used / elapsed;
        state.counters["replayed_s_per_wall_s"] = replayed / elapsed;
    }
    const auto& chain = dynamic_cast<const VibrationChain&>(*playback->chains().front());
    state.counters["main_frequency_hz"] = chain.mainPeak.frequency;
    state.counters["playing"] = playback->running() ? 1.0 : 0.0;
    page->playbackBar()->togglePlayback();
    navigator.close(page);
    bench::runFor(50);
}

} // namespace

BENCHMARK(BM_OverviewOfOneHourRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DetailWindowStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_VibrationPlaybackReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    applyTheme(app);
    // The settings files of a data folder of its own.
    QTemporaryDir documents;
    const std::string documentsPath = documents.path().toStdString();
    setDocumentsLookup([documentsPath] { return fs::path(documentsPath); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
