/*
 * Replays small 16-bit WAV records under a hand-driven scheduler and checks what reaches the
 * chains: slice sizes, pausing and ending, units, gain correction and block times. A test writes a
 * file whose sample values tell their frame, builds an analysis with one logging chain per
 * channel, and advances the scheduler by a tick period to move a slice from the file into the
 * logs. The chains write through references into the fixture's vector of logs, so that vector must
 * keep its size while an analysis is in use. The list entry is built by hand beside the file,
 * which lets tests make the two disagree.
 */
#include "engine/record/RecordAnalysis.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "WavBytes.h"
#include "engine/ManualScheduler.h"
#include "engine/device/SampleRateGain.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

// What one chain of the playback received.
struct PushLog {
    // Grows by one entry per push, in step with firstValues and times, so the same index in the
    // three describes the same slice.
    std::vector<std::int64_t> counts;
    // Tells where a slice began: in an uncalibrated record 6000 / 32768 means frame 6000. An empty
    // push is logged as 0.0.
    std::vector<double> firstValues;
    std::vector<LocalDateTime> times;
    // Grows per configure and not per push, so back() is the configuration in force and the index
    // does not match a slice.
    std::vector<SignalInfo> signals;
    int resets = 0;
};

// Keeps nothing itself: what it receives goes to a log owned by the fixture, which stays readable
// after the analysis is gone.
class LoggingAnalyzer : public Analyzer {
public:
    explicit LoggingAnalyzer(PushLog& log) : log(log) {}
    void configure(const SignalInfo& signal, const AnalysisSettings&, const PreferencesStore&) override
    {
        log.signals.push_back(signal);
    }
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override
    {
        log.counts.push_back(count);
        log.firstValues.push_back(count > 0 ? samples->at(0) : 0.0);
        log.times.push_back(time);
        // Checked on every push, so each test that plays a record also proves that the block's
        // vector is exactly as long as the count passed with it.
        EXPECT_EQ(static_cast<std::int64_t>(samples->size()), count);
    }
    void reset() override { ++log.resets; }

    // A reference, not a copy: the log must outlive the analyzer and must not move in memory
    // meanwhile.
    PushLog& log;
};

class LoggingChain : public ProcessingChain {
public:
    explicit LoggingChain(PushLog& log) : ProcessingChain(ChainKind::Vibration) { add<LoggingAnalyzer>(log); }
};

class RecordAnalysisTest : public testing::DataFolderTest {
protected:
    // A one- or two-channel 16-bit record in the records folder whose frame i holds i % 30000 (and its
    // negative on the second channel).
    RecordInfoPtr makeRecord(const std::string& name, int rate, std::int64_t frames, int channels = 1,
                             std::optional<std::vector<TransducerLink>> calibrations = std::nullopt,
                             std::string descriptor = "")
    {
        fs::create_directories(recordsFolder());
        WavRecordWriter writer;
        writer.channels = channels;
        writer.sampleRate = rate;
        writer.bitsPerSample = 16;
        writer.calibrations = calibrations;
        writer.descriptor = std::move(descriptor);
        // Reads the writer's field and not the parameter, which the line above has moved from. A
        // record without an identity gets no sensor model either.
        writer.sensorModel = writer.descriptor.empty() ? "" : "ABC";
        writer.createWav(resolveRecordPath(name));
        std::vector<std::int32_t> samples;
        // Samples are interleaved by frame: frame 5 of two channels is 5, -5. The wrap at 30000
        // keeps values within 16 bits, so frame 31000 holds 1000 and a value identifies its frame
        // only below 30000.
        for (std::int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(static_cast<std::int32_t>((i % 30000) * (c ? -1 : 1)));
        // The count is of samples over all channels, not of frames: 100 frames of two channels
        // pass 200.
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        writer.finishWav();
        // The entry is filled by hand and not read back from the file, so a test can change its
        // rate, links or name without touching the file.
        auto record = std::make_shared<RecordInfo>();
        record->dataFile = name;
        record->freq = rate;
        record->chs = channels;
        record->format = SampleFormat::PCM16;
        // A tenth of a second before the new year, so that a single tick of 125 ms carries through
        // every field of the date.
        record->start = LocalDateTime{2024, 12, 31, 23, 59, 59, 900, 0};
        if (calibrations)
            record->transducers = *calibrations;
        return record;
    }

    // An end of -1 stands for the end of the file and is resolved by startPlayback: 100000 frames
    // give an endFrame of 100000.
    std::unique_ptr<RecordAnalysis> analysisOf(RecordInfoPtr record, std::int64_t start = 0, std::int64_t end = -1)
    {
        // Must come before the analysis is built, since the chains take references to these
        // elements. A resize keeps old entries, so tests that build several analyses clear the
        // logs first.
        logs.resize(static_cast<std::size_t>(record->chs));
        std::size_t made = 0;
        // The factory captures the local counter by reference, so it may be called only until this
        // function returns: the chains have to be built within the constructor. The counter pairs
        // the n-th chain built with logs[n].
        auto analysis = std::make_unique<RecordAnalysis>(
            record, start, end, ChainKind::Vibration, scheduler,
            [this, &made](ChainKind) { return std::make_unique<LoggingChain>(logs[made++]); });
        // Timer and clock share the scheduler's time. With the real clock almost no time would
        // pass between two advances, and a tick that comes too soon reads nothing.
        analysis->clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
        return analysis;
    }

    // Ticks until the analysis stops or the limit is reached.
    int playToEnd(RecordAnalysis& analysis, int limit = 1000)
    {
        int ticks = 0;
        // The running check comes first, so a replay that ends gives the exact number of ticks.
        // One still running at the limit gives limit + 1, because the counter also rises on the
        // failing comparison.
        while (analysis.running && ticks++ < limit)
            scheduler.advance(RecordAnalysis::tickPeriod);
        return ticks;
    }

    ManualScheduler scheduler;
    std::vector<PushLog> logs;
};

// A tick at 48000 Hz is 48000 x 0.125 = 6000 frames, so 100000 frames make 16 full slices and a
// last one of 4000.
TEST_F(RecordAnalysisTest, ReplaysTheWholeRecordInSlicesOfOneTickAndRewindsAtTheEnd)
{
    auto analysis = analysisOf(makeRecord("a.wav", 48000, 100000));
    int finished = 0;
    analysis->onFinished = [&] { ++finished; };
    ASSERT_TRUE(analysis->startPlayback());
    EXPECT_EQ(analysis->endFrame, 100000);
    EXPECT_FALSE(analysis->startPlayback()) << "already running";
    playToEnd(*analysis);
    std::vector<std::int64_t> expected(16, 6000);
    expected.push_back(4000);
    EXPECT_EQ(logs[0].counts, expected);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(logs[0].resets, 1);
    EXPECT_FALSE(analysis->running);
    // Reaching the end puts the position back to the start frame, unlike a stop before the end,
    // which keeps it.
    EXPECT_EQ(analysis->currentFrame, 0);
    // Index 1 is the second slice, which begins at frame 6000; the first begins with a zero that
    // would fit any scale.
    EXPECT_NEAR(logs[0].firstValues.at(1), 6000.0 / 32768.0, 1e-6) << "a file without calibration: of full scale";
    // The timer has to be cancelled at the end, or it would go on ticking a finished replay.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(RecordAnalysisTest, SliceIsTheRateTimesATickTruncatedButAtLeastOneFrame)
{
    struct Case {
        int rate;
        std::int64_t slice;
    };
    // Truncation shows at 44100 x 0.125 = 5512.5, giving 5512, and at 15 Hz, where 1.875 gives 1.
    // At 7 Hz the product 0.875 would truncate to 0 and is raised to 1.
    const Case cases[] = {{48000, 6000}, {44100, 5512}, {11025, 1378}, {8000, 1000}, {15, 1}, {8, 1}, {7, 1}, {1, 1}};
    for (const Case& c : cases) {
        logs.clear();
        // 20000 frames are more than the largest slice, so the first slice is never cut short by
        // the end of the file.
        auto analysis = analysisOf(makeRecord("s" + std::to_string(c.rate) + ".wav", c.rate, 20000));
        ASSERT_TRUE(analysis->startPlayback());
        scheduler.advance(RecordAnalysis::tickPeriod);
        ASSERT_EQ(logs[0].counts.size(), 1u) << c.rate;
        EXPECT_EQ(logs[0].counts[0], c.slice) << c.rate;
        analysis->stopPlayback();
    }
}

TEST_F(RecordAnalysisTest, RecordsOfAFewHertzReplayToTheirEnd)
{
    for (const int rate : {1, 7}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        logs.clear();
        auto analysis = analysisOf(makeRecord("slow" + std::to_string(rate) + ".wav", rate, 5));
        int finished = 0;
        analysis->onFinished = [&] { ++finished; };
        ASSERT_TRUE(analysis->startPlayback());
        // One frame per tick, so five frames take five ticks: the replay stops in the tick that
        // reads the last frame, without a further empty one.
        EXPECT_EQ(playToEnd(*analysis, 100), 5);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(logs[0].counts, (std::vector<std::int64_t>(5, 1)));
        EXPECT_NEAR(logs[0].firstValues.back(), 4.0 / 32768.0, 1e-9);
        EXPECT_EQ(analysis->currentFrame, 0) << "rewound";
    }
}

// A data chunk shorter than one frame lists no frame to replay: it is no record, so no replay starts that could
// never end, and the review tells why.
TEST_F(RecordAnalysisTest, AFileWhoseDataHoldsNoWholeFrameDoesNotStart)
{
    auto record = makeRecord("byte.wav", 48000, 1);
    // Replaces the file that makeRecord wrote, keeping its list entry. A 16-bit frame needs two
    // bytes and the data chunk holds one.
    testing::writeBytes(resolveRecordPath(record->dataFile),
                        testing::wavFile({{"fmt ", testing::fmtPayload(1, 48000, 16)}, {"data", "x"}}));
    auto analysis = analysisOf(record);
    EXPECT_FALSE(analysis->startPlayback());
    EXPECT_FALSE(analysis->running);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    const auto refusal = recordFileRefusal(*record);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->problem, WavProblem::emptyData);
}

TEST_F(RecordAnalysisTest, AStopBeforeTheEndPausesAndTheNextStartContinues)
{
    auto analysis = analysisOf(makeRecord("p.wav", 48000, 100000), 1000, -1);
    ASSERT_TRUE(analysis->startPlayback());
    for (int i = 0; i < 3; ++i)
        scheduler.advance(RecordAnalysis::tickPeriod);
    analysis->stopPlayback();
    // Three ticks of 6000 frames on top of the start frame: the pause leaves the position at 19000
    // instead of rewinding to 1000.
    EXPECT_EQ(analysis->currentFrame, 1000 + 18000);
    EXPECT_EQ(logs[0].resets, 1);
    ASSERT_TRUE(analysis->startPlayback());
    scheduler.advance(RecordAnalysis::tickPeriod);
    // The slice after the second start begins at frame 19000, so nothing is read twice and nothing
    // is lost across the pause.
    EXPECT_NEAR(logs[0].firstValues.back(), 19000.0 / 32768.0, 1e-6);
    EXPECT_EQ(analysis->endFrame, 100000) << "resolved once";
}

TEST_F(RecordAnalysisTest, ATickSoonerThanATickAfterTheLastReadReadsNothing)
{
    auto analysis = analysisOf(makeRecord("t.wav", 48000, 100000));
    ASSERT_TRUE(analysis->startPlayback());
    // One millisecond short of the period: the timer has not fired yet, and the tick called by
    // hand must find that no slice is due.
    scheduler.advance(std::chrono::milliseconds(124));
    analysis->playbackTick();
    EXPECT_TRUE(logs[0].counts.empty());
    // Completes the 125 ms, so the timer itself now fires and reads the first slice.
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(logs[0].counts.size(), 1u);
    analysis->playbackTick(); // a late extra tick right after a read
    EXPECT_EQ(logs[0].counts.size(), 1u);
}

TEST_F(RecordAnalysisTest, TicksThatComeALittleLateKeepTheReplayAtRealTime)
{
    auto analysis = analysisOf(makeRecord("j.wav", 8000, 80000));
    ASSERT_TRUE(analysis->startPlayback());
    // The timer keeps its 125 ms grid; each tick comes 0 to 9 ms after its due time.
    std::chrono::milliseconds now{0};
    // Takes the clock away from the scheduler, which is not advanced from here on: the ticks are
    // the direct calls below, at the times set in now.
    analysis->clock = [&now] { return std::chrono::steady_clock::time_point(now); };
    const int lateness[] = {3, 0, 9, 1, 0, 7, 2, 0};
    for (int n = 0; n < 8; ++n) {
        // The third tick comes at 375 + 9 = 384 ms and the fourth at 500 + 1 = 501 ms, only 117 ms
        // later. Demanding a full 125 ms since the last actual read would skip the fourth and let
        // the replay fall behind.
        now = std::chrono::milliseconds(125 * (n + 1) + lateness[n]);
        analysis->playbackTick();
    }
    EXPECT_EQ(logs[0].counts.size(), 8u) << "one slice per tick, none skipped";
    analysis->playbackTick(); // an extra tick right after a read
    EXPECT_EQ(logs[0].counts.size(), 8u);
}

TEST_F(RecordAnalysisTest, AStartAtOrAfterTheEndRunsWithoutSlicesUntilStopped)
{
    auto analysis = analysisOf(makeRecord("e.wav", 48000, 10000), 5000, 5000);
    ASSERT_TRUE(analysis->startPlayback());
    for (int i = 0; i < 5; ++i)
        scheduler.advance(RecordAnalysis::tickPeriod);
    // An empty range is neither refused nor ended by the ticks, so the caller has to stop it; the
    // position stays at 5000.
    EXPECT_TRUE(analysis->running);
    EXPECT_TRUE(logs[0].counts.empty());
    analysis->stopPlayback();
    EXPECT_EQ(analysis->currentFrame, 5000);
}

TEST_F(RecordAnalysisTest, AFileThatIsNoRecordDoesNotStart)
{
    auto record = makeRecord("n.wav", 48000, 100);
    // Only the entry's name changes; the file under the old name still exists and must not be
    // picked up in its place.
    record->dataFile = "missing.wav";
    auto analysis = analysisOf(record);
    EXPECT_FALSE(analysis->startPlayback());
    EXPECT_FALSE(analysis->running);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A rate or channel count of a damaged list sizes neither the meters' windows nor the chains: refused at once,
// and told before the analysis is opened.
TEST_F(RecordAnalysisTest, ARecordOutsideTheAnalysisRangeIsRefusedBeforeAnythingIsSized)
{
    struct Case {
        int rate;
        int channels;
        WavProblem problem;
    };
    const Case cases[] = {
        {2147483647, 1, WavProblem::sampleRate},
        {0, 1, WavProblem::sampleRate},
        {48000, 1'000'000'000, WavProblem::channelCount},
        {48000, 0, WavProblem::channelCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        // The file is a sound mono record at 48000 Hz; the damage is put into the list entry
        // alone, so the refusal must come from the entry's values.
        auto record = makeRecord("big.wav", 48000, 100);
        record->freq = c.rate;
        record->chs = c.channels;
        // The constructor throws instead of leaving the refusal to startPlayback, since meters and
        // chains are sized before playback starts.
        EXPECT_THROW(RecordAnalysis(record, 0, -1, ChainKind::Vibration, scheduler), std::invalid_argument);
        const auto refusal = recordFileRefusal(*record);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->problem, c.problem);
    }
    // An intact record gives no refusal, and the same entry gives one as soon as its file is
    // removed, so the answer follows the disk at the time of the call.
    auto record = makeRecord("gone.wav", 48000, 100);
    EXPECT_FALSE(recordFileRefusal(*record).has_value());
    fs::remove(resolveRecordPath(record->dataFile));
    ASSERT_TRUE(recordFileRefusal(*record).has_value());
    EXPECT_EQ(recordFileRefusal(*record)->problem, WavProblem::missing);
}

TEST_F(RecordAnalysisTest, AFileWithoutCalibrationReadsRelativeToFullScaleInItsUnit)
{
    // A plain WAV of two channels, as an import of a foreign file lists it: no links at all.
    auto plain = analysisOf(makeRecord("plain.wav", 48000, 12000, 2));
    ASSERT_TRUE(plain->startPlayback());
    scheduler.advance(RecordAnalysis::tickPeriod);
    // Two ticks are needed for a telling value: slice 0 begins with a sample of 0, slice 1 with
    // frame 6000.
    scheduler.advance(RecordAnalysis::tickPeriod);
    plain->stopPlayback();
    ASSERT_EQ(logs.size(), 2u);
    // The two texts differ on purpose of use: the channel's own unit stays empty, while the chains
    // are configured with FS.
    EXPECT_EQ(plain->channelUnitText(0), "") << "as lists and exports keep it";
    EXPECT_EQ(logs[0].signals.back().unit, "FS");
    EXPECT_EQ(logs[1].signals.back().unit, "FS");
    EXPECT_NEAR(logs[0].firstValues.at(1), 6000.0 / 32768.0, 1e-6);
    EXPECT_NEAR(logs[1].firstValues.at(1), -6000.0 / 32768.0, 1e-6);
}

TEST_F(RecordAnalysisTest, AChannelTheRecordHoldsNoLinkForTakesItsFilesCalibration)
{
    // The file's calibration chunk holds 256 counts per g; the list's entry holds both links, one (the
    // second is lost) or none (an entry of an older list).
    const std::vector<TransducerLink> fileLinks{{256.0, "", "g", nullptr}, {256.0, "", "g", nullptr}};
    for (const std::size_t kept : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
        auto record = makeRecord("links" + std::to_string(kept) + ".wav", 48000, 12000, 2, fileLinks);
        // Shortens the entry's list only; the file keeps both links, from which the lost ones must
        // be filled in.
        record->transducers.resize(kept);
        logs.clear();
        auto analysis = analysisOf(record);
        // Configuring without playing must already find the unit, so the file's calibration has to
        // be read by this point and not first by startPlayback.
        analysis->configureRecordAnalysis();
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_EQ(logs[1].signals.back().unit, "g") << kept << " links: configured before the file is played";
        ASSERT_TRUE(analysis->startPlayback());
        scheduler.advance(RecordAnalysis::tickPeriod);
        scheduler.advance(RecordAnalysis::tickPeriod);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(logs[j].signals.back().unit, "g") << kept << " links, channel " << j;
            // 6000 counts of 16 bits are 6000 x 256 of 24, over 256 counts per g.
            EXPECT_EQ(logs[j].firstValues.at(1), j == 0 ? 6000.0 : -6000.0) << kept << " links, channel " << j;
        }
        analysis->stopPlayback();
    }
}

TEST_F(RecordAnalysisTest, AFileWithASensorIdentityButNoCalibrationReadsTheIdentitysSensitivities)
{
    // A kind-1 sensor identity: 12345 and 23456 counts per m/s^2, gain-corrected at 44100 Hz as live.
    getPreferences().unitShown.acc = "m/s^2";
    const std::string identity = std::string("ABC    1") + "123456" + "12345" + "23456" + "230405";
    auto analysis = analysisOf(makeRecord("identity.wav", 44100, 12000, 2, std::nullopt, identity));
    ASSERT_TRUE(analysis->startPlayback());
    scheduler.advance(RecordAnalysis::tickPeriod);
    scheduler.advance(RecordAnalysis::tickPeriod);
    // The identity's sensitivities are per m/s^2, the unit also shown, so no unit conversion
    // enters the values below.
    EXPECT_EQ(logs[0].signals.back().unit, "m/s^2");
    // At 44100 Hz the second slice begins at frame 5512. Widened to 24 bits that is 5512 x 256 =
    // 1411072 counts, over 12345 about 114.3 m/s^2 before the gain correction.
    EXPECT_NEAR(logs[0].firstValues.at(1), 5512.0 * 256 / 12345 / sampleRateGain(44100), 1e-9);
    EXPECT_NEAR(logs[1].firstValues.at(1), -5512.0 * 256 / 23456 / sampleRateGain(44100), 1e-9);
}

TEST_F(RecordAnalysisTest, ChannelsArriveInTheUnitThePreferencesShow)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->input = "mV";
    transducer->measure = "g";
    getPreferences().unitShown.acc = "m/s^2";
    // Both channels have the same sensitivity and unit; only the second link has a transducer,
    // whose input and measure make the unit mV/g.
    auto record = makeRecord("units.wav", 48000, 12000, 2,
                             std::vector<TransducerLink>{{256.0, "", "g", nullptr}, {256.0, "", "g", transducer}});
    auto analysis = analysisOf(record);
    ASSERT_TRUE(analysis->startPlayback());
    scheduler.advance(RecordAnalysis::tickPeriod);
    scheduler.advance(RecordAnalysis::tickPeriod);
    EXPECT_EQ(logs[0].signals.back().unit, "m/s^2");
    // 6000 counts of 16 bits at 256 per g read 6000 g, shown as 6000 x 9.81 = 58860 m/s^2.
    EXPECT_NEAR(logs[0].firstValues.at(1), 6000.0 * 9.81, 1e-9);
    // Not in the registry: shown as it is, not converted.
    EXPECT_EQ(logs[1].signals.back().unit, "mV/g");
    // The list keeps one entry per channel even where nothing is converted; an empty converter
    // marks a channel passed on as it is.
    ASSERT_EQ(analysis->converters.size(), 2u);
    EXPECT_FALSE(analysis->converters[1]);
}

TEST_F(RecordAnalysisTest, OnlyARecordOfASensorIsCorrectedForTheSampleRateGain)
{
    // A kind-1 sensor identity of 30 characters: model ABC, serial 123456, counts 12345 and 23456.
    const std::string identity = std::string("ABC    1") + "123456" + "12345" + "23456" + "230405";
    const std::vector<TransducerLink> links{{256.0, "", "g", nullptr}};
    struct Case {
        std::string descriptor;
        double expected;
    };
    // Rate and links are the same in both cases, so the descriptor alone decides whether the gain
    // is divided out.
    const Case cases[] = {{identity, 6000.0 / sampleRateGain(44100)}, {"", 6000.0}};
    int n = 0;
    for (const Case& c : cases) {
        logs.clear();
        auto analysis =
            analysisOf(makeRecord("g" + std::to_string(++n) + ".wav", 44100, 20000, 1, links, c.descriptor));
        // Both fields are moved before the start: reading begins at currentFrame, and frame 6000
        // gives the first slice a value other than zero, so one tick is enough.
        analysis->startFrame = analysis->currentFrame = 6000;
        ASSERT_TRUE(analysis->startPlayback());
        scheduler.advance(RecordAnalysis::tickPeriod);
        ASSERT_EQ(logs[0].firstValues.size(), 1u);
        EXPECT_NEAR(logs[0].firstValues[0], c.expected, 1e-9) << n;
        analysis->stopPlayback();
    }
}

TEST_F(RecordAnalysisTest, BlocksCarryTheRecordsStartPlusTheirPosition)
{
    auto analysis = analysisOf(makeRecord("time.wav", 48000, 20000));
    ASSERT_TRUE(analysis->startPlayback());
    scheduler.advance(RecordAnalysis::tickPeriod);
    scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_EQ(logs[0].times.size(), 2u);
    // A block carries the time of its first frame, so the first block has the record's start
    // unchanged.
    EXPECT_EQ(logs[0].times[0], (LocalDateTime{2024, 12, 31, 23, 59, 59, 900, 0}));
    // 6000 frames = 125 ms later: past midnight into the new year.
    EXPECT_EQ(logs[0].times[1], (LocalDateTime{2025, 1, 1, 0, 0, 0, 25, 0}));
}

TEST_F(RecordAnalysisTest, CaptionsUseTheRecordsRateAndFormatAndTheSharedSettingsOnceConfigured)
{
    auto record = makeRecord("c.wav", 48000, 100);
    // Differs from the 16-bit file on disk, so the captions show that they take the format from
    // the list entry.
    record->format = SampleFormat::PCM24;
    auto analysis = analysisOf(record);
    // Before configuration no settings are attached: the line count reads 0 and the names stay
    // empty, but the caption can still be asked for.
    EXPECT_EQ(fftCaption(AppLocalizations::english(), *analysis), "48000 Hz, 24bits, 0 lines, , ");
    EXPECT_EQ(cpbCaption(AppLocalizations::english(), *analysis), "48000 Hz, 24bits, , ");
    getAnalysisSettings().cpbWeight = AcousticWeightingMode::A;
    analysis->configureRecordAnalysis();
    // The analysis points at the shared settings instead of copying them, so they must outlive it
    // and later changes show through.
    EXPECT_EQ(analysis->settings, &getAnalysisSettings());
    EXPECT_EQ(fftCaption(AppLocalizations::english(), *analysis), "48000 Hz, 24bits, 12800 lines, Hanning, Exp: 10");
    EXPECT_EQ(cpbCaption(AppLocalizations::english(), *analysis), "48000 Hz, 24bits, Power, A");
}

} // namespace
} // namespace sonvarex
