/*
 * Drives a Recorder with synthetic blocks and checks what comes out: the WAV file, the records
 * list, the state and the notices. The raw samples that feed() makes encode their frame number, so
 * a finished file shows which frames were kept, while the processed lists carry the signal that
 * the slope triggers watch. A test sets conditions, limits and signal first and then calls
 * start(), feed() and stop() in that order, since start() resets the frame counter that feed()
 * advances. Tests that loop over cases reuse one recorder, so they also check that a new start
 * clears what the last recording left. Disk failures are provoked by lowering the process's file
 * size limit or by damaging the data folder.
 */
#include "engine/record/Recorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <regex>
#include <sys/resource.h>

#include "engine/record/RecordFileBytes.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/RecordStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using testing::readRecordFileBytes;
using testing::RecordFileBytes;

// At this rate a block of 4800 frames lasts 100 ms and a millisecond is 48 frames, so a trigger
// delay of -500 ms is -24000 frames. The frame numbers expected in the tests are worked out from
// this.
constexpr int kRate = 48000;

// The two inputs match the channel count of 2 that the tests pass to startRecorder() and
// writeTriggered().
SensorPtr twoInputSensor()
{
    auto sensor = std::make_shared<Sensor>();
    sensor->name = "Rig";
    sensor->manufacture = "Maker";
    sensor->product = "P1";
    sensor->sn = "000123";
    sensor->deviceType = DeviceType::Mic;
    sensor->inputs.resize(2);
    for (InputChannel& input : sensor->inputs)
        input.sensitivity.vudorarov = {8388608, 1.0, "g", nullptr};
    return sensor;
}

// The threshold lies between the 0 and 1 of stepAt(), so the first frame of the step is the
// crossing. Each call builds a new trigger, so no two conditions share one detector's state.
std::shared_ptr<SlopeTrigger> risingTrigger(int delayMs)
{
    auto trigger = std::make_shared<SlopeTrigger>(1);
    trigger->threshold = 0.5;
    trigger->hysteresis = 0.2;
    trigger->delay = delayMs;
    trigger->holding = 0;
    return trigger;
}

RecordStartConditionPtr startByTrigger(int delayMs)
{
    auto condition = std::make_shared<TriggerStartCondition>();
    condition->trigger = risingTrigger(delayMs);
    // feed() puts signal(f) on input 0 only; input 1 stays at 0 and would never cross the
    // threshold.
    condition->refInput = 0;
    return condition;
}

RecordStopConditionPtr stopByTrigger(int delayMs)
{
    auto condition = std::make_shared<TriggerStopCondition>();
    condition->trigger = risingTrigger(delayMs);
    condition->refInput = 0;
    return condition;
}

RecordStartConditionPtr startAfter(int seconds)
{
    auto condition = std::make_shared<DelayedStartCondition>();
    // Whole seconds, unlike the trigger delays, which are in milliseconds: 6 gives a first frame
    // of 288000 at 48 kHz.
    condition->delay = seconds;
    return condition;
}

RecordStopConditionPtr fixedLength(int seconds)
{
    auto condition = std::make_shared<LengthStopCondition>();
    // Also in seconds. The length in frames depends on the rate: 5 is 55125 frames at 11025 Hz.
    condition->len = seconds;
    return condition;
}

// Feeds a recorder blocks whose raw sample c of frame f is 2 f + c (so every written frame names itself) and
// whose processed lists, at the device rate, hold signal(f) on input 0 and 0 on input 1.
class RecorderTest : public testing::DataFolderTest {
protected:
    // Frame numbers begin at 0 again with each start, so expected indices count from the first
    // block fed after it. The ASSERT leaves only this helper, not the test that called it.
    void start(SampleFormat format = SampleFormat::PCM32)
    {
        fed = 0;
        ASSERT_TRUE(recorder.startRecorder(sensor, SampleSpec{format, rate}, 2, store));
    }

    // Numbering carries on from one call to the next: feed(5, 4800) twice gives the same frames 0
    // to 47999 as feed(10, 4800) once. That lets a test look at the state between two blocks.
    void feed(std::int64_t blocks, std::int64_t frames)
    {
        for (std::int64_t b = 0; b < blocks; ++b) {
            std::vector<std::int32_t> raw(static_cast<std::size_t>(frames * 2));
            std::vector<std::vector<double>> lists(2, std::vector<double>(static_cast<std::size_t>(frames), 0.0));
            for (std::int64_t f = 0; f < frames; ++f) {
                // Channels are interleaved, so frame 3 becomes the samples 6 and 7. A lost,
                // doubled or swapped sample therefore shows up as a wrong value in the file.
                raw[static_cast<std::size_t>(2 * f)] = static_cast<std::int32_t>(2 * (fed + f));
                raw[static_cast<std::size_t>(2 * f + 1)] = static_cast<std::int32_t>(2 * (fed + f) + 1);
                lists[0][static_cast<std::size_t>(f)] = signal(fed + f);
            }
            recorder.writeTriggered(raw, 2, frames, lists, rate);
            // Advanced only after the block is handed over, because the raw samples and the signal
            // above both number their frames from the old value.
            fed += frames;
        }
    }

    // Returns the record this stop added, or null when the list did not grow, as when the recorder
    // was still waiting for its trigger. Comparing counts keeps a record of an earlier loop pass
    // from being taken for the new one.
    RecordInfoPtr stop()
    {
        const std::size_t before = store->heldRecords().size();
        recorder.stopRecorder(store.get(), sensor);
        return store->heldRecords().size() > before ? store->heldRecords().back() : nullptr;
    }

    // A null record gives a default RecordFileBytes instead of a null dereference, so the result
    // of stop() can be passed straight in.
    static RecordFileBytes fileOf(const RecordInfoPtr& record)
    {
        return record ? readRecordFileBytes(resolveRecordPath(record->dataFile)) : RecordFileBytes{};
    }

    // The file holds exactly the frames first ... first + count - 1, in order; a finished file holds nothing
    // beyond them.
    static void expectFrames(const RecordFileBytes& file, std::int64_t first, std::int64_t count, bool finished = true)
    {
        // Both counts must hold before the loop, which indexes count frames of two channels.
        ASSERT_EQ(file.channels, 2);
        ASSERT_EQ(file.frames(), count);
        if (finished) {
            // The RIFF size leaves out the 8 bytes of the chunk's own id and size fields.
            EXPECT_EQ(file.riffSize, file.fileSize - 8);
            EXPECT_EQ(file.dataOffset + file.dataSize, file.fileSize);
        }
        for (std::int64_t f = 0; f < count; ++f) {
            if (file.at(f, 0) != 2 * (first + f) || file.at(f, 1) != 2 * (first + f) + 1) {
                // Halving a channel 0 sample gives back its frame number, so the message shows how
                // far the file is shifted. The check ends at the first mismatch, since one shift
                // would make each later frame fail too.
                ADD_FAILURE() << "frame " << f << " holds frame " << file.at(f, 0) / 2 << ", not " << first + f;
                return;
            }
        }
    }

    // The error code makes a records folder that is missing, or that is really a file, give an
    // empty list instead of an exception. Temporary and final files are both counted.
    std::vector<std::filesystem::path> wavFiles() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder.data() / "records", ec))
            if (entry.path().extension() == ".wav")
                files.push_back(entry.path());
        return files;
    }

    SensorPtr sensor = twoInputSensor();
    std::shared_ptr<RecordStore> store = std::make_shared<RecordStore>();
    // Declared after sensor and store, so it is destroyed before them.
    Recorder recorder{RecordAppMode::Vibration};
    // Silent unless a test replaces it, so a slope trigger never fires by default.
    std::function<double(std::int64_t)> signal = [](std::int64_t) { return 0.0; };
    std::int64_t fed = 0;
    // Used for the sample spec in start() and for the lists in feed(). A test that changes it must
    // do so before start(), or the two would disagree.
    int rate = kRate;
};

// A step from 0 to 1 at the frame.
std::function<double(std::int64_t)> stepAt(std::int64_t frame)
{
    // The step includes its frame: stepAt(482400) gives 0 at 482399 and 1 at 482400.
    return [frame](std::int64_t f) { return f >= frame ? 1.0 : 0.0; };
}

TEST_F(RecorderTest, StartAndStopConditionsWriteExactlyTheirFrames)
{
    // In the second case 59 blocks reach frame 283200, short of 288000, and all 70 reach 336000,
    // which leaves 48000 frames. In the third, 326 blocks end at frame 1437660, so the 327th gives
    // only its first 2340 frames and the last three give none.
    struct Case {
        const char* what;
        RecordStartConditionPtr start;
        RecordStopConditionPtr stop;
        std::int64_t blockFrames;
        std::int64_t blocksBefore; // fed before the state check
        RecordState stateBefore;
        std::int64_t blocksAfter;
        RecordState stateAfter;
        std::int64_t first;
        std::int64_t count;
    };
    const std::vector<Case> cases{
        {"start and stop by the user", newStartCondition(RecordStartConditionType::startByUser),
         newStopCondition(RecordStopConditionType::stopByUser), 4800, 5, RecordState::recording, 5,
         RecordState::recording, 0, 48000},
        // The first 60 blocks lie before the start and are not kept; the 61st (frame 288000) is written whole.
        {"start after 6 s", startAfter(6), newStopCondition(RecordStopConditionType::stopByUser), 4800, 59,
         RecordState::waitingStartTrigger, 11, RecordState::recording, 288000, 48000},
        // A block straddles frame 1440000 and is cut there; later blocks are dropped.
        {"fixed length 30 s", newStartCondition(RecordStartConditionType::startByUser), fixedLength(30), 4410, 320,
         RecordState::recording, 10, RecordState::stopped, 0, 1440000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.startCondition = c.start;
        recorder.stopCondition = c.stop;
        start();
        feed(c.blocksBefore, c.blockFrames);
        EXPECT_EQ(recorder.state(), c.stateBefore);
        feed(c.blocksAfter, c.blockFrames);
        EXPECT_EQ(recorder.state(), c.stateAfter);
        EXPECT_EQ(recorder.startIndex, c.first);
        // The counters count samples over both channels, hence twice the frames. Queued and
        // written must agree here, before stop() is called.
        EXPECT_EQ(recorder.samplesQueued, 2 * c.count);
        EXPECT_EQ(recorder.samplesWritten, 2 * c.count);
        EXPECT_EQ(recorder.elapsedMilliseconds(), c.count * 1000 / kRate);
        const RecordInfoPtr record = stop();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(recorder.state(), RecordState::ready);
        expectFrames(fileOf(record), c.first, c.count);
        if (c.stop->kind() == RecordStopConditionType::fixedLength) {
            // The end is when the stop frame was sampled, not when the user stopped.
            EXPECT_NEAR(static_cast<double>(microsecondsBetween(record->start, record->stop)), 30e6, 0.5e6);
        }
    }
}

TEST_F(RecorderTest, ListedTimesFollowTheFramesWrittenWhereBlocksDoNotDivideTheSecond)
{
    struct Case {
        const char* what;
        RecordStopConditionPtr stop;
        std::int64_t blockFrames;
        std::int64_t blocks;
        std::int64_t frames;   // written
        std::int64_t lengthMs; // frames / rate, whole milliseconds
    };
    // Neither block size divides 55125 frames. With 1102 the 50th block ends at 55100, so 25
    // frames of the 51st are kept; with 1103 the 50th would end at 55150 and is cut by 25. Seven
    // blocks of 1103 are 7721 frames, 700.3 ms, listed as 700.
    rate = 11025;
    const std::vector<Case> cases{
        {"fixed length 5 s", fixedLength(5), 1102, 60, 55125, 5000},
        {"fixed length 5 s, blocks of 1103", fixedLength(5), 1103, 51, 55125, 5000},
        {"stopped by the user", newStopCondition(RecordStopConditionType::stopByUser), 1103, 7, 7721, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.stopCondition = c.stop;
        // The sample values run up to 110249 here and do not fit 16 bits, so this test counts the
        // frames and does not compare them one by one.
        start(SampleFormat::PCM16);
        feed(c.blocks, c.blockFrames);
        const RecordInfoPtr record = stop();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(fileOf(record).frames(), c.frames);
        // Exact equality, with no tolerance: it holds only if the stop time is worked out from the
        // start and the frames written. Clock time would not do, as the blocks are fed without
        // pacing.
        EXPECT_EQ(microsecondsBetween(record->start, record->stop), c.lengthMs * 1000);
        // The file's name gives the same times, in milliseconds since the epoch.
        const std::string name = record->dataFile;
        const std::size_t dash = name.find('-');
        ASSERT_NE(dash, std::string::npos) << name;
        const std::int64_t startMs = std::stoll(name.substr(0, dash));
        // stoll() stops at the first character that is not a digit, so the extension, or a further
        // number after a second dash, does not disturb the stop time.
        EXPECT_EQ(std::stoll(name.substr(dash + 1)) - startMs, c.lengthMs) << name;
        EXPECT_EQ(LocalDateTime::fromEpochMilliseconds(startMs), record->start);
        // The header's times are those of the list, to the second.
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(resolveRecordPath(record->dataFile)));
        ASSERT_TRUE(reader.startTime && reader.endTime);
        LocalDateTime second = record->start;
        // The header keeps whole seconds, so the fractions are cleared before comparing.
        second.millisecond = second.microsecond = 0;
        EXPECT_EQ(*reader.startTime, second);
        second = record->stop;
        second.millisecond = second.microsecond = 0;
        EXPECT_EQ(*reader.endTime, second);
    }
}

TEST_F(RecorderTest, AStartThatFailsLeavesNoFileAndTellsWhyInBothLanguages)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        rlim_t fileSizeLimit; // 0: none
    };
    const std::vector<Case> cases{
        {"a file where the records folder should be", [this] { folder.write("records", "x"); }, 0},
        {"a disk with no room for the header", [this] { std::filesystem::create_directories(folder.data() / "records"); },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.data());
        std::filesystem::create_directories(folder.data());
        c.prepare();
        std::vector<RecorderNotice> told;
        // The callback writes into this pass's vector. The next pass installs its own before it
        // starts the recorder again.
        recorder.onNotice = [&told](const RecorderNotice& notice) { told.push_back(notice); };
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error code, which the recorder can then handle as it would a full
        // disk.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit > 0) {
            struct rlimit limited = old;
            // Only the soft limit is lowered. The hard limit stays, so the old value can be set
            // again without privileges.
            limited.rlim_cur = c.fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        EXPECT_ANY_THROW(recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 2, store));
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Put back after the limit, so that no write can meet the low limit with the signal's
        // default action in force. Both come before the checks, because the limit holds for the
        // whole process.
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(recorder.isRecording);
        EXPECT_TRUE(wavFiles().empty());
        // One failed start gives one notice, even though the exception also reaches the caller.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].english.find("could not start"), std::string::npos) << told[0].english;
        EXPECT_NE(told[0].chinese.find("无法开始录制"), std::string::npos) << told[0].chinese;
        EXPECT_EQ(recorder.lastMessage, told[0].english);
    }
}

// A start that never began (no folder, no header, or not one frame written, as on a full disk) says it could not
// start, in each language, and names no file: the temporary file it made is gone.
TEST_F(RecorderTest, AStartThatNeverBeganSaysItCouldNotStartAndNamesNoFile)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        rlim_t fileSizeLimit;  // 0: none
        bool atFirstFrame;     // the limit comes after the start, just past the header
    };
    const std::vector<Case> cases{
        {"a file where the records folder should be", [this] { folder.write("records", "x"); }, 0, false},
        {"no room for the header", [this] { std::filesystem::create_directories(folder.data() / "records"); }, 100,
         false},
        {"no room for the first frame", [] {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.data());
        std::filesystem::create_directories(folder.data());
        c.prepare();
        // A new store for each case, so the check for an empty list cannot be affected by an
        // earlier one.
        store = std::make_shared<RecordStore>();
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const auto limitTo = [&](rlim_t bytes) {
            struct rlimit limited = old;
            limited.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        };
        if (c.fileSizeLimit > 0)
            limitTo(c.fileSizeLimit);
        // A start may fail by throwing or by returning false, and in the last case it succeeds.
        // The exception is dropped because the checks below read the outcome from lastNotice.
        bool started = false;
        try {
            started = recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM32, kRate}, 2, store);
        } catch (const std::exception&) {
        }
        if (c.atFirstFrame && started) {
            // The limit is the size the temporary file has right now, header included, so the
            // first sample byte is already too much. The path is asked for only after a successful
            // start, when there is a file to measure.
            limitTo(static_cast<rlim_t>(std::filesystem::file_size(recorder.tempPath())));
            feed(2, 4800);
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(recorder.isRecording);
        EXPECT_TRUE(wavFiles().empty());
        EXPECT_TRUE(store->heldRecords().empty());
        const RecorderNotice& told = recorder.lastNotice;
        EXPECT_TRUE(told.english.starts_with("The recording could not start: ")) << told.english;
        EXPECT_TRUE(told.english.ends_with(".")) << told.english;
        EXPECT_TRUE(told.chinese.starts_with("无法开始录制：")) << told.chinese;
        EXPECT_TRUE(told.chinese.ends_with("。")) << told.chinese;
        for (const std::string& text : {told.english, told.chinese}) {
            EXPECT_EQ(text.find(".wav"), std::string::npos) << text;
            EXPECT_EQ(text.find(folder.data().string()), std::string::npos) << text;
        }
    }
}

// The causes the recorder meets (the record file's, the records folder's), told in the page's language.
TEST(RecorderNotices, TellTheCauseInEachLanguage)
{
    struct Case {
        int error;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {ENOSPC, "no space left on the disk", "磁盘空间不足"},
        {EACCES, "no permission", "没有权限"},
        {EROFS, "the disk is read-only", "磁盘为只读"},
        {EDQUOT, "the disk quota is used up", "磁盘配额已用完"},
        {EIO, "input/output error of the disk", "磁盘输入/输出错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // The exception's text holds the path and the system's English wording. The expected
        // notices contain neither, so they must be built from the error code.
        const WavWriteError file("Cannot write the header of the record file \"/data/records/1700000000000-.wav\": " +
                                     std::string(std::strerror(c.error)),
                                 c.error);
        const std::filesystem::filesystem_error folder("cannot create directories", "/data/records",
                                                       std::error_code(c.error, std::generic_category()));
        // Both failures arrive as a plain std::exception reference, so cannotStartNotice() has to
        // find the error code from the object's real type.
        for (const std::exception* failure : {static_cast<const std::exception*>(&file),
                                              static_cast<const std::exception*>(&folder)}) {
            const RecorderNotice start = cannotStartNotice(*failure);
            EXPECT_EQ(start.english, std::string("The recording could not start: ") + c.english + ".");
            EXPECT_EQ(start.chinese, std::string("无法开始录制：") + c.chinese + "。");
        }
        const RecorderNotice stopped = writeFailedNotice(file);
        EXPECT_EQ(stopped.english,
                  std::string("The recording stopped because its file could not be written: ") + c.english + ".");
        EXPECT_EQ(stopped.chinese, std::string("录制已停止：记录文件无法写入：") + c.chinese + "。");
    }
    // A failure the system did not give keeps its own text.
    const RecorderNotice own = cannotStartNotice(std::invalid_argument("startRecorder needs a sensor"));
    // The exception's text has no full stop; the notice adds it.
    EXPECT_EQ(own.english, "The recording could not start: startRecorder needs a sensor.");
}

TEST_F(RecorderTest, TriggerWithNegativeDelayReachesBackIntoTheHistory)
{
    // The crossing at 482400 less 24000 frames gives 458400, which lies 2400 frames into the block
    // starting at 456000. Those frames were fed before the trigger fired and can come only from
    // the recorder's history.
    recorder.startCondition = startByTrigger(-500);
    signal = stepAt(482400);
    start();
    feed(101, 4800); // the block starting at 480000 holds the crossing
    // Read right after the block that fired the trigger, as the clock time of frame 484800. The
    // time must be taken before more blocks are fed.
    const std::int64_t blockEndMs = epochMillisecondsNow();
    EXPECT_EQ(recorder.startIndex, 458400);
    EXPECT_EQ(recorder.state(), RecordState::recording);
    // From the block starting at 456000 its frames from 458400 on, then whole blocks, then this block's own.
    EXPECT_EQ(recorder.samplesQueued, 2 * (484800 - 458400));
    feed(4, 4800);
    const RecordInfoPtr record = stop();
    ASSERT_NE(record, nullptr);
    expectFrames(fileOf(record), 458400, 504000 - 458400);
    // The start lies 0.55 s before the end of the block that found it.
    const auto beforeEnd = microsecondsBetween(record->start, LocalDateTime::fromEpochMilliseconds(blockEndMs));
    // 484800 - 458400 is 26400 frames, or 550 ms. The lower bound allows 1 ms for rounding to
    // whole milliseconds, the upper one 100 ms for a slow machine.
    EXPECT_GE(beforeEnd, 549000);
    EXPECT_LE(beforeEnd, 650000);
}

TEST_F(RecorderTest, SlopeStartWithNegativeDelayAndFixedLengthGivesExactlyItsFrames)
{
    struct Case {
        int delayMs;
        std::int64_t blockFrames;
        std::int64_t first;
    };
    // The history covers time, whatever the block size: 1 ms blocks reach back as far as 100 ms ones.
    const std::vector<Case> cases{
        {-500, 4800, 458400}, {-500, 48, 458400}, {-500, 1037, 458400}, {-4000, 48, 290400}, {250, 4800, 494400},
    };
    // With -4000 ms the recording runs from 290400 to 386400 and so ends before the crossing at
    // 482400: all of it comes from the history. With 250 ms it starts 12000 frames after the
    // crossing and needs no history.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delayMs) + " ms, blocks of " + std::to_string(c.blockFrames));
        recorder.startCondition = startByTrigger(c.delayMs);
        recorder.stopCondition = fixedLength(2);
        signal = stepAt(482400);
        start();
        // Enough blocks to pass both the crossing and the end, whichever is later, with spare ones
        // to show that nothing more is written. For -500 ms and 4800 frames, 554400 / 4800 + 3
        // gives 118 blocks.
        feed(std::max<std::int64_t>(482400, c.first + 2 * kRate) / c.blockFrames + 3, c.blockFrames);
        EXPECT_EQ(recorder.state(), RecordState::stopped);
        // The stop index is exclusive: it names the first frame that is not written.
        EXPECT_EQ(recorder.stopIndex, c.first + 2 * kRate);
        expectFrames(fileOf(stop()), c.first, 2 * kRate);
    }
}

TEST_F(RecorderTest, StopTriggerWithNegativeDelayWritesNothingAfterTheStop)
{
    recorder.stopCondition = stopByTrigger(-500);
    // The crossing at 100000 less 24000 frames puts the stop at 76000. When the trigger fires, the
    // frames from there to the crossing have already been fed, yet none of them may be in the
    // file.
    signal = stepAt(100000);
    start();
    feed(30, 4800);
    EXPECT_EQ(recorder.stopIndex, 76000);
    EXPECT_EQ(recorder.state(), RecordState::stopped);
    EXPECT_EQ(recorder.samplesWritten, 2 * 76000);
    expectFrames(fileOf(stop()), 0, 76000);
}

// The analysis copies a block's lists only for a recorder that reads them: one waiting for its start trigger or
// recording does, one that has not started or was stopped does not.
TEST_F(RecorderTest, TakesListsOnlyWhileARecordingIsOpen)
{
    EXPECT_FALSE(recorder.takesLists());
    // The signal stays at 0, so the triggered recording never leaves its waiting state, while the
    // other one records from its first frame. Both need the lists.
    for (const auto& [condition, state] :
         {std::pair{startByTrigger(0), RecordState::waitingStartTrigger},
          std::pair{newStartCondition(RecordStartConditionType::startByUser), RecordState::recording}}) {
        recorder.startCondition = condition;
        start();
        feed(2, 4800);
        EXPECT_EQ(recorder.state(), state);
        EXPECT_TRUE(recorder.takesLists());
        stop();
        EXPECT_FALSE(recorder.takesLists());
    }
}

TEST_F(RecorderTest, StoppingWhileWaitingLeavesNoFileAndKeepsTheCounter)
{
    // The fixture's store was built before this file is written, so finding nextId 5 below means
    // the store read the file later than that.
    folder.write("records.json", R"({"nextId":5,"records":[]})");
    recorder.startCondition = startByTrigger(0);
    start();
    EXPECT_EQ(wavFiles().size(), 1u); // the temporary file
    feed(20, 4800);
    EXPECT_EQ(recorder.state(), RecordState::waitingStartTrigger);
    EXPECT_EQ(stop(), nullptr);
    EXPECT_TRUE(wavFiles().empty());
    EXPECT_EQ(store->nextId, 5);
    // Compared as text: a recording that was never kept must not change the stored list or use up
    // a number.
    EXPECT_EQ(folder.read("records.json"), R"({"nextId":5,"records":[]})");
}

TEST_F(RecorderTest, TwoRecordingsInARowTakeTheNextNames)
{
    folder.write("records.json", R"({"nextId":5,"records":[]})");
    std::vector<std::string> names;
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        start();
        // A start during a recording returns true but takes over neither the new format nor the
        // new rate. The file's rate, checked below, is still 48000.
        EXPECT_TRUE(recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, 8000}, 2, store)); // unchanged
        feed(3, 4800);
        const RecordInfoPtr record = stop();
        ASSERT_NE(record, nullptr);
        names.push_back(record->name);
        files.push_back(record->dataFile);
        EXPECT_TRUE(std::regex_match(record->dataFile, std::regex(R"(\d+-\d+(-\d+)?\.wav)"))) << record->dataFile;
        EXPECT_EQ(fileOf(record).rate, kRate);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Record 5", "Record 6"}));
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(store->nextId, 7);
    // A fresh store sees only what reached the disk, so this checks the saved list and not the one
    // in memory.
    RecordStore reread;
    EXPECT_EQ(reread.allRecords().size(), 2u);
    EXPECT_EQ(reread.nextId, 7);
}

TEST_F(RecorderTest, StopsItselfBeforeTheFileWouldPassItsSizeLimit)
{
    // 12 frames short of 10 blocks of 4800 frames x 8 bytes, and not a whole frame.
    recorder.dataLimitBytes = 4800 * 10 * 8 - 12 * 8 + 3;
    start();
    // The limit is 383907 bytes, which is 47988 whole frames of 8 bytes and 3 bytes over. Nine
    // blocks take 43200 frames, so the tenth is cut to 4788 and the rest are dropped.
    feed(12, 4800);
    EXPECT_FALSE(recorder.isRecording);
    EXPECT_NE(recorder.lastMessage.find("4 GiB"), std::string::npos) << recorder.lastMessage;
    // Nothing here calls stop(): the recorder has put the record into the store given at the
    // start.
    ASSERT_EQ(store->heldRecords().size(), 1u);
    expectFrames(fileOf(store->heldRecords().back()), 0, 48000 - 12);
    EXPECT_TRUE(std::filesystem::exists(recorder.lastRecordPath()));
}

TEST_F(RecorderTest, AFailedAppendStopsAndKeepsWhatWasWritten)
{
    start();
    feed(5, 4800);
    const std::filesystem::path file = recorder.tempPath();
    const auto header = static_cast<rlim_t>(readRecordFileBytes(file).dataOffset);

    // A file size limit halfway through the 8th block, as a full disk would be.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Room for the header, seven blocks of 38400 bytes and 19200 bytes of the eighth. The write of
    // that block therefore fails partway, not at a block boundary.
    limited.rlim_cur = header + 4800 * 8 * 7 + 4800 * 4;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    feed(5, 4800);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(recorder.isRecording);
    EXPECT_NE(recorder.lastMessage.find("could not be written"), std::string::npos) << recorder.lastMessage;
    EXPECT_NE(recorder.lastNotice.chinese.find("已保存为“Record 1”"), std::string::npos) << recorder.lastNotice.chinese;
    EXPECT_EQ(recorder.samplesWritten, 2 * 4800 * 7);
    ASSERT_EQ(store->heldRecords().size(), 1u);
    // The half block on the disk must be cut off again and the sizes in the header must fit, since
    // expectFrames() accepts no bytes after the last whole frame.
    expectFrames(fileOf(store->heldRecords().back()), 0, 4800 * 7);
    EXPECT_EQ(wavFiles().size(), 1u); // no temporary file left behind
}

TEST_F(RecorderTest, AStopOfItsOwnThatCannotStoreTheFileReadsAsTwoSentencesInBothLanguages)
{
    recorder.dataLimitBytes = 4800 * 3 * 8;
    start();
    feed(1, 4800);
    // The file gone from under the writer: storing it fails with a system error, told in each language.
    std::filesystem::remove(recorder.tempPath());
    // These blocks bring the total to 153600 bytes, past the limit of 115200. On POSIX systems a
    // removed file can still be written through its open descriptor, so the trouble shows only
    // when the file is to be stored.
    feed(3, 4800);
    ASSERT_FALSE(recorder.isRecording);
    const std::string& english = recorder.lastNotice.english;
    const std::string& chinese = recorder.lastNotice.chinese;
    EXPECT_NE(english.find("(4 GiB). "), std::string::npos) << english;
    EXPECT_NE(english.find("could not be stored: the file or folder is missing."), std::string::npos) << english;
    EXPECT_TRUE(english.ends_with(".")) << english;
    EXPECT_NE(chinese.find("（4 GiB）。"), std::string::npos) << chinese;
    EXPECT_NE(chinese.find("记录无法保存：文件或文件夹不存在。"), std::string::npos) << chinese;
    // The system's own English text must not slip into the Chinese notice.
    EXPECT_EQ(chinese.find("No such file"), std::string::npos) << chinese;
    EXPECT_TRUE(chinese.ends_with("。")) << chinese;
}

TEST_F(RecorderTest, ARecordThatCannotBeListedKeepsItsFinalFile)
{
    struct Case {
        const char* what;
        std::function<void(const testing::TempDataFolder&)> damage;
    };
    const std::vector<Case> cases{
        {"records.json without nextId",
         [](const testing::TempDataFolder& f) { f.write("records.json", R"({"records":[]})"); }},
        {"records.json is a folder",
         [](const testing::TempDataFolder& f) { std::filesystem::create_directories(f.file("records.json")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.data());
        std::filesystem::create_directories(folder.data());
        c.damage(folder);
        // The damage is done first and the store made afterwards, so no list read in an earlier
        // case can hide it.
        store = std::make_shared<RecordStore>();
        start();
        feed(3, 4800);
        // The exception comes after the file is complete: the checks below find it under its final
        // name, with all its frames, and the recorder no longer recording.
        EXPECT_THROW(recorder.stopRecorder(store.get(), sensor), RecordListError);
        EXPECT_NE(recorder.lastMessage.find("could not be added to the records list"), std::string::npos);
        EXPECT_NE(recorder.lastMessage.find("listed at the next start"), std::string::npos);
        EXPECT_NE(recorder.lastNotice.chinese.find("下次启动时将列出"), std::string::npos);
        const auto files = wavFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(\d+-\d+(-\d+)?\.wav)")));
        expectFrames(readRecordFileBytes(files[0]), 0, 3 * 4800);
        EXPECT_FALSE(recorder.isRecording);
    }
    // The file that did not read is left as it was.
    std::filesystem::remove_all(folder.data());
    folder.write("records.json", R"({"records":[]})");
    store = std::make_shared<RecordStore>();
    start();
    feed(1, 4800);
    EXPECT_THROW(stop(), RecordListError);
    EXPECT_EQ(folder.read("records.json"), R"({"records":[]})");
}

TEST_F(RecorderTest, ARecorderDestroyedWhileRecordingLeavesItsFileWhole)
{
    std::filesystem::path file;
    {
        // The inner scope destroys this recorder while it is still recording, with no call to
        // stopRecorder(). The path is copied out first because the recorder is gone when the file
        // is read.
        Recorder local(RecordAppMode::Acoustic);
        ASSERT_TRUE(local.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 2, store));
        file = local.tempPath();
        const std::vector<std::int32_t> raw(2 * 4800, 9);
        const std::vector<std::vector<double>> lists(2, std::vector<double>(4800, 0.0));
        for (int block = 0; block < 3; ++block) // under the half second between size updates
            local.writeTriggered(raw, 2, 4800, lists, kRate);
    }
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(file));
    // The three blocks last 0.3 s, so no periodic update has put their size into the header. The
    // reader sees 14400 frames only if the destructor did.
    EXPECT_EQ(reader.frameCount(), 3 * 4800);
}

TEST_F(RecorderTest, AKilledRecordingLeavesAReadableFileAndTheListIntact)
{
    folder.write("records.json", R"({"nextId":3,"records":[]})");
    // One stored record first, to see that the list keeps it.
    start();
    feed(2, 4800);
    ASSERT_NE(stop(), nullptr);
    const std::string listBefore = folder.read("records.json");

    const int blocks = testing::killChildAfterTicks(25, [&](const std::function<void()>& tick) {
        start();
        // The loop has no exit of its own, so it ends only when the child is killed: no stop and
        // no destructor gets to finish the file.
        for (;;) {
            feed(1, 4800);
            tick();
        }
    });
    ASSERT_EQ(blocks, 25);

    std::filesystem::path temporary;
    // A temporary name ends in a dash with no stop time after it, which tells it from the finished
    // file of the first record.
    for (const auto& file : wavFiles())
        if (file.filename().string().ends_with("-.wav"))
            temporary = file;
    ASSERT_FALSE(temporary.empty());
    const RecordFileBytes killed = readRecordFileBytes(temporary);
    // Taken from the file's real length, because the size in the header may lag behind the samples
    // on the disk. The frames are then checked only as far as the header claims.
    const std::int64_t onDisk = killed.fileSize - killed.dataOffset;
    EXPECT_GE(onDisk, std::int64_t{25} * 4800 * 8);
    EXPECT_GT(killed.dataSize, 0u);
    EXPECT_EQ(killed.riffSize, killed.dataOffset + killed.dataSize - 8);
    EXPECT_LE(onDisk - std::int64_t{killed.dataSize}, std::int64_t{kRate} * 8); // at most a second behind
    expectFrames(killed, 0, killed.dataSize / 8, false);
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(temporary));
    EXPECT_EQ(reader.frameCount(), killed.dataSize / 8);
    EXPECT_EQ(reader.name, "Record 4");

    EXPECT_EQ(folder.read("records.json"), listBefore);
    auto next = std::make_shared<RecordStore>();
    // A new store reads the list from the disk, as a restarted program would.
    store = next;
    start();
    feed(2, 4800);
    ASSERT_NE(stop(), nullptr);
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 2u);
    EXPECT_EQ(reread.allRecords()[0]->name, "Record 3");
    // The killed recording had "Record 4" in its header but never entered the list, so its number
    // is given out again.
    EXPECT_EQ(reread.allRecords()[1]->name, "Record 4");
}

} // namespace
} // namespace sonvarex
