#include "charts/BandChart.h"

#include <qcustomplot.h>

#include <cmath>

#include "charts/AxisArithmetic.h"
#include "charts/AxisSettingsDialog.h"
#include "charts/ChartInput.h"
#include "charts/ChartToolButton.h"
#include "charts/LabelTicker.h"
#include "engine/analysis/LevelMeters.h"
#include "model/EnumerationLabels.h"
#include "model/NumberText.h"
#include "storage/PreferencesStore.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

const std::string bandTitle = "CPB Autospectrum";

} // namespace

BandChart::BandChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : ChartFrame(
          scheduler, localizations, refreshPeriod, [this] { refresh(); }, parent)
{
    addTool(ChartTool::xAxis, [this] { editXAxis(); });
    addTool(ChartTool::addCursor, [this] {
        if (onAddCursor)
            onAddCursor();
    });
    connect(input(), &ChartInput::hovered, this, &BandChart::hover);
    connect(input(), &ChartInput::hoverLeft, this, [this] { hideTooltip(); });
    draw();
}

BandChart::~BandChart()
{
    stopRefresh();
}

void BandChart::setAnalyzers(const AnalysisChains& chains, std::vector<const CpbAnalyzer*> given)
{
    analyzers = std::move(given);
    inputIndices = inputIndicesOfBlocks(chains, analyzers);
    hasData_ = false;
    view.results.clear();
    draw();
}

void BandChart::setOnAddCursor(std::function<void()> action)
{
    onAddCursor = std::move(action);
}

void BandChart::refresh()
{
    getPreferences();
    static const BandSpectrumPtr empty = std::make_shared<const BandSpectrum>();

    std::vector<BandSpectrumPtr> results;
    std::vector<ChartColor> colours;
    std::vector<std::string> xUnits;
    std::vector<std::string> yUnits;
    std::vector<std::function<double(double)>> levels;
    for (std::size_t l = 0; l < analyzers.size(); ++l) {
        const auto* analyzer = analyzers[l];
        BandSpectrumPtr result = analyzer && analyzer->result ? analyzer->result : empty;
        if (!view.xAxis.autoScale) {
            auto cut = std::make_shared<BandSpectrum>();
            const std::size_t bands = std::min(result->centres.size(), result->values.size());
            for (std::size_t j = 0; j < bands; ++j) {
                const double centre = result->centres[j];
                // The range is in the nominal frequencies the chart and its dialog show: a maximum of 1.25K
                // keeps the band at 1258.9 Hz.
                const double nominal = nominalMidbandFrequency(centre);
                if (view.xAxis.min <= nominal && nominal <= view.xAxis.max) {
                    cut->centres.push_back(centre);
                    cut->values.push_back(result->values[j]);
                }
            }
            cut->xUnit = "Hz";
            cut->label = result->label;
            result = cut;
        }
        results.push_back(result);
        colours.push_back(channelColor(l < inputIndices.size() ? inputIndices[l] : -1));
        // The unit the level rows give the same bands: "dBFS" until the input is calibrated.
        yUnits.push_back(analyzer ? soundLevelUnit(analyzer->signal.unit, analyzer->settings.cpbWeight)
                                  : weightedLevelUnit(AcousticWeightingMode::N));
        xUnits.push_back("Hz");
        levels.push_back(analyzer ? analyzer->bandLevel : std::function<double(double)>{});
    }

    std::vector<std::vector<double>> values;
    for (const auto& result : results)
        values.push_back(result->values);
    const AxisRange levelRange = bandLevelRange(values, levels);

    bool changed = results.size() != view.results.size();
    std::vector<LineSeries> series;
    for (std::size_t l = 0; l < results.size(); ++l) {
        if (!changed && results[l] == view.results[l] && l < view.series.size()) {
            series.push_back(view.series[l]);
            continue;
        }
        changed = true;
        LineSeries line;
        const std::size_t bands = std::min(results[l]->centres.size(), results[l]->values.size());
        for (std::size_t j = 0; j < bands; ++j)
            line.points.push_back({results[l]->centres[j], results[l]->values[j]});
        line.color = colours[l];
        series.push_back(std::move(line));
    }
    if (!changed)
        return;

    hasData_ = true;
    view.xUnitText = results.empty() ? std::string() : std::string("Hz");
    const std::string units = joinUnits(yUnits);
    view.title = yUnits.empty() ? bandTitle : bandTitle + " (" + units + ")";
    view.xUnits = std::move(xUnits);
    view.yUnits = std::move(yUnits);
    view.results = std::move(results);
    view.series = std::move(series);
    if (view.xAxis.autoScale && !view.series.empty() && view.series.front().points.size() >= 2) {
        view.xAxis.min = nominalMidbandFrequency(view.series.front().points.front().x);
        view.xAxis.max = nominalMidbandFrequency(view.series.front().points.back().x);
    }
    view.yAxis.min = levelRange.min;
    view.yAxis.max = levelRange.max;
    view.colours = std::move(colours);
    draw();
}

void BandChart::draw()
{
    setTitleText(toQString(view.title));
    setUnitText(toQString(view.xUnitText));
    auto* chart = plot();
    chart->clearPlottables();
    const std::size_t groups = hasData_ && !view.series.empty() ? view.series.front().points.size() : 0;
    const double bottom = view.yAxis.min;
    double top = view.yAxis.max;
    if (!(top > bottom))
        top = bottom + 1.0;

    if (groups > 0) {
        auto* group = new QCPBarsGroup(chart);
        group->setSpacingType(QCPBarsGroup::stAbsolute);
        group->setSpacing(0);
        const double width = 0.8 / static_cast<double>(view.series.size());
        for (std::size_t d = 0; d < view.series.size(); ++d) {
            auto* bars = new QCPBars(chart->xAxis, chart->yAxis);
            const QColor color = d < view.colours.size() ? toQColor(view.colours[d]) : QColor(Qt::black);
            bars->setPen(Qt::NoPen);
            bars->setBrush(color);
            bars->setWidth(width);
            bars->setBaseValue(bottom);
            bars->setBarsGroup(group);
            const auto level =
                d < analyzers.size() && analyzers[d] ? analyzers[d]->bandLevel : std::function<double(double)>{};
            QVector<double> keys;
            QVector<double> heights;
            // A shorter series has no bars in the groups it lacks.
            const std::size_t bands = std::min(groups, view.series[d].points.size());
            for (std::size_t j = 0; j < bands; ++j) {
                const double v = std::fabs(view.series[d].points[j].y);
                // A band value of 0 has no finite level: its bar stays empty at the bottom.
                double height = v == 0.0 ? bottom : (level ? level(v) : v);
                if (!std::isfinite(height))
                    height = bottom;
                keys.push_back(static_cast<double>(j));
                heights.push_back(height - bottom);
            }
            bars->setData(keys, heights, true);
        }
    }

    chart->xAxis->setRange(-0.5, std::max<double>(static_cast<double>(groups) - 0.5, 0.5));
    chart->yAxis->setRange(bottom, top);
    chart->xAxis2->setRange(chart->xAxis->range());
    chart->yAxis2->setRange(chart->yAxis->range());
    const std::vector<ChartPoint> firstPoints =
        view.series.empty() ? std::vector<ChartPoint>{} : view.series.front().points;
    const auto points = static_cast<std::int64_t>(firstPoints.size());
    const std::int64_t step = points / 8 + 1;
    chart->xAxis->setTicker(fixedTicker(
        1.0,
        [firstPoints, points, step](double g) {
            const auto at = static_cast<std::int64_t>(std::llround(g));
            if (at < 0 || at >= points || at % step != 0)
                return QString();
            return toQString(formatNumber(nominalMidbandFrequency(firstPoints[static_cast<std::size_t>(at)].x)));
        },
        QCPAxisTickerFixed::ssNone));
    chart->xAxis->grid()->setVisible(false);
    chart->yAxis->setTicker(labelTicker([bottom, top](double p) {
        if (std::fabs(std::trunc(p) - p) > 1e-7 || isAtAxisEnd(p, bottom, top))
            return QString();
        return toQString(formatNumber(std::trunc(p)));
    }));
    chart->replot(QCustomPlot::rpQueuedReplot);
}

QString BandChart::barTooltip(int group, int bar) const
{
    if (view.series.empty() || group < 0 || bar < 0)
        return {};
    const auto j = static_cast<std::size_t>(group);
    const auto d = static_cast<std::size_t>(bar);
    if (j >= view.series.front().points.size() || d >= view.series.size() || j >= view.series[d].points.size())
        return {};
    const auto* analyzer = d < analyzers.size() ? analyzers[d] : nullptr;
    const double value = view.series[d].points[j].y;
    const double level = analyzer && analyzer->bandLevel ? analyzer->bandLevel(value) : value;
    const std::string unit = d < view.yUnits.size() ? view.yUnits[d] : std::string();
    const std::string xUnit = d < view.xUnits.size() ? view.xUnits[d] : std::string();
    const PreferencesStore& preferences = getPreferences();
    return toQString(levelNumber(level, &preferences) + " " + unit + " @ " +
                     valueNumber(nominalMidbandFrequency(view.series[d].points[j].x), &preferences) + " " + xUnit);
}

void BandChart::hover(QPointF position)
{
    auto* chart = plot();
    if (!hasData_ || !chart->axisRect()->rect().contains(position.toPoint())) {
        hideTooltip();
        return;
    }
    const auto group = static_cast<int>(std::lround(chart->xAxis->pixelToCoord(position.x())));
    // The bar under the pointer's x in that group, whatever its height.
    for (int d = 0; d < chart->plottableCount(); ++d) {
        auto* bars = qobject_cast<QCPBars*>(chart->plottable(d));
        if (!bars)
            continue;
        const auto found = bars->data()->findBegin(group, false);
        if (found == bars->data()->constEnd() || std::lround(found->key) != group)
            continue;
        const double middle = bars->baseValue() + found->value / 2.0;
        QVariant details;
        if (bars->selectTest(QPointF(position.x(), chart->yAxis->coordToPixel(middle)), false, &details) < 0)
            continue;
        const QString text = barTooltip(group, d);
        if (text.isEmpty())
            break;
        const double topPixel = chart->yAxis->coordToPixel(bars->baseValue() + found->value);
        // Below the bar's top when the levels are small, as a touch would place it.
        const QPointF near(position.x(), view.yAxis.max > 10.0 ? topPixel : topPixel + 40.0);
        showTooltip({{text, bars->brush().color()}}, near);
        return;
    }
    hideTooltip();
}

void BandChart::editXAxis()
{
    const auto edited = showAxisSettingsDialog(this, localizations, localizedText(localizations, "X Axis", "横轴设置"),
                                               view.xAxis, false);
    if (edited)
        view.xAxis = *edited;
}

} // namespace sonvarex::ui

#include "moc_BandChart.cpp"
