// Records replayed into the real chains through the real numerics library: a live run of the shipped
// accelerometer recorded by the recorder must measure on replay what it measured live, and a plain WAV file
// without calibration reads its levels relative to its format's full scale.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "engine/ShippedDevicesTest.h"
#include "engine/record/WavBytes.h"
#include "engine/record/WavRecordWriter.h"
#include "model/AppLocalizations.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

class PlaybackEndToEndTest : public testing::ShippedDevicesTest {
protected:
    // The shipped accelerometer recorded for two seconds by a live run; the live analysis is left stopped.
    RecordInfoPtr recordAccelerometer(std::unique_ptr<LiveAnalysis>& live)
    {
        auto store = std::make_shared<RecordStore>();
        auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
        live = std::make_unique<LiveAnalysis>(shippedAccelerometer(), recorder, ChainKind::Vibration, store, scheduler);
        EXPECT_TRUE(live->startAcquisition());
        EXPECT_TRUE(startRecording(*live));
        plugin->produceBlocks(22);
        scheduler.runDue();
        live->stopAcquisition();
        EXPECT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
        return store->heldRecords().empty() ? nullptr : store->heldRecords().back();
    }

    // Replays the whole record into chains of the kind.
    std::unique_ptr<RecordAnalysis> replay(const RecordInfoPtr& record, ChainKind kind)
    {
        auto analysis = std::make_unique<RecordAnalysis>(record, 0, -1, kind, scheduler);
        analysis->clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
        EXPECT_TRUE(analysis->startPlayback());
        for (int tick = 0; tick < 1000 && analysis->running; ++tick)
            scheduler.advance(RecordAnalysis::tickPeriod);
        EXPECT_FALSE(analysis->running);
        return analysis;
    }

    // A plain 48 kHz mono WAV file in the records folder, listed as an import lists it: no sensitivities.
    RecordInfoPtr plainRecord(const std::string& name, int bits, const std::vector<std::int32_t>& samples)
    {
        fs::create_directories(recordsFolder());
        const std::string data = testing::sampleBytes(samples, bits);
        testing::writeBytes(resolveRecordPath(name),
                            testing::wavFile({{"fmt ", testing::fmtPayload(1, 48000, bits)}, {"data", data}}));
        auto record = std::make_shared<RecordInfo>();
        record->name = name;
        record->dataFile = name;
        record->freq = 48000;
        record->chs = 1;
        record->format = sampleFormatOfBits(bits).value_or(SampleFormat::PCM16);
        return record;
    }
};

TEST_F(PlaybackEndToEndTest, TheReplayOfALiveRunGivesItsMainAmplitudeAndFrequency)
{
    const SensorPtr sensor = shippedAccelerometer();
    ASSERT_NE(sensor, nullptr);

    auto store = std::make_shared<RecordStore>();
    auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
    LiveAnalysis live(sensor, recorder, ChainKind::Vibration, store, scheduler);
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_TRUE(startRecording(live));
    plugin->produceBlocks(22);
    scheduler.runDue();
    live.stopAcquisition();
    ASSERT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
    const RecordInfoPtr record = store->heldRecords().back();
    EXPECT_EQ(record->chs, 2);
    EXPECT_EQ(record->freq, 48000);
    auto& liveChain = dynamic_cast<VibrationChain&>(*live.chains.at(0));
    ASSERT_NEAR(liveChain.mainPeak.amplitude, 1.0, 0.005);

    RecordAnalysis replay(record, 0, -1, ChainKind::Vibration, scheduler);
    replay.clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    ASSERT_TRUE(replay.startPlayback());
    EXPECT_EQ(replay.endFrame, 20 * 4800) << "the 20 blocks after the two dropped ones";
    for (int tick = 0; tick < 100 && replay.running; ++tick)
        scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_FALSE(replay.running);

    for (std::size_t j = 0; j < sensor->inputs.size(); ++j) {
        auto& liveMain = dynamic_cast<VibrationChain&>(*live.chains.at(j)).mainPeak;
        auto& replayMain = dynamic_cast<VibrationChain&>(*replay.chains.at(j)).mainPeak;
        EXPECT_EQ(replayMain.amplitudeUnit, liveMain.amplitudeUnit);
        EXPECT_NEAR(replayMain.amplitude, liveMain.amplitude, 1e-4 * liveMain.amplitude) << j;
        EXPECT_NEAR(replayMain.frequency, liveMain.frequency, 1e-9) << j;
    }
}

TEST_F(PlaybackEndToEndTest, AFileWithoutCalibrationReadsItsLevelsRelativeToFullScale)
{
    // 1 kHz sines one second long, their peaks given in counts of the width; an RMS of full scale is 0 dBFS,
    // so a sine of full scale is -3.01 dBFS. 1040.7 counts RMS at 16 bits is -29.96 dBFS.
    struct Case {
        int bits;
        double peak;
    };
    const Case cases[] = {{8, 127.0},
                          {16, 32767.0},
                          {24, 8388607.0},
                          {32, 2147483647.0},
                          {16, 1040.7 * std::numbers::sqrt2}};
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::int32_t> samples;
        for (int i = 0; i < 48000; ++i)
            samples.push_back(static_cast<std::int32_t>(
                std::lround(c.peak * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0))));
        const auto analysis = replay(plainRecord("sine" + std::to_string(++n) + ".wav", c.bits, samples),
                                     ChainKind::Acoustic);
        const auto& chain = dynamic_cast<AcousticChain&>(*analysis->chains.at(0));
        const auto& level = chain.soundLevel;
        EXPECT_EQ(chain.cpb.signal.unit, "FS") << "the values carry the unit of full scale, the levels dBFS";
        const double fullScale = std::ldexp(1.0, c.bits - 1);
        const double expected = 20.0 * std::log10(c.peak / std::numbers::sqrt2 / fullScale);
        ASSERT_TRUE(level.valid) << c.bits;
        EXPECT_EQ(level.label, "dBFS") << c.bits;
        EXPECT_NEAR(level.level, expected, 0.05) << c.bits << " bits, peak " << c.peak;
    }
}

TEST_F(PlaybackEndToEndTest, TheAlsaNoiseSampleReadsMinus30DbfsOverall)
{
    // The noise sample of the ALSA sound set: 16 bits, 1040.7 counts RMS, -30.0 dBFS on the Fast level.
    const fs::path sample = "/usr/share/sounds/alsa/Noise.wav";
    if (!fs::exists(sample))
        GTEST_SKIP() << sample << " is not installed; the sine of the same RMS is measured above";
    fs::create_directories(recordsFolder());
    fs::copy_file(sample, resolveRecordPath("Noise.wav"));
    auto record = std::make_shared<RecordInfo>();
    record->dataFile = "Noise.wav";
    record->freq = 48000;
    record->chs = 1;
    record->format = SampleFormat::PCM16;
    const auto analysis = replay(record, ChainKind::Acoustic);
    const auto& level = dynamic_cast<AcousticChain&>(*analysis->chains.at(0)).soundLevel;
    ASSERT_TRUE(level.valid);
    EXPECT_EQ(level.label, "dBFS");
    EXPECT_NEAR(level.level, -30.0, 0.1);
}

TEST_F(PlaybackEndToEndTest, TheReplayIntegratesAsTheLivePageDoes)
{
    std::unique_ptr<LiveAnalysis> live;
    const RecordInfoPtr record = recordAccelerometer(live);
    ASSERT_NE(record, nullptr);
    AnalysisSettings& shared = getAnalysisSettings();
    shared.calcu = CalculusType::integral;
    shared.fftCalHp = HighPassFilter::tenHz;
    const auto analysis = replay(record, ChainKind::Vibration);
    const auto& main = dynamic_cast<VibrationChain&>(*analysis->chains.at(0)).mainPeak;
    EXPECT_EQ(main.amplitudeUnit, "mm/s");
    // 1 g (9.81 m/s^2) peak at 159.2 Hz: 9.81 / (2 pi 159.2) m/s.
    const double velocity = 9.81 / (2.0 * std::numbers::pi * 159.2) * 1000.0;
    EXPECT_NEAR(main.amplitude, velocity, 0.005 * velocity);
    EXPECT_EQ(fftCaption(AppLocalizations::english(), *analysis).substr(0, 16), "48000 Hz, 24bits");
    EXPECT_TRUE(fftCaption(AppLocalizations::english(), *analysis).ends_with(", Integral"));
}

TEST_F(PlaybackEndToEndTest, ACalculusThatDoesNotApplyToTheRecordIsNotClaimed)
{
    // A plain WAV has no unit to integrate, and the acoustic pages never integrate.
    getAnalysisSettings().calcu = CalculusType::integral;
    std::vector<std::int32_t> samples;
    for (int i = 0; i < 48000; ++i)
        samples.push_back(static_cast<std::int32_t>(std::lround(1000.0 * std::sin(2.0 * std::numbers::pi * i / 48.0))));
    const RecordInfoPtr record = plainRecord("plain.wav", 16, samples);
    const auto analysis = replay(record, ChainKind::Vibration);
    const auto& chain = dynamic_cast<VibrationChain&>(*analysis->chains.at(0));
    EXPECT_EQ(chain.mainPeak.amplitudeUnit, "FS");
    EXPECT_NEAR(chain.mainPeak.amplitude, 1000.0 / 32768.0, 0.005 * 1000.0 / 32768.0);
    EXPECT_EQ(fftCaption(AppLocalizations::english(), *analysis), "48000 Hz, 16bits, 12800 lines, Hanning, Exp: 10");
    EXPECT_EQ(chain.level.label, "dBFS");

    std::unique_ptr<LiveAnalysis> live;
    const RecordInfoPtr accelerometer = recordAccelerometer(live);
    ASSERT_NE(accelerometer, nullptr);
    const auto acoustic = replay(accelerometer, ChainKind::Acoustic);
    EXPECT_EQ(acoustic->calculus, CalculusType::none);
    EXPECT_EQ(dynamic_cast<AcousticChain&>(*acoustic->chains.at(0)).cpb.signal.unit,
              getPreferences().displayUnitFor("acceleration"));
}

// A calibrated microphone's record, 1 kHz (0 dB in A and C) for 10 s at 94 dB re 20 uPa, then 10 s at 74 dB.
class SoundLevelReplayTest : public PlaybackEndToEndTest {
protected:
    static constexpr int rate = 48000;
    static constexpr std::int64_t half = 10 * rate;

    RecordInfoPtr stepRecord()
    {
        fs::create_directories(recordsFolder());
        // 2^22 counts of 24 bits per pascal.
        const std::vector<TransducerLink> links{TransducerLink{4194304.0, "", "Pa", nullptr}};
        WavRecordWriter writer;
        writer.channels = 1;
        writer.sampleRate = rate;
        writer.bitsPerSample = 24;
        writer.calibrations = links;
        EXPECT_TRUE(writer.createWav(resolveRecordPath("step.wav")));
        std::vector<std::int32_t> samples;
        for (std::int64_t i = 0; i < 2 * half; ++i) {
            const double pascals = std::sqrt(2.0) * 2e-5 * std::pow(10.0, (i < half ? 94.0 : 74.0) / 20.0);
            const double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate;
            samples.push_back(static_cast<std::int32_t>(std::lround(4194304.0 * pascals * std::sin(phase))));
        }
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        EXPECT_TRUE(writer.finishWav());
        auto record = std::make_shared<RecordInfo>();
        record->name = "step";
        record->dataFile = "step.wav";
        record->freq = rate;
        record->chs = 1;
        record->format = SampleFormat::PCM24;
        record->transducers = links;
        return record;
    }

    std::unique_ptr<RecordAnalysis> analysisOf(const RecordInfoPtr& record, std::int64_t start = 0)
    {
        auto analysis = std::make_unique<RecordAnalysis>(record, start, -1, ChainKind::Acoustic, scheduler);
        analysis->clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
        return analysis;
    }
    void play(RecordAnalysis& analysis, int ticks = 1000)
    {
        for (int tick = 0; tick < ticks && analysis.running; ++tick)
            scheduler.advance(RecordAnalysis::tickPeriod);
    }
    static const IntegratingSoundLevelMeter& meterOf(const RecordAnalysis& analysis)
    {
        return dynamic_cast<const AcousticChain&>(*analysis.chains.at(0)).levelMeter;
    }
};

// LAeq = 10 log10((10^9.4 + 10^7.4) / 2) = 91.03 dB; a pause on the way changes nothing.
TEST_F(SoundLevelReplayTest, AReplayReadsTheMeterOverTheRecordFromItsStart)
{
    getAnalysisSettings().cpbWeight = AcousticWeightingMode::A;
    const auto analysis = analysisOf(stepRecord());
    ASSERT_TRUE(analysis->startPlayback());
    play(*analysis, 50);
    analysis->stopPlayback();
    EXPECT_EQ(analysis->currentFrame, 50 * rate / 8) << "paused";
    ASSERT_TRUE(analysis->startPlayback());
    play(*analysis);
    ASSERT_FALSE(analysis->running);
    const IntegratingSoundLevelMeter& meter = meterOf(*analysis);
    ASSERT_TRUE(meter.valid);
    EXPECT_EQ(meter.label, "dB(A)");
    EXPECT_NEAR(meter.equivalentLevel, 10.0 * std::log10((std::pow(10.0, 9.4) + std::pow(10.0, 7.4)) / 2.0), 0.1);
    EXPECT_NEAR(meter.fastMax, 94.0, 0.1);
    EXPECT_NEAR(meter.slowMax, 94.0, 0.1);
    EXPECT_NEAR(meter.fastLevel, 74.0, 0.1);
    EXPECT_EQ(meter.frames, 2 * half);

    // At the end the replay went back to its start: the next one reads the record again, not on from the last.
    ASSERT_TRUE(analysis->startPlayback());
    EXPECT_EQ(meter.frames, 0);
    play(*analysis);
    EXPECT_EQ(meter.frames, 2 * half);
    EXPECT_NEAR(meter.equivalentLevel, 91.03, 0.1);
}

// The record opens on its tone at once: replayed in C, the peak is the tone's crest from the first slice on.
TEST_F(SoundLevelReplayTest, TheReplaysPeakIsTheCrestOfTheRecordsToneFromTheFirstSlice)
{
    getAnalysisSettings().cpbWeight = AcousticWeightingMode::C;
    const auto analysis = analysisOf(stepRecord());
    ASSERT_TRUE(analysis->startPlayback());
    const IntegratingSoundLevelMeter& meter = meterOf(*analysis);
    for (int tick = 0; tick < 16; ++tick) {
        scheduler.advance(RecordAnalysis::tickPeriod);
        ASSERT_TRUE(meter.valid) << tick;
        EXPECT_NEAR(meter.peakLevel, 94.0 + 3.01, 0.1) << tick;
    }
}

// An extract from the step on is a record of its own: the meter reads the quiet half only.
TEST_F(SoundLevelReplayTest, AReplayFromAStartFrameReadsFromThere)
{
    getAnalysisSettings().cpbWeight = AcousticWeightingMode::A;
    const auto analysis = analysisOf(stepRecord(), half);
    ASSERT_TRUE(analysis->startPlayback());
    play(*analysis);
    const IntegratingSoundLevelMeter& meter = meterOf(*analysis);
    EXPECT_EQ(meter.frames, half);
    EXPECT_NEAR(meter.equivalentLevel, 74.0, 0.1);
    EXPECT_NEAR(meter.fastMax, 74.0, 0.1);
}

// A weighting changed during a pause cannot go on over levels of another weighting: the meter starts again.
TEST_F(SoundLevelReplayTest, AResumeInAnotherWeightingRestartsTheMeter)
{
    AnalysisSettings& settings = getAnalysisSettings();
    settings.cpbWeight = AcousticWeightingMode::A;
    const auto analysis = analysisOf(stepRecord());
    ASSERT_TRUE(analysis->startPlayback());
    play(*analysis, 8);
    analysis->stopPlayback();
    settings.cpbWeight = AcousticWeightingMode::C;
    ASSERT_TRUE(analysis->startPlayback());
    const IntegratingSoundLevelMeter& meter = meterOf(*analysis);
    EXPECT_EQ(meter.frames, 0);
    EXPECT_EQ(meter.label, "dB(C)");
    play(*analysis);
    EXPECT_EQ(meter.frames, 2 * half - 8 * rate / 8);
}

} // namespace
} // namespace sonvarex
