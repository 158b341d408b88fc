// The whole measurement road on the simulated accelerometer: decoding, resampling, chains and the numerics
// library, fed as fast as the pipeline takes it. Counters: seconds of signal per CPU second for the device
// (both inputs at once) and per input, and the worst time one block took. Goals for realtime_per_input: the
// acoustic pipeline (band spectrum and sound level meter) at least 400, the vibration pipeline above 1000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "engine/ManualScheduler.h"
#include "engine/analysis/AcousticLiveAnalysis.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/device/DevicePlugin.h"
#include "model/Trigger.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "simulated/SimulatedDeviceSet.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"

namespace {

using namespace sonvarex;
namespace fs = std::filesystem;

// A fresh data folder and the simulated plugin behind the device channels, for one benchmark run.
class Bench {
public:
    Bench()
    {
        folder = fs::temp_directory_path() / ("sonvarex-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path documents = folder;
        setDocumentsLookup([documents]() -> std::optional<fs::path> { return documents; });
        resetSharedPreferences();
        resetSharedAnalysisSettings();
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        plugin->loadDeviceText(defaultDeviceSetText(), "shipped set");
    }
    ~Bench()
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, nullptr);
        registerMessageChannel(sampleMessageChannelName, nullptr);
        resetSharedAnalysisSettings();
        resetSharedPreferences();
        setDocumentsLookup({});
        fs::remove_all(folder);
    }

    SensorPtr accelerometer()
    {
        auto sensor = std::make_shared<Sensor>();
        for (const DeviceInfo& d : DevicePlugin::listDevices({}))
            if (d.deviceType == DeviceType::Sensor && !sensor->device)
                sensor->device = std::make_shared<DeviceInfo>(d);
        sensor->deviceType = DeviceType::Sensor;
        for (const DeviceInput& in : sensor->device->inputs) {
            InputChannel channel;
            channel.sensitivity.vudorarov = {in.count, in.value, in.unit, nullptr};
            sensor->inputs.push_back(channel);
        }
        return sensor;
    }

    // Feeds blocks of the given duration until the benchmark stops; the signal generation is not timed.
    void run(benchmark::State& state, LiveAnalysis& live, std::chrono::milliseconds block)
    {
        plugin->setBlockDuration(block);
        if (!live.startAcquisition()) {
            state.SkipWithError("acquisition did not start");
            return;
        }
        plugin->produceBlocks(2); // the first two blocks after a start are dropped
        scheduler.runDue();
        double signalSeconds = 0;
        double worstBlock = 0;
        for (auto _ : state) {
            state.PauseTiming();
            plugin->produceBlocks(1);
            state.ResumeTiming();
            const auto begin = std::chrono::steady_clock::now();
            scheduler.runDue();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
            worstBlock = std::max(worstBlock, took.count());
            signalSeconds += static_cast<double>(block.count()) / 1000.0;
        }
        live.stopAcquisition();
        const double inputs = static_cast<double>(live.sensor->inputs.size());
        state.counters["realtime"] = benchmark::Counter(signalSeconds, benchmark::Counter::kIsRate);
        state.counters["realtime_per_input"] = benchmark::Counter(signalSeconds * inputs, benchmark::Counter::kIsRate);
        state.counters["worst_block_ms"] = worstBlock * 1000.0;
    }

    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);

private:
    fs::path folder;
};

// Default settings: FFT 32768, Hann, Exp 10, free run, at the device's 48 kHz.
void BM_VibrationDefault(benchmark::State& state)
{
    Bench bench;
    LiveAnalysis live(bench.accelerometer(), nullptr, ChainKind::Vibration, nullptr, bench.scheduler);
    bench.run(state, live, std::chrono::milliseconds(100));
}
BENCHMARK(BM_VibrationDefault)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VibrationDoubleIntegralAt750(benchmark::State& state)
{
    Bench bench;
    AnalysisSettings& settings = getAnalysisSettings();
    settings.freq = 750;
    settings.calcu = CalculusType::doubleintegral;
    LiveAnalysis live(bench.accelerometer(), nullptr, ChainKind::Vibration, nullptr, bench.scheduler);
    bench.run(state, live, std::chrono::milliseconds(100));
}
BENCHMARK(BM_VibrationDoubleIntegralAt750)->UseRealTime()->Unit(benchmark::kMillisecond);

// The 1 g tone crosses 0.5 g every period; a 100 ms hold-off makes it fire ten times a second.
void BM_VibrationSlopeTrigger65536(benchmark::State& state)
{
    Bench bench;
    AnalysisSettings& settings = getAnalysisSettings();
    settings.lines = 65536;
    auto trigger = std::make_shared<SlopeTrigger>(1);
    trigger->threshold = 0.5;
    trigger->hysteresis = 0.2;
    trigger->holding = 100;
    settings.triggers.triggers.push_back(trigger);
    settings.trigger = trigger;
    LiveAnalysis live(bench.accelerometer(), nullptr, ChainKind::Vibration, nullptr, bench.scheduler);
    bench.run(state, live, std::chrono::milliseconds(100));
}
BENCHMARK(BM_VibrationSlopeTrigger65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// 1/3 octave 20 Hz - 20 kHz, A-weighted, Fast, with the sound level meter beside the bands.
void BM_AcousticThirdOctaveA(benchmark::State& state)
{
    Bench bench;
    AnalysisSettings& settings = getAnalysisSettings();
    settings.cpbMode = CPBMode::cpb13;
    settings.cpbStart = "20";
    settings.cpbEnd = "20k";
    settings.cpbWeight = AcousticWeightingMode::A;
    settings.cpbAvg = CPBAverageMode::Fast;
    AcousticLiveAnalysis live(bench.accelerometer(), nullptr, ChainKind::Acoustic, nullptr, bench.scheduler);
    bench.run(state, live, std::chrono::milliseconds(100));
}
BENCHMARK(BM_AcousticThirdOctaveA)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cost per second of signal should not depend on the block size.
void BM_VibrationBlockSize(benchmark::State& state)
{
    Bench bench;
    LiveAnalysis live(bench.accelerometer(), nullptr, ChainKind::Vibration, nullptr, bench.scheduler);
    bench.run(state, live, std::chrono::milliseconds(state.range(0)));
}
BENCHMARK(BM_VibrationBlockSize)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
