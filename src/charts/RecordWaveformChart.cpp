#include "charts/RecordWaveformChart.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "charts/ChartInput.h"
#include "charts/ChartToolButton.h"
#include "charts/LabelTicker.h"
#include "charts/RecordMarkColours.h"
#include "model/Console.h"
#include "model/DateTime.h"
#include "model/NumberText.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

constexpr ChartColor stripLine{158, 158, 158};
constexpr ChartColor windowRed{244, 67, 54};
// The value labels' band of 50 and the axis's ticks beside it.
constexpr int leastValueBand = 56;

// The label at an axis end only when its text reads back as the value: no rounded end label claims a value
// the axis does not reach.
QString endCheckedLabel(const QString& text, double value, double lower, double upper)
{
    if (!isAtAxisEnd(value, lower, upper))
        return text;
    bool ok = false;
    const double back = text.toDouble(&ok);
    return ok && std::abs(back - value) <= 1e-5 ? text : QString();
}

} // namespace

RecordWaveformChart::RecordWaveformChart(Scheduler& scheduler, const AppLocalizations& localizations,
                                         RecordInfoPtr record, RecordWaveformSetup setup, QWidget* parent)
    : QWidget(parent), localizations(localizations), record(std::move(record)), setup(setup),
      channel_(std::max(setup.channel, 0)), viewStart_(setup.viewStart), viewEnd_(setup.viewEnd),
      selectionStart_(setup.selectionStart), selectionEnd_(setup.selectionEnd),
      loader(scheduler, this->record, [this] { return columns(); }, localizations)
{
    if (!this->record)
        throw std::invalid_argument("a waveform chart needs a record");
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    spinner = new QProgressBar(this);
    spinner->setObjectName(QStringLiteral("waveformSpinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    auto* spinnerBox = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner);
    spinnerLayout->addStretch(1);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("waveformStatus"));
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true); // a long cause wraps rather than widen the page
    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("waveformPlot"));
    plot_->setNoAntialiasingOnDrag(true);
    plot_->addGraph();
    stack->addWidget(spinnerBox);
    stack->addWidget(status);
    stack->addWidget(plot_);
    if (setup.reloadOnRange) {
        input = new ChartInput(plot_);
        connect(input, &ChartInput::hovered, this, &RecordWaveformChart::hover);
        connect(input, &ChartInput::hoverLeft, this, [this] {
            if (tooltip)
                tooltip->hide();
        });
        tooltip = new QLabel(plot_);
        tooltip->setObjectName(QStringLiteral("waveformTooltip"));
        tooltip->setStyleSheet(
            QStringLiteral("QLabel { background: white; color: black; font-weight: 700; font-size: 14px; "
                           "padding: 4px; border: 1px solid #dddddd; }"));
        tooltip->hide();
    }
    rebuild();
    loader.finished = [this](WaveformLoader::Outcome outcome) { applyLoad(std::move(outcome)); };
    loader.failed = [this](const std::string& error) { report(error); };
    // The first load reads the range given on creation.
    loader.start(viewStart_, viewEnd_, false);
}

RecordWaveformChart::~RecordWaveformChart() = default;

double RecordWaveformChart::columns() const
{
    const double width = plot_ && plot_->width() > 0 ? plot_->width() : 0.0;
    return std::max(width, leastColumns);
}

double RecordWaveformChart::recordDuration() const
{
    const double seconds = static_cast<double>(microsecondsBetween(record->start, record->stop)) / 1e6;
    return seconds > 0.0 ? seconds : 0.0;
}

void RecordWaveformChart::setSelection(double a, double b)
{
    selectionStart_ = a;
    selectionEnd_ = b;
    rebuild();
}

void RecordWaveformChart::setWindow(double start, double end)
{
    windowStart_ = start;
    windowEnd_ = end;
    rebuild();
}

void RecordWaveformChart::setRange(double start, double end)
{
    loadChartRange(start, end);
}

void RecordWaveformChart::setChannel(int c)
{
    if (c == channel_)
        return;
    channel_ = c;
    rebuild();
}

void RecordWaveformChart::loadChartRange(double a, double b)
{
    consoleLine("Set " + waveformRangeText(a, b));
    // The strip's owners set the same range at every rebuild: nothing to do then.
    const bool same = a == viewStart_ && b == viewEnd_;
    viewStart_ = a;
    viewEnd_ = b;
    if (!setup.reloadOnRange) {
        if (!same)
            rebuild();
        return;
    }
    rebuild();
    consoleLine("Load: " + waveformRangeText(a, b));
    loader.start(viewStart_, viewEnd_, true);
}

void RecordWaveformChart::applyLoad(WaveformLoader::Outcome outcome)
{
    loaded_ = true;
    loadFailed_ = outcome.failed;
    failureCause = outcome.cause;
    if (!outcome.failed) {
        readPoints = std::move(outcome.points);
        pointsStart = std::max(outcome.start, 0.0);
    }
    rebuild();
    emit loadFinished();
}

void RecordWaveformChart::report(const std::string& text)
{
    if (context)
        showMessage(*context, text);
    else
        consoleLine(text);
}

const std::vector<ChartPoint>* RecordWaveformChart::shownPoints() const
{
    const auto it = readPoints.find(channel_);
    return it == readPoints.end() ? nullptr : &it->second;
}

std::vector<WaveformBand> RecordWaveformChart::bands() const
{
    if (setup.reloadOnRange)
        return {};
    std::vector<WaveformBand> bands;
    const double offset = std::max(viewStart_, 0.0);
    const double duration = recordDuration();
    if (setup.showMarks) {
        const double a = selectionStart_ < 0.0 ? 0.0 : selectionStart_;
        const double b = selectionEnd_ < 0.0 ? duration : selectionEnd_;
        bands.push_back({a - offset, b - offset, selectionYellow});
    }
    bands.push_back({windowStart_ - offset, windowEnd_ - offset, windowRed});
    // Above the window band: a mark under it stays in sight.
    if (setup.showMarks) {
        const double markWidth = std::floor(duration) / 250.0;
        for (const RecordSegment& mark : record->segments)
            bands.push_back({mark.time - offset, mark.time + markWidth - offset, markBlue});
    }
    return bands;
}

WaveformBand visibleBand(WaveformBand band, double secondsPerPixel, double stripLength, double leastPixels)
{
    const double least = secondsPerPixel * leastPixels;
    if (!(least > 0.0) || !std::isfinite(least) || band.to - band.from >= least)
        return band;
    band.to = band.from + least;
    if (stripLength > 0.0 && band.to > stripLength && band.from < stripLength) {
        band.to = stripLength;
        band.from = std::max(0.0, stripLength - least);
    }
    return band;
}

QString RecordWaveformChart::statusText() const
{
    if (!loaded_ || !loadFailed_)
        return {};
    const QString failed = localizedText(localizations, "Record file load failed!", "加载数据文件失败！");
    return failureCause.empty() ? failed : failed + QStringLiteral("\n") + toQString(failureCause);
}

QString RecordWaveformChart::tooltipText() const
{
    return tooltip && !tooltip->isHidden() ? tooltip->text() : QString();
}

void RecordWaveformChart::rebuild()
{
    if (!loaded_) {
        stack->setCurrentIndex(0);
        return;
    }
    if (loadFailed_) {
        status->setText(statusText());
        stack->setCurrentIndex(1);
        return;
    }
    stack->setCurrentIndex(2);
    auto* graph = plot_->graph(0);
    QVector<QCPGraphData> data;
    if (const auto* points = shownPoints()) {
        data.reserve(static_cast<qsizetype>(points->size()));
        for (const ChartPoint& p : *points)
            data.push_back({p.x, p.y});
    }
    graph->data()->set(data, true);
    if (setup.reloadOnRange)
        drawDetail();
    else
        drawStrip();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void RecordWaveformChart::drawDetail()
{
    auto* graph = plot_->graph(0);
    graph->setPen(QPen(Qt::black, 0.5));
    graph->setScatterStyle(QCPScatterStyle::ssNone);
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    bool any = false;
    if (const auto* points = shownPoints())
        for (const ChartPoint& p : *points) {
            if (!std::isfinite(p.y))
                continue;
            maxX = std::max(maxX, p.x);
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    if (viewEnd_ >= 0.0)
        maxX = std::max(maxX, viewEnd_ - std::max(viewStart_, 0.0));
    if (!(maxX > 0.0))
        maxX = 1.0;
    if (!any || !(maxY > minY)) {
        minY -= 1.0;
        maxY += 1.0;
    }
    plot_->xAxis->setRange(0.0, maxX);
    plot_->yAxis->setRange(minY, maxY);
    plot_->xAxis->grid()->setVisible(true);
    plot_->yAxis->grid()->setVisible(true);
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
    const double x0 = 0.0;
    const double x1 = maxX;
    plot_->xAxis->setTicker(
        labelTicker([x0, x1](double v) { return endCheckedLabel(QString::number(v, 'g', 6), v, x0, x1); }));
    plot_->yAxis->setTicker(
        labelTicker([minY, maxY](double v) { return endCheckedLabel(toQString(formatReal("%g", v)), v, minY, maxY); }));
    // The value labels keep a band at least 50 wide, right-aligned against the axis, and as wide as the
    // widest of them needs: a label clipped at its left loses its sign.
    plot_->axisRect()->setAutoMargins(QCP::msAll);
    plot_->axisRect()->setMinimumMargins(QMargins(leastValueBand, 0, 0, 0));
}

void RecordWaveformChart::drawStrip()
{
    auto* graph = plot_->graph(0);
    graph->setPen(QPen(toQColor(stripLine), 0.5));
    graph->setScatterStyle(QCPScatterStyle::ssNone);
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2})
        axis->setVisible(false);
    plot_->axisRect()->setAutoMargins(QCP::msNone);
    plot_->axisRect()->setMargins(QMargins(0, 0, 0, 0));
    const double offset = std::max(viewStart_, 0.0);
    double length = viewEnd_ >= 0.0 ? viewEnd_ - offset : recordDuration() - offset;
    if (const auto* points = shownPoints(); points && !points->empty())
        length = std::max(length, points->back().x);
    if (!(length > 0.0))
        length = 1.0;
    double minY = 0.0;
    double maxY = 0.0;
    bool any = false;
    if (const auto* points = shownPoints())
        for (const ChartPoint& p : *points)
            if (std::isfinite(p.y)) {
                minY = any ? std::min(minY, p.y) : p.y;
                maxY = any ? std::max(maxY, p.y) : p.y;
                any = true;
            }
    if (!(maxY > minY)) {
        minY -= 1.0;
        maxY += 1.0;
    }
    plot_->xAxis->setRange(0.0, length);
    plot_->yAxis->setRange(minY, maxY);
    plot_->clearItems();
    // The plot fills the strip: no margins.
    const double secondsPerPixel = length / std::max(1, width());
    for (const WaveformBand& logical : bands()) {
        const WaveformBand band = visibleBand(logical, secondsPerPixel, length);
        auto* rect = new QCPItemRect(plot_);
        rect->setLayer(QStringLiteral("grid"));
        rect->setClipToAxisRect(true);
        for (QCPItemPosition* corner : {rect->topLeft, rect->bottomRight}) {
            corner->setTypeX(QCPItemPosition::ptPlotCoords);
            corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        rect->topLeft->setCoords(band.from, 0.0);
        rect->bottomRight->setCoords(band.to, 1.0);
        rect->setPen(Qt::NoPen);
        rect->setBrush(toQColor(band.color));
    }
}

void RecordWaveformChart::hover(QPointF position)
{
    if (!tooltip)
        return;
    if (!plot_->axisRect()->rect().contains(position.toPoint())) {
        tooltip->hide();
        return;
    }
    const auto* data = plot_->graph(0)->data().data();
    if (data->isEmpty()) {
        tooltip->hide();
        return;
    }
    const double key = plot_->xAxis->pixelToCoord(position.x());
    const auto best = nearestAlongX(
        *data, key, [&](double k) { return plot_->xAxis->coordToPixel(k); }, position.x());
    if (best == data->constEnd()) {
        tooltip->hide();
        return;
    }
    tooltip->setText(toQString(formatReal("%.4g", best->value)));
    tooltip->adjustSize();
    const QPointF at(plot_->xAxis->coordToPixel(best->key), plot_->yAxis->coordToPixel(best->value));
    tooltip->move(std::clamp(static_cast<int>(at.x()) + 8, 0, std::max(0, plot_->width() - tooltip->width())),
                  std::clamp(static_cast<int>(at.y()) - tooltip->height() - 8, 0,
                             std::max(0, plot_->height() - tooltip->height())));
    tooltip->show();
    tooltip->raise();
}

} // namespace sonvarex::ui

#include "moc_RecordWaveformChart.cpp"
