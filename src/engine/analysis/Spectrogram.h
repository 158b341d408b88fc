#pragma once
// The last seconds of an input's FFT frames as a spectrogram: one column per frame, its spectrum reduced to at
// most a given number of frequency rows, as levels in dB.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/analysis/SpectrumResult.h"
#include "model/AxisSettings.h"
#include "model/Enumerations.h"

namespace sonvarex {

// Frequency rows: equal spans of [min, max] in Hz, or of their log10 on a log axis. Row 0 is the lowest.
struct SpectrogramRows {
    // Raises std::invalid_argument for no rows, an empty range or a log range that does not lie above 0.
    SpectrogramRows(double min, double max, AxisMode mode, int count);

    // The row a frequency falls in, max itself in the top row; -1 outside [min, max].
    int rowOf(double frequency) const;
    // Of the row's centre: arithmetic on a linear axis, geometric on a log one.
    double centreOf(int row) const;

    double min;
    double max;
    AxisMode mode;
    int count;
};

// count rows over the frequencies the spectrum view spans for FFT frames of frameLength samples at rate: from 0
// on a linear axis, from the first line (rate / frameLength) on a log one, to the spectrum's last line (its lines
// times that spacing), within the axis's manual range where one is set and usable. The live view and a whole
// record's share it. Raises as SpectrogramRows does.
SpectrogramRows spectrumViewRows(const AxisSettings& axis, double rate, std::int64_t frameLength, int count);

// Which bins of a spectrum (ascending, evenly spaced frequencies) each row takes: every bin it holds, or a row
// narrower than a bin (the low rows of a log axis) the bin its centre lies in; none for a row beyond the
// spectrum. The same for every frame of one analysis, so worked out once.
class SpectrumRowPlan {
public:
    SpectrumRowPlan(const SpectrogramRows& rows, std::span<const double> x);
    // Whether the plan was made for spectra of these frequencies.
    bool fits(std::span<const double> x) const;

    // Each row the level of the largest value among its bins; minus infinity for a row of no bin.
    void reduce(std::span<const double> values, const std::function<double(double)>& level,
                std::span<float> out) const;
    void reduce(std::span<const float> values, const std::function<double(double)>& level,
                std::span<float> out) const;

private:
    template <typename Value>
    void reduceValues(std::span<const Value> values, const std::function<double(double)>& level,
                      std::span<float> out) const;

    double first = 0.0;
    double spacing = 0.0;
    std::size_t bins = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges; // per row, [begin, end) of bins
};

// One spectrum's values (magnitudes at x) into rows as levels, by a plan made for it.
void reduceSpectrum(const SpectrogramRows& rows, std::span<const double> x, std::span<const double> values,
                    const std::function<double(double)>& level, std::span<float> out);

struct SpectrogramColumn {
    double time = 0.0;     // the frame's start, s
    double duration = 0.0; // the frame's length, s
    std::vector<float> levels; // one per row, dB
    // The frame's value per FFT line, so that other rows are reduced from it as the frame was.
    std::vector<float> spectrum;
};

class Spectrogram {
public:
    // level turns a spectrum value into dB (spectrumLevel of the input's unit). Raises std::invalid_argument for
    // a span that is not above 0.
    Spectrogram(SpectrogramRows rows, double seconds, std::function<double(double)> level);

    // A spectrum (xUnit "Hz") of the frame starting at time; anything else is ignored. Columns that start
    // seconds or more before it are dropped; a frame before the newest column (a replay that went back) or of
    // other frequencies than the columns' starts the spectrogram over.
    void addFrame(const SpectrumResult& frame, double time);
    void clear();
    // The same frequencies in count rows (at least 1), every column kept and reduced again from its spectrum,
    // so that a view of another height shows what was collected before it as if it had been made in its rows.
    void setRowCount(int count);

    const SpectrogramRows& rows() const { return rows_; }
    double seconds() const { return seconds_; }
    // Oldest first.
    const std::deque<SpectrogramColumn>& columns() const { return columns_; }
    // Columns ever added since the last clear: a view colours the ones it has not drawn yet.
    std::int64_t added() const { return added_; }

    // The column whose frame holds the time (until the next frame starts); none outside the frames.
    const SpectrogramColumn* columnAt(double time) const;
    // The level under a cursor: the column's at the time and the row of the frequency; none outside them.
    std::optional<double> levelAt(double time, double frequency) const;

private:
    SpectrogramRows rows_;
    double seconds_;
    std::function<double(double)> level;
    std::optional<SpectrumRowPlan> plan;
    // The columns' spectra's frequencies. Frames free-run a frame's length (n samples) apart, so the columns of
    // the span hold n / 2 + 1 floats per n samples: about seconds x rate / 2 values, 5.8 MB for 60 s at 48 kHz.
    // Frames a slope trigger starts (at most 10 a second) overlap when longer than 0.1 s and hold more.
    std::vector<double> frequencies;
    std::deque<SpectrogramColumn> columns_;
    std::int64_t added_ = 0;
};

} // namespace sonvarex
