#pragma once
// The frame of the three chart views: a title row with tool buttons at its end, the plot, the x unit under it,
// a tooltip box over the plot, and the chart's own refresh timer on the scheduler.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "charts/ChartToolButton.h"
#include "engine/Scheduler.h"
#include "model/AppLocalizations.h"
#include "model/Console.h"

class QCPAxisRect;
class QCustomPlot;
class QHBoxLayout;
class QLabel;

namespace sonvarex::ui {

class ChartInput;

// No failure crosses the event loop: a gesture or a refresh that fails is written to the console under the chart's
// name ("Transfer chart") and leaves the chart as it was.
template <class Action>
void guardedChartAction(const char* chart, const Action& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        consoleLine(std::string(chart) + ": " + e.what());
    }
}

class ChartFrame : public QWidget {
    Q_OBJECT
public:
    ~ChartFrame() override;

    QCustomPlot* plot() const { return plot_; }
    ChartInput* input() const { return input_; }
    QString titleText() const;
    QString unitText() const;
    // The tooltip the last touch or hover showed; empty while none is shown.
    QString tooltipText() const;

protected:
    // The refresh runs every period until the view goes.
    ChartFrame(Scheduler& scheduler, const AppLocalizations& localizations, std::chrono::milliseconds period,
               std::function<void()> refresh, QWidget* parent);

    void setTitleText(const QString& text);
    void setUnitText(const QString& text);
    // A plot rectangle under the others, framed as the first; the plot owns it.
    QCPAxisRect* addAxisRect();
    // The same at a cell of the plot's layout, for plots side by side.
    QCPAxisRect* addAxisRect(int row, int column);
    // Appends the tool's button to the title row's end; its action runs on a click.
    QToolButton* addTool(ChartTool tool, std::function<void()> action);
    struct TooltipLine {
        QString text;
        QColor color;
    };
    // Bold centred lines, each in its colour, on a white box near a point of the plot (pixels); no lines hide it.
    void showTooltip(const std::vector<TooltipLine>& lines, QPointF near);
    void hideTooltip();
    // Cancels the refresh timer (also done by the destructor).
    void stopRefresh();

    Scheduler& scheduler;
    const AppLocalizations& localizations;

private:
    QCustomPlot* plot_ = nullptr;
    ChartInput* input_ = nullptr;
    QLabel* title = nullptr;
    QLabel* unit = nullptr;
    QHBoxLayout* tools = nullptr;
    QLabel* tooltip = nullptr;
    Scheduler::TaskId refreshTask = 0;
};

} // namespace sonvarex::ui
