/*
 * Draws levels over time and frequency as colour maps, one lane per input for a stored record and
 * a single lane for a live spectrogram. A record is drawn once by setRecord, while live data is
 * polled by refresh, which adds the frames that arrived since the last call. Both paths add lanes,
 * size the grid with layOutGrid, fill cells through setCells, then call placeAxes and applyScale,
 * in that order, because each step reads what the one before stored. Live columns sit in a ring of
 * slots, so a column's place on the time axis differs from its place in the cell array. The cursor
 * text is read back from the same cells that were handed to the map.
 */
#include "charts/SpectrogramChart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "charts/ChartInput.h"
#include "charts/ChartSeries.h"
#include "charts/LabelTicker.h"
#include "charts/RecordMarkColours.h"
#include "charts/SpectrogramColorMap.h"
#include "charts/SpectrogramSettingsDialog.h"
#include "engine/record/RecordSpectrogramJob.h"
#include "model/AnalysisSettings.h"
#include "model/Console.h"
#include "model/NumberText.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

// Stands for an empty cell. Minus infinity loses to any real level in std::max, and std::isfinite
// tells it apart when the automatic top or the cursor text is worked out.
constexpr float noLevel = -std::numeric_limits<float>::infinity();
// A frame that ends within this share of a column of its edge does not reach into the next column: frames back
// to back one column long each fill one column.
constexpr double edgeTolerance = 1e-6;

} // namespace

SpectrogramChart::SpectrogramChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { refresh(); }, parent)
{
    addTool(ChartTool::levelScale, [this] { editViewSettings(); });
    auto* chart = plot();
    scale = new QCPColorScale(chart);
    scale->setType(QCPAxis::atRight);
    scale->setBarWidth(12);
    // The maps take the scale's palette once they join it.
    scale->setGradient(perceptualGradient());
    // The level range comes from the settings through applyScale, so the colour bar does not let
    // the mouse change it behind their back.
    scale->setRangeDrag(false);
    scale->setRangeZoom(false);
    scale->axis()->setTicker(labelTicker([](double v) { return toQString(levelText(v, axisDigits)); }));
    chart->plotLayout()->addElement(0, 1, scale);
    // The shared margin group gives the colour bar the same top and bottom margins as the first
    // axis rect, so the two line up.
    auto* group = new QCPMarginGroup(chart);
    chart->axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    scale->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    chart->xAxis->setTicker(labelTicker([](double v) { return toQString(formatNumber(v)); }));
    setUnitText(QStringLiteral("s"));
    connect(input(), &ChartInput::hovered, this, &SpectrogramChart::hover);
    connect(input(), &ChartInput::panStarted, this, &SpectrogramChart::hover);
    // Forgetting the position matters as much as hiding the tooltip: refresh would otherwise show
    // it again with the next live frame.
    connect(input(), &ChartInput::hoverLeft, this, [this] {
        hovered.reset();
        hideTooltip();
    });
    replotWhenLogLabelsAreStale(chart);
    // Gives the colour scale its range before there is data; with no lanes the top comes from the
    // settings or from the scale's present range.
    applyScale();
}

// The refresh callback uses members of this class, which are destroyed before the base class is,
// so refreshing is stopped here while they still exist.
SpectrogramChart::~SpectrogramChart()
{
    stopRefresh();
}

// Null for a lane index out of range. The map belongs to the plot, and clearLanes removes it, so
// the pointer must not be kept across setLive or setRecord.
SpectrogramColorMap* SpectrogramChart::colorMap(int lane) const
{
    return lane >= 0 && lane < laneCount() ? lanes[static_cast<std::size_t>(lane)].map : nullptr;
}

QCPRange SpectrogramChart::levelRange() const
{
    return scale->dataRange();
}

// A record of known length ends there, even inside its last column. Otherwise the range covers the
// whole grid, for live data also the columns that are still empty.
QCPRange SpectrogramChart::timeRange() const
{
    return {startTime, recordSeconds ? *recordSeconds : startTime + columns * columnSeconds};
}

QCPRange SpectrogramChart::frequencyRange() const
{
    return rows ? QCPRange(rows->min, rows->max) : QCPRange();
}

// Before the first layout the axis rect can have no height, so the widget's height stands in. The
// result is at least 1.
int SpectrogramChart::pixelRows() const
{
    const int height = plot()->axisRect()->rect().height();
    return std::max(1, height > 0 ? height : plot()->height());
}

int SpectrogramChart::pixelColumns() const
{
    const int width = plot()->axisRect()->rect().width();
    return std::max(1, width > 0 ? width : plot()->width());
}

// Does not call onEdited: that is left to editViewSettings, so an owner can pass settings in
// without getting them back.
void SpectrogramChart::setViewSettings(const SpectrogramViewSettings& given)
{
    settings = given;
    applyScale();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrogramChart::setOnEdited(std::function<void(const SpectrogramViewSettings&)> action)
{
    onEdited = std::move(action);
}

void SpectrogramChart::editViewSettings()
{
    const auto edited = editSpectrogramViewSettings(this, localizations, settings, live != nullptr || lanes.empty(),
                                                    scale->dataRange().upper);
    if (!edited)
        return;
    settings = *edited;
    applyScale();
    plot()->replot(QCustomPlot::rpQueuedReplot);
    if (onEdited)
        onEdited(settings);
}

// Removes marks and maps before the axis rects they are drawn on. Lane 0 uses the plot's own axis
// rect, which stays; the others' rects go, and simplify closes the grid rows they leave. Resetting
// lanesTickered makes placeAxes set tickers on the lanes added next. The rows and columns members
// are left alone, so callers reset them.
void SpectrogramChart::clearLanes()
{
    auto* chart = plot();
    for (QCPAbstractItem* item : markItems)
        chart->removeItem(item);
    markItems.clear();
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        chart->removePlottable(lanes[i].map);
        if (i > 0)
            chart->plotLayout()->remove(lanes[i].rect);
    }
    chart->plotLayout()->simplify();
    lanes.clear();
    lanesTickered = 0;
}

// The first lane takes over the plot's own axis rect; later ones get a new rect in the next row of
// column 0, as column 1 holds the colour scale. The new lane has no cells until layOutGrid runs.
// Use the returned reference before adding another lane, as setRecord does.
SpectrogramChart::Lane& SpectrogramChart::addLane()
{
    auto* chart = plot();
    Lane lane;
    if (lanes.empty()) {
        lane.rect = chart->axisRect();
    } else {
        // Below the others, framed and spaced as the first.
        const QCPAxisRect* first = chart->axisRect();
        lane.rect = new QCPAxisRect(chart, true);
        lane.rect->setAutoMargins(first->autoMargins());
        lane.rect->setMargins(first->margins());
        for (auto type : {QCPAxis::atBottom, QCPAxis::atLeft, QCPAxis::atTop, QCPAxis::atRight}) {
            lane.rect->axis(type)->setBasePen(QPen(Qt::black, 1));
            lane.rect->axis(type)->setVisible(true);
        }
        for (auto type : {QCPAxis::atTop, QCPAxis::atRight}) {
            lane.rect->axis(type)->setTicks(false);
            lane.rect->axis(type)->setTickLabels(false);
        }
        chart->plotLayout()->addElement(static_cast<int>(lanes.size()), 0, lane.rect);
    }
    lane.map = new SpectrogramColorMap(lane.rect->axis(QCPAxis::atBottom), lane.rect->axis(QCPAxis::atLeft));
    lane.map->setColorScale(scale);
    lanes.push_back(std::move(lane));
    return lanes.back();
}

// In log mode the value axis holds the exponent, so 1000 Hz lies at 3, and hz must be above 0. The
// mode is read from rows, which therefore has to be set first.
double SpectrogramChart::frequencyCoord(double hz) const
{
    return rows && rows->mode == AxisMode::log ? std::log10(hz) : hz;
}

// Sizes and empties the grid of the lanes that exist now, so lanes must be added beforehand.
// Ranges are half a cell short at each end: 0 to 1000 Hz in 100 rows gives 10 Hz cells with
// centres from 5 to 995. The time range is in column numbers until placeAxes turns it into
// seconds.
void SpectrogramChart::layOutGrid(int columnCount, const SpectrogramRows& given)
{
    rows = given;
    columns = columnCount;
    const double low = frequencyCoord(given.min);
    const double high = frequencyCoord(given.max);
    const double rowHeight = (high - low) / given.count;
    for (Lane& lane : lanes) {
        // The map's ranges are of the cells' centres.
        lane.map->setGrid(columns, given.count, QCPRange(0.5, columns - 0.5),
                          QCPRange(low + rowHeight / 2, high - rowHeight / 2));
        lane.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(given.count), noLevel);
        lane.columnHighest.assign(static_cast<std::size_t>(columns), noLevel);
    }
}

// Writes one column to the lane's cells and to the map. With keepHigher each cell keeps the
// greater of the old and new level, so frames that share a column leave their peak: -60 followed
// by -40 reads -40. Without it the column is replaced. The column is a slot number for live data,
// and levels must hold rows->count values.
void SpectrogramChart::setCells(Lane& lane, int column, const float* levels, bool keepHigher)
{
    const auto count = static_cast<std::size_t>(rows->count);
    float* cells = lane.cells.data() + static_cast<std::size_t>(column) * count;
    float highest = keepHigher ? lane.columnHighest[static_cast<std::size_t>(column)] : noLevel;
    for (std::size_t r = 0; r < count; ++r) {
        // NaN becomes an empty cell, as comparisons with NaN are false and would make the maxima
        // below depend on the order of their arguments.
        const float level = std::isnan(levels[r]) ? noLevel : levels[r];
        cells[r] = keepHigher ? std::max(cells[r], level) : level;
        highest = std::max(highest, cells[r]);
    }
    lane.columnHighest[static_cast<std::size_t>(column)] = highest;
    lane.map->setColumn(column, std::span<const float>(cells, count));
}

// Resets the column's highest level together with its cells; otherwise a loud column that has left
// the window would go on holding up the automatic top.
void SpectrogramChart::clearColumn(Lane& lane, int column)
{
    const auto count = static_cast<std::size_t>(rows->count);
    float* cells = lane.cells.data() + static_cast<std::size_t>(column) * count;
    std::fill(cells, cells + count, noLevel);
    lane.columnHighest[static_cast<std::size_t>(column)] = noLevel;
    lane.map->setColumn(column, std::span<const float>(cells, count));
}

void SpectrogramChart::applyScale()
{
    double top = 0.0;
    if (settings.top) {
        top = *settings.top;
    } else {
        // The per-column maxima spare a scan of the cells. The highest is rounded up to a whole
        // step, so small changes do not move the scale: with a step of 10, a highest level of -23
        // gives a top of -20, and a settings range of 80 then spans -100 to -20.
        float highest = noLevel;
        for (const Lane& lane : lanes)
            for (const float level : lane.columnHighest)
                highest = std::max(highest, level);
        // Without a level yet the scale stays where it is.
        top = std::isfinite(highest) ? std::ceil(highest / automaticTopStep) * automaticTopStep
                                     : (scale->dataRange().upper != scale->dataRange().lower ? scale->dataRange().upper
                                                                                             : 0.0);
    }
    const QCPRange range(top - settings.range, top);
    // The same range changes nothing: only a new one recolours every cell.
    if (scale->dataRange() != range)
        scale->setDataRange(range);
    for (Lane& lane : lanes)
        if (lane.map->dataRange() != range)
            lane.map->setLevelScale(top, settings.range);
}

// Moves the maps and axes to the current startTime, so refresh calls it whenever the live window
// may have moved. Does nothing before layOutGrid has set the rows.
void SpectrogramChart::placeAxes()
{
    if (!rows)
        return;
    const bool logY = rows->mode == AxisMode::log;
    const QCPRange keys(startTime, startTime + columns * columnSeconds);
    const QCPRange values(frequencyCoord(rows->min), frequencyCoord(rows->max));
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        Lane& lane = lanes[i];
        // Cell centres again, now in seconds: 100 columns of 0.1 s from 5 s cover 5 to 15, so the
        // centres run from 5.05 to 14.95.
        lane.map->data()->setKeyRange(QCPRange(keys.lower + columnSeconds / 2, keys.upper - columnSeconds / 2));
        for (auto type : {QCPAxis::atBottom, QCPAxis::atTop})
            lane.rect->axis(type)->setRange(timeRange());
        for (auto type : {QCPAxis::atLeft, QCPAxis::atRight})
            lane.rect->axis(type)->setRange(values);
        QCPAxis* left = lane.rect->axis(QCPAxis::atLeft);
        const auto label = [values, logY](double v) {
            // Log coordinates are turned back into Hz for the text, so 3 reads as 1000. Labels
            // longer than six characters and those at the axis ends are left blank.
            const std::string text = formatNumber(logY ? pow10(v) : v);
            return text.size() > 6 || isAtAxisEnd(v, values.lower, values.upper) ? QString() : toQString(text);
        };
        const bool wasLog = dynamic_cast<const LogAxisTicker*>(left->ticker().data()) != nullptr;
        if (wasLog != logY || i >= lanesTickered)
            left->setTicker(logY ? logTicker(label, left) : labelTicker(label));
        if (i > 0)
            lane.rect->axis(QCPAxis::atBottom)->setTicker(plot()->xAxis->ticker());
    }
    lanesTickered = lanes.size();
}

// Given the spectrogram already shown, by pointer and not by content, it updates the title and
// unit and keeps the drawn columns. Otherwise the grid, ring and frame count start afresh, and
// refresh draws the held frames at once instead of waiting for the next period.
void SpectrogramChart::setLive(std::shared_ptr<const Spectrogram> spectrogram, const std::string& title,
                               const std::string& unit)
{
    setTitleText(toQString(title));
    levelUnit = toQString(unit);
    scale->axis()->setLabel(levelUnit);
    if (spectrogram == live && !lanes.empty())
        return;
    live = std::move(spectrogram);
    recordSeconds.reset();
    clearLanes();
    rows.reset();
    columns = 0;
    ring.clear();
    drawn = 0;
    refresh();
}

void SpectrogramChart::setRecord(const RecordSpectrogram& record, const SpectrogramRows& given,
                                 const std::vector<int>& inputs, const std::vector<std::string>& names,
                                 const std::string& title, const std::string& unit)
{
    // Without a live source refresh returns at once, so the timer leaves the record's picture
    // alone.
    live = nullptr;
    setTitleText(toQString(title));
    levelUnit = toQString(unit);
    scale->axis()->setLabel(levelUnit);
    clearLanes();
    rows.reset();
    columns = 0;
    startTime = 0.0;
    // Frame k of F lies in column floor(k C / F): every column spans F / C frames, which framesPerColumn rounds
    // up, so the time the record's frames cover gives the columns' width. The axis ends with the record: the
    // last frame's padding past it is not shown.
    columnSeconds = record.columnSeconds > 0.0 ? record.columnSeconds
                    : record.seconds > 0.0 && record.columns > 0
                        ? record.seconds / record.columns
                        : static_cast<double>(record.framesPerColumn) * record.frameSeconds;
    recordSeconds.reset();
    if (record.seconds > 0.0)
        recordSeconds = record.seconds;
    std::vector<int> shown;
    for (const int input : inputs)
        if (input >= 0 && static_cast<std::size_t>(input) < record.levels.size())
            shown.push_back(input);
    // A record that cannot be laid out leaves the chart without lanes, and the replot takes the
    // previous picture off the screen. The negated comparison also catches a NaN column width.
    if (shown.empty() || record.columns < 1 || record.rows != given.count || !(columnSeconds > 0.0)) {
        plot()->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Lane& lane = addLane();
        if (i < names.size())
            lane.rect->axis(QCPAxis::atLeft)->setLabel(toQString(names[i]));
    }
    layOutGrid(record.columns, given);
    const auto count = static_cast<std::size_t>(given.count);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& levels = record.levels[static_cast<std::size_t>(shown[i])];
        // An input with too few levels keeps its lane, which stays empty, so the lanes below do
        // not move up.
        if (levels.size() < static_cast<std::size_t>(record.columns) * count)
            continue;
        for (int c = 0; c < record.columns; ++c)
            setCells(lanes[i], c, levels.data() + static_cast<std::size_t>(c) * count, false);
    }
    placeAxes();
    applyScale();
    drawMarks();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

// Times are in seconds on the time axis. They are stored because clearLanes removes the drawn
// items, and setRecord draws them again from here.
void SpectrogramChart::setMarks(const std::vector<double>& lines, std::optional<std::pair<double, double>> span)
{
    markLines = lines;
    markSpan = span;
    drawMarks();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrogramChart::drawMarks()
{
    auto* chart = plot();
    for (QCPAbstractItem* item : markItems)
        chart->removeItem(item);
    markItems.clear();
    for (const Lane& lane : lanes) {
        QCPAxis* keys = lane.rect->axis(QCPAxis::atBottom);
        QCPAxis* values = lane.rect->axis(QCPAxis::atLeft);
        // The x coordinate is a time, but y is a share of the lane's height from 0 at the top to 1
        // at the bottom, so marks do not depend on the frequency range. The coordinates are set
        // last, as they are read in the types chosen before.
        const auto place = [&](QCPItemPosition* position, double key, double y) {
            position->setAxes(keys, values);
            position->setAxisRect(lane.rect);
            position->setTypeX(QCPItemPosition::ptPlotCoords);
            position->setTypeY(QCPItemPosition::ptAxisRectRatio);
            position->setCoords(key, y);
        };
        // A-B in the waveform's yellow as bars along the lane's top and bottom edges: a veil over the span
        // would change the colours its levels are read by.
        if (markSpan) {
            for (const auto& [top, bottom] : {std::pair{0.0, 0.04}, std::pair{0.96, 1.0}}) {
                auto* band = new QCPItemRect(chart);
                band->setClipAxisRect(lane.rect);
                place(band->topLeft, markSpan->first, top);
                place(band->bottomRight, markSpan->second, bottom);
                band->setBrush(toQColor(selectionYellow));
                band->setPen(Qt::NoPen);
                markItems.push_back(band);
            }
        }
        for (const double time : markLines) {
            auto* line = new QCPItemStraightLine(chart);
            line->setClipAxisRect(lane.rect);
            place(line->point1, time, 0.0);
            place(line->point2, time, 1.0);
            line->setPen(QPen(toQColor(markBlue), 1.5));
            markItems.push_back(line);
        }
    }
}

void SpectrogramChart::setOnPixelRows(std::function<void(int)> action)
{
    onPixelRows = std::move(action);
}

// Brings the chart up to date with the live spectrogram: rebuilds the grid if its shape no longer
// fits, adds the frames counted since drawn, then moves the axes to the ring's window. It replots
// when there were new frames.
void SpectrogramChart::refresh()
{
    if (!live)
        return;
    // The owner is told when the height in pixels has changed, not on each refresh.
    if (onPixelRows && pixelRows() != toldPixelRows) {
        toldPixelRows = pixelRows();
        onPixelRows(toldPixelRows);
    }
    const auto& held = live->columns();
    if (held.empty()) {
        // The source has been emptied while columns are still drawn. The ring's newest column
        // shows whether there is anything to wipe, so an already blank chart is not replotted each
        // period.
        if (ring.newest()) {
            for (Lane& lane : lanes)
                for (int c = 0; c < columns; ++c)
                    clearColumn(lane, c);
            ring.clear();
            drawn = 0;
            plot()->replot(QCustomPlot::rpQueuedReplot);
        }
        return;
    }
    // One column per frame when the window holds fewer frames than pixels, else the frames of a pixel in one.
    const double duration = held.back().duration > 0.0 ? held.back().duration : live->seconds();
    // A 10 s window of 0.05 s frames holds 200 frames: 200 columns on a plot 800 pixels wide. The
    // inner max keeps the clamp's upper bound from falling below leastCells on a very narrow plot,
    // which std::clamp requires.
    const double frames = std::round(live->seconds() / duration);
    const int wanted = static_cast<int>(
        std::clamp(frames, static_cast<double>(leastCells), static_cast<double>(std::max(leastCells, pixelColumns()))));
    const SpectrogramRows& source = live->rows();
    const bool sameRows = rows && rows->count == source.count && rows->min == source.min && rows->max == source.max &&
                          rows->mode == source.mode;
    // A count of added frames below drawn means the source began counting again, so what is drawn
    // no longer belongs to it.
    if (lanes.empty() || !sameRows || wanted != columns || live->seconds() != liveSpan || live->added() < drawn) {
        if (lanes.empty())
            addLane();
        layOutGrid(wanted, source);
        liveSpan = live->seconds();
        columnSeconds = liveSpan / columns;
        ring = SpectrogramColumnRing(columns);
        // Makes each held frame count as new, so the emptied grid is refilled below: with 1000
        // added and 200 held, drawn becomes 800.
        drawn = live->added() - static_cast<std::int64_t>(held.size());
    }
    Lane& lane = lanes.front();
    // Frames can drop out of the source between two refreshes. With 300 added since the last one
    // and 200 held, the 200 still there are drawn.
    const std::int64_t fresh = std::min<std::int64_t>(live->added() - drawn, static_cast<std::int64_t>(held.size()));
    for (std::size_t i = held.size() - static_cast<std::size_t>(fresh); i < held.size(); ++i) {
        const SpectrogramColumn& frame = held[i];
        if (frame.levels.size() < static_cast<std::size_t>(source.count))
            continue;
        // Columns are numbered from time 0, not from the window's start, so a frame's columns stay
        // the same as the window moves. With 0.1 s columns, a 0.1 s frame at 0.3 s divides to just
        // under 3 in floating point; the tolerance puts it in column 3 alone, while one at 0.95 s
        // fills columns 9 and 10.
        const auto first = static_cast<std::int64_t>(std::floor(frame.time / columnSeconds + edgeTolerance));
        const auto last = std::max(
            first, static_cast<std::int64_t>(std::ceil((frame.time + frame.duration) / columnSeconds - edgeTolerance)) - 1);
        // The slots the window moves onto held its oldest columns: they start empty.
        if (const auto entered = ring.advanceTo(last))
            for (std::int64_t a = entered->first; a <= entered->last; ++a)
                clearColumn(lane, ring.slotOf(a));
        // Columns older than the window are skipped, since their slots now hold newer columns.
        for (std::int64_t a = std::max(first, ring.oldest()); a <= last; ++a)
            setCells(lane, ring.slotOf(a), frame.levels.data(), true);
    }
    drawn = live->added();
    if (!ring.newest())
        return;
    // Drawn cells stay in their slots. The window moves by changing the start time and telling the
    // map which slot comes first, so no column has to be copied.
    startTime = static_cast<double>(ring.oldest()) * columnSeconds;
    lane.map->setFirstColumn(ring.slotAt(0));
    placeAxes();
    applyScale();
    if (fresh > 0) {
        plot()->replot(QCustomPlot::rpQueuedReplot);
        // The picture has moved under a pointer that may be still, so the tooltip is worked out
        // again for the same position.
        if (hovered)
            hover(*hovered);
    }
}

// The time, frequency and level of the cell under the pointer, or nothing outside the lanes, the
// grid or the record's length. With a start of 5 s and 0.1 s columns, pointing at 7.34 s gives
// offset 23 and shows its centre, 7.35 s.
QStringList SpectrogramChart::cursorLines(QPointF position) const
{
    if (!rows || columns < 1)
        return {};
    for (const Lane& lane : lanes) {
        if (!lane.rect->rect().contains(position.toPoint()))
            continue;
        const double pointed = lane.rect->axis(QCPAxis::atBottom)->pixelToCoord(position.x());
        const double coord = lane.rect->axis(QCPAxis::atLeft)->pixelToCoord(position.y());
        const int row = rows->rowOf(rows->mode == AxisMode::log ? std::pow(10.0, coord) : coord);
        const double offset = std::floor((pointed - startTime) / columnSeconds);
        if (row < 0 || !(offset >= 0.0 && offset < columns) || (recordSeconds && pointed > *recordSeconds))
            return {};
        const auto column = static_cast<std::int64_t>(offset);
        // The cell's centre, not the pointer's: a frame's own when a live frame spans several columns.
        const double hz = rows->centreOf(row);
        double time = startTime + (offset + 0.5) * columnSeconds;
        if (live)
            if (const auto frame = live->columnAt(pointed); frame && frame->duration > columnSeconds)
                time = frame->time + frame->duration / 2.0;
        // The offset counts from the left edge of the picture. For live data the ring turns it
        // into the slot holding that column; a record's columns are stored in order.
        const std::int64_t slot = live ? ring.slotAt(column) : column;
        const float level = lane.cells[static_cast<std::size_t>(slot) * static_cast<std::size_t>(rows->count) +
                                       static_cast<std::size_t>(row)];
        const PreferencesStore* preferences = nullptr;
        // Preferences that cannot be read do not cost the user the tooltip: the error goes to the
        // console and the numbers are formatted with a null pointer in their place.
        try {
            preferences = &getPreferences();
        } catch (const std::exception& e) {
            consoleLine(std::string("Spectrogram cursor: ") + e.what());
        }
        const auto number = [preferences](double v) { return toQString(valueNumber(v, preferences)); };
        return {number(time) + QStringLiteral(" s"), number(hz) + QStringLiteral(" Hz"),
                std::isfinite(level) ? toQString(levelNumber(level, preferences)) + QLatin1Char(' ') + levelUnit
                                     : QStringLiteral("--")};
    }
    return {};
}

void SpectrogramChart::hover(QPointF position)
{
    // Kept even when the position is over no cell, so that refresh can try it again once new
    // columns arrive.
    hovered = position;
    const QStringList lines = cursorLines(position);
    std::vector<TooltipLine> shown;
    for (const QString& line : lines)
        shown.push_back({line, Qt::black});
    showTooltip(shown, position);
}

} // namespace sonvarex::ui

#include "moc_SpectrogramChart.cpp"
