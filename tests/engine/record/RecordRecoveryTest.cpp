#include "engine/record/RecordRecovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/record/RecordFileBytes.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "engine/record/WavRecordReader.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/RecordStore.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;
using testing::readRecordFileBytes;

constexpr int kRate = 11025;
constexpr std::int64_t kBlock = 1103;

SensorPtr micSensor()
{
    auto sensor = std::make_shared<Sensor>();
    sensor->name = "Bench mic";
    sensor->deviceType = DeviceType::Mic;
    sensor->inputs.resize(1);
    sensor->inputs[0].sensitivity.vudorarov = {8388608, 1.0, "Pa", nullptr};
    return sensor;
}

// Frame f of a recording holds the sample f % 30000, so that every adopted frame names itself.
void feed(Recorder& recorder, std::int64_t& fed, std::int64_t blocks)
{
    for (std::int64_t b = 0; b < blocks; ++b) {
        std::vector<std::int32_t> raw(static_cast<std::size_t>(kBlock));
        for (std::int64_t f = 0; f < kBlock; ++f)
            raw[static_cast<std::size_t>(f)] = static_cast<std::int32_t>((fed + f) % 30000);
        recorder.writeTriggered(raw, 1, kBlock, {std::vector<double>(static_cast<std::size_t>(kBlock), 0.0)}, kRate);
        fed += kBlock;
    }
}

class RecordRecoveryTest : public testing::DataFolderTest {
protected:
    std::vector<fs::path> recordFiles() const
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(recordsFolder(), ec))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // What the console said while the call ran.
    template <class Call>
    std::string consoleOf(Call call)
    {
        sonvarex::testing::ConsoleCapture console;
        call();
        return console.text();
    }

    // The adopted record's file holds exactly the frames 0 ... frames - 1 and is finished.
    static void expectWholeFile(const RecordInfo& record, std::int64_t frames)
    {
        const auto file = readRecordFileBytes(resolveRecordPath(record.dataFile));
        ASSERT_EQ(file.frames(), frames);
        EXPECT_EQ(file.riffSize, file.fileSize - 8);
        EXPECT_EQ(file.dataOffset + file.dataSize + file.dataSize % 2, file.fileSize);
        for (std::int64_t f = 0; f < frames; f += 97)
            ASSERT_EQ(file.at(f, 0), f % 30000) << "frame " << f;
    }

    // As expectWholeFile for a recording whose file starts at recording frame first.
    static void expectWholeFileFrom(const RecordInfo& record, std::int64_t first, std::int64_t frames)
    {
        const auto file = readRecordFileBytes(resolveRecordPath(record.dataFile));
        ASSERT_EQ(file.frames(), frames);
        for (std::int64_t f = 0; f < frames; f += 97)
            ASSERT_EQ(file.at(f, 0), (first + f) % 30000) << "frame " << f;
    }

    SensorPtr sensor = micSensor();
};

TEST_F(RecordRecoveryTest, AKilledRecordingIsListedWithItsStartAndTheLengthOfItsFramesOnce)
{
    folder.write("records.json", R"({"nextId":3,"records":[]})");
    const LocalDateTime before = LocalDateTime::now();
    const int blocks = testing::killChildAfterTicks(7, [&](const std::function<void()>& tick) {
        Recorder recorder(RecordAppMode::Acoustic);
        auto store = std::make_shared<RecordStore>();
        std::int64_t fed = 0;
        if (!recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 1, store))
            return;
        for (;;) {
            feed(recorder, fed, 1);
            tick();
        }
    });
    ASSERT_EQ(blocks, 7);
    const LocalDateTime after = LocalDateTime::now();

    const std::vector<fs::path> left = recordFiles();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(left[0].filename().string().ends_with("-.wav")) << left[0];
    // Under the half second between size updates: the header still says 0 sample bytes.
    const auto killed = readRecordFileBytes(left[0]);
    const std::int64_t frames = (killed.fileSize - killed.dataOffset) / 2;
    ASSERT_GE(frames, 7 * kBlock);

    RecordStore store;
    const RecordRecovery recovery = adoptInterruptedRecordings(store);
    ASSERT_EQ(recovery.adopted.size(), 1u);
    EXPECT_TRUE(recovery.damaged.empty());
    EXPECT_TRUE(recovery.listSaved);
    EXPECT_TRUE(recovery.stoppedCleanly.empty()) << "a killed recording was interrupted";
    const RecordInfo& record = *recovery.adopted[0];
    EXPECT_EQ(record.name, "Record 3");
    EXPECT_EQ(record.sensorName, "Bench mic");
    EXPECT_EQ(record.freq, kRate);
    // The start the header carried from the beginning, to its second; the length that of the frames.
    // (A start by the user lies one block before the first block came.)
    LocalDateTime firstSecond = addMilliseconds(before, -1000);
    firstSecond.millisecond = firstSecond.microsecond = 0;
    EXPECT_GE(record.start, firstSecond);
    EXPECT_LE(record.start, after);
    EXPECT_EQ(microsecondsBetween(record.start, record.stop), frames * 1000 / kRate * 1000);
    EXPECT_TRUE(isRecorderFileName(record.dataFile));
    EXPECT_FALSE(record.dataFile.ends_with("-.wav")) << record.dataFile;
    expectWholeFile(record, frames);
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(resolveRecordPath(record.dataFile)));
    EXPECT_TRUE(reader.endTime.has_value());
    EXPECT_EQ(store.nextId, 4);

    // Listed in the file, and only once.
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 1u);
    EXPECT_EQ(reread.nextId, 4);
    EXPECT_TRUE(adoptInterruptedRecordings(reread).adopted.empty());
    EXPECT_EQ(reread.allRecords().size(), 1u);
    EXPECT_FALSE(recoveredRecordingsMessage(AppLocalizations::english(), adoptInterruptedRecordings(reread)));
}

TEST_F(RecordRecoveryTest, TheRecordingUnderWayIsNeverAdoptedButAnAbandonedOneIs)
{
    auto store = std::make_shared<RecordStore>();
    std::int64_t fed = 0;
    std::optional<Recorder> recorder(RecordAppMode::Vibration);
    ASSERT_TRUE(recorder->startRecorder(sensor, SampleSpec{SampleFormat::PCM24, kRate}, 1, store));
    feed(*recorder, fed, 9); // an odd number of 24-bit frames: a pad byte at the end
    EXPECT_TRUE(adoptInterruptedRecordings(*store).adopted.empty());
    EXPECT_TRUE(recorder->isRecording);
    EXPECT_EQ(recordFiles().size(), 1u);

    // Dropped without a stop, as a page that died would leave it.
    recorder.reset();
    const RecordRecovery recovery = adoptInterruptedRecordings(*store);
    ASSERT_EQ(recovery.adopted.size(), 1u);
    EXPECT_EQ(microsecondsBetween(recovery.adopted[0]->start, recovery.adopted[0]->stop), 9 * kBlock * 1000 / kRate * 1000);
    expectWholeFile(*recovery.adopted[0], 9 * kBlock);
    EXPECT_EQ(store->heldRecords().size(), 1u);
}

// A start one second after the press is known at the first block, 0.9 s after it came (it holds 0.1 s): a
// recording that dies later is adopted from that start to the millisecond, not from its whole second nor from
// the press.
TEST_F(RecordRecoveryTest, AKilledRecordingOfADelayedStartKeepsItsStartToTheMillisecond)
{
    auto store = std::make_shared<RecordStore>();
    std::optional<Recorder> recorder(RecordAppMode::Acoustic);
    auto delayed = std::make_shared<DelayedStartCondition>();
    delayed->delay = 1;
    recorder->startCondition = delayed;
    ASSERT_TRUE(recorder->startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 1, store));
    std::int64_t fed = 0;
    const std::int64_t before = epochMillisecondsNow();
    feed(*recorder, fed, 1);
    const std::int64_t after = epochMillisecondsNow();
    feed(*recorder, fed, 19);
    recorder.reset(); // dropped without a stop

    const RecordRecovery recovery = adoptInterruptedRecordings(*store);
    ASSERT_EQ(recovery.adopted.size(), 1u);
    const RecordInfo& record = *recovery.adopted[0];
    // 11025 - 1103 frames after the first block came: 899.95 ms, to the whole millisecond below.
    const LocalDateTime earliest = LocalDateTime::fromEpochMilliseconds(before + 899);
    const LocalDateTime latest = LocalDateTime::fromEpochMilliseconds(after + 900);
    EXPECT_GE(record.start, earliest) << dateTimeText(record.start) << " before " << dateTimeText(earliest);
    EXPECT_LE(record.start, latest) << dateTimeText(record.start) << " after " << dateTimeText(latest);
    const std::int64_t frames = 20 * kBlock - kRate;
    EXPECT_EQ(microsecondsBetween(record.start, record.stop), frames * 1000 / kRate * 1000);
    expectWholeFileFrom(record, kRate, frames);
}

TEST_F(RecordRecoveryTest, ARecordWhoseListingFailedIsListedAtTheNextStart)
{
    fs::create_directories(folder.file("records.json")); // the list can be neither read nor written
    auto store = std::make_shared<RecordStore>();
    Recorder recorder(RecordAppMode::Vibration);
    std::int64_t fed = 0;
    ASSERT_TRUE(recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 1, store));
    feed(recorder, fed, 20);
    EXPECT_THROW(recorder.stopRecorder(store.get(), sensor), RecordListError);
    const fs::path file = recorder.lastRecordPath();

    fs::remove(folder.file("records.json"));
    RecordStore next;
    const RecordRecovery recovery = adoptInterruptedRecordings(next);
    ASSERT_EQ(recovery.adopted.size(), 1u);
    ASSERT_EQ(recovery.stoppedCleanly.size(), 1u) << "its recorder stopped it";
    EXPECT_EQ(recovery.stoppedCleanly[0], recovery.adopted[0]);
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::english(), recovery),
              "1 stopped recording that was not listed is listed now.");
    const RecordInfo& record = *recovery.adopted[0];
    EXPECT_EQ(record.dataFile, file.filename().string()); // finished: it keeps its name
    EXPECT_EQ(record.name, "Record 1");
    EXPECT_EQ(microsecondsBetween(record.start, record.stop), 20 * kBlock * 1000 / kRate * 1000);
    expectWholeFile(record, 20 * kBlock);
    EXPECT_EQ(RecordStore().allRecords().size(), 1u);
}

TEST_F(RecordRecoveryTest, DamagedFilesAreKeptAndNamedEmptyOnesGoAndOthersAreLeftAlone)
{
    folder.write("records.json", R"({"nextId":1,"records":[]})");
    fs::create_directories(recordsFolder());
    const fs::path damaged = recordsFolder() / "1700000000000-.wav";
    const fs::path finishedButCut = recordsFolder() / "1700000000000-1700000005000.wav";
    const fs::path foreign = recordsFolder() / "shaft.wav";
    for (const fs::path& f : {damaged, finishedButCut, foreign})
        std::ofstream(f, std::ios::binary) << "RIFF and then nothing a record holds";
    // A recording killed while it waited for its trigger: a header and no frame.
    {
        Recorder waiting(RecordAppMode::Vibration);
        auto condition = std::make_shared<DelayedStartCondition>();
        condition->delay = 60;
        waiting.startCondition = condition;
        ASSERT_TRUE(waiting.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 1, nullptr));
        std::int64_t fed = 0;
        feed(waiting, fed, 2);
    }
    ASSERT_EQ(recordFiles().size(), 4u);

    RecordStore store;
    RecordRecovery recovery;
    const std::string console = consoleOf([&] { recovery = adoptInterruptedRecordings(store); });
    EXPECT_TRUE(recovery.adopted.empty());
    EXPECT_EQ(recovery.damaged, (std::vector<fs::path>{damaged, finishedButCut}));
    for (const fs::path& f : {damaged, finishedButCut})
        EXPECT_NE(console.find(f.string()), std::string::npos) << console;
    EXPECT_EQ(recordFiles(), (std::vector<fs::path>{damaged, finishedButCut, foreign}));
    EXPECT_EQ(folder.read("records.json"), R"({"nextId":1,"records":[]})");

    // A second look changes nothing.
    EXPECT_TRUE(adoptInterruptedRecordings(store).adopted.empty());
    EXPECT_EQ(recordFiles().size(), 3u);
}

TEST_F(RecordRecoveryTest, NothingIsAdoptedWhileTheListDoesNotRead)
{
    {
        Recorder recorder(RecordAppMode::Vibration);
        ASSERT_TRUE(recorder.startRecorder(sensor, SampleSpec{SampleFormat::PCM16, kRate}, 1, nullptr));
        std::int64_t fed = 0;
        feed(recorder, fed, 3);
    }
    folder.write("records.json", "{ not json");
    RecordStore store;
    EXPECT_TRUE(adoptInterruptedRecordings(store).adopted.empty());
    EXPECT_EQ(folder.read("records.json"), "{ not json");
    ASSERT_EQ(recordFiles().size(), 1u);
    EXPECT_TRUE(recordFiles()[0].filename().string().ends_with("-.wav"));
}

TEST(RecordRecovery, RecorderFileNamesAndTheMessageInBothLanguages)
{
    struct Case {
        const char* name;
        bool ours;
    };
    for (const Case& c : {Case{"1700000000000-.wav", true}, Case{"1700000000000--2.wav", true},
                          Case{"1700000000000-1700000005000.wav", true}, Case{"1700000000000-1700000005000-3.wav", true},
                          Case{"1700000000000.wav", false}, Case{"shaft.wav", false}, Case{"17-x.wav", false},
                          Case{"1700000000000-.WAV", false}, Case{"-.wav", false}, Case{"1700000000000-.wav.bad", false}})
        EXPECT_EQ(isRecorderFileName(c.name), c.ours) << c.name;

    RecordRecovery recovery;
    EXPECT_FALSE(recoveredRecordingsMessage(AppLocalizations::english(), recovery));
    recovery.adopted.push_back(std::make_shared<RecordInfo>());
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::english(), recovery),
              "1 interrupted recording was recovered.");
    recovery.adopted.push_back(std::make_shared<RecordInfo>());
    recovery.adopted.push_back(std::make_shared<RecordInfo>());
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::english(), recovery),
              "3 interrupted recordings were recovered.");
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::chinese(), recovery), "已恢复 3 个中断的录制。");
    recovery.stoppedCleanly = {recovery.adopted[2]};
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::english(), recovery),
              "2 interrupted recordings were recovered. 1 stopped recording that was not listed is listed now.");
    EXPECT_EQ(recoveredRecordingsMessage(AppLocalizations::chinese(), recovery),
              "已恢复 2 个中断的录制。已列出 1 个已停止但未列入列表的录制。");
}

// A record of ours written elsewhere, 3.5 s of frames at 1000 Hz, with the header's start of whole seconds.
void writeOwnRecord(const fs::path& file, const LocalDateTime& headerStart, bool finished)
{
    WavRecordWriter writer;
    writer.name = "Run";
    writer.startTime = headerStart;
    writer.endTime = addMilliseconds(headerStart, 3000);
    writer.sampleRate = 1000;
    writer.channels = 1;
    writer.bitsPerSample = 16;
    ASSERT_TRUE(writer.createWav(file));
    const std::vector<std::int32_t> samples(3500, 7);
    writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
    if (finished)
        writer.finishWav();
    else
        writer.closeWav();
}

// Recovered and re-imported records of ours are listed to the millisecond: the start the file name holds where
// the header's start is its second, the end after the frames.
TEST_F(RecordRecoveryTest, RecoveredAndReimportedRecordsAreListedToTheMillisecond)
{
    constexpr std::int64_t startMs = 1709617372950;
    const LocalDateTime named = LocalDateTime::fromEpochMilliseconds(startMs);
    LocalDateTime second = named;
    second.millisecond = 0;
    const LocalDateTime later = addMilliseconds(second, 2000);
    struct Case {
        const char* what;
        std::string fileName;
        LocalDateTime headerStart;
        bool finished;
        bool imported; // picked from outside rather than left in the records folder
        LocalDateTime start;
    };
    const std::string finishedName = std::to_string(startMs) + "-" + std::to_string(startMs + 3500) + ".wav";
    const std::vector<Case> cases = {
        {"finished, not listed", finishedName, second, true, false, named},
        {"killed while recording", std::to_string(startMs) + "-.wav", second, false, false, named},
        {"re-imported", finishedName, second, true, true, named},
        {"a header of another second keeps its own", finishedName, later, true, false, later},
        {"a name that is not the recorder's", "pump.wav", second, true, true, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(recordsFolder());
        fs::remove(folder.file("records.json"));
        fs::create_directories(recordsFolder());
        const fs::path picked = folder.documents() / "picked";
        fs::create_directories(picked);
        const fs::path file = (c.imported ? picked : recordsFolder()) / c.fileName;
        writeOwnRecord(file, c.headerStart, c.finished);
        RecordStore store;
        RecordInfoPtr record;
        if (c.imported) {
            record = importWavFile(store, file);
        } else {
            const RecordRecovery recovery = adoptInterruptedRecordings(store);
            ASSERT_EQ(recovery.adopted.size(), 1u);
            record = recovery.adopted[0];
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->start, c.start);
        EXPECT_EQ(microsecondsBetween(record->start, record->stop), 3500 * 1000);
        // The header keeps its whole seconds.
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(resolveRecordPath(record->dataFile)));
        ASSERT_TRUE(reader.startTime.has_value());
        EXPECT_EQ(reader.startTime->millisecond, 0);
    }
}

} // namespace
} // namespace sonvarex
