#include "charts/TimeChart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "charts/AxisArithmetic.h"
#include "charts/ChartInput.h"
#include "charts/ChartToolButton.h"
#include "charts/LabelTicker.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

// A line drawn as vertical runs of pixels, one for each pixel column it passes through, from the lowest to the
// highest point it reaches there: a tone that fills every column costs one run per column instead of strokes up
// and down it.
class ColumnRunGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        const QColor color = painter->pen().color();
        if (painter->pen().style() == Qt::NoPen || color.alpha() == 0)
            return;
        // Only the columns and rows of the plot area count; the bounds also keep every cast to int defined.
        const QRect area = clipRect();
        const double left = area.left() - 1.0;
        const double right = area.right() + 1.0;
        const auto row = [&area](double y) {
            return static_cast<int>(std::floor(std::clamp(y, area.top() - 1.0, area.bottom() + 1.0) + 0.5));
        };
        QVector<QRect> runs;
        int column = 0;
        int low = 0;
        int high = 0;
        bool open = false;
        const auto close = [&] {
            if (open)
                runs.push_back(QRect(column, low, 1, high - low + 1));
            open = false;
        };
        const auto reach = [&](double x, double y) {
            if (x < left || x > right)
                return;
            const int at = static_cast<int>(std::floor(x));
            if (open && at != column)
                close();
            const int r = row(y);
            if (!open) {
                column = at;
                low = high = r;
                open = true;
            }
            low = std::min(low, r);
            high = std::max(high, r);
        };
        // Each segment adds its height at every column edge it crosses inside the area, in the direction it
        // runs, so the runs join up as the line does.
        const auto segment = [&](QPointF a, QPointF b) {
            const double slope = b.x() != a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0.0;
            const auto at = [&](double x) { return a.y() + slope * (x - a.x()); };
            if (b.x() > a.x()) {
                for (double edge = std::max(std::floor(a.x()) + 1.0, left + 1.0); edge <= std::min(b.x(), right);
                     edge += 1.0) {
                    reach(edge - 1.0, at(edge));
                    reach(edge, at(edge));
                }
            } else if (b.x() < a.x()) {
                for (double edge = std::min(std::floor(a.x()), right); edge > std::max(b.x(), left); edge -= 1.0) {
                    reach(edge, at(edge));
                    reach(edge - 1.0, at(edge));
                }
            }
            reach(b.x(), b.y());
        };
        const QPointF* previous = nullptr;
        for (const QPointF& point : lines) {
            // A value that is not a number leaves a gap, as the library's own line does.
            if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
                close();
                previous = nullptr;
                continue;
            }
            if (previous)
                segment(*previous, point);
            else
                reach(point.x(), point.y());
            previous = &point;
        }
        close();
        if (paintThroughImage(painter, runs, color))
            return;
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawRects(runs);
        painter->restore();
    }

private:
    // The raster engine fills a rectangle row by row, a call per row: a run one pixel wide cost a call per pixel,
    // most of the page's time for a tone that fills every column. Written into an image of the runs' bounds, row
    // by row, the pixels cost a store each and the image one blend. Only where that gives the rectangles' pixels:
    // a raster device painted in its own pixels, an opaque colour drawn over what is there.
    bool paintThroughImage(QCPPainter* painter, const QVector<QRect>& runs, const QColor& color) const
    {
        const QPaintEngine* engine = painter->paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster || color.alpha() != 255 ||
            painter->deviceTransform().type() > QTransform::TxTranslate ||
            painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
            return false;
        QRect bounds;
        for (const QRect& run : runs)
            bounds |= run;
        if (painter->hasClipping()) {
            // The layer clips to a rectangle; any other clip is left to the painter.
            const QRegion clip = painter->clipRegion();
            if (clip.rectCount() > 1)
                return false;
            bounds &= clip.boundingRect();
        }
        if (bounds.isEmpty())
            return true;
        if (canvas.width() < bounds.width() || canvas.height() < bounds.height())
            canvas = QImage(std::max(canvas.width(), bounds.width()), std::max(canvas.height(), bounds.height()),
                            QImage::Format_ARGB32_Premultiplied);
        // Each column's run as its rows; a second run in a column (where a gap of values that are not numbers
        // ends in it) is written apart. Written row by row, in the order of memory: down the columns, every pixel
        // was a miss of the cache.
        const int wide = bounds.width();
        // A column's rows as their first and their count less one, in unsigned arithmetic: one comparison per
        // pixel, which the compiler does four pixels at a time. A column without a run starts at a row no
        // bounds reach.
        tops.assign(static_cast<std::size_t>(wide), 0x80000000u);
        spans.assign(static_cast<std::size_t>(wide), 0u);
        extra.clear();
        for (const QRect& run : runs) {
            const QRect part = run & bounds;
            if (part.isEmpty())
                continue;
            const auto column = static_cast<std::size_t>(part.left() - bounds.left());
            if (part.width() == 1 && tops[column] == 0x80000000u) {
                tops[column] = static_cast<std::uint32_t>(part.top());
                spans[column] = static_cast<std::uint32_t>(part.height() - 1);
            } else {
                extra.push_back(part);
            }
        }
        // One detach for the whole image: scanLine() checks for one on every call.
        QRgb* const origin = reinterpret_cast<QRgb*>(canvas.bits());
        const qsizetype stride = canvas.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        const QRgb pixel = color.rgba();
        const std::uint32_t* const top = tops.data();
        const std::uint32_t* const span = spans.data();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            QRgb* const row = origin + (y - bounds.top()) * stride;
            const auto at = static_cast<std::uint32_t>(y);
            for (int x = 0; x < wide; ++x)
                row[x] = at - top[x] <= span[x] ? pixel : QRgb(0);
        }
        for (const QRect& part : extra)
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::fill_n(origin + (y - bounds.top()) * stride + (part.left() - bounds.left()), part.width(), pixel);
        painter->drawImage(bounds.topLeft(), canvas, QRect(QPoint(0, 0), bounds.size()));
        return true;
    }

    // Kept between draws: the area hardly changes size.
    mutable QImage canvas;
    mutable std::vector<std::uint32_t> tops;
    mutable std::vector<std::uint32_t> spans;
    mutable std::vector<QRect> extra;
};

} // namespace

TimeChart::TimeChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { refresh(); }, parent)
{
    connect(input(), &ChartInput::hovered, this, &TimeChart::hover);
    connect(input(), &ChartInput::hoverLeft, this, [this] { hideTooltip(); });
    setUnitText(QStringLiteral("s"));
    draw();
}

TimeChart::~TimeChart()
{
    stopRefresh();
}

void TimeChart::setAnalyzers(const AnalysisChains& chains, std::vector<const ScopeAnalyzer*> given)
{
    analyzers = std::move(given);
    inputIndices = inputIndicesOfBlocks(chains, analyzers);
    hasData_ = false;
    draw();
}

void TimeChart::refresh()
{
    getPreferences();
    // A stopped analysis or a paused replay hands over nothing new: the picture stays as it is, instead of a
    // redraw four times a second for nothing.
    std::vector<ShownWindow> windows;
    for (const auto* analyzer : analyzers)
        if (analyzer)
            windows.push_back({analyzer, analyzer->history.total, analyzer->history.held, analyzer->sampleCount,
                               analyzer->signal.sampleRate, analyzer->scopeLength, analyzer->signal.unit});
    if (hasData_ && windows == shownWindows)
        return;
    shownWindows = std::move(windows);
    std::vector<LineSeries> series;
    std::vector<std::string> xUnits;
    std::vector<std::string> yUnits;
    double maxX = 1.0;
    std::optional<AxisRange> range;
    for (std::size_t a = 0; a < analyzers.size(); ++a) {
        const auto* analyzer = analyzers[a];
        if (!analyzer)
            continue;
        // The window read where the history holds it, the zeros in front of a short one from a buffer of zeros.
        const std::int64_t n = std::max<std::int64_t>(analyzer->sampleCount, 0);
        const std::int64_t missing = analyzer->history.latestPieces(n, pieces);
        if (missing > 0) {
            if (static_cast<std::int64_t>(zeros.size()) < missing)
                zeros.assign(static_cast<std::size_t>(missing), 0.0);
            pieces.insert(pieces.begin(), std::span<const double>(zeros).first(static_cast<std::size_t>(missing)));
        }
        const int rate = analyzer->signal.sampleRate;
        maxX = analyzer->scopeLength;
        LineSeries line;
        std::vector<ChartPoint> unused;
        decimateMinMax(
            pieces, n, 0, n, {}, [rate](std::int64_t i) { return rate > 0 ? static_cast<double>(i) / rate : 0.0; },
            liveChartColumns, [n](std::int64_t i) { return linearPixelColumn(i, n, liveChartColumns); }, line.points,
            unused);
        line.color = channelColor(a < inputIndices.size() ? inputIndices[a] : -1);
        // The input's range over its finite samples: one bad sample never hides the others.
        std::optional<AxisRange> own;
        for (const auto& point : line.points) {
            if (!std::isfinite(point.y))
                continue;
            if (!own)
                own = AxisRange{point.y, point.y};
            own->min = std::min(own->min, point.y);
            own->max = std::max(own->max, point.y);
        }
        if (own) {
            if (!range)
                range = own;
            range->min = std::min(range->min, own->min);
            range->max = std::max(range->max, own->max);
        }
        series.push_back(std::move(line));
        xUnits.push_back("s");
        yUnits.push_back(analyzer->signal.unit);
    }
    const std::string units = joinUnits(yUnits);
    const std::string unitText = units.empty() ? std::string() : "(" + units + ")";

    view.series = std::move(series);
    view.title = std::string(localized(localizations, "Time", "时域信号")) + unitText;
    view.maxX = maxX;
    view.xUnits = std::move(xUnits);
    view.yUnits = std::move(yUnits);
    const AxisRange base = range.value_or(AxisRange{-1.0, 1.0});
    const AxisRange shown = paddedTimeRange(base.min, base.max);
    view.minY = shown.min;
    view.maxY = shown.max;
    hasData_ = true;
    draw();
}

void TimeChart::draw()
{
    setTitleText(toQString(view.title));
    auto* chart = plot();
    const std::size_t lines = hasData_ ? view.series.size() : 0;
    while (chart->graphCount() > static_cast<int>(lines))
        chart->removeGraph(chart->graphCount() - 1);
    while (chart->graphCount() < static_cast<int>(lines))
        new ColumnRunGraph(chart->xAxis, chart->yAxis);
    for (std::size_t s = 0; s < lines; ++s) {
        auto* graph = chart->graph(static_cast<int>(s));
        QVector<QCPGraphData> data;
        data.reserve(static_cast<qsizetype>(view.series[s].points.size()));
        for (const auto& point : view.series[s].points)
            data.push_back({point.x, point.y});
        graph->data()->set(data, true);
        graph->setPen(QPen(toQColor(view.series[s].color), view.series[s].width));
        // A tone above a few hundred hertz fills every column from its lowest to its highest value: smoothed,
        // its strokes cost a blend of two pixels per row, and the page over 3 % of a core.
        graph->setAntialiased(false);
    }

    const double maxX = std::isfinite(view.maxX) && view.maxX > 0.0 ? view.maxX : 1.0;
    const double minY = view.minY;
    const double maxY = view.maxY > view.minY ? view.maxY : view.minY + 1.0;
    chart->xAxis->setRange(0.0, maxX);
    chart->yAxis->setRange(minY, maxY);
    chart->xAxis2->setRange(chart->xAxis->range());
    chart->yAxis2->setRange(chart->yAxis->range());
    const auto bottomLabel = [](double v) { return toQString(formatNumber(v)); };
    const auto leftLabel = [minY, maxY](double v) {
        return isAtAxisEnd(v, minY, maxY) ? QString() : toQString(formatNumber(v));
    };
    // Without a step (a range no grid fits) the library keeps its own.
    const auto step = timeStep(view.maxX);
    chart->xAxis->setTicker(step ? fixedTicker(*step, bottomLabel) : labelTicker(bottomLabel));
    const auto interval = gridInterval(view.minY, view.maxY);
    chart->yAxis->setTicker(interval ? fixedTicker(*interval, leftLabel) : labelTicker(leftLabel));
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void TimeChart::hover(QPointF position)
{
    const auto* chart = plot();
    if (!chart->axisRect()->rect().contains(position.toPoint())) {
        hideTooltip();
        return;
    }
    const auto& preferences = getPreferences();
    std::vector<TooltipLine> lines;
    QPointF near = position;
    for (int s = 0; s < chart->graphCount(); ++s) {
        const auto* data = chart->graph(s)->data().data();
        if (data->isEmpty())
            continue;
        const double key = chart->xAxis->pixelToCoord(position.x());
        const auto best = nearestAlongX(
            *data, key, [&](double k) { return chart->xAxis->coordToPixel(k); }, position.x());
        if (best == data->constEnd())
            continue;
        const auto index = static_cast<std::size_t>(s);
        const std::string yUnit = index < view.yUnits.size() ? view.yUnits[index] : std::string();
        const std::string xUnit = index < view.xUnits.size() ? view.xUnits[index] : std::string();
        lines.push_back({toQString(valueNumber(best->value, &preferences) + " " + yUnit + " @ " +
                                   valueNumber(best->key, &preferences) + " " + xUnit),
                         chart->graph(s)->pen().color()});
        near = QPointF(chart->xAxis->coordToPixel(best->key), chart->yAxis->coordToPixel(best->value));
    }
    showTooltip(lines, near);
}

} // namespace sonvarex::ui

#include "moc_TimeChart.cpp"
