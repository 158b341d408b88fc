// A spectrum frame (window, transform, averaging, unit, main peak) next to the bare transform of the same length
// and plan flags; "realtime" is seconds of signal per CPU second for one channel.
//
// Goal: CalculateFFT within 1.3x the bare transform at every length from 1024 to 65536 points.
// BM_CalculateFFTOverBare times both in turns within one run, so that both see the same machine, and reports
// the bare transform, CalculateFFT and their ratio; read the medians of repetitions
// (--benchmark_filter=OverBare --benchmark_repetitions=9 --benchmark_report_aggregates_only=true).
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "FftSpectrum.h"
#include "quorvix_plugin.h"

namespace {

// n and the rate it runs at: 48 kHz frames, and the odd one-second frame of an 11025 Hz input.
constexpr double rates[][2] = {{1024, 48000},  {4096, 48000},  {32768, 48000},
                               {65536, 48000}, {48000, 48000}, {11025, 11025}};
constexpr double goalRatio = 1.3;

void setSignalRate(benchmark::State& state, int n, double rate)
{
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / rate, benchmark::Counter::kIsRate);
}

double rateOf(int n)
{
    for (const auto& r : rates)
        if (static_cast<int>(r[0]) == n)
            return r[1];
    return 48000.0;
}

void fillTone(float* x, int n, double rate)
{
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1234.5 * i / rate) +
                                  0.01 * ((i * 7919) % 13));
}

void BM_FftBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, quorvix::fftPlanFlags);
    fillTone(in, n, rateOf(n));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    setSignalRate(state, n, rateOf(n));
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

// Hann, amplitude, exponential averaging over 10 frames: the analyser's defaults. Null, with the run marked, when
// the library refuses.
QvFftContext* analyserContext(benchmark::State& state, int n, double rate)
{
    QvFftContext* context = CreateFFTContext(n, rate, "g", 1, 0, 2, 0, 1);
    if (context == nullptr) {
        state.SkipWithError("no context");
        return nullptr;
    }
    context->averageMode = 1;
    context->averageCount = 10;
    fillTone(context->input, n, rate);
    return context;
}

void BM_CalculateFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const double rate = rateOf(n);
    QvFftContext* context = analyserContext(state, n, rate);
    if (context == nullptr)
        return;
    for (auto _ : state) {
        CalculateFFT(context);
        benchmark::DoNotOptimize(context->mainAmplitude);
        benchmark::ClobberMemory();
    }
    setSignalRate(state, n, rate);
    ReleaseFFTContext(context);
}

// Batches of frames long enough for the clock, short enough that both sides take turns many times per run.
void BM_CalculateFFTOverBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const double rate = rateOf(n);
    QvFftContext* context = analyserContext(state, n, rate);
    if (context == nullptr)
        return;
    float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, quorvix::fftPlanFlags);
    fillTone(in, n, rate);

    using Clock = std::chrono::steady_clock;
    const int batch = std::max(4, (1 << 18) / n);
    Clock::duration bare{};
    Clock::duration calculate{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            fftwf_execute(plan);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
        const auto between = Clock::now();
        for (int i = 0; i < batch; ++i) {
            CalculateFFT(context);
            benchmark::DoNotOptimize(context->mainAmplitude);
            benchmark::ClobberMemory();
        }
        bare += between - start;
        calculate += Clock::now() - between;
    }
    const double frames = static_cast<double>(state.iterations()) * batch;
    const auto micros = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / frames;
    };
    state.counters["bare_us"] = micros(bare);
    state.counters["calculate_us"] = micros(calculate);
    state.counters["ratio"] = micros(calculate) / micros(bare);
    state.SetLabel(micros(calculate) <= goalRatio * micros(bare) ? "within 1.3x" : "above 1.3x");
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    ReleaseFFTContext(context);
}

void frameLengths(benchmark::internal::Benchmark* b)
{
    for (const auto& r : rates)
        b->Arg(static_cast<int>(r[0]));
}

BENCHMARK(BM_FftBare)->Apply(frameLengths);
BENCHMARK(BM_CalculateFFT)->Apply(frameLengths);
BENCHMARK(BM_CalculateFFTOverBare)->Arg(1024)->Arg(4096)->Arg(32768)->Arg(65536)->Unit(benchmark::kMicrosecond);

} // namespace
