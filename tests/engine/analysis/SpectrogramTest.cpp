#include "engine/analysis/Spectrogram.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/analysis/FftAnalyzer.h"
#include "engine/analysis/LevelMeters.h"
#include "engine/native/NativeBindings.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {
namespace {

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

double decibels(double value)
{
    return 20.0 * std::log10(value);
}

// A spectrum of spacing 1 Hz from 0 Hz.
SpectrumResult spectrumOf(std::vector<double> values, double spacing = 1.0)
{
    SpectrumResult result;
    result.xUnit = "Hz";
    for (std::size_t j = 0; j < values.size(); ++j)
        result.x.push_back(spacing * static_cast<double>(j));
    result.y = std::move(values);
    return result;
}

int loudestRow(const SpectrogramColumn& column)
{
    return static_cast<int>(std::max_element(column.levels.begin(), column.levels.end()) - column.levels.begin());
}

TEST(SpectrogramRows, RefusesRowsThatCoverNothing)
{
    struct Case {
        double min;
        double max;
        AxisMode mode;
        int count;
    };
    for (const Case& c : {Case{0, 100, AxisMode::linear, 0}, Case{100, 100, AxisMode::linear, 4},
                          Case{200, 100, AxisMode::linear, 4}, Case{0, 100, AxisMode::log, 4},
                          Case{-1, 100, AxisMode::log, 4}, Case{0, std::nan(""), AxisMode::linear, 4}})
        EXPECT_THROW(SpectrogramRows(c.min, c.max, c.mode, c.count), std::invalid_argument) << c.min << " " << c.max;
}

TEST(SpectrogramRows, PlacesFrequenciesInEqualSpansOfTheAxis)
{
    struct Case {
        AxisMode mode;
        double frequency;
        int row;
    };
    // 0..1000 Hz linear in 4 rows of 250 Hz; 1..1000 Hz log in 3 rows, one decade each.
    for (const Case& c : {Case{AxisMode::linear, 0, 0}, Case{AxisMode::linear, 249.9, 0}, Case{AxisMode::linear, 250, 1},
                          Case{AxisMode::linear, 1000, 3}, Case{AxisMode::linear, 1000.1, -1},
                          Case{AxisMode::linear, -0.1, -1}, Case{AxisMode::log, 1, 0}, Case{AxisMode::log, 9.9, 0},
                          Case{AxisMode::log, 10.1, 1}, Case{AxisMode::log, 999, 2}, Case{AxisMode::log, 0.5, -1}}) {
        const SpectrogramRows rows(c.mode == AxisMode::log ? 1 : 0, 1000, c.mode, c.mode == AxisMode::log ? 3 : 4);
        EXPECT_EQ(rows.rowOf(c.frequency), c.row) << c.frequency;
    }
    EXPECT_NEAR(SpectrogramRows(1, 1000, AxisMode::log, 3).centreOf(1), std::sqrt(10.0 * 100.0), 1e-9);
}

TEST(SpectrogramReduction, EachRowTakesTheLargestOfItsBins)
{
    // Bins at 0 .. 7 Hz.
    const SpectrumResult spectrum = spectrumOf({1, 3, 2, 0.5, 0, 0, 8, 4});
    std::vector<float> out(4);
    reduceSpectrum(SpectrogramRows(0, 8, AxisMode::linear, 4), spectrum.x, spectrum.y, decibels, out);
    EXPECT_FLOAT_EQ(out[0], decibels(3));
    EXPECT_FLOAT_EQ(out[1], decibels(2));
    EXPECT_EQ(out[2], minusInfinity) << "a value of 0 is no level";
    EXPECT_FLOAT_EQ(out[3], decibels(8));

    // Decades of 1 .. 1000 Hz over bins of 1 Hz: the bin at 0 Hz lies below the axis and counts for no row.
    std::vector<double> values(1000, 1.0);
    values[0] = 100.0;
    values[5] = 2.0;
    values[500] = 7.0;
    const SpectrumResult wide = spectrumOf(values);
    std::vector<float> decades(3);
    reduceSpectrum(SpectrogramRows(1, 1000, AxisMode::log, 3), wide.x, wide.y, decibels, decades);
    EXPECT_FLOAT_EQ(decades[0], decibels(2));
    EXPECT_FLOAT_EQ(decades[1], decibels(1));
    EXPECT_FLOAT_EQ(decades[2], decibels(7));
}

TEST(SpectrogramReduction, RowsNarrowerThanABinShowThatBinAndRowsPastTheSpectrumShowNothing)
{
    // Bins of 100 Hz up to 400 Hz on a log axis of 10 .. 1000 Hz in 20 rows: the rows below 150 Hz are narrower
    // than a bin and hold none.
    const SpectrumResult spectrum = spectrumOf({0, 5, 1, 1, 1}, 100.0);
    const SpectrogramRows rows(10, 1000, AxisMode::log, 20);
    std::vector<float> out(20);
    reduceSpectrum(rows, spectrum.x, spectrum.y, decibels, out);
    for (int r = 0; r < 20; ++r) {
        const double centre = rows.centreOf(r);
        const float expected = centre < 50 ? minusInfinity // the bin at 0 Hz holds 0
                               : centre < 150 ? static_cast<float>(decibels(5))
                               : centre < 450 ? static_cast<float>(decibels(1))
                                              : minusInfinity;
        EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(r)], expected) << "row " << r << " at " << centre << " Hz";
    }
}

TEST(Spectrogram, KeepsTheLastSecondsAndStartsOverWhenTimeGoesBack)
{
    Spectrogram spectrogram(SpectrogramRows(0, 4, AxisMode::linear, 4), 1.0, decibels);
    // Frames of 0.25 s: a spacing of 4 Hz.
    for (int k = 0; k < 6; ++k)
        spectrogram.addFrame(spectrumOf({1, static_cast<double>(k + 1)}, 4.0), 0.25 * k);
    ASSERT_EQ(spectrogram.columns().size(), 4u);
    EXPECT_EQ(spectrogram.added(), 6);
    EXPECT_DOUBLE_EQ(spectrogram.columns().front().time, 0.5) << "the oldest dropped";
    EXPECT_DOUBLE_EQ(spectrogram.columns().back().duration, 0.25);

    struct Case {
        double time;
        std::optional<double> level;
    };
    for (const Case& c : {Case{0.3, std::nullopt}, Case{0.5, decibels(3)}, Case{0.74, decibels(3)},
                          Case{0.75, decibels(4)}, Case{1.49, decibels(6)}, Case{1.5, std::nullopt}}) {
        const auto level = spectrogram.levelAt(c.time, 4.0);
        ASSERT_EQ(level.has_value(), c.level.has_value()) << c.time;
        if (level) {
            EXPECT_NEAR(*level, *c.level, 1e-5) << c.time;
        }
    }
    EXPECT_EQ(spectrogram.levelAt(1.0, 4.1), std::nullopt) << "above the axis";

    SpectrumResult timeRecord = spectrumOf({1, 2}, 4.0);
    timeRecord.xUnit = "s";
    spectrogram.addFrame(timeRecord, 2.0);
    EXPECT_EQ(spectrogram.added(), 6) << "a time record is no spectrum";

    spectrogram.addFrame(spectrumOf({1, 9}, 4.0), 0.0);
    ASSERT_EQ(spectrogram.columns().size(), 1u);
    EXPECT_EQ(spectrogram.added(), 1);
    EXPECT_NEAR(spectrogram.levelAt(0.1, 4.0).value_or(0.0), decibels(9), 1e-5);
}

// The FFT analyser's frames of the real library, of a tone of 1 m/s^2 that steps from 200 Hz to 800 Hz after a
// second.
class SpectrogramOfFramesTest : public ::testing::Test {
protected:
    void SetUp() override { setNativeLibraryFileNameForTesting({}); }

    static constexpr int rate = 4096;
    static constexpr int lines = 1024; // frames of 0.25 s, bins of 4 Hz

    void run(Spectrogram& spectrogram)
    {
        std::vector<std::pair<SpectrumResult, double>> frames;
        collect(frames);
        for (const auto& [frame, time] : frames)
            spectrogram.addFrame(frame, time);
    }

    // The analyser's frames and the times they start at.
    void collect(std::vector<std::pair<SpectrumResult, double>>& frames)
    {
        AnalysisSettings settings;
        settings.lines = lines;
        settings.avgNum = 1;
        settings.fftSpecUnit = SpectrumUnit::amplitude;
        FftAnalyzer fft;
        fft.configure({rate, "m/s^2"}, settings, preferences);
        ASSERT_TRUE(fft.context.hasContext());
        std::int64_t frame = 0;
        const Subscription feed = fft.spectra.subscribe([&](const SpectrumResultPtr& result) {
            frames.emplace_back(*result, static_cast<double>(frame * lines) / rate);
            ++frame;
        });
        std::vector<double> samples(2 * rate);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double frequency = i < static_cast<std::size_t>(rate) ? 200.0 : 800.0;
            samples[i] = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        }
        fft.push(std::make_shared<const std::vector<double>>(samples), static_cast<std::int64_t>(samples.size()), {});
        ASSERT_EQ(frame, 8);
    }

    PreferencesStore preferences;
};

TEST_F(SpectrogramOfFramesTest, ATonesStepShowsInTheColumnAndRowOfItsFrames)
{
    for (const AxisMode mode : {AxisMode::linear, AxisMode::log}) {
        const SpectrogramRows rows = mode == AxisMode::linear ? SpectrogramRows(0, 2048, mode, 64)
                                                              : SpectrogramRows(10, 2048, mode, 40);
        Spectrogram spectrogram(rows, 10.0, spectrumLevel("m/s^2", SpectrumUnit::amplitude, preferences));
        run(spectrogram);
        ASSERT_EQ(spectrogram.columns().size(), 8u);
        for (std::size_t k = 0; k < 8; ++k) {
            const auto& column = spectrogram.columns()[k];
            const double tone = k < 4 ? 200.0 : 800.0;
            EXPECT_DOUBLE_EQ(column.time, 0.25 * static_cast<double>(k));
            EXPECT_EQ(loudestRow(column), rows.rowOf(tone)) << "column " << k;
            // 1 m/s^2 against the acceleration reference of 1e-6 m/s^2.
            EXPECT_NEAR(column.levels[static_cast<std::size_t>(rows.rowOf(tone))], 120.0, 0.1) << "column " << k;
        }
        // The cursor reads the tone where it is and not where it has stepped away from.
        EXPECT_NEAR(*spectrogram.levelAt(0.9, 200.0), 120.0, 0.1);
        EXPECT_LT(*spectrogram.levelAt(1.1, 200.0), 60.0);
        EXPECT_NEAR(*spectrogram.levelAt(1.1, 800.0), 120.0, 0.1);
    }
}

// A view laid out after frames came (a page that measured while another view was shown) draws them as it draws
// the frames after it: each column's rows are reduced from its own spectrum, not from the coarser rows before.
TEST_F(SpectrogramOfFramesTest, OtherRowsShowTheColumnsCollectedAsIfMadeInThem)
{
    std::vector<std::pair<SpectrumResult, double>> frames;
    collect(frames);
    ASSERT_EQ(frames.size(), 8u);
    const auto level = spectrumLevel("m/s^2", SpectrumUnit::amplitude, preferences);
    for (const AxisMode mode : {AxisMode::linear, AxisMode::log}) {
        const double bottom = mode == AxisMode::linear ? 0.0 : 10.0;
        // 300 fine rows lie across the 16 coarse ones' edges: a row of the coarse ones' largest shows wider bands.
        Spectrogram late(SpectrogramRows(bottom, 2048, mode, 16), 10.0, level);
        Spectrogram fine(SpectrogramRows(bottom, 2048, mode, 300), 10.0, level);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            if (k == 3)
                late.setRowCount(300);
            late.addFrame(frames[k].first, frames[k].second);
            fine.addFrame(frames[k].first, frames[k].second);
        }
        ASSERT_EQ(late.columns().size(), 8u);
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(late.columns()[k].levels, fine.columns()[k].levels) << "column " << k;
        // And back to fewer rows: the same as rows of that count from the start.
        late.setRowCount(16);
        Spectrogram coarse(SpectrogramRows(bottom, 2048, mode, 16), 10.0, level);
        for (const auto& [frame, time] : frames)
            coarse.addFrame(frame, time);
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(late.columns()[k].levels, coarse.columns()[k].levels) << "column " << k << ", back to 16";
        EXPECT_EQ(late.added(), 8);
    }
}

// Frames of 1024 samples at 4096 Hz: bins 4 Hz apart, and 1024 / 2.56 = 400 lines, so the spectrum ends at
// 1600 Hz, not at the 2048 Hz of half the rate. A linear axis from 0 Hz, a log one from the first bin above it, a
// manual range within.
TEST(SpectrumViewRows, SpanTheSpectrumViewsFrequencies)
{
    const struct {
        const char* what;
        AxisSettings axis;
        double min, max;
    } cases[] = {
        {"linear, automatic", {1.0, 1000.0, AxisMode::linear, true}, 0.0, 1600.0},
        {"log, automatic", {1.0, 1000.0, AxisMode::log, true}, 4.0, 1600.0},
        {"log, manual", {100.0, 1000.0, AxisMode::log, false}, 100.0, 1000.0},
        {"manual past the lines", {1.0, 5000.0, AxisMode::linear, false}, 1.0, 1600.0},
        {"manual outside the lines", {3000.0, 5000.0, AxisMode::linear, false}, 0.0, 1600.0},
        {"log, manual from 0", {0.0, 1000.0, AxisMode::log, false}, 4.0, 1600.0},
    };
    for (const auto& c : cases) {
        const SpectrogramRows rows = spectrumViewRows(c.axis, 4096, 1024, 64);
        EXPECT_DOUBLE_EQ(rows.min, c.min) << c.what;
        EXPECT_DOUBLE_EQ(rows.max, c.max) << c.what;
        EXPECT_EQ(rows.mode, c.axis.mode) << c.what;
        EXPECT_EQ(rows.count, 64) << c.what;
    }
    // At an FFT rate of 12000 Hz with lines 0 the frame is a second of the rate: 4687.5 lines of 1 Hz.
    const SpectrogramRows second =
        spectrumViewRows({1.0, 1000.0, AxisMode::log, true}, 12000, fftFrameLength(0, 12000), 64);
    EXPECT_DOUBLE_EQ(second.min, 1.0);
    EXPECT_DOUBLE_EQ(second.max, 4687.5);
}

// A view of another height takes the columns collected before it into its rows: each new row the largest value
// of the bins it holds, as a frame reduced into those rows from the start.
TEST(Spectrogram, OtherRowsKeepTheColumnsCollected)
{
    Spectrogram spectrogram(SpectrogramRows(0, 8, AxisMode::linear, 8), 10.0, decibels);
    // Bins of 1 Hz: one bin a row, the loudest at 5 Hz.
    const SpectrumResult frame = spectrumOf({1, 2, 3, 4, 5, 100, 7, 8, 9});
    spectrogram.addFrame(frame, 0.0);
    const auto expectLevels = [&](const std::vector<double>& values, std::size_t column) {
        const auto& levels = spectrogram.columns()[column].levels;
        ASSERT_EQ(levels.size(), values.size());
        for (std::size_t r = 0; r < values.size(); ++r)
            EXPECT_NEAR(levels[r], decibels(values[r]), 1e-4) << "column " << column << ", row " << r;
    };
    spectrogram.setRowCount(3);
    ASSERT_EQ(spectrogram.columns().size(), 1u);
    EXPECT_EQ(spectrogram.rows().count, 3);
    EXPECT_EQ(spectrogram.rows().max, 8.0);
    // Rows of 2.67 Hz: bins 0 to 2, 3 to 5, 6 to 8 (the top row holds the bin at its top).
    expectLevels({3, 100, 9}, 0);
    // Rows of 1.33 Hz: bins 0-1, 2, 3, 4-5, 6, 7-8; not the 3 and 100 that the rows of three would give.
    spectrogram.setRowCount(6);
    expectLevels({2, 3, 4, 100, 7, 9}, 0);
    // New frames come in the new rows.
    spectrogram.addFrame(frame, 1.0);
    expectLevels({2, 3, 4, 100, 7, 9}, 1);
    EXPECT_EQ(loudestRow(spectrogram.columns()[1]), spectrogram.rows().rowOf(5.0));
}

} // namespace
} // namespace sonvarex
