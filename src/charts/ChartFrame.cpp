#include "charts/ChartFrame.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <exception>

#include "charts/ChartInput.h"
#include "charts/ChartPlot.h"
#include "model/Console.h"

namespace sonvarex::ui {

namespace {

// The plot area lines up with the title: 8 of inset and the 60 of the left labels.
constexpr int plotInsetLeft = 8;
constexpr int plotInsetRight = 16;
constexpr int labelColumn = 60;
constexpr int titleInsetLeft = plotInsetLeft + labelColumn;

void frameAxisRect(QCPAxisRect* rect)
{
    rect->setAutoMargins(QCP::msBottom | QCP::msTop);
    rect->setMargins(QMargins(labelColumn, 8, plotInsetRight + 1, 0));
    // A border on all four sides, without ticks or labels on the top and right.
    for (auto* axis : {rect->axis(QCPAxis::atTop), rect->axis(QCPAxis::atRight)}) {
        axis->setVisible(true);
        axis->setTicks(false);
        axis->setTickLabels(false);
    }
    for (auto* axis : rect->axes())
        axis->setBasePen(QPen(Qt::black, 1));
}

} // namespace

ChartFrame::ChartFrame(Scheduler& scheduler, const AppLocalizations& localizations, std::chrono::milliseconds period,
                       std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), scheduler(scheduler), localizations(localizations)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(titleInsetLeft, 0, 8, 0);
    title = new QLabel(this);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    tools = new QHBoxLayout;
    tools->setSpacing(8);
    titleRow->addLayout(tools);
    // Keeps the row as high as a row with tool buttons.
    titleRow->addStrut(28);
    column->addLayout(titleRow);

    auto* plotRow = new QHBoxLayout;
    // The right inset lies inside the plot widget, as margin of its axis rectangle: the library draws no tick
    // label that would cross the widget's edge, so the label at the right end of an axis needs the room.
    plotRow->setContentsMargins(plotInsetLeft, 0, 0, 0);
    plot_ = new ChartPlot(this);
    plot_->setMinimumHeight(120);
    plot_->setMouseTracking(true);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setAntialiasedElements(QCP::aeNone);
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    frameAxisRect(plot_->axisRect());
    plotRow->addWidget(plot_, 1);
    column->addLayout(plotRow, 1);

    unit = new QLabel(this);
    unit->setAlignment(Qt::AlignCenter);
    unit->setContentsMargins(titleInsetLeft, 0, plotInsetRight, 8);
    column->addWidget(unit);

    tooltip = new QLabel(plot_);
    tooltip->setTextFormat(Qt::RichText);
    tooltip->setAlignment(Qt::AlignCenter);
    tooltip->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #BDBDBD; padding: 4px; }"));
    tooltip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tooltip->hide();

    input_ = new ChartInput(plot_);

    refreshTask = scheduler.schedulePeriodic(period, [this, refresh = std::move(refresh)] {
        // No failure crosses the event loop: a refresh that fails leaves the chart as it was.
        try {
            refresh();
        } catch (const std::exception& e) {
            consoleLine(std::string("Chart refresh failed: ") + e.what());
        }
    });
}

ChartFrame::~ChartFrame()
{
    stopRefresh();
}

void ChartFrame::stopRefresh()
{
    if (refreshTask != 0) {
        scheduler.cancel(refreshTask);
        refreshTask = 0;
    }
}

QString ChartFrame::titleText() const
{
    return title->text();
}

QString ChartFrame::unitText() const
{
    return unit->text();
}

QString ChartFrame::tooltipText() const
{
    if (tooltip->isHidden())
        return {};
    QTextDocument document;
    document.setHtml(tooltip->text());
    return document.toPlainText();
}

void ChartFrame::setTitleText(const QString& text)
{
    title->setText(text);
}

void ChartFrame::setUnitText(const QString& text)
{
    unit->setText(text);
}

QCPAxisRect* ChartFrame::addAxisRect()
{
    return addAxisRect(plot_->plotLayout()->rowCount(), 0);
}

QCPAxisRect* ChartFrame::addAxisRect(int row, int column)
{
    auto* rect = new QCPAxisRect(plot_);
    frameAxisRect(rect);
    // On the layers the plot puts the axes and grids of its first rectangle.
    rect->setLayer(QStringLiteral("background"));
    for (auto* axis : rect->axes()) {
        axis->setLayer(QStringLiteral("axes"));
        axis->grid()->setLayer(QStringLiteral("grid"));
    }
    plot_->plotLayout()->addElement(row, column, rect);
    return rect;
}

QToolButton* ChartFrame::addTool(ChartTool tool, std::function<void()> action)
{
    QToolButton* button = chartToolButton(tool, localizations, std::move(action), this);
    tools->addWidget(button);
    return button;
}

void ChartFrame::showTooltip(const std::vector<TooltipLine>& lines, QPointF near)
{
    if (lines.empty()) {
        hideTooltip();
        return;
    }
    QString html;
    for (const auto& line : lines) {
        if (!html.isEmpty())
            html += QStringLiteral("<br>");
        html += QStringLiteral("<span style=\"color:%1; font-weight:700; font-size:14px;\">%2</span>")
                    .arg(line.color.name(), line.text.toHtmlEscaped());
    }
    tooltip->setText(html);
    tooltip->adjustSize();
    // Above and beside the point, kept inside the plot.
    const QSize size = tooltip->size();
    int x = static_cast<int>(near.x()) - size.width() / 2;
    int y = static_cast<int>(near.y()) - size.height() - 12;
    if (y < 0)
        y = static_cast<int>(near.y()) + 12;
    x = std::clamp(x, 0, std::max(0, plot_->width() - size.width()));
    y = std::clamp(y, 0, std::max(0, plot_->height() - size.height()));
    tooltip->move(x, y);
    tooltip->show();
    tooltip->raise();
}

void ChartFrame::hideTooltip()
{
    tooltip->hide();
}

} // namespace sonvarex::ui

#include "moc_ChartFrame.cpp"
