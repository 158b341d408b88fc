#include "engine/analysis/FftAnalyzer.h"
#include "engine/analysis/MainPeakMeter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

Samples samplesOf(std::vector<double> values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

// Sample i holds the value i, so a frame tells where it starts.
Samples indexRamp(std::int64_t from, std::int64_t count)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<double>(from + i);
    return samplesOf(std::move(values));
}

struct FftAnalyzerTest : testing::FakeLibraryTest {
    void configure(int rate = 48000, int lines = 1024)
    {
        settings.lines = lines;
        fft.configure({rate, "g"}, settings, preferences);
        feed = fft.spectra.subscribe([this](const SpectrumResultPtr& r) { spectra.push_back(r); });
    }
    void push(const Samples& samples) { fft.push(samples, static_cast<std::int64_t>(samples->size()), {}); }
    std::vector<float> frameStarts() const
    {
        std::vector<float> starts;
        for (const auto& frame : log.fftFrames)
            starts.push_back(frame.front());
        return starts;
    }

    AnalysisSettings settings; // free run by default
    PreferencesStore preferences;
    FftAnalyzer fft;
    std::vector<SpectrumResultPtr> spectra;
    Subscription feed;
};

TEST_F(FftAnalyzerTest, FreeRunFramesAreBackToBackAcrossBlocks)
{
    configure();
    push(indexRamp(0, 4800));
    EXPECT_EQ(frameStarts(), (std::vector<float>{0, 1024, 2048, 3072}));
    ASSERT_EQ(spectra.size(), 4u);
    EXPECT_EQ(fft.result, spectra.back()) << "keeps the last";
    push(indexRamp(4800, 400));
    EXPECT_EQ(frameStarts().back(), 4096);
    for (std::size_t i = 0; i < log.fftFrames.back().size(); ++i)
        ASSERT_EQ(log.fftFrames.back()[i], static_cast<float>(4096 + i)) << "whole frame across two blocks";
}

TEST_F(FftAnalyzerTest, AfterARestartFreeRunStartsWithTheRunsFirstSample)
{
    configure();
    push(indexRamp(0, 1500));
    fft.reset();
    configure();
    const auto& freeRun = static_cast<const FreeRunTrigger&>(*fft.settings.trigger);
    EXPECT_EQ(freeRun.nextPosition, 1500);
    EXPECT_EQ(fft.runStart, 1500);
    log.fftFrames.clear();
    push(indexRamp(1500, 2100));
    EXPECT_EQ(frameStarts(), (std::vector<float>{1500, 2524}));

    // Far into a long run the first position is found at once, not by stepping from 0.
    fft.reset();
    fft.history.total = 1'000'000'000'001;
    configure();
    EXPECT_EQ(static_cast<const FreeRunTrigger&>(*fft.settings.trigger).nextPosition, 1'000'000'000'001);
}

// A replay paused and resumed: the frames go on on their grid from the samples held at the stop, as if there had
// been no pause; unless the rate, unit or frame length changed, or nothing resumes.
TEST_F(FftAnalyzerTest, AResumedRunGoesOnWhereItStopped)
{
    configure();
    push(indexRamp(0, 1500));
    EXPECT_EQ(frameStarts(), std::vector<float>{0});
    fft.reset();
    fft.resuming = true;
    configure();
    fft.resuming = false;
    EXPECT_EQ(fft.runStart, 0);
    push(indexRamp(1500, 600));
    EXPECT_EQ(frameStarts(), (std::vector<float>{0, 1024}));
    for (std::size_t i = 0; i < log.fftFrames.back().size(); ++i)
        ASSERT_EQ(log.fftFrames.back()[i], static_cast<float>(1024 + i)) << "the samples before the pause kept";

    struct Case {
        const char* what;
        int rate;
        int lines;
        std::string unit;
    };
    for (const Case& c : {Case{"another rate", 24000, 1024, "g"}, Case{"another frame", 48000, 2048, "g"},
                          Case{"another unit", 48000, 1024, "m/s^2"}}) {
        configure();
        push(indexRamp(fft.history.total, 1500));
        fft.reset();
        fft.resuming = true;
        settings.lines = c.lines;
        fft.configure({c.rate, c.unit}, settings, preferences);
        fft.resuming = false;
        EXPECT_EQ(fft.runStart, fft.history.total) << c.what;
        EXPECT_EQ(static_cast<const FreeRunTrigger&>(*fft.settings.trigger).nextPosition, fft.history.total) << c.what;
        EXPECT_EQ(fft.history.held, 0) << c.what;
    }
}

TEST_F(FftAnalyzerTest, APlainTriggerNeverComputesASpectrum)
{
    settings.trigger = makeTrigger(TriggerType::none);
    configure();
    const SpectrumResultPtr empty = fft.result;
    push(indexRamp(0, 4800));
    EXPECT_EQ(fft.result, empty);
    EXPECT_EQ(empty->xUnit, "Hz");
    EXPECT_TRUE(empty->x.empty());
    EXPECT_EQ(log.calls["CalculateFFT"], 0);
}

TEST_F(FftAnalyzerTest, SlopePositionsWaitForTheirFrameOrAreDroppedWhenTooOld)
{
    // 1000 Hz, n 100, 0.1 s kept: a capacity of 120 samples.
    settings.fftMaxBack = 0.1;
    auto trigger = std::make_shared<SlopeTrigger>(1);
    trigger->holding = 0;
    settings.trigger = trigger;
    configure(1000, 100);
    ASSERT_EQ(fft.history.capacity, 120);

    std::vector<double> first(150, 0.0);
    first[140] = 1.0; // crossing at 140: its frame needs samples up to 239
    push(samplesOf(first));
    EXPECT_TRUE(spectra.empty());
    ASSERT_EQ(fft.pending.size(), 1u);
    push(samplesOf(std::vector<double>(100, 0.0)));
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(log.fftFrames.back()[0], 1.0f);

    // A delay of -200 ms puts the frame before anything the history holds.
    fft.reset();
    trigger->delay = -200;
    configure(1000, 100);
    spectra.clear();
    push(samplesOf(std::vector<double>(150, 0.0)));
    std::vector<double> late(150, 0.0);
    late[100] = 1.0;
    push(samplesOf(late));
    push(samplesOf(std::vector<double>(150, 0.0)));
    EXPECT_EQ(spectra.size(), 0u);
    EXPECT_TRUE(fft.pending.empty());
}

TEST_F(FftAnalyzerTest, FrameLengthAndLines)
{
    struct Case {
        int lines;
        std::int64_t frame;
        std::int64_t shownLines;
    };
    // "lines" 0 takes one-second frames.
    for (const Case& c : {Case{0, 48000, 18750}, Case{32768, 32768, 12800}, Case{1024, 1024, 400}}) {
        SCOPED_TRACE(c.lines);
        settings.lines = c.lines;
        FftAnalyzer fresh; // its history starts at 0
        fresh.configure({48000, "g"}, settings, preferences);
        EXPECT_EQ(fresh.frameLength(), c.frame);
        fresh.push(indexRamp(0, c.frame), c.frame, {});
        EXPECT_EQ(fresh.result->lines, c.shownLines);
        ASSERT_EQ(fresh.result->x.size(), static_cast<std::size_t>(c.frame / 2 + 1));
        EXPECT_DOUBLE_EQ(fresh.result->x.back(), 24000.0);
        EXPECT_EQ(log.fftFrames.back().size(), static_cast<std::size_t>(c.frame));
        EXPECT_EQ(log.fftFrames.size(), 1u);
        log.fftFrames.clear();
    }
}

TEST_F(FftAnalyzerTest, WithoutAContextFramesAreTimeRecords)
{
    log.createAnswersNull = true;
    configure(1000, 4);
    push(indexRamp(0, 4));
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(fft.result->xUnit, "s");
    EXPECT_EQ(fft.result->label, "g");
    EXPECT_EQ(fft.result->x, (std::vector<double>{0, 0.001, 0.002, 0.003}));
    EXPECT_EQ(fft.result->y, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(fft.result->lines, 4);
}

TEST_F(FftAnalyzerTest, ConfigureOverridesRateAndCalculusInItsOwnCopy)
{
    settings.freq = 2560;
    settings.calcu = CalculusType::integral;
    configure(25600, 1024);
    EXPECT_EQ(fft.settings.freq, 25600);
    EXPECT_EQ(fft.settings.calcu, CalculusType::none);
    EXPECT_EQ(settings.calcu, CalculusType::integral);
    EXPECT_NE(fft.settings.trigger, settings.trigger);
    EXPECT_EQ(fft.history.capacity, static_cast<std::int64_t>(6.0 * 1.2 * 25600));
    fft.reset();
    EXPECT_EQ(log.released.size(), 1u);
}

// On the real library: a tone on a bin centre reads its peak amplitude and frequency.
TEST(FftAnalyzerOnTheLibrary, ReadsTheMainAmplitudeOfATone)
{
    constexpr int rate = 8192;
    constexpr int n = 8192;
    AnalysisSettings settings;
    settings.lines = n;
    settings.avgMode = AverageMode::Linear;
    settings.avgNum = 1;
    PreferencesStore preferences;
    FftAnalyzer fft;
    MainPeakMeter peak(fft);
    fft.configure({rate, "g"}, settings, preferences);
    peak.configure({rate, "g"}, settings, preferences);
    ASSERT_TRUE(fft.context.hasContext());

    std::vector<double> tone(n);
    for (int i = 0; i < n; ++i)
        tone[static_cast<std::size_t>(i)] = 1.0 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate);
    fft.push(samplesOf(tone), n, {});
    EXPECT_EQ(fft.result->xUnit, "Hz");
    EXPECT_EQ(fft.result->y.size(), static_cast<std::size_t>(n / 2 + 1));
    EXPECT_NEAR(fft.result->mainFrequency, 1000.0, 1.0);
    EXPECT_NEAR(fft.result->mainAmplitude, 1.0, 0.005);
    EXPECT_EQ(peak.frequency, fft.result->mainFrequency);
    EXPECT_EQ(peak.amplitude, fft.result->mainAmplitude);
    EXPECT_EQ(peak.amplitudeUnit, "g");
    fft.reset();
}

} // namespace
} // namespace sonvarex
