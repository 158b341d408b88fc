#pragma once
// The transfer function view: |H| (log or dB), its phase and the coherence stacked on one frequency axis that
// pans and zooms for all three, a cursor on a line of the curve with its readout in each plot. Refreshed every
// 250 ms; the drawn series are rebuilt only for a new curve, another plot width or another frequency range.

#include <qcustomplot.h>

#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <array>
#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "charts/ChartFrame.h"
#include "engine/analysis/TransferFunctionAnalyzer.h"
#include "model/AxisSettings.h"

class QKeyEvent;

namespace sonvarex::ui {

enum class TransferMagnitudeScale { log, decibel };

// Whole decades (log: exponents) or tens of dB about the values shown, a value on a step taking the step beyond
// it, so that a live curve moving inside them leaves the range still; 0.01 to 100 or -40 to 40 dB without one.
QCPRange transferMagnitudeRange(double lowest, double highest, TransferMagnitudeScale scale);
// |H| in the magnitude plot's coordinates: its decimal exponent or its level in dB; NaN where it is not defined
// (and for |H| = 0 in dB).
double transferMagnitudeCoordinate(std::complex<double> h, TransferMagnitudeScale scale);

class TransferChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};

    TransferChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~TransferChart() override;

    // Where the curve comes from; polled every refresh, redrawn only when the pointer differs from the one drawn.
    // No source, or no curve, draws empty plots.
    void setSource(std::function<TransferCurvePtr()> source);
    void setMagnitudeScale(TransferMagnitudeScale scale);
    TransferMagnitudeScale magnitudeScale() const { return scale; }

    // One refresh now (the timer runs it every 250 ms).
    void refresh();

    // The cursor's line of the curve, none when not placed. A click or tap on any of the three plots places it at
    // the nearest line of the frequency there; a drag that starts on the cursor moves it (any other drag pans);
    // the arrow keys step it by a line when the chart has focus. It stays on its line when a new curve of the
    // same lines arrives; a curve of other lines drops it.
    std::optional<std::size_t> cursorLine() const { return cursor; }
    // A line the drawn curve does not hold places none.
    void setCursorLine(std::optional<std::size_t> line);
    // Told when the user moved the cursor (not when setCursorLine did, nor when a curve of other lines dropped it).
    void setOnCursorMoved(std::function<void(std::optional<std::size_t>)> moved);
    // The readout of the cursor: frequency, |H| with its unit (or its dB), phase, coherence; "--" for a value
    // that is not defined. Empty while no cursor is placed. The magnitude plot shows the first two as
    // "|H| @ frequency", the others each in its plot.
    QStringList cursorTexts() const;

    // The ranges drawn, in the plots' coordinates (decimal exponents on a log axis): x shared by the three plots.
    QCPRange frequencyRange() const;
    QCPRange magnitudeRange() const;
    QCPRange phaseRange() const;
    QCPRange coherenceRange() const;
    // The frequency axis in Hz as the dialog edits it.
    const AxisSettings& frequencyAxis() const { return xAxis; }

    // The x axis's dialog (log or linear, range), as the spectrum chart's x button opens.
    void editFrequencyAxis();

    // The plots top to bottom: magnitude, phase, coherence.
    QCPAxisRect* plotRect(int index) const { return plots[static_cast<std::size_t>(index)].rect; }
    // The curve's graph of plot index (tests read its data).
    QCPGraph* curveGraph(int index) const { return plots[static_cast<std::size_t>(index)].line; }
    // How many times the drawn series were built (tests).
    int rebuildCount() const { return rebuilds; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Plot {
        QCPAxisRect* rect = nullptr;
        QCPGraph* line = nullptr;
        QCPGraph* dot = nullptr;
        QCPItemStraightLine* cursorLine = nullptr;
        QCPItemText* readout = nullptr;
        std::vector<double> values; // per line, in the plot's coordinates; NaN where not defined
    };

    void takeCurve(TransferCurvePtr next);
    void computeKeys();
    void computeMagnitudes();
    void automaticFrequencyRange();
    void rebuild();
    // rebuild, then the axes and the cursor drawn anew, replotted with the window's next update.
    void redraw();
    void drawAxes();
    void drawCursor();
    void placeReadouts();
    std::size_t lineCount() const;
    std::size_t firstDrawnLine() const;
    std::optional<std::size_t> nearestLine(double pixel) const;
    void moveCursorByUser(std::optional<std::size_t> line);

    void press(QPointF position);
    void drag(QPointF position);
    void release();
    void startPinch(QPointF position);
    void pinch(QPointF position, double xFactor);
    void automaticAxes();

    std::function<TransferCurvePtr()> source;
    TransferCurvePtr drawn;
    TransferMagnitudeScale scale = TransferMagnitudeScale::log;
    AxisSettings xAxis;
    QCPRange magnitudeShown;
    std::array<Plot, 3> plots;
    std::vector<double> keys; // per line: its frequency in the x axis's coordinates
    std::optional<std::size_t> cursor;
    std::function<void(std::optional<std::size_t>)> onCursorMoved;
    bool preferencesLoaded = false;
    int rebuilds = 0;
    // What the series were last built for: another plot width or range builds them again.
    int builtWidth = -1;
    QCPRange builtRange;

    // The running press: where it started, whether it drags the cursor, whether it became a pan, and where the
    // pointer was at the last pan step. A press that never moved far enough to pan is a tap, placed once the
    // event that ended it has shown it was no second finger landing.
    enum class Press { none, tap, pan, cursor };
    Press pressing = Press::none;
    QPointF pressedAt;
    QPointF focal;
    AxisRange pinchStart;
    QTimer tapTimer;
};

} // namespace sonvarex::ui
