#pragma once
// The newest hit of an impact test: its force and response over its frame (milliseconds from the frame's start,
// the trigger point marked), each with its window scaled to the signal's peak, and the hit's own |H| and the
// coherence so far over frequency. Polled every 250 ms; drawn anew only for another hit or magnitude scale.

#include <qcustomplot.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "charts/ChartFrame.h"
#include "charts/TransferChart.h"
#include "engine/analysis/TransferFunctionAnalyzer.h"

namespace sonvarex::ui {

class ImpactHitChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};
    enum PlotIndex : std::size_t { forcePlot, responsePlot, magnitudePlot, coherencePlot };

    ImpactHitChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~ImpactHitChart() override;

    // Where the hit comes from; polled every refresh. No source, or no hit, draws empty plots.
    void setSource(std::function<ImpactHitPtr()> source);
    // The units of the force and the response as the page reads them.
    void setUnits(std::string force, std::string response);
    void setMagnitudeScale(TransferMagnitudeScale scale);

    // One refresh now (the timer runs it every 250 ms).
    void refresh();

    const ImpactHitPtr& drawnHit() const { return drawn; }
    QCPAxisRect* plotRect(PlotIndex plot) const { return plots[plot].rect; }
    // A plot's signal and, on the two time plots, its window (none on the others).
    QCPGraph* signalGraph(PlotIndex plot) const { return plots[plot].line; }
    QCPGraph* windowGraph(PlotIndex plot) const { return plots[plot].window; }
    // Where a time plot's trigger line stands, in ms from the frame's start; NaN while it is hidden (no hit) and
    // on the frequency plots.
    double triggerLineTime(PlotIndex plot) const;
    QString captionText(PlotIndex plot) const;

private:
    struct Plot {
        QCPAxisRect* rect = nullptr;
        QCPGraph* line = nullptr;
        QCPGraph* window = nullptr;
        QCPItemStraightLine* trigger = nullptr;
        QCPItemText* caption = nullptr;
    };

    double triggerTime() const;
    void redraw();
    void drawTime(Plot& plot, const std::vector<double>& values, const std::vector<double>& window);
    void drawFrequency();

    std::function<ImpactHitPtr()> source;
    ImpactHitPtr drawn;
    TransferMagnitudeScale scale = TransferMagnitudeScale::log;
    std::string forceUnit;
    std::string responseUnit;
    std::array<Plot, 4> plots;
};

} // namespace sonvarex::ui
