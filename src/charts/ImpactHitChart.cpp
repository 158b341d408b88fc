#include "charts/ImpactHitChart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "charts/AxisArithmetic.h"
#include "charts/ChartSeries.h"
#include "charts/LabelTicker.h"
#include "model/NumberText.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

constexpr double hitNotANumber = std::numeric_limits<double>::quiet_NaN();
const QCPRange hitCoherenceShown(-0.05, 1.05);

QColor hitSignalColor()
{
    return toQColor(channelColor(0));
}

// The windows in the second input colour: drawn over the signal, never mistaken for a second signal.
QColor hitWindowColor()
{
    return toQColor(channelColor(1));
}

QVector<QCPGraphData> hitGraphData(const std::vector<ChartPoint>& points)
{
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& point : points)
        data.push_back({point.x, point.y});
    return data;
}

// A frame of samples reduced to the live charts' columns, x in ms from the frame's start.
std::vector<ChartPoint> hitTimePoints(const std::vector<double>& values, int rate)
{
    const auto n = static_cast<std::int64_t>(values.size());
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> unused;
    decimateMinMax(
        values, n, 0, n, {}, [rate](std::int64_t i) { return rate > 0 ? static_cast<double>(i) * 1000.0 / rate : 0.0; },
        liveChartColumns, [n](std::int64_t i) { return linearPixelColumn(i, n, liveChartColumns); }, points, unused);
    return points;
}

// Lines 1 .. n - 1 (0 Hz has no place on the log axis) reduced to the live charts' log columns.
std::vector<ChartPoint> hitFrequencyPoints(const std::vector<double>& values, const std::vector<double>& frequency)
{
    const auto n = static_cast<std::int64_t>(std::min(values.size(), frequency.size()));
    std::vector<ChartPoint> points;
    if (n < 2)
        return points;
    std::vector<ChartPoint> unused;
    decimateMinMax(
        std::span<const double>(values).subspan(1), n - 1, 1, n, {},
        [&frequency](std::int64_t i) { return log10Clamped(frequency[static_cast<std::size_t>(i)]); },
        liveChartColumns, [n](std::int64_t i) { return logPixelColumn(i, n); }, points, unused);
    return points;
}

QCPItemText* hitCaption(QCustomPlot* chart, QCPAxisRect* rect, const QColor& color)
{
    auto* caption = new QCPItemText(chart);
    caption->setLayer(QStringLiteral("overlay"));
    caption->setClipAxisRect(rect);
    caption->position->setType(QCPItemPosition::ptAxisRectRatio);
    caption->position->setAxisRect(rect);
    caption->setColor(color);
    caption->setBrush(QColor(255, 255, 255, 220));
    caption->setPadding(QMargins(3, 1, 3, 1));
    return caption;
}

} // namespace

ImpactHitChart::ImpactHitChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { refresh(); }, parent)
{
    auto* chart = plot();
    chart->setMinimumHeight(160);
    plots[forcePlot].rect = chart->axisRect();
    plots[responsePlot].rect = addAxisRect(1, 0);
    plots[magnitudePlot].rect = addAxisRect(0, 1);
    plots[coherencePlot].rect = addAxisRect(1, 1);
    chart->plotLayout()->setRowSpacing(2);
    chart->plotLayout()->setColumnSpacing(4);
    // The columns line up under each other whatever width their value labels take.
    for (const auto& column : {std::array{forcePlot, responsePlot}, std::array{magnitudePlot, coherencePlot}}) {
        auto* aligned = new QCPMarginGroup(chart);
        // The right column keeps off the widget's edge as the transfer chart's plots do.
        const int right = column.front() == magnitudePlot ? 12 : 4;
        for (const PlotIndex index : column) {
            auto* rect = plots[index].rect;
            rect->setMinimumMargins(QMargins(40, 0, 0, 0));
            rect->setMargins(QMargins(40, 4, right, 0));
            rect->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
            rect->setMarginGroup(QCP::msLeft | QCP::msRight, aligned);
        }
    }
    for (std::size_t i = 0; i < plots.size(); ++i) {
        Plot& shown = plots[i];
        auto* rect = shown.rect;
        shown.line = chart->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        shown.line->setPen(QPen(hitSignalColor(), 1));
        shown.line->setAntialiased(false);
        const bool time = i == forcePlot || i == responsePlot;
        // The frequencies and times are written once, under the lower plot of each column.
        rect->axis(QCPAxis::atBottom)->setTickLabels(i == responsePlot || i == coherencePlot);
        if (time) {
            shown.window = chart->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            shown.window->setPen(QPen(hitWindowColor(), 1));
            shown.trigger = new QCPItemStraightLine(chart);
            shown.trigger->setLayer(QStringLiteral("grid"));
            shown.trigger->setClipAxisRect(rect);
            shown.trigger->setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1, Qt::DashLine));
            for (auto* end : {shown.trigger->point1, shown.trigger->point2})
                end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            shown.trigger->setVisible(false);
        }
        shown.caption = hitCaption(chart, rect, hitSignalColor());
    }
    // Captions where the signals leave room: the hit and its decay start at the left of the time plots; |H| of a
    // structure rises from the low frequencies, the coherence of a good test stays at the top.
    plots[forcePlot].caption->position->setCoords(1.0, 0.0);
    plots[forcePlot].caption->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    plots[responsePlot].caption->position->setCoords(1.0, 0.0);
    plots[responsePlot].caption->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    plots[magnitudePlot].caption->position->setCoords(0.0, 0.0);
    plots[magnitudePlot].caption->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    plots[coherencePlot].caption->position->setCoords(0.0, 1.0);
    plots[coherencePlot].caption->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    replotWhenLogLabelsAreStale(chart);
    redraw();
}

ImpactHitChart::~ImpactHitChart()
{
    stopRefresh();
}

void ImpactHitChart::setSource(std::function<ImpactHitPtr()> given)
{
    source = std::move(given);
}

void ImpactHitChart::setUnits(std::string force, std::string response)
{
    if (force == forceUnit && response == responseUnit)
        return;
    forceUnit = std::move(force);
    responseUnit = std::move(response);
    redraw();
}

void ImpactHitChart::setMagnitudeScale(TransferMagnitudeScale given)
{
    if (given == scale)
        return;
    scale = given;
    redraw();
}

void ImpactHitChart::refresh()
{
    ImpactHitPtr next = source ? source() : nullptr;
    if (next == drawn)
        return;
    drawn = std::move(next);
    redraw();
}

double ImpactHitChart::triggerTime() const
{
    if (!drawn || drawn->rate <= 0)
        return hitNotANumber;
    return static_cast<double>(drawn->trigger) * 1000.0 / drawn->rate;
}

double ImpactHitChart::triggerLineTime(PlotIndex index) const
{
    const QCPItemStraightLine* line = plots[index].trigger;
    return line && line->visible() ? line->point1->key() : hitNotANumber;
}

QString ImpactHitChart::captionText(PlotIndex index) const
{
    return plots[index].caption->text();
}

void ImpactHitChart::redraw()
{
    const AppLocalizations& l = localizations;
    setTitleText(localizedText(l, "Newest hit", "最新锤击"));
    setUnitText({});
    static const std::vector<double> none;
    drawTime(plots[forcePlot], drawn ? drawn->force : none, drawn ? drawn->forceWindow : none);
    drawTime(plots[responsePlot], drawn ? drawn->response : none, drawn ? drawn->responseWindow : none);
    const auto withUnit = [](const QString& words, const std::string& unit) {
        return unit.empty() ? words : words + QStringLiteral(" (") + toQString(unit) + QStringLiteral(")");
    };
    plots[forcePlot].caption->setText(withUnit(localizedText(l, "Force", "力"), forceUnit) +
                                      localizedText(l, ", force window", "，力窗"));
    plots[responsePlot].caption->setText(withUnit(localizedText(l, "Response", "响应"), responseUnit) +
                                         localizedText(l, ", exponential window", "，指数窗"));
    plots[responsePlot].rect->axis(QCPAxis::atBottom)->setLabel(localizedText(l, "Time (ms)", "时间 (ms)"));
    drawFrequency();
    plot()->replot(QCustomPlot::rpQueuedReplot);
}

void ImpactHitChart::drawTime(Plot& shown, const std::vector<double>& values, const std::vector<double>& window)
{
    const int rate = drawn ? drawn->rate : 0;
    const std::vector<ChartPoint> signal = hitTimePoints(values, rate);
    double peak = 0.0;
    for (const double value : values)
        if (std::isfinite(value))
            peak = std::max(peak, std::abs(value));
    std::vector<double> scaled(window.size());
    for (std::size_t i = 0; i < window.size(); ++i)
        scaled[i] = window[i] * peak;
    const std::vector<ChartPoint> windowPoints = hitTimePoints(scaled, rate);
    shown.line->data()->set(hitGraphData(signal), true);
    shown.window->data()->set(hitGraphData(windowPoints), true);

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const auto* points : {&signal, &windowPoints})
        for (const ChartPoint& point : *points)
            if (std::isfinite(point.y)) {
                lowest = std::min(lowest, point.y);
                highest = std::max(highest, point.y);
            }
    const AxisRange y = std::isfinite(lowest) ? paddedTimeRange(lowest, highest) : AxisRange{-1.0, 1.0};
    const double length = rate > 0 && !values.empty() ? static_cast<double>(values.size()) * 1000.0 / rate : 1.0;
    auto* bottom = shown.rect->axis(QCPAxis::atBottom);
    auto* left = shown.rect->axis(QCPAxis::atLeft);
    bottom->setRange(0.0, length);
    left->setRange(y.min, y.max);
    shown.rect->axis(QCPAxis::atTop)->setRange(bottom->range());
    shown.rect->axis(QCPAxis::atRight)->setRange(left->range());
    const auto label = [](double v) { return toQString(formatNumber(v)); };
    bottom->setTicker(labelTicker(label));
    left->setTicker(labelTicker([y](double v) { return isAtAxisEnd(v, y.min, y.max) ? QString() : toQString(formatNumber(v)); }));
    left->ticker()->setTickCount(3);

    const double at = triggerTime();
    shown.trigger->setVisible(std::isfinite(at));
    if (std::isfinite(at)) {
        shown.trigger->point1->setCoords(at, 0.0);
        shown.trigger->point2->setCoords(at, 1.0);
    }
}

void ImpactHitChart::drawFrequency()
{
    const TransferCurvePtr curve = drawn ? drawn->curve : nullptr;
    static const std::vector<double> none;
    const std::vector<double>& frequency = curve ? curve->frequency : none;
    std::vector<double> magnitudes;
    std::vector<double> coherences;
    if (curve) {
        const std::size_t n = std::min(curve->h.size(), curve->frequency.size());
        magnitudes.resize(n);
        coherences.assign(n, hitNotANumber);
        for (std::size_t i = 0; i < n; ++i) {
            magnitudes[i] = transferMagnitudeCoordinate(curve->h[i], scale);
            if (i < curve->coherence.size() && isTransferValueDefined(curve->coherence[i]))
                coherences[i] = curve->coherence[i];
        }
    }
    const std::vector<ChartPoint> magnitudePoints = hitFrequencyPoints(magnitudes, frequency);
    plots[magnitudePlot].line->data()->set(hitGraphData(magnitudePoints), true);
    plots[coherencePlot].line->data()->set(hitGraphData(hitFrequencyPoints(coherences, frequency)), true);

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const ChartPoint& point : magnitudePoints)
        if (std::isfinite(point.y)) {
            lowest = std::min(lowest, point.y);
            highest = std::max(highest, point.y);
        }
    const QCPRange magnitudeRange = transferMagnitudeRange(lowest, highest, scale);
    const std::size_t n = frequency.size();
    const bool usable = n >= 2 && frequency[1] > 0.0 && std::isfinite(frequency[n - 1]);
    const QCPRange xRange(log10Clamped(usable ? frequency[1] : 1.0), log10Clamped(usable ? frequency[n - 1] : 1000.0));
    const auto bottomLabel = [xRange](double v) {
        return isAtAxisEnd(v, xRange.lower, xRange.upper) ? QString() : toQString(formatNumber(pow10(v)));
    };
    for (const PlotIndex index : {magnitudePlot, coherencePlot}) {
        auto* rect = plots[index].rect;
        auto* bottom = rect->axis(QCPAxis::atBottom);
        bottom->setRange(xRange);
        rect->axis(QCPAxis::atTop)->setRange(xRange);
        bottom->setTicker(logTicker(bottomLabel, bottom));
    }
    plots[coherencePlot].rect->axis(QCPAxis::atBottom)->setLabel(localizedText(localizations, "Frequency (Hz)", "频率 (Hz)"));

    const bool logY = scale == TransferMagnitudeScale::log;
    auto* magnitude = plots[magnitudePlot].rect->axis(QCPAxis::atLeft);
    magnitude->setRange(magnitudeRange);
    if (logY)
        magnitude->setTicker(logTicker(
            [magnitudeRange](double v) {
                const std::string text = formatNumber(pow10(v));
                return text.size() > 6 || isAtAxisEnd(v, magnitudeRange.lower, magnitudeRange.upper) ? QString()
                                                                                                     : toQString(text);
            },
            magnitude));
    else
        magnitude->setTicker(labelTicker([magnitudeRange](double v) {
            return isAtAxisEnd(v, magnitudeRange.lower, magnitudeRange.upper) ? QString()
                                                                              : toQString(levelText(v, axisDigits));
        }));
    auto* coherence = plots[coherencePlot].rect->axis(QCPAxis::atLeft);
    coherence->setRange(hitCoherenceShown);
    coherence->setTicker(fixedTicker(0.5, [](double v) { return toQString(levelText(v, axisDigits)); }));
    for (const PlotIndex index : {magnitudePlot, coherencePlot})
        plots[index].rect->axis(QCPAxis::atRight)->setRange(plots[index].rect->axis(QCPAxis::atLeft)->range());

    const std::string unit = curve ? curve->unit : std::string();
    plots[magnitudePlot].caption->setText(
        localizedText(localizations, "|H| of the hit", "本次锤击的 |H|") +
        (unit.empty() ? QString() : QStringLiteral(" (") + toQString(unit) + QStringLiteral(")")) +
        (logY ? QString() : QStringLiteral(" dB")));
    plots[coherencePlot].caption->setText(localizedText(localizations, "Coherence so far", "目前的相干"));
}

} // namespace sonvarex::ui

#include "moc_ImpactHitChart.cpp"
