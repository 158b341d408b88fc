#pragma once
// The FFT spectrum view of the vibration and calibration pages: one line per FFT analyser, refreshed every
// 250 ms, log or linear axes with automatic or manual ranges kept in the preferences, cursors as vertical
// lines with a dot, tooltips, pan and zoom of each axis (a drag takes an automatic axis over where it shows),
// and a double click back to automatic axes.

#include <QPointF>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "charts/ChartFrame.h"
#include "charts/ChartSeries.h"
#include "engine/analysis/FftAnalyzer.h"
#include "model/AxisSettings.h"

namespace sonvarex::ui {

// What the spectrum chart shows, kept across the page's rebuilds.
struct SpectrumChartState {
    std::vector<SpectrumResultPtr> results; // the results series was built from, compared by identity
    std::vector<LineSeries> series;         // linear coordinates
    AxisMode seriesXMode = AxisMode::log;   // the x axis mode the series were reduced for
    std::string title;
    std::string xUnit;
    AxisSettings xAxis{0.01, 1000.0, AxisMode::log, true};
    AxisSettings yAxis{0.01, 1000.0, AxisMode::log, true};
    std::vector<std::string> xUnits;
    std::vector<std::string> yUnits;
    std::string xContent; // what each axis shows, in words of no language (axisQuantity without the mode)
    std::string yContent;
    std::vector<ChartCursor> cursors;
    std::vector<std::vector<int>> markerIndices;
    std::vector<std::vector<ChartPoint>> markerPoints; // chart coordinates, rebuilt at every draw
};

class SpectrumChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    // The axes start from the preferences' fftAxisX and fftAxisY.
    SpectrumChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~SpectrumChart() override;

    // The analysers to show, one series each, and the chains that give each its input position (colour). The
    // analysers must outlive the chart or the next call.
    void setAnalyzers(const AnalysisChains& chains, std::vector<const FftAnalyzer*> analyzers);
    // Cursor lines, dots and the "Add Cursor" button (the vibration pages; not the calibration page).
    void setShowCursors(bool show);
    // Run by the "Add Cursor" button.
    void setOnAddCursor(std::function<void()> action);
    // Told why axes moved by a gesture or an axis edit could not be written (the view keeps them until it closes).
    void setOnAxesNotSaved(std::function<void(const std::exception& failure)> tell);

    // One refresh now (the timer runs it every 250 ms): rebuilds what a new result changed.
    void refresh();

    const SpectrumChartState& state() const { return view; }

    // The axis buttons' dialogs, opened as the buttons do.
    void editXAxis();
    void editYAxis();

signals:
    // The axes changed by a gesture or an axis edit and were written to the preferences (not sent when the write
    // failed).
    void axesSaved();

private:
    void draw();
    void saveAxes();
    void startPan(QPointF position);
    void pan(QPointF position);
    void startPinch(QPointF focal);
    void pinch(QPointF focal, double xFactor, double yFactor);
    void endGesture();
    void hover(QPointF position);
    void automaticAxes();

    SpectrumChartState view;
    std::vector<const FftAnalyzer*> analyzers;
    std::vector<int> inputIndices;
    bool showCursors = false;
    std::function<void()> onAddCursor;
    std::function<void(const std::exception&)> onAxesNotSaved;
    QWidget* cursorButton = nullptr;
    const AnalysisSettings* analysisSettings = nullptr;
    bool preferencesLoaded = false;
    // The running gesture: where the pointer was at the last applied pan, and the ranges a pinch started from.
    std::optional<QPointF> focal;
    AxisRange xStart;
    AxisRange yStart;
};

} // namespace sonvarex::ui
