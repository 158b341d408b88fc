/*
 * Polls a source for a transfer curve and draws it as three stacked plots that share one frequency
 * axis and one cursor line. A new curve goes through takeCurve, which fills the values per line
 * and the axis keys; rebuild reduces the lines in range to pixel columns and fits the magnitude
 * range, then drawAxes and drawCursor show the result. rebuild has to run first, because the other
 * two read builtRange and magnitudeShown. The keys depend on the curve's frequencies and on the
 * axis mode, so a change of either needs computeKeys before the next redraw. Pointer and arrow key
 * input ends in moveCursorByUser or in a new range of xAxis.
 */
#include "charts/TransferChart.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <span>
#include <string>

#include "charts/AxisArithmetic.h"
#include "charts/AxisSettingsDialog.h"
#include "charts/ChartInput.h"
#include "charts/ChartSeries.h"
#include "charts/ChartToolButton.h"
#include "charts/LabelTicker.h"
#include "model/Console.h"
#include "model/NumberText.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Indices into plots, in the order of the rows. drawCursor also relies on them: the phase and
// coherence readouts are texts[i + 1] of cursorTexts.
constexpr std::size_t magnitudePlot = 0;
constexpr std::size_t phasePlot = 1;
constexpr std::size_t coherencePlot = 2;

// What the frequency axis shows, in words of no language: a manual range holds for the mode it was chosen in.
const std::string frequencyContent = "Frequency (Hz)";

// The empty chart's frequencies: 1 Hz (0 Hz linear) to 1 kHz.
constexpr double emptyLogMin = 1.0;
constexpr double emptyMax = 1000.0;

// Room beyond the fixed ranges, so that a phase of 180 degrees or a coherence of 1 stays off the frame.
const QCPRange phaseShown(-190.0, 190.0);
const QCPRange coherenceShown(-0.05, 1.05);

// Within touch reach of the cursor line a press takes the cursor instead of the view.
constexpr double touchReach = 10.0;
// The readout boxes keep this far from the plot's frame.
constexpr int readoutInset = 6;

QColor curveColor()
{
    return toQColor(channelColor(0));
}

// Lines first .. last (inclusive) as the plot draws them: each run of defined values reduced on its own to the
// columns of width pixels over range (decimateMinMax), and one NaN point where a run of undefined lines starts,
// which the plot draws as a gap instead of a line across it.
QVector<QCPGraphData> reducedSeries(const std::vector<double>& values, const std::vector<double>& keys,
                                    std::size_t first, std::size_t last, double width, const QCPRange& range)
{
    // The result keeps ascending keys, because the runs and the gaps between them are visited in
    // line order.
    QVector<QCPGraphData> data;
    // rebuild passes first = 1, last = 0 when there is nothing to draw. The other two tests keep
    // every index below within both arrays.
    if (first > last || last >= values.size() || last >= keys.size())
        return data;
    const double span = range.size();
    // Never decreasing with the line: the keys ascend, and lines past an end share the column beyond it.
    const PositionToColumn columnOf = [&](std::int64_t position) {
        // With a range of 1 to 3 (10 Hz to 1 kHz on a log axis) and 400 pixels, key 2 falls in
        // column 200. Key 0.5 gives -100 and is held at -1, key 4 gives 600 and is held at 401, so
        // far-off lines cannot overflow the cast.
        const double column = std::floor((keys[static_cast<std::size_t>(position)] - range.lower) / span * width);
        return static_cast<std::int64_t>(std::clamp(column, -1.0, width + 1.0));
    };
    const PositionToX xOf = [&](std::int64_t position) { return keys[static_cast<std::size_t>(position)]; };
    // Spans the undefined lines too: each run is passed the size of the whole stretch next to its
    // own count.
    const auto total = static_cast<std::int64_t>(last - first + 1);
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> marked;
    std::size_t k = first;
    while (k <= last) {
        if (!isTransferValueDefined(values[k])) {
            points.push_back({keys[k], notANumber});
            while (k <= last && !isTransferValueDefined(values[k]))
                ++k;
            continue;
        }
        const std::size_t start = k;
        while (k <= last && isTransferValueDefined(values[k]))
            ++k;
        const auto count = static_cast<std::int64_t>(k - start);
        // The call must append to points, since earlier runs and their NaN marks are already in
        // it. start is the run's place in the whole curve: xOf and columnOf index keys with it,
        // not with a position in the subspan.
        decimateMinMax(std::span<const double>(values).subspan(start, k - start), count,
                       static_cast<std::int64_t>(start), total, {}, xOf, width, columnOf, points, marked);
    }
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& point : points)
        data.push_back({point.x, point.y});
    return data;
}

// The pointer, layout, tap and arrow key handlers run through this one wrapper, which hands the
// chart's name along with the action.
template <class Action>
void guarded(const Action& action)
{
    guardedChartAction("Transfer chart", action);
}

} // namespace

QCPRange transferMagnitudeRange(double lowest, double highest, TransferMagnitudeScale scale)
{
    const bool log = scale == TransferMagnitudeScale::log;
    // rebuild starts its search from plus and minus infinity, so a range without a single defined
    // value arrives here as infinite and gets the default.
    if (!std::isfinite(lowest) || !std::isfinite(highest))
        return log ? QCPRange(-2.0, 2.0) : QCPRange(-40.0, 40.0);
    const double step = log ? 1.0 : 10.0;
    // In dB, -12 to 3 becomes -20 to 10: ceil(-1.2) - 1 = -2 and floor(0.3) + 1 = 1, times 10. A
    // lowest value of exactly -10 also gives -20. The ends lie strictly outside the values, so a
    // single value still yields a range with height.
    return {(std::ceil(lowest / step) - 1.0) * step, (std::floor(highest / step) + 1.0) * step};
}

// |H| = 0.1 becomes -1 on the log scale and -20 in dB. These are plot coordinates, which is why a
// change of scale needs computeMagnitudes and not just new axis labels.
double transferMagnitudeCoordinate(std::complex<double> h, TransferMagnitudeScale scale)
{
    const double magnitude = transferMagnitude(h);
    if (!isTransferValueDefined(magnitude))
        return notANumber;
    if (scale == TransferMagnitudeScale::log)
        return log10Clamped(magnitude);
    // |H| = 0 has no level: a gap, as an undefined line.
    const double level = 20.0 * std::log10(magnitude);
    return isTransferValueDefined(level) ? level : notANumber;
}

// Gives each plot its axis rectangle, curve, cursor dot, cursor line and readout, then wires the
// input. The closing redraw draws empty plots with default ranges, as no source has been asked
// yet.
TransferChart::TransferChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { refresh(); }, parent),
      xAxis(emptyLogMin, emptyMax, AxisMode::log, true, axisQuantity(frequencyContent, AxisMode::log))
{
    // Without a focus policy that includes clicks and Tab, the arrow keys would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    addTool(ChartTool::xAxis, [this] { editFrequencyAxis(); });

    auto* chart = plot();
    // Three plots need the room of about two charts.
    chart->setMinimumHeight(300);
    // The first plot reuses the axis rectangle the chart already has; the other two are added
    // after it.
    plots[magnitudePlot].rect = chart->axisRect();
    plots[phasePlot].rect = addAxisRect();
    plots[coherencePlot].rect = addAxisRect();
    chart->plotLayout()->setRowSpacing(4);
    // Row 0 gets 1.4 parts of the free height against the default of 1 for the other rows.
    chart->plotLayout()->setRowStretchFactor(0, 1.4);
    // The plots line up under each other whatever width their value labels take, and never left of the title.
    auto* aligned = new QCPMarginGroup(chart);
    for (std::size_t i = 0; i < plots.size(); ++i) {
        Plot& shown = plots[i];
        auto* rect = shown.rect;
        rect->setMinimumMargins(QMargins(rect->margins().left(), 0, 0, 0));
        rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, aligned);
        // The frequencies are written once, under the lowest plot.
        rect->axis(QCPAxis::atBottom)->setTickLabels(i == coherencePlot);
        const QColor color = curveColor();
        shown.line = chart->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        shown.line->setPen(QPen(color, 1));
        shown.line->setLineStyle(QCPGraph::lsLine);
        // One-pixel lines through each column's extremes, as the time chart draws them: where the curve is noise
        // (past the excitation's band) smoothing their edges is most of the drawing.
        shown.line->setAntialiased(false);
        shown.dot = chart->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        shown.dot->setLineStyle(QCPGraph::lsNone);
        shown.dot->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 7));

        shown.cursorLine = new QCPItemStraightLine(chart);
        // The grid layer lies beneath the curves, so the cursor line never covers them, while the
        // readout's overlay layer lies above.
        shown.cursorLine->setLayer(QStringLiteral("grid"));
        shown.cursorLine->setClipAxisRect(rect);
        shown.cursorLine->setPen(QPen(cursorLineColor(), 1));
        for (auto* end : {shown.cursorLine->point1, shown.cursorLine->point2})
            end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        shown.cursorLine->setVisible(false);

        shown.readout = new QCPItemText(chart);
        shown.readout->setLayer(QStringLiteral("overlay"));
        shown.readout->setClipAxisRect(rect);
        // Placed in widget pixels, not axis coordinates, so the box stays put while the frequency
        // axis pans. placeReadouts must therefore move it whenever the layout changes.
        shown.readout->position->setType(QCPItemPosition::ptAbsolute);
        shown.readout->setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
        shown.readout->setBrush(Qt::white);
        shown.readout->setPadding(QMargins(4, 2, 4, 2));
        shown.readout->setColor(color);
        QFont bold = shown.readout->font();
        bold.setBold(true);
        shown.readout->setFont(bold);
        shown.readout->setVisible(false);
    }

    connect(input(), &ChartInput::panStarted, this, [this](QPointF at) { guarded([&] { press(at); }); });
    connect(input(), &ChartInput::panMoved, this, [this](QPointF at) { guarded([&] { drag(at); }); });
    connect(input(), &ChartInput::gestureEnded, this, [this] { guarded([&] { release(); }); });
    connect(input(), &ChartInput::pinchStarted, this, [this](QPointF at) { guarded([&] { startPinch(at); }); });
    connect(input(), &ChartInput::pinchUpdated, this,
            [this](QPointF at, double xFactor, double) { guarded([&] { pinch(at, xFactor); }); });
    connect(input(), &ChartInput::doubleClicked, this, [this] { guarded([&] { automaticAxes(); }); });
    replotWhenLogLabelsAreStale(chart);
    // The layout has just placed the plots: a new width needs its own reduction before this replot draws it.
    connect(chart, &QCustomPlot::afterLayout, this, [this] {
        guarded([&] {
            // rebuild and not redraw, because a replot is already under way and redraw would queue
            // another. The axes can stay as they are: a new width changes neither the frequency
            // range nor the lines the magnitude range is fitted to.
            if (plots[magnitudePlot].rect->width() != builtWidth) {
                rebuild();
                drawCursor();
            }
            // Runs on every layout, since a change of height moves the boxes without changing the
            // width tested above.
            placeReadouts();
        });
    });

    tapTimer.setSingleShot(true);
    // An interval of 0 fires as soon as control is back in the event loop, which leaves a pinch
    // that is already waiting the chance to stop it.
    tapTimer.setInterval(0);
    connect(&tapTimer, &QTimer::timeout, this, [this] {
        guarded([&] {
            // A tap on the title, the labels or the space between the plots matches no rectangle
            // and leaves the cursor alone.
            for (const auto& shown : plots)
                if (shown.rect->rect().contains(pressedAt.toPoint())) {
                    moveCursorByUser(nearestLine(pressedAt.x()));
                    return;
                }
        });
    });

    redraw();
}

TransferChart::~TransferChart()
{
    // The timer's callback calls refresh on this class, whose members are destroyed before the
    // base class is. Stopping here keeps it from running on a half-destroyed chart.
    stopRefresh();
}

void TransferChart::setSource(std::function<TransferCurvePtr()> given)
{
    // Nothing is drawn yet; the next refresh asks the new source and compares its curve with the
    // one on show.
    source = std::move(given);
}

void TransferChart::setMagnitudeScale(TransferMagnitudeScale given)
{
    if (given == scale)
        return;
    scale = given;
    // Only the magnitudes depend on the scale. The keys, phases and coherences stay valid, so the
    // curve need not be taken again.
    computeMagnitudes();
    redraw();
}

void TransferChart::refresh()
{
    getPreferences();
    // From now on cursorTexts formats with the preferences; before the first refresh it passes a
    // null pointer instead.
    preferencesLoaded = true;
    TransferCurvePtr next = source ? source() : nullptr;
    // Compares pointers, not contents: a source has to hand out a new object for changed data, as
    // a curve altered in place would not be redrawn. Two null pointers also count as equal.
    if (next == drawn)
        return;
    takeCurve(std::move(next));
}

void TransferChart::takeCurve(TransferCurvePtr next)
{
    // Compares the frequency lists by value, and must do so before drawn is replaced. Equal lists
    // keep both the cursor and the keys.
    const bool sameLines = drawn && next && drawn->frequency == next->frequency;
    if (!sameLines)
        cursor.reset();
    drawn = std::move(next);
    const std::size_t n = lineCount();
    auto& phases = plots[phasePlot].values;
    auto& coherences = plots[coherencePlot].values;
    // Both start as NaN, so lines past the end of a missing or shorter coherence list remain gaps.
    phases.assign(n, notANumber);
    coherences.assign(n, notANumber);
    for (std::size_t i = 0; i < n; ++i) {
        phases[i] = transferPhaseDegrees(drawn->h[i]);
        if (i < drawn->coherence.size())
            coherences[i] = drawn->coherence[i];
    }
    if (!sameLines)
        computeKeys();
    computeMagnitudes();
    // A range chosen by hand is kept across new curves, even when their frequencies differ.
    if (xAxis.autoScale)
        automaticFrequencyRange();
    redraw();
}

std::size_t TransferChart::lineCount() const
{
    // The shorter list decides, so an index below this count is valid for both frequency and h. It
    // is 0 without a curve, and the loops that dereference drawn then never run.
    return drawn ? std::min(drawn->frequency.size(), drawn->h.size()) : 0;
}

std::size_t TransferChart::firstDrawnLine() const
{
    // 0 Hz has no place on a log axis.
    return xAxis.mode == AxisMode::log ? 1 : 0;
}

// 100 Hz becomes key 2 on a log axis and 100 on a linear one. rebuild and nearestLine search the
// keys by bisection, so the curve's frequencies have to ascend.
void TransferChart::computeKeys()
{
    const std::size_t n = lineCount();
    const bool log = xAxis.mode == AxisMode::log;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = log ? log10Clamped(drawn->frequency[i]) : drawn->frequency[i];
}

// Needed after a new curve and after a change of scale; with no curve it leaves the list empty.
void TransferChart::computeMagnitudes()
{
    const std::size_t n = lineCount();
    auto& values = plots[magnitudePlot].values;
    values.assign(n, notANumber);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = transferMagnitudeCoordinate(drawn->h[i], scale);
}

// Sets the range in Hz whatever the mode; drawnAxisRange turns it into plot coordinates later. For
// lines at 0, 2, 4 ... 1000 Hz it gives 2 to 1000 on a log axis and 0 to 1000 on a linear one.
void TransferChart::automaticFrequencyRange()
{
    const std::size_t n = lineCount();
    // Gives the reference below something to bind to when there is no curve. It is never indexed,
    // since n is then 0 and the tests on n come first.
    static const std::vector<double> none;
    const auto& frequency = drawn ? drawn->frequency : none;
    if (xAxis.mode == AxisMode::log) {
        const bool usable = n >= 2 && frequency[1] > 0.0 && std::isfinite(frequency[n - 1]);
        xAxis.min = usable ? frequency[1] : emptyLogMin;
        xAxis.max = usable ? frequency[n - 1] : emptyMax;
    } else {
        const bool usable = n >= 2 && std::isfinite(frequency[0]) && std::isfinite(frequency[n - 1]);
        xAxis.min = usable ? frequency[0] : 0.0;
        xAxis.max = usable ? frequency[n - 1] : emptyMax;
    }
}

void TransferChart::rebuild()
{
    ++rebuilds;
    const AxisRange x = drawnAxisRange(xAxis);
    const QCPRange range(x.min, x.max);
    // Remembered so that the layout handler can tell when the plots have been given another width.
    builtWidth = plots[magnitudePlot].rect->width();
    builtRange = range;
    // Before the first layout the width can be 0; one column keeps the reduction defined.
    const double width = std::max(1, builtWidth);

    const std::size_t n = lineCount();
    const std::size_t first = firstDrawnLine();
    // The lines inside the range, and the series one line beyond each end so that it runs on to the frame.
    std::size_t inside = 0;
    std::size_t past = 0;
    // from beyond to is the sign for no lines, which reducedSeries answers with an empty series.
    std::size_t from = 1;
    std::size_t to = 0;
    if (first < n && keys.size() >= n) {
        const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = keys.begin() + static_cast<std::ptrdiff_t>(n);
        inside = static_cast<std::size_t>(std::lower_bound(begin, end, range.lower) - keys.begin());
        past = static_cast<std::size_t>(std::upper_bound(begin, end, range.upper) - keys.begin());
        from = inside > first ? inside - 1 : first;
        to = past < n ? past : n - 1;
    }
    // The true says the data is already sorted by key, which spares the graph a sort; it holds
    // because the keys ascend.
    for (auto& shown : plots)
        shown.line->data()->set(reducedSeries(shown.values, keys, from, to, width, range), true);

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    const auto& magnitudes = plots[magnitudePlot].values;
    // Only lines inside the range count. The neighbours drawn beyond the frame would otherwise
    // stretch the value axis for points nobody sees.
    for (std::size_t i = inside; i < past && i < magnitudes.size(); ++i) {
        if (!isTransferValueDefined(magnitudes[i]))
            continue;
        lowest = std::min(lowest, magnitudes[i]);
        highest = std::max(highest, magnitudes[i]);
    }
    magnitudeShown = transferMagnitudeRange(lowest, highest, scale);
}

void TransferChart::redraw()
{
    rebuild();
    drawAxes();
    drawCursor();
    // Queued replots are merged, so several redraws within one pass of the event loop cost one
    // drawing.
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TransferChart::drawAxes()
{
    // Without a curve or a unit the title stands alone, with no empty parentheses.
    const std::string unit = drawn ? drawn->unit : std::string();
    const QString words = localizedText(localizations, "Transfer Function", "传递函数");
    setTitleText(unit.empty() ? words : words + QStringLiteral(" (") + toQString(unit) + QStringLiteral(")"));
    setUnitText(localizedText(localizations, "Frequency (Hz)", "频率 (Hz)"));

    const bool logX = xAxis.mode == AxisMode::log;
    // A copy, captured by value below: the tickers call their label functions in later replots,
    // after this method has returned.
    const QCPRange xRange = builtRange;
    const auto bottomLabel = [xRange, logX](double v) {
        return isAtAxisEnd(v, xRange.lower, xRange.upper) ? QString() : toQString(formatNumber(logX ? pow10(v) : v));
    };
    for (auto& shown : plots) {
        auto* bottom = shown.rect->axis(QCPAxis::atBottom);
        bottom->setRange(xRange);
        shown.rect->axis(QCPAxis::atTop)->setRange(xRange);
        bottom->setTicker(logX ? logTicker(bottomLabel, bottom) : labelTicker(bottomLabel));
    }

    const bool logY = scale == TransferMagnitudeScale::log;
    const QCPRange yRange = magnitudeShown;
    auto* magnitude = plots[magnitudePlot].rect->axis(QCPAxis::atLeft);
    magnitude->setLabel(logY ? QStringLiteral("|H|") : QStringLiteral("|H| (dB)"));
    if (logY) {
        magnitude->setTicker(logTicker(
            [yRange](double v) {
                const std::string text = formatNumber(pow10(v));
                // A long label would widen the left margin, which all three plots share, so texts
                // over six characters are left out.
                return text.size() > 6 || isAtAxisEnd(v, yRange.lower, yRange.upper) ? QString() : toQString(text);
            },
            magnitude));
    } else {
        magnitude->setTicker(labelTicker([yRange](double v) {
            return isAtAxisEnd(v, yRange.lower, yRange.upper) ? QString() : toQString(levelText(v, axisDigits));
        }));
    }
    magnitude->setRange(yRange);

    auto* phase = plots[phasePlot].rect->axis(QCPAxis::atLeft);
    phase->setLabel(localizedText(localizations, "Phase (°)", "相位 (°)"));
    // Within -190 to 190 a step of 90 puts ticks at -180, -90, 0, 90 and 180.
    phase->setTicker(fixedTicker(90.0, [](double v) { return toQString(formatNumber(v)); }));
    phase->setRange(phaseShown);

    auto* coherence = plots[coherencePlot].rect->axis(QCPAxis::atLeft);
    coherence->setLabel(localizedText(localizations, "Coherence", "相干"));
    coherence->setTicker(fixedTicker(0.2, [](double v) { return toQString(levelText(v, axisDigits)); }));
    coherence->setRange(coherenceShown);

    // Comes last, because it copies the left ranges set above.
    for (auto& shown : plots)
        shown.rect->axis(QCPAxis::atRight)->setRange(shown.rect->axis(QCPAxis::atLeft)->range());
}

void TransferChart::drawCursor()
{
    const std::size_t n = lineCount();
    const bool placed = cursor && *cursor < n;
    const bool onAxis = placed && *cursor >= firstDrawnLine() && *cursor < keys.size();
    const QStringList texts = cursorTexts();
    for (std::size_t i = 0; i < plots.size(); ++i) {
        Plot& shown = plots[i];
        // Left empty when the cursor is off the axis or the value is undefined, and setting it
        // below then removes the previous dot.
        QVector<QCPGraphData> dot;
        if (onAxis) {
            const double key = keys[*cursor];
            // The item is an endless line through its two points, so any two different heights at
            // the same key make a vertical across the whole plot, whatever its value range.
            shown.cursorLine->point1->setCoords(key, 0.0);
            shown.cursorLine->point2->setCoords(key, 1.0);
            if (*cursor < shown.values.size() && isTransferValueDefined(shown.values[*cursor]))
                dot.push_back({key, shown.values[*cursor]});
        }
        shown.cursorLine->setVisible(onAxis);
        shown.dot->data()->set(dot, true);
        shown.readout->setVisible(placed && texts.size() == 4);
        if (placed && texts.size() == 4)
            shown.readout->setText(i == magnitudePlot ? texts[1] + QStringLiteral(" @ ") + texts[0] : texts[i + 1]);
    }
    placeReadouts();
}

// Left or right is decided in plot coordinates, so on a log axis from 10 Hz to 1 kHz the sides
// change at 100 Hz, the middle of the picture. Without a drawable cursor the boxes sit on the
// right.
void TransferChart::placeReadouts()
{
    // On the side away from the cursor, so that the box never hides the dots it reads; the coherence's at the
    // bottom, which a good measurement leaves free.
    const bool cursorRight =
        cursor && *cursor < keys.size() && *cursor >= firstDrawnLine() && keys[*cursor] > builtRange.center();
    for (std::size_t i = 0; i < plots.size(); ++i) {
        const QRect rect = plots[i].rect->rect();
        const bool bottom = i == coherencePlot;
        // The alignment names the corner of the box that sits on its position, so a longer text
        // grows into the plot and not over the frame.
        plots[i].readout->setPositionAlignment((bottom ? Qt::AlignBottom : Qt::AlignTop) |
                                               (cursorRight ? Qt::AlignLeft : Qt::AlignRight));
        const int x = cursorRight ? rect.left() + readoutInset : rect.right() - readoutInset;
        const int y = bottom ? rect.bottom() - readoutInset : rect.top() + readoutInset;
        plots[i].readout->position->setCoords(x, y);
    }
}

// Reads the curve itself and not the plotted values, so on the log scale |H| appears as a plain
// number and not as its exponent. The order of the four texts is fixed, as drawCursor picks them
// by index.
QStringList TransferChart::cursorTexts() const
{
    if (!cursor || *cursor >= lineCount())
        return {};
    const PreferencesStore* preferences = preferencesLoaded ? &getPreferences() : nullptr;
    const std::size_t line = *cursor;
    // The formatter runs only for a defined value, so NaN never reaches the number functions.
    const auto shown = [](double value, auto text) {
        return isTransferValueDefined(value) ? toQString(text(value)) : QStringLiteral("--");
    };
    const auto value = [preferences](double v) { return valueNumber(v, preferences); };
    const auto level = [preferences](double v) { return levelNumber(v, preferences); };
    const std::string& unit = drawn->unit;
    const double magnitude = transferMagnitude(drawn->h[line]);
    QStringList texts;
    texts.push_back(shown(drawn->frequency[line], [&](double f) { return value(f) + " Hz"; }));
    if (scale == TransferMagnitudeScale::log)
        texts.push_back(shown(magnitude, [&](double m) { return unit.empty() ? value(m) : value(m) + " " + unit; }));
    else
        texts.push_back(shown(20.0 * std::log10(magnitude), [&](double db) { return level(db) + " dB"; }));
    texts.push_back(shown(transferPhaseDegrees(drawn->h[line]), [&](double p) { return level(p) + "°"; }));
    const double coherence = line < drawn->coherence.size() ? drawn->coherence[line] : notANumber;
    texts.push_back(shown(coherence, level));
    return texts;
}

QCPRange TransferChart::frequencyRange() const
{
    return plots[coherencePlot].rect->axis(QCPAxis::atBottom)->range();
}

QCPRange TransferChart::magnitudeRange() const
{
    return plots[magnitudePlot].rect->axis(QCPAxis::atLeft)->range();
}

QCPRange TransferChart::phaseRange() const
{
    return plots[phasePlot].rect->axis(QCPAxis::atLeft)->range();
}

QCPRange TransferChart::coherenceRange() const
{
    return plots[coherencePlot].rect->axis(QCPAxis::atLeft)->range();
}

void TransferChart::setCursorLine(std::optional<std::size_t> line)
{
    cursor = line && *line < lineCount() ? line : std::nullopt;
    drawCursor();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void TransferChart::setOnCursorMoved(std::function<void(std::optional<std::size_t>)> moved)
{
    onCursorMoved = std::move(moved);
}

void TransferChart::moveCursorByUser(std::optional<std::size_t> line)
{
    // A drag reports many positions within one line; these neither redraw nor call onCursorMoved.
    if (line == cursor)
        return;
    cursor = line;
    drawCursor();
    plot()->replot(QCustomPlot::rpQueuedReplot);
    // Called last, so that cursorLine already returns the new line inside the callback.
    if (onCursorMoved)
        onCursorMoved(cursor);
}

// Distances are measured in plot coordinates, so nearest means nearest on screen: on a log axis
// with lines at 10 and 100 Hz the change comes at about 32 Hz, not at 55.
std::optional<std::size_t> TransferChart::nearestLine(double pixel) const
{
    const std::size_t n = std::min(lineCount(), keys.size());
    const std::size_t first = firstDrawnLine();
    if (first >= n)
        return std::nullopt;
    // A drag past the frame takes the line at the frame.
    const QRect rect = plots[magnitudePlot].rect->rect();
    const double at =
        plots[magnitudePlot]
            .rect->axis(QCPAxis::atBottom)
            ->pixelToCoord(std::clamp(pixel, static_cast<double>(rect.left()), static_cast<double>(rect.right())));
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(first);
    auto line = static_cast<std::size_t>(std::lower_bound(begin, keys.begin() + static_cast<std::ptrdiff_t>(n), at) -
                                         keys.begin());
    if (line >= n)
        return n - 1;
    // With keys 0, 10, 20 and a position of 15, the search stops at 20 and the tie goes to the
    // lower line, 10. The test against first keeps line - 1 from reaching a line the axis cannot
    // show, or from wrapping below 0.
    if (line > first && at - keys[line - 1] <= keys[line] - at)
        return line - 1;
    return line;
}

void TransferChart::editFrequencyAxis()
{
    const auto edited = showAxisSettingsDialog(this, localizations, localizedText(localizations, "X Axis", "横轴设置"),
                                               xAxis, true, drawnAxisValues);
    if (!edited)
        return;
    // Saved before takeEditedAxis overwrites it. The keys must follow a change of mode before
    // redraw, because rebuild compares them with the range in the new coordinates.
    const AxisMode before = xAxis.mode;
    takeEditedAxis(xAxis, *edited, frequencyContent);
    if (xAxis.mode != before)
        computeKeys();
    if (xAxis.autoScale)
        automaticFrequencyRange();
    redraw();
}

void TransferChart::keyPressEvent(QKeyEvent* event)
{
    const bool left = event->key() == Qt::Key_Left;
    // Without a cursor there is nothing to step, so the arrow keys go to the base class like any
    // other key.
    if (!cursor || (!left && event->key() != Qt::Key_Right)) {
        ChartFrame::keyPressEvent(event);
        return;
    }
    // Accepted even when the cursor is already at either end, so the key does not pass on to the
    // parent widget.
    event->accept();
    guarded([&] {
        const std::size_t line = *cursor;
        if (left && line > firstDrawnLine())
            moveCursorByUser(line - 1);
        else if (!left && line + 1 < lineCount())
            moveCursorByUser(line + 1);
    });
}

void TransferChart::press(QPointF position)
{
    // A tap still waiting would otherwise be placed at the new press, as pressedAt is overwritten
    // next.
    tapTimer.stop();
    pressedAt = position;
    focal = position;
    pressing = Press::tap;
    if (!cursor || *cursor < firstDrawnLine() || *cursor >= keys.size())
        return;
    const double pixel = plots[magnitudePlot].rect->axis(QCPAxis::atBottom)->coordToPixel(keys[*cursor]);
    // With the cursor drawn at pixel 200, a press from 190 to 210 takes it. Outside the three
    // plots the press stays a tap, even in line with the cursor.
    if (std::abs(position.x() - pixel) > touchReach)
        return;
    for (const auto& shown : plots)
        if (shown.rect->rect().contains(position.toPoint()))
            pressing = Press::cursor;
}

void TransferChart::drag(QPointF position)
{
    if (pressing == Press::cursor) {
        moveCursorByUser(nearestLine(position.x()));
        return;
    }
    if (pressing == Press::tap) {
        // A tap that wobbles by a few pixels is still a tap.
        if ((position - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // Falls through to the pan below. focal is still where the press began, so the first step
        // makes up for the distance held back until now.
        pressing = Press::pan;
    }
    // After a pinch has started pressing is none, and further movement does nothing until the next
    // press.
    if (pressing != Press::pan)
        return;
    // The content follows the pointer: the movement is divided by the plot rectangle it moves.
    const auto x = panAxisRange(xAxis, plots[magnitudePlot].rect->width(), position.x() - focal.x());
    // Without a new range focal stays where it is, so the next move is measured from the last step
    // that was applied.
    if (!x)
        return;
    setManualRange(xAxis, *x);
    focal = position;
    redraw();
}

void TransferChart::release()
{
    // The tap is placed from the event loop: a second finger that lands ends the one-finger gesture first,
    // and its pinch then takes the tap back.
    if (pressing == Press::tap)
        tapTimer.start();
    // The waiting tap needs only pressedAt, so the state can be cleared at once.
    pressing = Press::none;
}

void TransferChart::startPinch(QPointF)
{
    tapTimer.stop();
    pressing = Press::none;
    // Kept unchanged for the whole gesture, as pinch works out each range from it and not from the
    // one last drawn.
    pinchStart = {xAxis.min, xAxis.max};
}

void TransferChart::pinch(QPointF position, double xFactor)
{
    // Positions from the low end of the axis in the plot rectangle, where the axis maps its range: the frequency
    // under the pointer stays under it. The value axes keep their own ranges.
    const QRect rect = plots[magnitudePlot].rect->rect();
    // xFactor is applied to the range at the start of the pinch, so it has to be the total since
    // then and not a step; rounding does not add up over many updates.
    const auto x = zoomAxisRange(pinchStart, xAxis.mode, rect.width(), position.x() - rect.left(), xFactor);
    if (!x)
        return;
    setManualRange(xAxis, *x);
    redraw();
}

void TransferChart::automaticAxes()
{
    // A double click with the automatic range already on needs no redraw, because takeCurve keeps
    // that range current.
    if (xAxis.autoScale)
        return;
    xAxis.autoScale = true;
    automaticFrequencyRange();
    redraw();
}

} // namespace sonvarex::ui

#include "moc_TransferChart.cpp"
