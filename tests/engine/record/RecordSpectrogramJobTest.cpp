#include "engine/record/RecordSpectrogramJob.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/native/NativeBindings.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/PreferencesStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

constexpr int rate = 4096;
constexpr int lines = 1024; // frames of 0.25 s

// A 24-bit record of 1 m/s^2 tones: input 0 steps from 200 Hz to 800 Hz at stepSecond, input 1 the other way.
class RecordSpectrogramJobTest : public testing::DataFolderTest {
protected:
    void SetUp() override
    {
        setNativeLibraryFileNameForTesting({});
        settings.lines = lines;
        settings.avgNum = 1;
        settings.fftSpecUnit = SpectrumUnit::amplitude;
    }

    RecordInfo makeRecord(const std::string& name, double seconds, double stepSecond)
    {
        fs::create_directories(folder.data());
        path = folder.data() / name;
        // 2^22 counts per m/s^2: a full-scale 24-bit tone of half the range is 1 m/s^2.
        const std::vector<TransducerLink> links(2, TransducerLink{4194304.0, "", "m/s^2", nullptr});
        WavRecordWriter writer;
        writer.channels = 2;
        writer.sampleRate = rate;
        writer.bitsPerSample = 24;
        writer.calibrations = links;
        EXPECT_TRUE(writer.createWav(path));
        const auto frames = static_cast<std::int64_t>(seconds * rate);
        std::vector<std::int32_t> samples;
        samples.reserve(static_cast<std::size_t>(frames) * 2);
        for (std::int64_t i = 0; i < frames; ++i) {
            const bool before = static_cast<double>(i) < stepSecond * rate;
            for (const double frequency : {before ? 200.0 : 800.0, before ? 800.0 : 200.0})
                samples.push_back(static_cast<std::int32_t>(
                    std::lround(4194304.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate))));
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        EXPECT_TRUE(writer.finishWav());
        RecordInfo info;
        info.name = name;
        info.dataFile = name;
        info.freq = rate;
        info.chs = 2;
        info.format = SampleFormat::PCM24;
        info.transducers = links;
        return info;
    }

    ::testing::AssertionResult runToEnd(RecordSpectrogramJob& job, const RecordInfo& record)
    {
        if (!job.start(path, record, settings, preferences))
            return ::testing::AssertionFailure() << "did not start: " << job.message;
        while (!job.finished())
            job.step();
        if (job.status != SpectrogramJobStatus::Done)
            return ::testing::AssertionFailure() << "did not end done: " << job.message;
        return ::testing::AssertionSuccess();
    }

    static float cell(const RecordSpectrogram& s, int input, int column, int row)
    {
        return s.levels[static_cast<std::size_t>(input)][static_cast<std::size_t>(column * s.rows + row)];
    }

    AnalysisSettings settings;
    PreferencesStore preferences;
    fs::path path;
    const SpectrogramRows rows{0, 2048, AxisMode::linear, 64}; // 32 Hz per row
};

TEST_F(RecordSpectrogramJobTest, ATonesStepShowsInTheColumnsOfItsFramesWithTheLargestLevelPerCell)
{
    // 16 frames; in 3 columns frame k goes to column floor(3 k / 16): frames 0-5, 6-10 and 11-15. The step at
    // 2 s lies between frames 7 and 8, so the middle column holds both tones.
    const RecordInfo record = makeRecord("step.wav", 4.0, 2.0);
    RecordSpectrogramJob job(3, rows);
    ASSERT_TRUE(runToEnd(job, record));
    const RecordSpectrogram& s = job.result();
    ASSERT_EQ(s.columns, 3);
    ASSERT_EQ(s.rows, 64);
    EXPECT_EQ(s.framesPerColumn, 6);
    EXPECT_DOUBLE_EQ(s.frameSeconds, 0.25);
    EXPECT_DOUBLE_EQ(s.seconds, 4.0);
    ASSERT_EQ(s.levels.size(), 2u);

    const int low = rows.rowOf(200.0);
    const int high = rows.rowOf(800.0);
    struct Case {
        int input;
        int column;
        bool lowTone;
        bool highTone;
    };
    for (const Case& c : {Case{0, 0, true, false}, Case{0, 1, true, true}, Case{0, 2, false, true},
                          Case{1, 0, false, true}, Case{1, 1, true, true}, Case{1, 2, true, false}}) {
        // 1 m/s^2 against the acceleration reference of 1e-6 m/s^2 is 120 dB.
        const auto expect = [&](int row, bool tone) {
            if (tone)
                EXPECT_NEAR(cell(s, c.input, c.column, row), 120.0, 0.1) << c.input << " " << c.column << " " << row;
            else
                EXPECT_LT(cell(s, c.input, c.column, row), 60.0) << c.input << " " << c.column << " " << row;
        };
        expect(low, c.lowTone);
        expect(high, c.highTone);
    }
}

TEST_F(RecordSpectrogramJobTest, AnIntegratedRecordShowsTheVelocityLevelsAsTheReplaysSpectrumDoes)
{
    // 1 m/s^2 at f is 1 / (2 pi f) m/s: against 1e-9 m/s, 118.0 dB at 200 Hz and 106.0 dB at 800 Hz.
    settings.calcu = CalculusType::integral;
    const RecordInfo record = makeRecord("velocity.wav", 4.0, 2.0);
    RecordSpectrogramJob job(4, rows);
    ASSERT_TRUE(runToEnd(job, record));
    const double at200 = 20.0 * std::log10(1.0 / (2.0 * std::numbers::pi * 200.0) / 1e-9);
    const double at800 = 20.0 * std::log10(1.0 / (2.0 * std::numbers::pi * 800.0) / 1e-9);
    // The first column holds the integrator's start; its level of the tone is checked from the second on.
    EXPECT_NEAR(cell(job.result(), 0, 1, rows.rowOf(200.0)), at200, 0.5);
    EXPECT_NEAR(cell(job.result(), 0, 3, rows.rowOf(800.0)), at800, 0.5);
    EXPECT_NEAR(cell(job.result(), 1, 1, rows.rowOf(800.0)), at800, 0.5);
    EXPECT_NEAR(cell(job.result(), 1, 3, rows.rowOf(200.0)), at200, 0.5);
}

TEST_F(RecordSpectrogramJobTest, FewerFramesThanColumnsGiveAColumnPerFrame)
{
    const RecordInfo record = makeRecord("short.wav", 1.1, 0.5);
    RecordSpectrogramJob job(100, rows);
    ASSERT_TRUE(runToEnd(job, record));
    EXPECT_EQ(job.result().columns, 4) << "4 whole frames; the rest of a frame makes no column";
    EXPECT_EQ(job.result().framesPerColumn, 1);
    EXPECT_DOUBLE_EQ(job.result().seconds, 1.0) << "the columns end with the last whole frame";
    EXPECT_NEAR(cell(job.result(), 0, 1, rows.rowOf(200.0)), 120.0, 0.1);
    EXPECT_NEAR(cell(job.result(), 0, 2, rows.rowOf(800.0)), 120.0, 0.1);
}

TEST_F(RecordSpectrogramJobTest, ACancelEndsAtTheNextStepWithNoResult)
{
    const RecordInfo record = makeRecord("long.wav", 30.0, 15.0);
    RecordSpectrogramJob job(50, rows);
    ASSERT_TRUE(job.start(path, record, settings, preferences));
    const double first = job.step();
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 0.2);
    job.cancel();
    EXPECT_EQ(job.step(), first);
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(job.status, SpectrogramJobStatus::Cancelled);
    EXPECT_TRUE(job.result().levels.empty());
    EXPECT_EQ(job.result().columns, 0);
    EXPECT_EQ(job.step(), first) << "nothing more after the end";
}

TEST_F(RecordSpectrogramJobTest, WhatItHoldsDependsOnColumnsRowsAndInputsNotOnTheRecordsLength)
{
    const int columns = 20;
    std::vector<std::int64_t> held;
    for (const double seconds : {10.0, 120.0}) {
        const RecordInfo record = makeRecord("m" + std::to_string(static_cast<int>(seconds)) + ".wav", seconds, 1.0);
        RecordSpectrogramJob job(columns, rows);
        ASSERT_TRUE(job.start(path, record, settings, preferences));
        std::int64_t most = job.heldValues();
        while (!job.finished()) {
            job.step();
            if (!job.finished())
                most = std::max(most, job.heldValues());
        }
        ASSERT_EQ(job.status, SpectrogramJobStatus::Done);
        EXPECT_EQ(job.result().columns, columns);
        held.push_back(most);
    }
    EXPECT_EQ(held[0], held[1]);
    // The cells, a block of every input and an FFT history of about a frame (or a block) per input.
    const std::int64_t cells = std::int64_t{columns} * rows.count * 2;
    EXPECT_LE(held[1], cells + 2 * RecordSpectrogramJob::blockFrames + 2 * (2 * lines + RecordSpectrogramJob::blockFrames));
}

TEST_F(RecordSpectrogramJobTest, ARecordThatDoesNotOpenFailsWithItsReason)
{
    RecordSpectrogramJob job(10, rows);
    RecordInfo record;
    EXPECT_FALSE(job.start(folder.data() / "none.wav", record, settings, preferences));
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(job.status, SpectrogramJobStatus::Failed);
    EXPECT_EQ(job.refusal.problem, WavProblem::missing);
    EXPECT_FALSE(job.message.empty());
    for (const AppLocalizations* l : {&AppLocalizations::english(), &AppLocalizations::chinese()})
        EXPECT_EQ(spectrogramFailureCause(*l, job), wavRefusalText(*l, job.refusal));
    EXPECT_THROW(RecordSpectrogramJob(0, rows), std::invalid_argument);
}

} // namespace
} // namespace sonvarex
