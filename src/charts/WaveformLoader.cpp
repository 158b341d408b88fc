#include "charts/WaveformLoader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "model/Console.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"

namespace sonvarex::ui {

std::string waveformRangeText(double a, double b)
{
    return cformat("%g -- %g", a, b);
}

void reduceWaveformBlock(std::span<const double> values, std::int64_t start, std::int64_t total, double width,
                         const PositionToX& xOf, std::vector<ChartPoint>& points)
{
    std::vector<ChartPoint> unused;
    decimateLinearX(values, static_cast<std::int64_t>(values.size()), start, total, {}, xOf, width, points, unused);
}

WaveformRangeError::WaveformRangeError(double start, double end)
    : std::runtime_error("The range ends before it starts: " + waveformRangeText(start, end)), start(start), end(end)
{}

WaveformRangeReader::WaveformRangeReader(std::filesystem::path path, int channels, std::vector<TransducerLink> links,
                                         double viewStart, double viewEnd, double columns)
    : path(std::move(path)), channels(std::max(channels, 0)), values(std::move(links)), viewStart(viewStart),
      viewEnd(viewEnd), columns(columns)
{}

WaveformRangeReader::~WaveformRangeReader()
{
    close();
}

bool WaveformRangeReader::open()
{
    auto opened = std::make_unique<WavRecordReader>();
    if (!opened->openWav(path)) {
        refusal_ = opened->refusal();
        return false;
    }
    refusal_ = {};
    reader = std::move(opened);
    values.take(*reader);
    rate = reader->sampleRate;
    const std::int64_t total = reader->frameCount();
    // Seconds to frames truncate; a time beyond what 64 bits hold counts as the end.
    const auto toFrame = [this, total](double seconds) {
        const double frame = std::trunc(seconds * rate);
        return std::isfinite(frame) && frame < static_cast<double>(total) ? static_cast<std::int64_t>(frame) : total;
    };
    const std::int64_t m = std::min(viewStart >= 0.0 ? toFrame(viewStart) : 0, total);
    const std::int64_t t = viewEnd >= 0.0 ? toFrame(viewEnd) : total;
    const std::int64_t u = std::min(total, t) - m;
    if (u < 0) {
        close();
        throw WaveformRangeError(viewStart, viewEnd);
    }
    first = m;
    frames = u;
    done_ = 0;
    finished = frames == 0;
    byExtremes = reducesToColumns(frames, columns) && values.readsRunExtremes(*reader);
    buffers.clear();
    extremes.assign(static_cast<std::size_t>(reader->channels), {});
    channelPoints.clear();
    for (int c = 0; c < channels; ++c)
        channelPoints[c];
    if (finished)
        close();
    return true;
}

bool WaveformRangeReader::step()
{
    if (finished || !reader)
        return false;
    const std::int64_t count = std::min(blockFrames, frames - done_);
    std::int64_t n = byExtremes ? stepExtremes(count) : 0;
    // A block the one pass did not read whole is read again as values: what it gives then is what counts.
    if (n < count)
        n = stepValues(count);
    if (n <= 0) {
        // A read that gives nothing ends every channel with what it has.
        finished = true;
        close();
        return false;
    }
    done_ += n;
    if (done_ >= frames) {
        finished = true;
        close();
    }
    return !finished;
}

std::int64_t WaveformRangeReader::stepValues(std::int64_t count)
{
    if (buffers.empty())
        buffers.assign(static_cast<std::size_t>(reader->channels),
                       std::vector<double>(static_cast<std::size_t>(std::min(frames, blockFrames))));
    const std::int64_t n = values.read(*reader, buffers, first + done_, count);
    if (n <= 0)
        return n;
    const int r = rate > 0 ? rate : 1;
    const PositionToX xOf = [r](std::int64_t i) { return static_cast<double>(i) / r; };
    for (int c = 0; c < channels && c < static_cast<int>(buffers.size()); ++c)
        reduceWaveformBlock(
            std::span<const double>(buffers[static_cast<std::size_t>(c)]).first(static_cast<std::size_t>(n)), done_,
            frames, columns, xOf, channelPoints[c]);
    return n;
}

std::int64_t WaveformRangeReader::stepExtremes(std::int64_t count)
{
    // The groups of reduceWaveformBlock over this block: positions are the series', from done_.
    const std::int64_t total = frames;
    const double width = columns;
    const PositionToColumn columnOf = [total, width](std::int64_t i) { return linearPixelColumn(i, total, width); };
    groupEnds.clear();
    for (std::int64_t k = 0; k < count;) {
        k = minMaxGroupEnd(columnOf, done_, k, count);
        groupEnds.push_back(first + done_ + k);
    }
    const std::int64_t n = values.readRunExtremes(*reader, groupEnds, first + done_, extremes);
    if (n < count)
        return n;
    for (const auto& groups : extremes)
        if (groups.size() != groupEnds.size())
            return 0;
    const double r = rate > 0 ? rate : 1;
    const auto xOf = [this, r](std::int64_t frame) { return static_cast<double>(frame - first) / r; };
    std::vector<ChartPoint> retained;
    for (int c = 0; c < channels && c < static_cast<int>(extremes.size()); ++c) {
        const auto& groups = extremes[static_cast<std::size_t>(c)];
        std::vector<ChartPoint>& points = channelPoints[c];
        std::int64_t groupStart = first + done_;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const WavRecordReader::RunExtremes& e = groups[g];
            const ChartPoint firstPoint{xOf(groupStart), e.first};
            points.push_back(firstPoint);
            const std::int64_t end = groupEnds[g];
            if (end - groupStart > 1) {
                retained.clear();
                keepGroupPoints(firstPoint, {xOf(e.lowest), e.minimum}, {xOf(e.highest), e.maximum},
                                {xOf(end - 1), e.last}, retained);
                points.insert(points.end(), retained.begin(), retained.end());
            }
            groupStart = end;
        }
    }
    return n;
}

void WaveformRangeReader::close()
{
    if (reader) {
        reader->closeWav();
        reader.reset();
    }
    buffers.clear();
    buffers.shrink_to_fit();
    extremes.clear();
    extremes.shrink_to_fit();
}

struct WaveformLoader::Load {
    std::uint64_t generation = 0;
    double start = 0.0;
    double end = 0.0;
    // A range load writes its outcome to the console.
    bool logged = false;
    std::unique_ptr<WaveformRangeReader> reader;
};

WaveformLoader::WaveformLoader(Scheduler& scheduler, RecordInfoPtr record, std::function<double()> columns,
                               const AppLocalizations& localizations)
    : scheduler(scheduler), record(std::move(record)), columns(std::move(columns)), localizations(localizations)
{}

WaveformLoader::~WaveformLoader()
{
    *alive = false;
    if (stepTask)
        scheduler.cancel(*stepTask);
}

bool WaveformLoader::superseded(const Load& load) const
{
    return load.generation != generation;
}

void WaveformLoader::start(double start, double end, bool logged)
{
    auto load = std::make_shared<Load>();
    load->generation = ++generation;
    load->start = start;
    load->end = end;
    load->logged = logged;
    // The older load stops at its next step: it sees the newer generation.
    current = load;
    scheduleStep(load);
}

void WaveformLoader::scheduleStep(const std::shared_ptr<Load>& load)
{
    std::weak_ptr<bool> life = alive;
    const auto id = scheduler.schedule(std::chrono::milliseconds(0), [this, life, load] {
        const auto loader = life.lock();
        if (!loader || !*loader)
            return;
        runStep(load);
    });
    if (current == load)
        stepTask = id;
}

void WaveformLoader::runStep(const std::shared_ptr<Load>& load)
{
    if (superseded(*load)) {
        if (load->reader)
            load->reader->close();
        if (load->logged)
            consoleLine("Cancel: " + waveformRangeText(load->start, load->end));
        return;
    }
    if (current == load)
        stepTask.reset();
    try {
        if (!load->reader) {
            consoleLine("loading...");
            load->reader = std::make_unique<WaveformRangeReader>(resolveRecordPath(record->dataFile), record->chs,
                                                                 record->transducers, load->start, load->end,
                                                                 columns ? columns() : 0.0);
            if (!load->reader->open()) {
                // A file that is gone or is no record: say so rather than spin for ever.
                finish(load, true, wavRefusalText(localizations, load->reader->refusal()));
                return;
            }
        }
        const auto began = std::chrono::steady_clock::now();
        bool more = load->reader->step();
        while (more && std::chrono::steady_clock::now() - began < stepBudget)
            more = load->reader->step();
        if (more) {
            scheduleStep(load);
            return;
        }
        finish(load, false);
    } catch (const WaveformRangeError& e) {
        finish(load, true,
               std::string(localized(localizations, "the range ends before it starts: ", "范围的终点在起点之前：")) +
                   waveformRangeText(e.start, e.end),
               true);
    } catch (const std::bad_alloc&) {
        finish(load, true, systemCauseText(localizations, ENOMEM), true);
    } catch (const std::exception& e) {
        finish(load, true, failureCauseText(localizations, e), true);
    }
}

void WaveformLoader::finish(const std::shared_ptr<Load>& load, bool failedLoad, const std::string& cause, bool told)
{
    ChannelPoints read = load->reader ? load->reader->takePoints() : ChannelPoints{};
    if (load->reader)
        load->reader->close();
    if (told && failed)
        failed(cause);
    if (current == load) {
        current.reset();
        stepTask.reset();
    }
    if (superseded(*load)) {
        if (load->logged)
            consoleLine("Cancel: " + waveformRangeText(load->start, load->end));
        return;
    }
    if (load->logged)
        consoleLine("Loaded: " + waveformRangeText(load->start, load->end));
    // A copy: the owner may let the loader go from inside its handler.
    const auto handler = finished;
    if (handler)
        handler({failedLoad ? ChannelPoints{} : std::move(read), failedLoad, failedLoad ? cause : std::string(),
                 load->start, load->end});
}

} // namespace sonvarex::ui
