// One resampler calculation (rate change, high-pass, integration) per block of an eighth of a second;
// "realtime" is seconds of signal per CPU second for one channel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "Indexes.h"
#include "quorvix_plugin.h"

namespace {

// Arguments: input rate, output rate, Calculus index; the system's default 10 Hz high-pass.
void BM_CalculateResample(benchmark::State& state)
{
    const double inputRate = static_cast<double>(state.range(0));
    const double outputRate = static_cast<double>(state.range(1));
    const auto calculus = static_cast<int>(state.range(2));
    QvResamplerContext* ctx = CreateResamplerContext(inputRate, static_cast<int>(inputRate) / 8, outputRate, calculus,
                                                     static_cast<int>(quorvix::HighPass::tenHz), "m/s^2");
    if (!ctx) {
        state.SkipWithError("no context");
        return;
    }
    for (int i = 0; i < ctx->blockLength; ++i)
        ctx->input[i] = std::sin(2.0 * std::numbers::pi * 159.2 * i / inputRate) + 0.1 * ((i * 7919) % 13);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateResample(ctx));
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ctx->blockLength / inputRate, benchmark::Counter::kIsRate);
    ReleaseResamplerContext(ctx);
}
BENCHMARK(BM_CalculateResample)
    ->ArgNames({"in", "out", "calculus"})
    ->Args({48000, 6000, static_cast<int>(quorvix::Calculus::doubleIntegral)})
    ->Args({48000, 48000, static_cast<int>(quorvix::Calculus::integral)})
    ->Args({48000, 6000, static_cast<int>(quorvix::Calculus::none)})
    ->Args({44100, 525, static_cast<int>(quorvix::Calculus::doubleIntegral)});

} // namespace
