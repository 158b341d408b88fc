#pragma once
// One channel of a stored record as a line over a time range, read from its WAV file block by block and
// reduced to a few points per pixel column as it is read. Three uses: the review page's detail chart (grid,
// labels, value tooltips; a new range reads the file again), the review page's overview and the playback
// bar's strip (grey line with the A-B band, the marks and the window band; a new range only moves the view).
//
// Loads run in steps on the scheduler, each step a few blocks, so the page stays responsive; only the newest
// load applies what it read, and a load whose chart is gone stops at its next step. Memory: one block buffer
// per channel and the reduced points.

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "charts/ChartSeries.h"
#include "engine/Scheduler.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"
#include "model/UiContext.h"

class QCustomPlot;
class QLabel;
class QProgressBar;
class QStackedLayout;

namespace sonvarex {
class WavRecordReader;
}

namespace sonvarex::ui {

class ChartInput;

// The reduced points of every channel, by channel.
using ChannelPoints = std::map<int, std::vector<ChartPoint>>;

// One block of the waveform (positions start .. start + values.size() - 1 of a series of total points) reduced
// as every chart reduces: decimateMinMax on the linear column rule over width columns, without markers.
void reduceWaveformBlock(std::span<const double> values, std::int64_t start, std::int64_t total, double width,
                         const PositionToX& xOf, std::vector<ChartPoint>& points);

// Reads frames [first, first + count) of every channel of a record file and reduces them for a chart of the
// given pixel columns, one block of at most blockFrames per step. No widgets: the chart and the benchmarks
// drive it.
class WaveformRangeReader {
public:
    static constexpr std::int64_t blockFrames = 65536;

    // The record's channel count and links scale the values as the reader does. viewStart and viewEnd in
    // seconds; below 0 the beginning and the end of the data.
    WaveformRangeReader(std::filesystem::path path, int channels, std::vector<TransducerLink> links, double viewStart,
                        double viewEnd, double columns);
    ~WaveformRangeReader();
    WaveformRangeReader(const WaveformRangeReader&) = delete;
    WaveformRangeReader& operator=(const WaveformRangeReader&) = delete;

    // False when the file does not open as a record. Throws std::runtime_error for a range that ends before it
    // starts.
    bool open();
    // Reads and reduces the next block of every channel; false once the range is done (or a read gave nothing).
    bool step();
    bool done() const { return finished; }
    void close();

    std::int64_t firstFrame() const { return first; }
    std::int64_t frameCount() const { return frames; }
    int sampleRate() const { return rate; }
    // The points so far; every channel of the record has an entry once opened.
    const ChannelPoints& points() const { return channelPoints; }
    ChannelPoints takePoints() { return std::move(channelPoints); }

private:
    std::filesystem::path path;
    int channels;
    std::vector<TransducerLink> links;
    double viewStart;
    double viewEnd;
    double columns;
    std::unique_ptr<WavRecordReader> reader;
    std::vector<std::vector<double>> buffers;
    ChannelPoints channelPoints;
    std::int64_t first = 0;
    std::int64_t frames = 0;
    std::int64_t done_ = 0;
    int rate = 0;
    bool finished = false;
};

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
    bool loading() const { return static_cast<bool>(current); }
    const ChannelPoints& channelPoints() const { return points_; }
    // The line shown: the shown channel's points (none without an entry).
    const std::vector<ChartPoint>* shownPoints() const;
    // The strip's bands in drawing order (the A-B band, the window, the marks above them); none in the detail
    // style.
    std::vector<WaveformBand> bands() const;
    // The record's duration from its start and stop times, in seconds (0 when stop is before start).
    double recordDuration() const;
    // The status text in place of the chart ("Record file load failed!"), empty otherwise.
    QString statusText() const;
    // The tooltip the last hover showed; empty while none is shown.
    QString tooltipText() const;
    QCustomPlot* plot() const { return plot_; }

    // How long one load step may read before it gives the event loop back.
    std::chrono::microseconds stepBudget{8000};

signals:
    // A load applied its points or its failure.
    void loadFinished();

private:
    struct Load;
    // The pixel columns of a load: the plot's width, at least leastColumns.
    double columns() const;
    void startLoad(bool logged);
    void runStep(const std::shared_ptr<Load>& load);
    void finishLoad(const std::shared_ptr<Load>& load, bool failed, const std::string& error);
    bool superseded(const Load& load) const;
    void report(const std::string& text);
    void rebuild();
    void drawDetail();
    void drawStrip();
    void hover(QPointF position);

    Scheduler& scheduler;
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
    ChannelPoints points_;
    // The range the shown points were read for, in seconds of record time.
    double pointsStart = 0.0;

    // Every load takes the next generation; only the newest may apply.
    std::uint64_t generation = 0;
    std::shared_ptr<Load> current;
    std::optional<Scheduler::TaskId> stepTask;
    // Lets a step that outlives the chart (a scheduler that ran it late) see that the chart is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    QStackedLayout* stack = nullptr;
    QProgressBar* spinner = nullptr;
    QLabel* status = nullptr;
    QCustomPlot* plot_ = nullptr;
    ChartInput* input = nullptr;
    QLabel* tooltip = nullptr;
};

} // namespace sonvarex::ui
