#pragma once
// The history view of the acoustic pages: one input's Fast level over its survey's run (and its Slow level where
// the page shows it), each finished interval's equivalent level as a step and its Fast maximum as another. The
// time axis shows the run's last hour until a pan or a pinch, which move and scale it alone (the levels fit what
// is shown); a double click goes back to the last hour. The pointer reads the time and the levels there.
// Refreshed every 250 ms, drawn anew only when the survey has new readings or the axis moved.

#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartFrame.h"
#include "charts/ChartSeries.h"
#include "engine/analysis/NoiseSurvey.h"
#include "model/AxisSettings.h"
#include "model/Enumerations.h"

namespace sonvarex::ui {

struct LevelHistoryView {
    std::string title;
    LineSeries fast;
    LineSeries slow;       // empty unless shown
    LineSeries equivalent; // each interval's start and end at its level, the next joining at the same time
    LineSeries fastMax;    // the same for the intervals' Fast maxima
    AxisRange time{0.0, 3600.0}; // s since the run's start
    AxisRange level{40.0, 100.0};
};

class LevelHistoryChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};
    // The time axis a run shows until the user moves it: its last hour, from its start while it is shorter.
    static constexpr double shownSpan = 3600.0;

    LevelHistoryChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~LevelHistoryChart() override;

    // The survey to show (it must outlive the chart or the next call; none shows nothing), the input whose colour
    // its Fast level takes, the page's weighting for the levels' names and whether the Slow level shows.
    void setSurvey(const NoiseSurvey* survey, int input, AcousticWeightingMode weighting, bool showSlow);
    // One refresh now (the timer runs it every refreshPeriod).
    void refresh();

    const LevelHistoryView& view() const { return shown; }
    const AxisSettings& timeAxis() const { return axis; }
    // The time axis moved by a pan of delta pixels, or scaled by factor about the point position pixels from its
    // left end, from the range it had when the pinch started: what the gestures do.
    void panTime(double delta);
    void startZoom();
    void zoomTime(double position, double factor);
    // Back to the last hour.
    void followRun();
    // What the pointer reads at a time of the run: the elapsed time, then each shown level with its unit, "--"
    // where there is none; empty without a survey.
    std::vector<std::string> readout(double time) const;

private:
    void draw();
    void hover(QPointF position);
    double plotWidth() const;

    const NoiseSurvey* survey = nullptr;
    int colourInput = -1;
    AcousticWeightingMode weighting = AcousticWeightingMode::A;
    bool showSlow = false;
    AxisSettings axis{0.0, shownSpan, AxisMode::linear, true};
    AxisRange zoomStart;
    QPointF panFocal; // where the pointer was at the pan's last step
    LevelHistoryView shown;
    // What the view was drawn from: a refresh that finds the same draws nothing.
    struct Drawn {
        const NoiseSurvey* survey = nullptr;
        std::int64_t run = -1;
        std::int64_t readings = -1;
        std::int64_t intervals = -1;
        double min = 0.0;
        double max = 0.0;
        bool slow = false;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn;
    std::vector<double> values; // a level's readings in the shown time, kept from refresh to refresh
};

} // namespace sonvarex::ui
