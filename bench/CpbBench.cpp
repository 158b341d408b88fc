// A band analysis chunk as the acoustic screens run it: third-octave bands 20 Hz - 20 kHz (16 kHz is the last a
// 48 kHz rate carries), A weighting, Fast; "realtime" is seconds of signal per CPU second for one channel.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Indexes.h"
#include "quorvix_plugin.h"

namespace {

void BM_CalculateCPB(benchmark::State& state)
{
    constexpr double rate = 48000.0;
    QvCpbContext* context =
        CreateCPBContext(rate, "Pa", static_cast<int>(quorvix::BandAveraging::fast), 25, 55,
                         static_cast<int>(quorvix::SpectrumUnit::power), static_cast<int>(quorvix::Weighting::a),
                         static_cast<int>(quorvix::BandMode::thirdOctave));
    // Pseudo-random noise: every band carries signal.
    std::uint32_t seed = 12345;
    for (int i = 0; i < context->capacity; ++i) {
        seed = seed * 1664525u + 1013904223u;
        context->input[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    context->count = context->capacity;
    for (auto _ : state) {
        CalculateCPB(context);
        benchmark::DoNotOptimize(context->values[0]);
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * context->capacity / rate, benchmark::Counter::kIsRate);
    state.counters["bands"] = context->lastBand - context->firstBand + 1;
    ReleaseCPBContext(context);
}
BENCHMARK(BM_CalculateCPB);

} // namespace
