#include "engine/analysis/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/SampleRates.h"

namespace sonvarex {

SpectrogramRows spectrumViewRows(const AxisSettings& axis, double rate, std::int64_t frameLength, int count)
{
    const double length = static_cast<double>(std::max<std::int64_t>(frameLength, 1));
    const double zeroBin = 0.0;
    const double firstBin = rate / length;
    const double lastBin = linesOfLength(length) * firstBin;
    const bool log = axis.mode == AxisMode::log;
    double low = log ? firstBin : zeroBin;
    double high = lastBin;
    if (!axis.autoScale && axis.max > axis.min && (!log || axis.min > 0.0)) {
        low = std::max(low, axis.min);
        high = std::min(high, axis.max);
    }
    if (!(high > low)) {
        low = log ? firstBin : zeroBin;
        high = lastBin;
    }
    return SpectrogramRows(low, high, axis.mode, count);
}

SpectrogramRows::SpectrogramRows(double min, double max, AxisMode mode, int count)
    : min(min), max(max), mode(mode), count(count)
{
    if (count < 1 || !(max > min) || !std::isfinite(min) || !std::isfinite(max) || (mode == AxisMode::log && min <= 0.0))
        throw std::invalid_argument("The spectrogram's frequency rows need a range above its bottom and one row at least.");
}

int SpectrogramRows::rowOf(double frequency) const
{
    if (!(frequency >= min && frequency <= max))
        return -1;
    const double share = mode == AxisMode::log ? std::log(frequency / min) / std::log(max / min)
                                               : (frequency - min) / (max - min);
    return std::clamp(static_cast<int>(share * count), 0, count - 1);
}

double SpectrogramRows::centreOf(int row) const
{
    const double share = (row + 0.5) / count;
    return mode == AxisMode::log ? min * std::pow(max / min, share) : min + share * (max - min);
}

SpectrumRowPlan::SpectrumRowPlan(const SpectrogramRows& rows, std::span<const double> x)
    : first(x.empty() ? 0.0 : x[0]), spacing(x.size() > 1 ? x[1] - x[0] : 0.0), bins(x.size()),
      ranges(static_cast<std::size_t>(rows.count), {0, 0})
{
    if (bins < 2 || !(spacing > 0.0))
        return;
    const auto count = static_cast<std::size_t>(rows.count);
    const double last = static_cast<double>(bins);
    const auto binAtOrAbove = [&](double frequency) {
        return static_cast<std::size_t>(std::clamp(std::ceil((frequency - first) / spacing), 0.0, last));
    };
    const auto pastTop =
        static_cast<std::size_t>(std::clamp(std::floor((rows.max - first) / spacing) + 1.0, 0.0, last));
    std::size_t begin = binAtOrAbove(rows.min);
    for (std::size_t r = 0; r < count; ++r) {
        const double share = static_cast<double>(r + 1) / static_cast<double>(count);
        const double edge = rows.mode == AxisMode::log ? rows.min * std::pow(rows.max / rows.min, share)
                                                       : rows.min + share * (rows.max - rows.min);
        const std::size_t end = r + 1 == count ? pastTop : std::min(binAtOrAbove(edge), pastTop);
        if (begin < end) {
            ranges[r] = {begin, end};
        } else {
            const double nearest = std::round((rows.centreOf(static_cast<int>(r)) - first) / spacing);
            if (nearest >= 0.0 && nearest < last)
                ranges[r] = {static_cast<std::size_t>(nearest), static_cast<std::size_t>(nearest) + 1};
        }
        begin = std::max(begin, end);
    }
}

bool SpectrumRowPlan::fits(std::span<const double> x) const
{
    return x.size() == bins && bins > 1 && x[0] == first && x[1] - x[0] == spacing;
}

void SpectrumRowPlan::reduce(std::span<const double> values, const std::function<double(double)>& level,
                             std::span<float> out) const
{
    reduceValues(values, level, out);
}

void SpectrumRowPlan::reduce(std::span<const float> values, const std::function<double(double)>& level,
                             std::span<float> out) const
{
    reduceValues(values, level, out);
}

template <typename Value>
void SpectrumRowPlan::reduceValues(std::span<const Value> values, const std::function<double(double)>& level,
                                   std::span<float> out) const
{
    const std::size_t count = std::min(ranges.size(), out.size());
    const std::size_t held = std::min(values.size(), bins);
    double lastValue = -1.0;
    double lastLevel = 0.0;
    for (std::size_t r = 0; r < count; ++r) {
        const auto [begin, end] = ranges[r];
        double value = -1.0;
        for (std::size_t j = begin; j < std::min(end, held); ++j)
            value = std::max(value, static_cast<double>(values[j]));
        if (value < 0.0) {
            out[r] = -std::numeric_limits<float>::infinity();
            continue;
        }
        // Neighbouring rows narrower than a bin repeat its value: one level for them all.
        if (value != lastValue) {
            lastValue = value;
            lastLevel = level(value);
        }
        out[r] = static_cast<float>(lastLevel);
    }
}

void reduceSpectrum(const SpectrogramRows& rows, std::span<const double> x, std::span<const double> values,
                    const std::function<double(double)>& level, std::span<float> out)
{
    SpectrumRowPlan(rows, x).reduce(values, level, out);
}

Spectrogram::Spectrogram(SpectrogramRows rows, double seconds, std::function<double(double)> level)
    : rows_(rows), seconds_(seconds), level(std::move(level))
{
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        throw std::invalid_argument("The spectrogram's span must be a time above 0.");
}

void Spectrogram::addFrame(const SpectrumResult& frame, double time)
{
    if (frame.xUnit != "Hz" || frame.x.size() < 2 || !std::isfinite(time))
        return;
    if (!columns_.empty() && (time < columns_.back().time || frequencies != frame.x))
        clear();
    if (columns_.empty() && frequencies != frame.x) {
        frequencies = frame.x;
        plan.reset();
    }
    SpectrogramColumn column;
    while (!columns_.empty() && columns_.front().time <= time - seconds_) {
        // The dropped column's vectors make the new one's: no allocation per frame once the ring is full.
        column.levels = std::move(columns_.front().levels);
        column.spectrum = std::move(columns_.front().spectrum);
        columns_.pop_front();
    }
    column.time = time;
    // A spectrum of n / 2 + 1 lines spaced rate / n apart comes from n samples, 1 / spacing seconds.
    column.duration = 1.0 / (frame.x[1] - frame.x[0]);
    column.spectrum.resize(std::min(frame.y.size(), frame.x.size()));
    std::transform(frame.y.begin(), frame.y.begin() + static_cast<std::ptrdiff_t>(column.spectrum.size()),
                   column.spectrum.begin(), [](double value) { return static_cast<float>(value); });
    column.levels.resize(static_cast<std::size_t>(rows_.count));
    if (!plan)
        plan.emplace(rows_, frequencies);
    // From the kept floats, as setRowCount reduces them again: one picture whenever the rows change.
    plan->reduce(column.spectrum, level, column.levels);
    columns_.push_back(std::move(column));
    ++added_;
}

void Spectrogram::setRowCount(int count)
{
    count = std::max(count, 1);
    if (count == rows_.count)
        return;
    rows_ = SpectrogramRows(rows_.min, rows_.max, rows_.mode, count);
    plan.reset();
    if (columns_.empty())
        return;
    plan.emplace(rows_, frequencies);
    for (SpectrogramColumn& column : columns_) {
        column.levels.resize(static_cast<std::size_t>(count));
        plan->reduce(column.spectrum, level, column.levels);
    }
}

void Spectrogram::clear()
{
    columns_.clear();
    added_ = 0;
}

const SpectrogramColumn* Spectrogram::columnAt(double time) const
{
    auto after = std::upper_bound(columns_.begin(), columns_.end(), time,
                                  [](double t, const SpectrogramColumn& column) { return t < column.time; });
    if (after == columns_.begin())
        return nullptr;
    const auto& column = *std::prev(after);
    const double end = after == columns_.end() ? column.time + column.duration : std::min(after->time, column.time + column.duration);
    return time < end ? &column : nullptr;
}

std::optional<double> Spectrogram::levelAt(double time, double frequency) const
{
    const int row = rows_.rowOf(frequency);
    const SpectrogramColumn* column = row < 0 ? nullptr : columnAt(time);
    if (!column)
        return std::nullopt;
    return static_cast<double>(column->levels[static_cast<std::size_t>(row)]);
}

} // namespace sonvarex
