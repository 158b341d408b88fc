// The sound level meter's readouts as an acoustic page runs them: A weighting with the C-weighted peak beside it,
// tenth-second blocks at 48 kHz; "realtime" is seconds of signal per CPU second for one channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/analysis/IntegratingSoundLevelMeter.h"

namespace {

void BM_IntegratingSoundLevelMeter(benchmark::State& state)
{
    constexpr int rate = 48000;
    sonvarex::AnalysisSettings settings;
    settings.cpbWeight = sonvarex::AcousticWeightingMode::A;
    const sonvarex::PreferencesStore preferences;
    sonvarex::IntegratingSoundLevelMeter meter;
    meter.configure(sonvarex::SignalInfo{rate, "Pa"}, settings, preferences);
    // Pseudo-random noise: every band carries signal.
    std::vector<double> values(rate / 10);
    std::uint32_t seed = 12345;
    for (auto& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    const auto block = std::make_shared<const std::vector<double>>(values);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            meter.push(block, static_cast<std::int64_t>(values.size()), {});
        benchmark::DoNotOptimize(meter.equivalentLevel);
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntegratingSoundLevelMeter);

} // namespace
