#include "engine/analysis/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sonvarex {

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

void reduceSpectrum(const SpectrogramRows& rows, std::span<const double> x, std::span<const double> values,
                    const std::function<double(double)>& level, std::span<float> out)
{
    const auto count = static_cast<std::size_t>(rows.count);
    const std::size_t bins = std::min(x.size(), values.size());
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(count, out.size())),
              -std::numeric_limits<float>::infinity());
    if (bins == 0 || out.size() < count)
        return;
    // The largest value per row first: a level rises with its value, so one level per row is enough.
    std::vector<double> largest(count, -1.0);
    for (std::size_t j = 0; j < bins; ++j) {
        const int row = rows.rowOf(x[j]);
        if (row >= 0)
            largest[static_cast<std::size_t>(row)] = std::max(largest[static_cast<std::size_t>(row)], values[j]);
    }
    const double spacing = bins > 1 ? x[1] - x[0] : 0.0;
    for (std::size_t r = 0; r < count; ++r) {
        double value = largest[r];
        if (value < 0.0 && spacing > 0.0) {
            const double nearest = std::round((rows.centreOf(static_cast<int>(r)) - x[0]) / spacing);
            if (nearest >= 0.0 && nearest < static_cast<double>(bins))
                value = values[static_cast<std::size_t>(nearest)];
        }
        if (value >= 0.0)
            out[r] = static_cast<float>(level(value));
    }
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
    if (!columns_.empty() && time < columns_.back().time)
        clear();
    SpectrogramColumn column;
    while (!columns_.empty() && columns_.front().time <= time - seconds_) {
        // The dropped column's levels make the new one's: no allocation per frame once the ring is full.
        column.levels = std::move(columns_.front().levels);
        columns_.pop_front();
    }
    column.time = time;
    // A spectrum of n / 2 + 1 lines spaced rate / n apart comes from n samples, 1 / spacing seconds.
    column.duration = 1.0 / (frame.x[1] - frame.x[0]);
    column.levels.resize(static_cast<std::size_t>(rows_.count));
    reduceSpectrum(rows_, frame.x, frame.y, level, column.levels);
    columns_.push_back(std::move(column));
    ++added_;
}

void Spectrogram::clear()
{
    columns_.clear();
    added_ = 0;
}

std::optional<double> Spectrogram::levelAt(double time, double frequency) const
{
    const int row = rows_.rowOf(frequency);
    if (row < 0 || columns_.empty())
        return std::nullopt;
    auto after = std::upper_bound(columns_.begin(), columns_.end(), time,
                                  [](double t, const SpectrogramColumn& column) { return t < column.time; });
    if (after == columns_.begin())
        return std::nullopt;
    const auto& column = *std::prev(after);
    const double end = after == columns_.end() ? column.time + column.duration : std::min(after->time, column.time + column.duration);
    if (time >= end)
        return std::nullopt;
    return static_cast<double>(column.levels[static_cast<std::size_t>(row)]);
}

} // namespace sonvarex
