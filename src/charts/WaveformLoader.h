#pragma once
// The loads of a record's waveform: a time range of every channel read from the WAV file block by block and
// reduced to a few points per pixel column as it is read, in steps on the scheduler so that the page stays
// responsive. Only the newest load reports what it read, and a load whose owner is gone stops at its next step.
// Memory: the reduced points, and one block buffer per channel only for a file whose blocks are read as values.
// No widgets: the waveform chart and the benchmarks drive it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/ChartSeries.h"
#include "engine/Scheduler.h"
#include "engine/record/RecordChannels.h"
#include "engine/record/WavRecordReader.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"

namespace sonvarex::ui {

// The reduced points of every channel, by channel.
using ChannelPoints = std::map<int, std::vector<ChartPoint>>;

// One block of the waveform (positions start .. start + values.size() - 1 of a series of total points) reduced
// as every chart reduces: decimateMinMax on the linear column rule over width columns, without markers.
void reduceWaveformBlock(std::span<const double> values, std::int64_t start, std::int64_t total, double width,
                         const PositionToX& xOf, std::vector<ChartPoint>& points);

// A range that ends before it starts, in seconds.
class WaveformRangeError : public std::runtime_error {
public:
    WaveformRangeError(double start, double end);
    double start;
    double end;
};

// Reads frames [first, first + count) of every channel of a record file and reduces them for a chart of the
// given pixel columns, one block of at most blockFrames per step, each block as reduceWaveformBlock reduces it.
// Where the file's values allow it exactly, the samples go straight into each group's extremes as they are
// decoded (RecordChannels::readRunExtremes), without a block of values. No widgets: the chart and the
// benchmarks drive it.
class WaveformRangeReader {
public:
    static constexpr std::int64_t blockFrames = 65536;

    // The record's channel count and links give the values the replay reads (RecordChannels). viewStart and
    // viewEnd in seconds; below 0 the beginning and the end of the data.
    WaveformRangeReader(std::filesystem::path path, int channels, std::vector<TransducerLink> links, double viewStart,
                        double viewEnd, double columns);
    ~WaveformRangeReader();
    WaveformRangeReader(const WaveformRangeReader&) = delete;
    WaveformRangeReader& operator=(const WaveformRangeReader&) = delete;

    // False when the file does not open as a record, with its refusal. Throws WaveformRangeError for a range
    // that ends before it starts.
    bool open();
    const WavRefusal& refusal() const { return refusal_; }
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
    // One block read into values and reduced by reduceWaveformBlock; the frames read.
    std::int64_t stepValues(std::int64_t count);
    // One block reduced from its groups' extremes; the frames read, short of count when the read fell short.
    std::int64_t stepExtremes(std::int64_t count);

    std::filesystem::path path;
    int channels;
    RecordChannels values;
    double viewStart;
    double viewEnd;
    double columns;
    std::unique_ptr<WavRecordReader> reader;
    WavRefusal refusal_;
    std::vector<std::vector<double>> buffers;
    // The one-pass reduction: whether it applies, the block's group ends in frames, the groups' extremes.
    bool byExtremes = false;
    std::vector<std::int64_t> groupEnds;
    std::vector<std::vector<WavRecordReader::RunExtremes>> extremes;
    ChannelPoints channelPoints;
    std::int64_t first = 0;
    std::int64_t frames = 0;
    std::int64_t done_ = 0;
    int rate = 0;
    bool finished = false;
};

// "a -- b" as the console lines of the loads write a range.
std::string waveformRangeText(double a, double b);

// Runs one load after the other on the scheduler, each step reading for at most stepBudget; a new load makes
// the one under way stop at its next step without reporting.
class WaveformLoader {
public:
    struct Outcome {
        ChannelPoints points; // empty when failed
        bool failed = false;
        std::string cause; // why it failed, in the loader's language
        // The range asked for, in seconds of record time.
        double start = 0.0;
        double end = 0.0;
    };

    // finished gets the newest load's outcome; failed reports the cause of a load that failed while it read
    // (superseded or not), in the page's language of localizations. columns is asked when a load reads its first
    // block. The scheduler and the localizations must outlive the loader.
    WaveformLoader(Scheduler& scheduler, RecordInfoPtr record, std::function<double()> columns,
                   const AppLocalizations& localizations = AppLocalizations::english());
    ~WaveformLoader();
    WaveformLoader(const WaveformLoader&) = delete;
    WaveformLoader& operator=(const WaveformLoader&) = delete;

    // Reads [start, end) in seconds (below 0 the beginning and the end of the data); logged writes the outcome
    // to the console.
    void start(double start, double end, bool logged);
    bool loading() const { return static_cast<bool>(current); }

    std::function<void(Outcome)> finished;
    std::function<void(const std::string& error)> failed;
    // How long one step may read before it gives the event loop back.
    std::chrono::microseconds stepBudget{8000};

private:
    struct Load;
    void runStep(const std::shared_ptr<Load>& load);
    // A failed load has its cause; told marks one the failed handler hears of.
    void finish(const std::shared_ptr<Load>& load, bool failedLoad, const std::string& cause = {}, bool told = false);
    void scheduleStep(const std::shared_ptr<Load>& load);
    bool superseded(const Load& load) const;

    Scheduler& scheduler;
    RecordInfoPtr record;
    std::function<double()> columns;
    const AppLocalizations& localizations;
    // Every load takes the next generation; only the newest may report.
    std::uint64_t generation = 0;
    std::shared_ptr<Load> current;
    std::optional<Scheduler::TaskId> stepTask;
    // Lets a step that outlives the loader (a scheduler that ran it late) see that the loader is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace sonvarex::ui
