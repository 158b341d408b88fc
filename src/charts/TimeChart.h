#pragma once
// The time signal view of the analysis and calibration pages: the newest window of every scope analyser as a
// line in the input's colour, reduced to 720 columns, with the value range fitted and a margin. Refreshed and
// redrawn every 250 ms; no tool buttons, cursors or zoom.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "charts/ChartFrame.h"
#include "charts/ChartSeries.h"
#include "engine/analysis/ScopeAnalyzer.h"

namespace sonvarex::ui {

struct TimeChartState {
    std::string title;
    std::vector<LineSeries> series;
    double maxX = 1.0;
    double minY = -1.0;
    double maxY = 1.0;
    std::vector<std::string> xUnits;
    std::vector<std::string> yUnits;
};

class TimeChart : public ChartFrame {
    Q_OBJECT
public:
    // As the other live charts: the redraw is most of what a live page costs; at 125 ms the time view took 6.5 %
    // of a core in the first window, at 250 ms 4 % (sonvarex_pages_bench).
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    TimeChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~TimeChart() override;

    // The analysers to show and the chains that give each its input position; no lines until the next
    // refresh. The analysers must outlive the chart or the next call.
    void setAnalyzers(const AnalysisChains& chains, std::vector<const ScopeAnalyzer*> analyzers);

    // One refresh now (the timer runs it every refreshPeriod); nothing is redrawn while no analyser has new samples
    // or settings since the last one.
    void refresh();

    const TimeChartState& state() const { return view; }
    bool hasData() const { return hasData_; }

private:
    void draw();
    void hover(QPointF position);

    // What an analyser's window was made of when it was last drawn.
    struct ShownWindow {
        const ScopeAnalyzer* analyzer = nullptr;
        std::int64_t total = 0;
        std::int64_t held = 0;
        std::int64_t sampleCount = 0;
        int rate = 0;
        double scopeLength = 0.0;
        std::string unit;
        bool operator==(const ShownWindow&) const = default;
    };

    TimeChartState view;
    std::vector<ShownWindow> shownWindows;
    std::vector<const ScopeAnalyzer*> analyzers;
    std::vector<int> inputIndices;
    std::vector<std::span<const double>> pieces; // an analyser's newest window as parts of its history's blocks
    std::vector<double> zeros;                   // what stands in front of a window the history does not fill
    bool hasData_ = false;
};

} // namespace sonvarex::ui
