// The spectrum chart's work per refresh with a new 32768-line spectrum on two inputs (series building,
// reduction, handing over to the plot), and the painting of the plot for spectra of 8192 to 65536 lines:
// the reduction to 720 columns keeps the painted points, and so the painting, independent of the length. The
// time chart's refresh and paint for tones from slow to filling.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <clocale>
#include <cmath>

#include "charts/SpectrogramColorMap.h"
#include "charts/SpectrumChart.h"
#include "charts/TimeChart.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/Chains.h"
#include "model/SampleRates.h"

namespace {

using namespace sonvarex;
using namespace sonvarex::ui;

SpectrumResultPtr spectrumOf(std::int64_t lines, double phase)
{
    auto result = std::make_shared<SpectrumResult>();
    result->xUnit = "Hz";
    result->label = "g";
    result->lines = lines;
    const auto length = static_cast<std::size_t>(lengthOfLines(static_cast<double>(lines)));
    const double spacing = 48000.0 / static_cast<double>(length);
    result->x.resize(length / 2);
    result->y.resize(length / 2);
    for (std::size_t j = 0; j < length / 2; ++j) {
        result->x[j] = spacing * static_cast<double>(j);
        // A noise floor and a few tones at fixed frequencies, as an accelerometer gives, whatever the resolution.
        result->y[j] = 1e-5 * (1.0 + 0.5 * std::sin(0.37 * static_cast<double>(j) + phase));
    }
    for (const double tone : {50.0, 120.0, 1000.0, 3150.0, 9000.0})
        result->y[static_cast<std::size_t>(std::lround(tone / spacing))] += 0.05;
    return result;
}

struct TwoInputs {
    TwoInputs()
    {
        for (int i = 0; i < 2; ++i) {
            chains.push_back(makeProcessingChain(ChainKind::Vibration));
            analyzers.push_back(&static_cast<VibrationChain&>(*chains.back()).fft);
        }
    }
    AnalysisChains chains;
    std::vector<FftAnalyzer*> analyzers;
};

void BM_SpectrumChartRebuild(benchmark::State& state)
{
    const auto lines = state.range(0);
    ManualScheduler scheduler;
    TwoInputs inputs;
    SpectrumChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(inputs.chains, {inputs.analyzers[0], inputs.analyzers[1]});
    chart.resize(720, 480);
    // New result objects every refresh, as a running analysis hands over.
    std::vector<SpectrumResultPtr> spectra;
    for (int k = 0; k < 4; ++k)
        spectra.push_back(spectrumOf(lines, k));
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto* analyzer : inputs.analyzers) {
            analyzer->result = std::make_shared<SpectrumResult>(*spectra[next % spectra.size()]);
            ++next;
        }
        state.ResumeTiming();
        chart.refresh();
    }
    state.counters["points"] = static_cast<double>(chart.state().series[0].points.size());
}
BENCHMARK(BM_SpectrumChartRebuild)
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SpectrumChartPaint(benchmark::State& state)
{
    const auto lines = state.range(0);
    ManualScheduler scheduler;
    TwoInputs inputs;
    SpectrumChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(inputs.chains, {inputs.analyzers[0], inputs.analyzers[1]});
    chart.resize(720, 480);
    chart.show();
    for (auto* analyzer : inputs.analyzers)
        analyzer->result = spectrumOf(lines, 0.0);
    chart.refresh();
    for (auto _ : state)
        chart.plot()->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = static_cast<double>(chart.state().series[0].points.size());
}
BENCHMARK(BM_SpectrumChartPaint)
    ->Arg(8192)
    ->Arg(32768)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the plot would paint for the same spectra without the reduction: every line of both inputs.
void BM_UnreducedPlotPaint(benchmark::State& state)
{
    const auto lines = state.range(0);
    QCustomPlot plot;
    plot.resize(720, 480);
    plot.show();
    for (int input = 0; input < 2; ++input) {
        const auto spectrum = spectrumOf(lines, 0.0);
        auto* graph = plot.addGraph();
        QVector<QCPGraphData> data;
        for (std::int64_t j = 1; j < lines; ++j)
            data.push_back({std::log10(spectrum->x[static_cast<std::size_t>(j)]),
                            std::log10(spectrum->y[static_cast<std::size_t>(j)])});
        graph->data()->set(data, true);
    }
    plot.rescaleAxes();
    for (auto _ : state)
        plot.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_UnreducedPlotPaint)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);

// A spectrogram's refresh with one new column on a 1024 x 720 grid and plot: argument 0 colours that column alone,
// 1 is QCPColorMap's own update, which recolours every cell when one changes.
void BM_SpectrogramNewColumn(benchmark::State& state)
{
    constexpr int columns = 1024;
    constexpr int rows = 720;
    const bool wholeRecolour = state.range(0) == 1;
    QCustomPlot plot;
    plot.resize(columns, rows);
    plot.show();
    QCPColorMap* map = nullptr;
    SpectrogramColorMap* spectrogram = nullptr;
    if (wholeRecolour) {
        map = new QCPColorMap(plot.xAxis, plot.yAxis);
        map->setGradient(perceptualGradient());
        map->data()->setSize(columns, rows);
        map->data()->setRange(QCPRange(0, 10), QCPRange(0, 24000));
        map->setDataRange(QCPRange(-80, 0));
    } else {
        spectrogram = new SpectrogramColorMap(plot.xAxis, plot.yAxis);
        spectrogram->setGrid(columns, rows, QCPRange(0, 10), QCPRange(0, 24000));
        spectrogram->setLevelScale(0.0, 80.0);
    }
    plot.rescaleAxes();
    std::vector<float> levels(rows);
    int next = 0;
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            levels[static_cast<std::size_t>(r)] = static_cast<float>(-80.0 + std::fmod(next * 13.0 + r * 0.7, 80.0));
        const int column = next % columns;
        if (wholeRecolour) {
            for (int r = 0; r < rows; ++r)
                map->data()->setCell(column, r, levels[static_cast<std::size_t>(r)]);
        } else {
            spectrogram->setColumn(column, levels);
        }
        plot.replot(QCustomPlot::rpImmediateRefresh);
        ++next;
    }
}
BENCHMARK(BM_SpectrogramNewColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The time chart's refresh and paint, as a live time page does four times a second, on one input's second of a
// 48 kHz tone: a slow tone draws a thin line; from about 600 Hz every one of the 720 columns spans the tone's
// whole range, which the line fills from top to bottom.
void BM_TimeChartRefreshPaint(benchmark::State& state)
{
    const auto frequency = static_cast<double>(state.range(0));
    ManualScheduler scheduler;
    AnalysisChains chains;
    chains.push_back(makeProcessingChain(ChainKind::Acoustic));
    auto& scope = static_cast<AcousticChain&>(*chains.back()).scope;
    const SignalInfo signal{48000, ""};
    scope.configure(signal, AnalysisSettings{}, PreferencesStore{});
    auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(scope.sampleCount));
    for (std::size_t i = 0; i < samples->size(); ++i)
        (*samples)[i] = 0.7 * std::sin(2.0 * 3.141592653589793 * frequency * static_cast<double>(i) / 48000.0);
    scope.push(samples, static_cast<std::int64_t>(samples->size()), LocalDateTime{});
    TimeChart chart(scheduler, AppLocalizations::english());
    chart.setAnalyzers(chains, {&scope});
    // The chart's part of the first window (1024 x 720) beside the measurement panel.
    chart.resize(760, 520);
    chart.show();
    for (auto _ : state) {
        chart.refresh();
        chart.plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["points"] = static_cast<double>(chart.state().series[0].points.size());
}
BENCHMARK(BM_TimeChartRefreshPaint)->Arg(10)->Arg(159)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
