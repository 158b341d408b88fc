#pragma once
// One channel of a stored record as a line over a time range, as the waveform loader reads and reduces it. Three
// uses: the review page's detail chart (grid, labels, value tooltips; a new range reads the file again), the
// review page's overview and the playback bar's strip (grey line with the A-B band, the marks and the window
// band; a new range only moves the view).

#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "charts/ChartSeries.h"
#include "charts/WaveformLoader.h"
#include "engine/Scheduler.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"
#include "model/UiContext.h"

class QCustomPlot;
class QLabel;
class QProgressBar;
class QStackedLayout;

namespace sonvarex::ui {

class ChartInput;

// How an owner makes a chart.
struct RecordWaveformSetup {
    int channel = 0;
    // True: the detail style, and a new range reads the file again. False: the strip style.
    bool reloadOnRange = false;
    double viewStart = -1.0;     // s; below 0 the record's beginning
    double viewEnd = -1.0;       // s; below 0 the end of the data
    double selectionStart = 0.0; // s; below 0 unset
    double selectionEnd = -1.0;  // s; below 0 unset
    // Strip style: the A-B band and the marks besides the window band.
    bool showMarks = true;
};

// A vertical band over the strip's full height, in the strip's coordinates (seconds from the range start).
struct WaveformBand {
    double from = 0.0;
    double to = 0.0;
    ChartColor color;
    bool operator==(const WaveformBand&) const = default;
};

// The band as drawn on a strip of stripLength seconds whose pixel covers secondsPerPixel: at least leastPixels
// wide, grown from its start and kept inside the strip, so that a window or a mark never vanishes on a long
// record.
WaveformBand visibleBand(WaveformBand band, double secondsPerPixel, double stripLength, double leastPixels = 2.0);

class RecordWaveformChart : public QWidget {
    Q_OBJECT
public:
    // The least number of pixel columns a load reduces to.
    static constexpr double leastColumns = liveChartColumns;

    // Starts reading the range at once (on the scheduler, which must outlive the chart).
    RecordWaveformChart(Scheduler& scheduler, const AppLocalizations& localizations, RecordInfoPtr record,
                        RecordWaveformSetup setup, QWidget* parent = nullptr);
    ~RecordWaveformChart() override;

    // Where a load's error text goes; the console without one.
    void setContext(UiContext* context) { this->context = context; }

    // The A-B band (seconds; below 0 unset).
    void setSelection(double a, double b);
    // The red window band (seconds, record time).
    void setWindow(double start, double end);
    // The range shown; with reloadOnRange the file is read again for it.
    void setRange(double start, double end);
    // The channel shown: from the points already read, no file access.
    void setChannel(int channel);
    void loadChartRange(double start, double end);

    int channel() const { return channel_; }
    bool reloadOnRange() const { return setup.reloadOnRange; }
    double viewStart() const { return viewStart_; }
    double viewEnd() const { return viewEnd_; }
    double selectionStart() const { return selectionStart_; }
    double selectionEnd() const { return selectionEnd_; }
    double windowStart() const { return windowStart_; }
    double windowEnd() const { return windowEnd_; }
    // A load has finished (well or not), and whether the last finished load failed.
    bool loaded() const { return loaded_; }
    bool loadFailed() const { return loadFailed_; }
    // A load is under way.
    bool loading() const { return loader.loading(); }
    const ChannelPoints& channelPoints() const { return readPoints; }
    // The line shown: the shown channel's points (none without an entry).
    const std::vector<ChartPoint>* shownPoints() const;
    // The strip's bands in drawing order (the A-B band, the window, the marks above them); none in the detail
    // style.
    std::vector<WaveformBand> bands() const;
    // The record's duration from its start and stop times, in seconds (0 when stop is before start).
    double recordDuration() const;
    // The status text in place of the chart ("Record file load failed!" and, on a line of its own, its cause),
    // empty otherwise.
    QString statusText() const;
    // The tooltip the last hover showed; empty while none is shown.
    QString tooltipText() const;
    QCustomPlot* plot() const { return plot_; }

    // How long one load step may read before it gives the event loop back.
    void setStepBudget(std::chrono::microseconds budget) { loader.stepBudget = budget; }

signals:
    // A load applied its points or its failure.
    void loadFinished();

private:
    // The pixel columns of a load: the plot's width, at least leastColumns.
    double columns() const;
    void applyLoad(WaveformLoader::Outcome outcome);
    void report(const std::string& text);
    void rebuild();
    void drawDetail();
    void drawStrip();
    void hover(QPointF position);

    const AppLocalizations& localizations;
    RecordInfoPtr record;
    RecordWaveformSetup setup;
    UiContext* context = nullptr;

    int channel_ = 0;
    double viewStart_ = -1.0;
    double viewEnd_ = -1.0;
    double selectionStart_ = 0.0;
    double selectionEnd_ = -1.0;
    double windowStart_ = 0.0;
    double windowEnd_ = -1.0;
    bool loaded_ = false;
    bool loadFailed_ = false;
    std::string failureCause; // of the last finished load, in the page's language
    ChannelPoints readPoints;
    // The range the shown points were read for, in seconds of record time.
    double pointsStart = 0.0;

    WaveformLoader loader;

    QStackedLayout* stack = nullptr;
    QProgressBar* spinner = nullptr;
    QLabel* status = nullptr;
    QCustomPlot* plot_ = nullptr;
    ChartInput* input = nullptr;
    QLabel* tooltip = nullptr;
};

} // namespace sonvarex::ui
