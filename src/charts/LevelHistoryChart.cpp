#include "charts/LevelHistoryChart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "charts/AxisArithmetic.h"
#include "charts/ChartInput.h"
#include "charts/LabelTicker.h"
#include "model/Console.h"
#include "model/ElapsedTime.h"
#include "model/EnumerationLabels.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

constexpr ChartColor slowColor{0x00, 0x89, 0x7B};
constexpr ChartColor equivalentColor{0x42, 0x42, 0x42};
constexpr ChartColor fastMaxColor{0x8E, 0x24, 0xAA};

// The graphs in drawing order: the steps under the curves.
enum Graph { equivalentGraph, fastMaxGraph, slowGraph, fastGraph, graphCount };

// The position of the first reading at or after the time; the readings' times only grow.
std::size_t firstReadingFrom(const LevelHistory& history, double time)
{
    std::size_t low = 0;
    std::size_t high = history.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (history.at(middle).time < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The interval of the run that holds the time, among those still held.
const SurveyInterval* intervalAt(const NoiseSurvey& survey, double time)
{
    const auto& intervals = survey.intervals();
    if (intervals.empty() || survey.intervalSeconds() <= 0 || !std::isfinite(time) || time < 0.0)
        return nullptr;
    const auto index = static_cast<std::int64_t>(std::floor(time / survey.intervalSeconds()));
    const std::int64_t position = index - intervals.front().index;
    if (position < 0 || position >= static_cast<std::int64_t>(intervals.size()))
        return nullptr;
    return &intervals[static_cast<std::size_t>(position)];
}

template <class Action>
void guarded(const Action& action)
{
    guardedChartAction("History chart", action);
}

const PreferencesStore* preferencesOrNone()
{
    try {
        return &getPreferences();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

LevelHistoryChart::LevelHistoryChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { guarded([&] { refresh(); }); }, parent)
{
    auto* chart = plot();
    for (int g = 0; g < graphCount; ++g)
        chart->addGraph(chart->xAxis, chart->yAxis);
    auto* ticker = new QCPAxisTickerTime;
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    chart->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(ticker));
    setUnitText(QStringLiteral("h:m:s"));

    connect(input(), &ChartInput::panStarted, this, [this](QPointF at) { panFocal = at; });
    connect(input(), &ChartInput::panMoved, this, [this](QPointF at) {
        guarded([&] { panTime(at.x() - panFocal.x()); });
        panFocal = at;
    });
    connect(input(), &ChartInput::pinchStarted, this, [this](QPointF) { startZoom(); });
    connect(input(), &ChartInput::pinchUpdated, this, [this](QPointF at, double xFactor, double) {
        guarded([&] { zoomTime(at.x() - plot()->axisRect()->rect().left(), xFactor); });
    });
    connect(input(), &ChartInput::doubleClicked, this, [this] { guarded([&] { followRun(); }); });
    connect(input(), &ChartInput::hovered, this, [this](QPointF at) { guarded([&] { hover(at); }); });
    connect(input(), &ChartInput::hoverLeft, this, [this] { hideTooltip(); });
    draw();
}

LevelHistoryChart::~LevelHistoryChart()
{
    stopRefresh();
}

void LevelHistoryChart::setSurvey(const NoiseSurvey* given, int inputIndex, AcousticWeightingMode mode, bool slow)
{
    if (given != survey)
        axis.autoScale = true;
    survey = given;
    colourInput = inputIndex;
    weighting = mode;
    showSlow = slow;
    refresh();
}

double LevelHistoryChart::plotWidth() const
{
    return std::max(1, plot()->axisRect()->width());
}

void LevelHistoryChart::refresh()
{
    const LevelHistory* history = survey ? &survey->history() : nullptr;
    if (axis.autoScale) {
        const double end = history && history->size() > 0 ? history->at(history->size() - 1).time : 0.0;
        axis.max = std::max(shownSpan, end);
        axis.min = axis.max - shownSpan;
    }
    const Drawn now{survey, survey ? survey->run() : -1, history ? history->last() : -1,
                    survey ? survey->finishedCount() : -1, axis.min, axis.max, showSlow};
    if (now == drawn)
        return;
    drawn = now;
    shown = {};
    shown.time = {axis.min, axis.max};
    if (!survey) {
        draw();
        return;
    }
    shown.title = std::string(localized(localizations, "History", "历史")) + " (" + survey->label() + ")";

    // The readings from the one before the axis's start to the one after its end, so the curves reach its edges.
    std::size_t from = firstReadingFrom(*history, axis.min);
    from = from > 0 ? from - 1 : 0;
    const std::size_t to = std::min(history->size(), firstReadingFrom(*history, axis.max) + 1);
    const auto curve = [&](double LevelHistory::Reading::*level) {
        values.clear();
        for (std::size_t i = from; i < to; ++i)
            values.push_back(history->at(i).*level);
        const auto count = static_cast<std::int64_t>(values.size());
        std::vector<ChartPoint> points;
        std::vector<ChartPoint> unused;
        decimateMinMax(
            values, count, 0, count, {},
            [&](std::int64_t i) { return history->at(from + static_cast<std::size_t>(i)).time; }, liveChartColumns,
            [count](std::int64_t i) { return linearPixelColumn(i, count, liveChartColumns); }, points, unused);
        return points;
    };
    shown.fast.points = curve(&LevelHistory::Reading::fast);
    shown.fast.color = channelColor(colourInput);
    if (showSlow) {
        shown.slow.points = curve(&LevelHistory::Reading::slow);
        shown.slow.color = slowColor;
    }
    // The intervals are aligned to the run's start and whole: the k-th spans k T to (k + 1) T.
    const double length = survey->intervalSeconds();
    for (const SurveyInterval& interval : survey->intervals()) {
        const double start = static_cast<double>(interval.index) * length;
        if (start + length < axis.min || start > axis.max)
            continue;
        shown.equivalent.points.push_back({start, interval.equivalentLevel});
        shown.equivalent.points.push_back({start + length, interval.equivalentLevel});
        shown.fastMax.points.push_back({start, interval.fastMax});
        shown.fastMax.points.push_back({start + length, interval.fastMax});
    }
    shown.equivalent.color = equivalentColor;
    shown.equivalent.width = 2.0;
    shown.fastMax.color = fastMaxColor;

    // The levels fit what the time axis shows; silence (no finite level) leaves the empty view's.
    std::optional<AxisRange> levels;
    for (const LineSeries* series : {&shown.fast, &shown.slow, &shown.equivalent, &shown.fastMax})
        for (const ChartPoint& point : series->points) {
            if (point.x < axis.min || point.x > axis.max || !std::isfinite(point.y))
                continue;
            if (!levels)
                levels = AxisRange{point.y, point.y};
            levels->min = std::min(levels->min, point.y);
            levels->max = std::max(levels->max, point.y);
        }
    if (levels)
        shown.level = paddedTimeRange(levels->min, levels->max);
    draw();
}

void LevelHistoryChart::draw()
{
    setTitleText(toQString(shown.title));
    auto* chart = plot();
    const LineSeries* series[graphCount] = {&shown.equivalent, &shown.fastMax, &shown.slow, &shown.fast};
    for (int g = 0; g < graphCount; ++g) {
        QVector<QCPGraphData> data;
        data.reserve(static_cast<qsizetype>(series[g]->points.size()));
        for (const ChartPoint& point : series[g]->points)
            data.push_back({point.x, point.y});
        auto* graph = chart->graph(g);
        graph->data()->set(data, true);
        QPen pen(toQColor(series[g]->color), series[g]->width);
        if (g == fastMaxGraph)
            pen.setStyle(Qt::DashLine);
        graph->setPen(pen);
    }
    chart->xAxis->setRange(shown.time.min, shown.time.max);
    const double low = shown.level.min;
    const double high = shown.level.max > low ? shown.level.max : low + 1.0;
    chart->yAxis->setRange(low, high);
    chart->xAxis2->setRange(chart->xAxis->range());
    chart->yAxis2->setRange(chart->yAxis->range());
    const auto leftLabel = [low, high](double v) {
        return isAtAxisEnd(v, low, high) ? QString() : toQString(formatNumber(v));
    };
    const auto interval = gridInterval(low, high);
    chart->yAxis->setTicker(interval ? fixedTicker(*interval, leftLabel) : labelTicker(leftLabel));
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void LevelHistoryChart::panTime(double delta)
{
    const auto moved = panAxisRange(axis, plotWidth(), delta);
    if (!moved)
        return;
    setManualRange(axis, *moved);
    refresh();
}

void LevelHistoryChart::startZoom()
{
    zoomStart = {axis.min, axis.max};
}

void LevelHistoryChart::zoomTime(double position, double factor)
{
    const auto scaled = zoomAxisRange(zoomStart, AxisMode::linear, plotWidth(), position, factor);
    if (!scaled)
        return;
    setManualRange(axis, *scaled);
    refresh();
}

void LevelHistoryChart::followRun()
{
    axis.autoScale = true;
    refresh();
}

std::vector<std::string> LevelHistoryChart::readout(double time) const
{
    if (!survey)
        return {};
    const PreferencesStore* preferences = preferencesOrNone();
    const std::string& unit = survey->label();
    const auto level = [&](const std::string& name, std::optional<double> value) {
        const bool known = value && std::isfinite(*value);
        return name + " " + (known ? levelNumber(*value, preferences) : std::string("--")) + " " + unit;
    };
    const LevelHistory& history = survey->history();
    std::optional<LevelHistory::Reading> reading;
    if (history.size() > 0) {
        std::size_t at = std::min(firstReadingFrom(history, time), history.size() - 1);
        if (at > 0 && std::abs(history.at(at - 1).time - time) <= std::abs(history.at(at).time - time))
            --at;
        reading = history.at(at);
    }
    const SurveyInterval* interval = intervalAt(*survey, time);
    const double clock = std::max(0.0, reading ? reading->time : time);
    std::vector<std::string> lines{
        formatElapsedTime(std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(clock * 1000.0))))};
    lines.push_back(level(soundLevelReadoutLabel(localizations, SoundLevelReadout::LF, weighting),
                          reading ? std::optional<double>(reading->fast) : std::nullopt));
    if (showSlow)
        lines.push_back(level(soundLevelReadoutLabel(localizations, SoundLevelReadout::LS, weighting),
                              reading ? std::optional<double>(reading->slow) : std::nullopt));
    lines.push_back(level(surveyReadoutLabel(localizations, SurveyReadout::intervalLeq, weighting,
                                             survey->intervalSeconds()),
                          interval ? std::optional<double>(interval->equivalentLevel) : std::nullopt));
    lines.push_back(level(soundLevelReadoutLabel(localizations, SoundLevelReadout::LFmax, weighting),
                          interval ? std::optional<double>(interval->fastMax) : std::nullopt));
    return lines;
}

void LevelHistoryChart::hover(QPointF position)
{
    const auto* chart = plot();
    if (!survey || !chart->axisRect()->rect().contains(position.toPoint())) {
        hideTooltip();
        return;
    }
    const std::vector<std::string> texts = readout(chart->xAxis->pixelToCoord(position.x()));
    // The time in black, each level in its line's colour.
    std::vector<QColor> colours{Qt::black, toQColor(shown.fast.color)};
    if (showSlow)
        colours.push_back(toQColor(slowColor));
    colours.push_back(toQColor(equivalentColor));
    colours.push_back(toQColor(fastMaxColor));
    std::vector<TooltipLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i)
        lines.push_back({toQString(texts[i]), i < colours.size() ? colours[i] : QColor(Qt::black)});
    showTooltip(lines, position);
}

} // namespace sonvarex::ui

#include "moc_LevelHistoryChart.cpp"
