#pragma once
// The band spectrum view of the acoustic pages: one group of bars per band, one bar per band analyser in the
// input's colour, heights in dB over an automatic level range, an automatic or manual frequency range, and a
// tooltip with the level and the band centre. Refreshed every 250 ms, redrawn when a result changed.

#include <functional>
#include <string>
#include <vector>

#include "charts/ChartFrame.h"
#include "charts/ChartSeries.h"
#include "engine/analysis/CpbAnalyzer.h"
#include "model/AxisSettings.h"

namespace sonvarex::ui {

// What the band chart shows, kept across the page's rebuilds.
struct BandChartState {
    std::string title;
    std::string xUnitText;
    std::vector<BandSpectrumPtr> results; // compared by identity
    std::vector<LineSeries> series;       // per analyser: (band centre, band value)
    std::vector<ChartColor> colours;
    AxisSettings xAxis{0.01, 1000.0, AxisMode::log, true}; // nominal band frequencies, as the labels show them
    AxisSettings yAxis{0.01, 1000.0, AxisMode::log, true}; // always automatic: the level range
    std::vector<std::string> xUnits;
    std::vector<std::string> yUnits;
};


class BandChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    BandChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~BandChart() override;

    // The analysers to show and the chains that give each its input position; no bars until the next refresh
    // that changes them. The analysers must outlive the chart or the next call.
    void setAnalyzers(const AnalysisChains& chains, std::vector<const CpbAnalyzer*> analyzers);
    // Run by the "Add Cursor" button.
    void setOnAddCursor(std::function<void()> action);

    // One refresh now (the timer runs it every 250 ms).
    void refresh();

    const BandChartState& state() const { return view; }
    bool hasData() const { return hasData_; }

    // The "X Axis" button's dialog (range only; nothing is saved).
    void editXAxis();

    // The tooltip of bar `bar` in group `group`; empty outside the data.
    QString barTooltip(int group, int bar) const;

private:
    void draw();
    void hover(QPointF position);

    BandChartState view;
    std::vector<const CpbAnalyzer*> analyzers;
    std::vector<int> inputIndices;
    std::function<void()> onAddCursor;
    bool hasData_ = false;
};

} // namespace sonvarex::ui
