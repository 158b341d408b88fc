#pragma once
// The spectrogram view: time across, frequency up (linear or log), the level in dB as colour under a colour
// scale, and a cursor that reads time, frequency and level. It shows the last seconds of a live Spectrogram,
// colouring only the columns added since its last refresh, or a whole record's grid, each input in a lane of
// its own, one above the other.

#include <qcustomplot.h>

#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "charts/ChartFrame.h"
#include "charts/SpectrogramColumnRing.h"
#include "engine/analysis/Spectrogram.h"

namespace sonvarex {
struct RecordSpectrogram;
}

namespace sonvarex::ui {

class SpectrogramColorMap;

// What the user sets on the view; the page keeps it in the analysis settings.
struct SpectrogramViewSettings {
    double span = 10.0;       // s, the live view only
    std::optional<double> top; // dB; none: the highest level shown, rounded up to the scale's step
    double range = 80.0;      // dB below the top down to the lowest colour
};

class SpectrogramChart : public ChartFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refreshPeriod{250};
    // Grids of 100 cells a side or fewer are drawn oversampled, a whole recolour per change: a live grid never
    // has fewer columns than this.
    static constexpr int leastCells = 101;
    // An automatic top is the highest level rounded up to this, so that the scale, and with it every cell's
    // colour, changes only when the levels pass a step.
    static constexpr double automaticTopStep = 10.0; // dB

    SpectrogramChart(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent = nullptr);
    ~SpectrogramChart() override;

    // A live spectrogram, held until the next call or setRecord (null shows none): each refresh colours the
    // columns it added since, over the window of its seconds that ends with its newest column. title heads the
    // chart, levelUnit ("dB re 1 um/s^2, peak", spectrogramLevelUnit) labels the scale and the cursor. Its rows should number more than
    // leastCells, as the chart's columns do, or each refresh recolours the whole grid.
    void setLive(std::shared_ptr<const Spectrogram> spectrogram, const std::string& title,
                 const std::string& levelUnit);
    // A whole record at once: one lane per entry of inputs (an index into record.levels), top to bottom, over
    // the record's time from 0; names label the lanes (may be empty). Every cell is coloured once here.
    void setRecord(const RecordSpectrogram& record, const SpectrogramRows& rows, const std::vector<int>& inputs,
                   const std::vector<std::string>& names, const std::string& title, const std::string& levelUnit);
    // A whole record's marks on every lane, in seconds of its time: a line at each, and the span shaded (none:
    // no shade). They stay over a later setRecord.
    void setMarks(const std::vector<double>& lines, std::optional<std::pair<double, double>> span);
    // The marks' items, lines and shades, every lane's.
    const std::vector<QCPAbstractItem*>& marks() const { return markItems; }

    // The colour scale and, live, the span; the "Colour Scale" tool edits them and hands them to onEdited.
    void setViewSettings(const SpectrogramViewSettings& settings);
    const SpectrogramViewSettings& viewSettings() const { return settings; }
    void setOnEdited(std::function<void(const SpectrogramViewSettings&)> action);
    // The "Colour Scale" tool's dialog, as the tool opens it.
    void editViewSettings();

    // The cells a lane's plot has room for: a spectrogram's rows and columns need be no more.
    int pixelRows() const;
    int pixelColumns() const;
    // Live, told the plot's pixel rows at a refresh whenever they changed (the chart laid out, resized): the
    // page takes the spectrogram's rows to them.
    void setOnPixelRows(std::function<void(int)> action);

    // One refresh now (the timer runs it every refreshPeriod).
    void refresh();

    // The cell under a point of the plot (pixels): its centre's time and frequency (a live frame's centre where
    // the frame is wider than a column) and its level, in the charts' notation; empty outside a lane or its
    // cells.
    QStringList cursorLines(QPointF position) const;

    // For tests and benchmarks: the lanes' maps and the colour scale's range.
    int laneCount() const { return static_cast<int>(lanes.size()); }
    SpectrogramColorMap* colorMap(int lane = 0) const;
    QCPRange levelRange() const;
    // The time the chart shows (a whole record's to its end, the padding of its last frame left out) and the
    // frequency range of the lane's rows, in Hz.
    QCPRange timeRange() const;
    QCPRange frequencyRange() const;

private:
    struct Lane {
        QCPAxisRect* rect = nullptr;
        SpectrogramColorMap* map = nullptr;
        std::vector<float> cells;         // columns x rows, column by column, as the map's cells
        std::vector<float> columnHighest; // per column
    };
    void clearLanes();
    Lane& addLane();
    void layOutGrid(int columns, const SpectrogramRows& rows);
    void setCells(Lane& lane, int column, const float* levels, bool keepHigher);
    void clearColumn(Lane& lane, int column);
    void applyScale();
    void placeAxes();
    void hover(QPointF position);
    void drawMarks();
    double frequencyCoord(double hz) const;

    SpectrogramViewSettings settings;
    std::function<void(const SpectrogramViewSettings&)> onEdited;
    std::function<void(int)> onPixelRows;
    int toldPixelRows = 0;
    std::vector<Lane> lanes;
    std::size_t lanesTickered = 0; // lanes whose frequency axis has its ticker
    QCPColorScale* scale = nullptr;
    QString levelUnit;
    std::optional<SpectrogramRows> rows;
    std::vector<double> markLines;
    std::optional<std::pair<double, double>> markSpan;
    std::vector<QCPAbstractItem*> markItems;
    int columns = 0;
    double columnSeconds = 0.0;
    double startTime = 0.0; // of the grid's first column (the ring's, live)
    std::optional<double> recordSeconds; // a whole record's length, where its time axis ends

    // Live: the source, how many of its columns are drawn, the grid's columns as a ring in counts of
    // columnSeconds.
    std::shared_ptr<const Spectrogram> live;
    std::optional<QPointF> hovered; // where the cursor rests: it reads the columns that move under it
    std::int64_t drawn = 0;
    SpectrogramColumnRing ring;
    double liveSpan = 0.0;
};

} // namespace sonvarex::ui
