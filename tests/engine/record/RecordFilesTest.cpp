/*
 * Checks what becomes of record files on disk: WAV files brought into the records folder, renamed
 * together with their list entry, handed to the platform, or cut by a frame range into a new file.
 * Imports and cuts mostly run as jobs that the tests drive with step() until finished(), looking
 * at the folder between steps where a partial copy matters. The list is read back through a second
 * RecordStore where saving counts, since the first holds its records in memory. Failed and
 * cancelled work is expected to leave no partial file and no list entry behind.
 */
#include "engine/record/RecordFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "WavBytes.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/DataFolder.h"
#include "storage/FileIo.h"
#include "storage/RecordStore.h"
#include "support/FakeFolderOpener.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using namespace sonvarex::testing;
namespace fs = std::filesystem;

// 48000 frames of mono 16-bit at 48 kHz: one second.
std::string plainSecond()
{
    // At two bytes a frame, 96000 bytes make 48000 frames. The bytes are not zero, so a copy that
    // came out blank would differ from its source.
    return wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", std::string(96000, '\x01')}});
}

// The imports start from files outside the records folder and end in that folder and in the store,
// so a test can compare both sides: the files through recordFiles(), the entries through store.
class RecordFilesTest : public DataFolderTest {
protected:
    // Writes the source into a folder of its own under the documents, so that recordFiles() counts
    // the copies an import made and not the source itself.
    fs::path outside(const std::string& name, const std::string& bytes)
    {
        const fs::path dir = folder.documents() / "picked";
        fs::create_directories(dir);
        writeBytes(dir / name, bytes);
        return dir / name;
    }
    // Gives an empty list when the folder does not exist, so a check for "nothing left" also holds
    // when an import failed before making it. Names with a leading dot are included, which is how
    // a leftover temporary shows up.
    std::vector<std::string> recordFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(recordsFolder()))
            for (const auto& entry : fs::directory_iterator(recordsFolder()))
                names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order; without the sort, the comparisons with whole
        // lists would depend on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }

    RecordStore store;
};

// The same source is imported three times. The first copy keeps the plain name, the next two get
// -2 and -3 before the extension, and the display name stays without a number.
TEST_F(RecordFilesTest, ImportsAPlainWavUnderItsNameNumberedWhenTaken)
{
    const fs::path source = outside("shaft.wav", plainSecond());
    // A plain WAV carries no start time, so the test can only bound it: the record's start must
    // not lie before this moment, taken ahead of the first import.
    const LocalDateTime before = LocalDateTime::now();
    std::vector<RecordInfoPtr> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(importWavFile(store, source));
        ASSERT_NE(records.back(), nullptr);
    }
    EXPECT_EQ(records[0]->dataFile, "shaft.wav");
    EXPECT_EQ(records[1]->dataFile, "shaft-2.wav");
    EXPECT_EQ(records[2]->dataFile, "shaft-3.wav");
    // The plain name comes last because '-' (0x2D) sorts before '.' (0x2E).
    EXPECT_EQ(recordFiles(), (std::vector<std::string>{"shaft-2.wav", "shaft-3.wav", "shaft.wav"}));
    // Copied unchanged.
    EXPECT_EQ(readBytes(recordsFolder() / "shaft-3.wav"), plainSecond());

    const RecordInfo& r = *records[0];
    EXPECT_EQ(r.name, "shaft");
    EXPECT_EQ(r.freq, 48000);
    EXPECT_EQ(r.chs, 1);
    EXPECT_EQ(r.format, SampleFormat::PCM16);
    EXPECT_TRUE(r.sensorName.empty());
    EXPECT_TRUE(r.sensorId.empty());
    EXPECT_TRUE(r.vudorarovs.empty());
    EXPECT_TRUE(r.transducers.empty());
    EXPECT_TRUE(r.segments.empty());
    EXPECT_GE(r.start, before);
    // The stop follows from the length of the data: 48000 frames at 48000 Hz are 1000000
    // microseconds after the start.
    EXPECT_EQ(microsecondsBetween(r.start, r.stop), 1000000);

    // Listed and saved.
    ASSERT_EQ(store.heldRecords().size(), 3u);
    // A new store has nothing in memory, so the three records it finds must come from the saved
    // list.
    RecordStore reread;
    EXPECT_EQ(reread.allRecords().size(), 3u);
}

TEST_F(RecordFilesTest, ImportKeepsWhatARecordFileCarries)
{
    // Stereo at 24 bits takes 6 bytes a frame, so 600 bytes are 100 frames, or 2.083 ms at 48 kHz.
    // The expected stop keeps the 2 whole milliseconds, although RMET names an end two minutes
    // after the start.
    const std::string bytes = wavFile(
        {{"fmt ", fmtPayload(2, 48000, 24)},
         {"CAL1", cal1Payload("ABC", sensorIdentity30)},
         {"CALS", calsPayload({{"12.50000", "", "m/s^2"}, {"4.194e+8", "", "m/s^2"}})},
         {"RMET", rmetPayload("Pump A", "ABC-123456", "Vudorarov-ABC-123456", "20240305070809", "20240305071009")},
         {"data", std::string(600, '\0')}});
    const RecordInfoPtr r = importWavFile(store, outside("1709622489000-1709622609000.wav", bytes));
    ASSERT_NE(r, nullptr);
    // The name in RMET wins over the file's own name, which here is a pair of numbers.
    EXPECT_EQ(r->name, "Pump A");
    EXPECT_EQ(r->sensorName, "ABC-123456");
    EXPECT_EQ(r->sensorId, "Vudorarov-ABC-123456");
    EXPECT_EQ(r->start, (LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}));
    // The end follows the frames (100 at 48 kHz), not the header's whole seconds.
    EXPECT_EQ(r->stop, (LocalDateTime{2024, 3, 5, 7, 8, 9, 2, 0}));
    EXPECT_EQ(r->format, SampleFormat::PCM24);
    ASSERT_EQ(r->vudorarovs.size(), 2u);
    EXPECT_EQ(r->vudorarovs[1].count, 23456);
    EXPECT_EQ(r->vudorarovs[1].unit, "m/s^2");
    ASSERT_EQ(r->transducers.size(), 2u);
    // Where CALS is present its values are used: 12.5 here, while the next test imports the same
    // identity without CALS and expects 12345.
    EXPECT_EQ(r->transducers[0].sens, 12.5);
    EXPECT_EQ(r->transducers[1].sens, 4.194e8);
    EXPECT_EQ(r->transducers[1].right, "m/s^2");
}

// With CAL1 but no CALS, both channels must still get a link: the sensitivity and the right-hand
// unit come from the identity, and the left-hand unit stays empty.
TEST_F(RecordFilesTest, ImportWithoutCalibrationsDerivesTheLinksFromTheIdentity)
{
    const std::string bytes = wavFile({{"fmt ", fmtPayload(2, 48000, 16)},
                                       {"CAL1", cal1Payload("ABC", sensorIdentity30)},
                                       {"data", std::string(400, '\0')}});
    const RecordInfoPtr r = importWavFile(store, outside("a.wav", bytes));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->transducers.size(), 2u);
    EXPECT_DOUBLE_EQ(r->transducers[0].sens, 12345.0);
    EXPECT_EQ(r->transducers[0].left, "");
    EXPECT_EQ(r->transducers[0].right, "m/s^2");
}

// Each case breaks one condition of an import, and after all of them the folder and the store must
// still be empty. One leftover from any case would fail the two checks at the end.
TEST_F(RecordFilesTest, BadFilesAreNotImportedAndLeaveNothing)
{
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
    };
    // The rate 2147483647 still fits a signed 32-bit integer, so it has to be refused for its size
    // and not because it turned negative. The last case has one byte of data where a 16-bit mono
    // frame needs two.
    const std::vector<Case> cases = {
        {"not a WAV", "notes.wav", "hello"},
        {"float WAV", "float.wav", wavFile({{"fmt ", fmtPayload(1, 48000, 32, -1, 3)}, {"data", "abcd"}})},
        {"no rate", "norate.wav", wavFile({{"fmt ", fmtPayload(1, 0, 16)}, {"data", "abcd"}})},
        {"a rate far beyond any", "fast.wav", wavFile({{"fmt ", fmtPayload(1, 2147483647u, 16)}, {"data", "abcd"}})},
        {"unfinished record (data size 0)", "0-.wav", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", ""}})},
        {"less than one frame of data", "byte.wav", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", "x"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(importWavFile(store, outside(c.name, c.bytes)), nullptr);
    }
    // importWavFile only answers null, so the reason is read from a job: its failure holds the
    // problem from which the message for the user is made.
    ImportJob job(store, {folder.documents() / "missing.wav"});
    while (!job.finished())
        job.step();
    ASSERT_EQ(job.failures().size(), 1u);
    EXPECT_EQ(job.failures()[0].refusal.problem, WavProblem::missing);
    EXPECT_EQ(importFailureText(AppLocalizations::english(), job.failures()[0]), "the file is missing");
    EXPECT_TRUE(store.heldRecords().empty());
    EXPECT_TRUE(recordFiles().empty());
}

TEST_F(RecordFilesTest, TextsAndNamesThatAreNotUtf8AreReplaced)
{
    // The byte 0xFF never occurs in UTF-8, and 0xC3 opens a sequence of two bytes that here has no
    // second one. In the name and the file name checked below, the bad byte becomes U+FFFD,
    // written EF BF BD.
    const std::string bytes = wavFile({{"fmt ", fmtPayload(1, 8000, 8)},
                                       {"RMET", rmetPayload("Pump\xFF", "S\xC3", "", "", "")},
                                       {"data", std::string(80, '\x80')}});
    const RecordInfoPtr r = importWavFile(store, outside("bad\xFF.wav", bytes));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "Pump\xEF\xBF\xBD");
    // The copy on disk must carry the replaced name as well. If only the list entry were changed,
    // the path resolved from it would lead to no file.
    EXPECT_EQ(r->dataFile, "bad\xEF\xBF\xBD.wav");
    // The stored name finds the file again.
    EXPECT_TRUE(fs::exists(resolveRecordPath(r->dataFile)));
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 1u);
    EXPECT_EQ(reread.allRecords()[0]->dataFile, r->dataFile);
}

TEST_F(RecordFilesTest, ImportThatCannotBeListedRemovesItsCopy)
{
    // records.json is a folder: the list can be neither read nor written.
    fs::create_directories(folder.file("records.json"));
    // The copy itself can succeed here; it is the saving of the list that fails afterwards. The
    // job then has to take back the copy, or the folder would hold a file that no entry names.
    ImportJob job(store, {outside("shaft.wav", plainSecond())});
    while (!job.finished())
        job.step();
    EXPECT_TRUE(job.imported().empty());
    ASSERT_EQ(job.failures().size(), 1u);
    EXPECT_EQ(job.failures()[0].problem, ImportProblem::listing);
    // rfind with position 0 tests for a prefix. The system's cause that follows is left out of the
    // comparison, as it depends on how the platform reports the folder in the way.
    EXPECT_EQ(importFailureText(AppLocalizations::english(), job.failures()[0])
                  .rfind("copied, but the records list could not be saved", 0),
              0u);
    EXPECT_EQ(importFailureText(AppLocalizations::chinese(), job.failures()[0]).rfind("已复制，但无法保存记录列表", 0),
              0u);
    EXPECT_TRUE(store.heldRecords().empty());
    EXPECT_TRUE(recordFiles().empty());
}

// The message is the text of the problem, then a colon and the cause taken from the error number.
// With error number 0, as for the cancel, no cause is added.
TEST(ImportFailureText, TellsWhatFailedAndTheSystemsCauseInBothLanguages)
{
    struct Case {
        ImportProblem problem;
        int errorNumber;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {ImportProblem::copy, ENOSPC, "cannot copy into the records folder: no space left on the disk",
         "无法复制到记录文件夹：磁盘空间不足"},
        {ImportProblem::folder, EACCES, "the records folder cannot be made: no permission",
         "无法创建记录文件夹：没有权限"},
        {ImportProblem::listing, EROFS, "copied, but the records list could not be saved: the disk is read-only",
         "已复制，但无法保存记录列表：磁盘为只读"},
        {ImportProblem::cancelled, 0, "cancelled during its import; nothing of it was kept", "导入中途取消，未保留任何内容"},
    };
    for (const Case& c : cases) {
        ImportFailure failure;
        failure.problem = c.problem;
        failure.errorNumber = c.errorNumber;
        EXPECT_EQ(importFailureText(AppLocalizations::english(), failure), c.english);
        EXPECT_EQ(importFailureText(AppLocalizations::chinese(), failure), c.chinese);
    }
}

// Killed in the middle of its copy, an import leaves only a temporary of the stores' pattern: no half file under
// the record's name, nothing listed, and the next start's clean-up removes it.
TEST_F(RecordFilesTest, AKilledImportLeavesOnlyATemporaryThatTheCleanUpRemoves)
{
    // Eight blocks of copy.
    const std::string bytes =
        wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                 {"data", std::string(static_cast<std::size_t>(8 * ImportJob::copyBlockBytes), '\x01')}});
    // Written by the parent before the child starts, so the same source is still there for the
    // second import at the end.
    const fs::path source = outside("hour.wav", bytes);
    // The child ticks after each step. The first step checks the file and creates the copy, so
    // four ticks mean three blocks copied out of more than eight, and the kill lands well inside
    // the copy.
    const int steps = testing::killChildAfterTicks(4, [&](const std::function<void()>& tick) {
        RecordStore childStore;
        ImportJob job(childStore, {source});
        while (!job.finished()) {
            job.step();
            tick();
        }
        ::pause(); // done before the kill: the test then fails on what it finds
    });
    ASSERT_EQ(steps, 4);
    const std::vector<std::string> left = recordFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".hour.wav.tmp-")) << left[0];
    // The child had a store of its own, so only a store that reads the list from disk can tell
    // whether the child listed anything.
    EXPECT_TRUE(RecordStore().allRecords().empty());
    // An age of 0 seconds lets the clean-up take a temporary that was left only a moment ago. The
    // result is the number of files removed.
    EXPECT_EQ(removeStaleTemporaries(recordsFolder(), std::chrono::seconds(0)), 1);
    EXPECT_TRUE(recordFiles().empty());
    // The name stays free for the next import.
    const RecordInfoPtr again = importWavFile(store, source);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->dataFile, "hour.wav");
}

// The first job shows that a bad file in the middle is skipped while the files around it are
// imported. The second starts with those two files in the folder, so its own partial copy can be
// told by the count.
TEST_F(RecordFilesTest, ImportJobRunsFileByFileAndACancelRemovesThePartialCopy)
{
    const fs::path a = outside("a.wav", plainSecond());
    const fs::path bad = outside("bad.wav", "nonsense");
    const fs::path b = outside("b.wav", plainSecond());
    {
        ImportJob job(store, {a, bad, b});
        double last = 0.0;
        int steps = 0;
        while (!job.finished()) {
            const double p = job.step();
            EXPECT_GE(p, last);
            last = p;
            // A job that never finished would hang the test run; the limit turns that into a
            // failure.
            ASSERT_LT(++steps, 100);
        }
        EXPECT_EQ(last, 1.0);
        ASSERT_EQ(job.imported().size(), 2u);
        EXPECT_EQ(job.skipped(), (std::vector<fs::path>{bad}));
    }
    {
        ImportJob job(store, {a, b});
        job.step(); // a's check: its copy is created
        // Two files from the job before and the copy just begun.
        EXPECT_EQ(recordFiles().size(), 3u);
        job.cancel();
        // The step after the cancel is the one that brings the job to its end; by then the partial
        // copy must be gone and the folder back to two files.
        job.step();
        EXPECT_TRUE(job.finished());
        EXPECT_TRUE(job.imported().empty());
    }
    EXPECT_EQ(recordFiles(), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(store.heldRecords().size(), 2u);
}

TEST_F(RecordFilesTest, ImportIsDoneOnceEveryFileWasHandledAndCancelledAtOnceByACancel)
{
    const fs::path a = outside("a.wav", plainSecond());
    const fs::path bad = outside("bad.wav", "nonsense");
    {
        // A file passed over is no failure of the import: its reason is its own.
        ImportJob job(store, {a, bad});
        while (!job.finished()) {
            // Asked before each step, so the outcome has to stay Running until the last file is
            // handled, also right after a file was passed over.
            EXPECT_EQ(job.outcome(), JobStatus::Running);
            job.step();
        }
        EXPECT_EQ(job.outcome(), JobStatus::Done);
        EXPECT_EQ(job.failures().size(), 1u);
    }
    ImportJob none(store, {});
    // With no files there is nothing to step through: the job is done from the start.
    EXPECT_EQ(none.outcome(), JobStatus::Done);
    ImportJob cancelled(store, {a});
    cancelled.step();
    cancelled.cancel();
    // No step() runs between the cancel and this question, so a caller learns of the cancel
    // without driving the job further.
    EXPECT_EQ(cancelled.outcome(), JobStatus::Cancelled);
}

TEST_F(RecordFilesTest, ImportProgressFollowsTheBytesCopiedWithinAndAcrossFiles)
{
    // A small file, then one of three and a half copy blocks.
    const fs::path small = outside("small.wav", plainSecond());
    // Evaluated from left to right: seven blocks, halved, then rounded down to an even number so
    // that the last 16-bit sample is whole. A block of 5 bytes would give 35, then 17, then 16.
    const std::int64_t bigData = ImportJob::copyBlockBytes * 7 / 2 / 2 * 2;
    const fs::path big = outside("big.wav", wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                                                     {"data", std::string(static_cast<std::size_t>(bigData), '\x02')}}));
    const double smallSize = static_cast<double>(fs::file_size(small));
    const double bigSize = static_cast<double>(fs::file_size(big));
    ImportJob job(store, {small, big});
    // Whole file sizes count, headers included, and the sum is known before the first step.
    EXPECT_EQ(job.bytesToCopy(), static_cast<std::int64_t>(smallSize + bigSize));
    std::vector<double> withinBig;
    while (!job.finished()) {
        const double p = job.step();
        // The first value kept belongs to the step that lists the small file and the second to the
        // big file's check, which copies nothing. The blocks therefore begin at index 2, where the
        // comparison further down starts.
        if (job.imported().size() == 1 && !job.finished())
            withinBig.push_back(p);
    }
    ASSERT_EQ(job.imported().size(), 2u);
    EXPECT_EQ(job.bytesCopied(), job.bytesToCopy());
    // After the small file the bar stands near its share of the bytes, not at one file of two.
    ASSERT_GE(withinBig.size(), 5u); // its check, four blocks of copy
    EXPECT_LT(withinBig.front(), 0.1);
    EXPECT_NEAR(withinBig.front(), smallSize / (smallSize + bigSize), 0.01);
    // Every block of the copy moves it on.
    for (std::size_t i = 2; i < withinBig.size(); ++i)
        EXPECT_GT(withinBig[i], withinBig[i - 1]) << "step " << i;

    // A cancel half way through the big file leaves the small one listed and no part of the big one.
    fs::remove_all(recordsFolder());
    fs::remove(folder.file("records.json"));
    // The fixture's store still holds the two records of the first job in memory. A new store
    // starts from the emptied folder, so the count at the end is that of the cancelled job alone.
    RecordStore other;
    ImportJob cancelled(other, {small, big});
    while (cancelled.imported().size() < 1)
        cancelled.step();
    cancelled.step(); // the big file's check
    cancelled.step(); // its first block
    // One block of the big file is in, so the count lies strictly between the small file's size
    // and the total.
    EXPECT_GT(cancelled.bytesCopied(), static_cast<std::int64_t>(smallSize));
    EXPECT_LT(cancelled.bytesCopied(), static_cast<std::int64_t>(smallSize + bigSize));
    cancelled.cancel();
    cancelled.step();
    EXPECT_TRUE(cancelled.finished());
    EXPECT_EQ(recordFiles(), (std::vector<std::string>{"small.wav"}));
    EXPECT_EQ(other.heldRecords().size(), 1u);
}

TEST_F(RecordFilesTest, ImportMakesTheRecordsFolderWhenNoRecordingMadeIt)
{
    ASSERT_FALSE(fs::exists(recordsFolder()));
    EXPECT_NE(importWavFile(store, outside("first.wav", plainSecond())), nullptr);
    EXPECT_EQ(recordFiles(), (std::vector<std::string>{"first.wav"}));
}

// A rename touches both the file and the list, so these tests need a record that exists in both.
class RenameTest : public RecordFilesTest {
protected:
    // Writes the file first, then adds the entry that names it. The store and the test share the
    // returned record, so what renameRecord changes can be read from it directly.
    RecordInfoPtr listed(const std::string& name, const std::string& dataFile)
    {
        fs::create_directories(recordsFolder());
        writeBytes(recordsFolder() / dataFile, plainSecond());
        auto r = std::make_shared<RecordInfo>();
        initRecordInfo(*r, name, LocalDateTime::now(), LocalDateTime::now(), dataFile, "", "", 48000, 1,
                       SampleFormat::PCM16, {}, {}, {});
        store.addRecord(r);
        return r;
    }
};

// The slash is dropped for the file only: "Run 1/2" stays as the name and gives "Run 12.wav". For
// the second record that file is taken, so a 2 is put straight after it, without the dash an
// import uses: "Run 122.wav".
TEST_F(RenameTest, FileTakesTheSanitisedNameNumberedWhenTaken)
{
    const RecordInfoPtr first = listed("Record 1", "1709622489000-1709622609000.wav");
    const RecordInfoPtr second = listed("Record 2", "1709622700000-1709622800000.wav");
    ASSERT_TRUE(renameRecord(store, *first, "Run 1/2"));
    EXPECT_EQ(first->name, "Run 1/2");
    EXPECT_EQ(first->dataFile, "Run 12.wav");
    ASSERT_TRUE(renameRecord(store, *second, "Run 1/2"));
    EXPECT_EQ(second->dataFile, "Run 122.wav");
    EXPECT_EQ(recordFiles(), (std::vector<std::string>{"Run 12.wav", "Run 122.wav"}));
    // Saved.
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 2u);
    EXPECT_EQ(reread.allRecords()[1]->name, "Run 1/2");
    EXPECT_EQ(reread.allRecords()[1]->dataFile, "Run 122.wav");
}

TEST_F(RenameTest, ANameThatSanitisesToNothingStillNamesAFile)
{
    // Not ".wav": a file of that name would have no extension to keep at the next rename.
    const RecordInfoPtr r = listed("a", "a.wav");
    // Windows reserves "con" as a device name, so nothing of it is left for a file name and
    // "record" is used instead. The display name keeps what was typed.
    ASSERT_TRUE(renameRecord(store, *r, "con"));
    EXPECT_EQ(r->name, "con");
    EXPECT_EQ(r->dataFile, "record.wav");
}

TEST_F(RenameTest, ExtensionIsTakenFromTheFirstDot)
{
    const RecordInfoPtr r = listed("a", "a.b.wav");
    ASSERT_TRUE(renameRecord(store, *r, "Pump"));
    // The extension here is ".b.wav". Taken from the last dot it would be ".wav", and the file
    // would become "Pump.wav".
    EXPECT_EQ(r->dataFile, "Pump.b.wav");
}

TEST_F(RenameTest, FileWithoutExtensionKeepsItsName)
{
    // One name has no dot and the other only a leading one, which does not count as the start of
    // an extension. In both cases only the display name changes.
    for (const std::string dataFile : {"plain", ".hidden"}) {
        SCOPED_TRACE(dataFile);
        const RecordInfoPtr r = listed("a", dataFile);
        ASSERT_TRUE(renameRecord(store, *r, "Pump"));
        EXPECT_EQ(r->name, "Pump");
        EXPECT_EQ(r->dataFile, dataFile);
    }
}

// The list still names the old file when it cannot be saved: the file keeps that name, so nothing is lost
// at the next start.
TEST_F(RenameTest, AListThatCannotBeSavedLeavesTheRecordAndItsFileAsTheyWere)
{
    const RecordInfoPtr r = listed("Record 1", "record.wav");
    const fs::path list = dataFilePath("records.json");
    // Done after listed(), which needs a working list to add the record. A folder in place of the
    // file then makes the next save fail.
    fs::remove(list);
    fs::create_directories(list);
    EXPECT_FALSE(renameRecord(store, *r, "Pump"));
    EXPECT_EQ(r->name, "Record 1");
    EXPECT_EQ(r->dataFile, "record.wav");
    EXPECT_TRUE(fs::exists(recordsFolder() / "record.wav"));
    EXPECT_FALSE(fs::exists(recordsFolder() / "Pump.wav"));
}

TEST_F(RenameTest, FileThatCannotBeMovedLeavesTheRecordAsItWas)
{
    const RecordInfoPtr r = listed("Record 1", "gone.wav");
    fs::remove(recordsFolder() / "gone.wav");
    // A move that fails throws, while a list that cannot be saved makes renameRecord return false;
    // a caller has to handle both. Either way the record keeps its old name and file.
    EXPECT_THROW(renameRecord(store, *r, "Pump"), FileError);
    EXPECT_EQ(r->name, "Record 1");
    EXPECT_EQ(r->dataFile, "gone.wav");
}

// The opener stands for the platform: it notes the paths it was asked to show and replies with its
// answer field. A false answer becomes PlatformUnsupport.
TEST(ShareRecordFile, ReportsWhatThePlatformDid)
{
    FakeFolderOpener opener;
    const ShareResult shown = shareRecordFile(opener, "/data/records/a.wav", "Run 1");
    EXPECT_EQ(shown.status, ShareFileRFlag::Success);
    EXPECT_TRUE(shown.message.empty());
    ASSERT_EQ(opener.shown.size(), 1u);
    EXPECT_EQ(opener.shown[0], fs::path("/data/records/a.wav"));
    opener.answer = false;
    EXPECT_EQ(shareRecordFile(opener, "a.wav", "").status, ShareFileRFlag::PlatformUnsupport);
}

} // namespace
} // namespace sonvarex

namespace sonvarex {
namespace {

using namespace sonvarex::testing;
namespace fs = std::filesystem;

// The tests cut pieces from one stereo source written anew for each of them. Its samples are
// computed from their position, so a cut that is shifted, swapped between channels or joined
// wrongly shows in the values.
class ExtractTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.data());
        source = folder.data() / "source.wav";
        WavRecordWriter writer;
        writer.channels = 2;
        writer.sampleRate = 48000;
        writer.bitsPerSample = 16;
        writer.sensorModel = "ABC";
        writer.descriptor = sensorIdentity30;
        writer.calibrations = std::vector<TransducerLink>{{12.5, "", "m/s^2", nullptr}, {2.0, "", "m/s^2", nullptr}};
        writer.name = "Source";
        writer.startTime = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
        writer.createWav(source);
        // Two interleaved values a frame, 300000 in all. sampleOf runs from -15000 to 15010 and so
        // fits 16 bits. It repeats after 30011 values, an odd number, so equal values one period
        // apart fall on different channels.
        std::vector<std::int32_t> samples(2 * frames);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = sampleOf(static_cast<std::int64_t>(i));
        // The count is in samples over both channels, not in frames.
        writer.writeWavSamples(samples, static_cast<std::int64_t>(samples.size()));
        writer.finishWav();
    }
    // The value of interleaved sample i: frame and channel can be told apart in 16 bits.
    static std::int32_t sampleOf(std::int64_t i) { return static_cast<std::int32_t>(i % 30011) - 15000; }

    // Runs one cut and also checks what holds for success and failure alike: the callback comes
    // exactly once, and the reader is closed when extractRange returns.
    bool extract(std::int64_t start, std::int64_t end, const std::function<bool()>& cancelled = {})
    {
        WavRecordReader reader;
        int calls = 0;
        bool result = true;
        extractRange(reader, source, destination, start, end, cancelled, [&](bool ok) {
            ++calls;
            result = ok;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(reader.isOpen());
        return result;
    }

    // More than two blocks of 65536 frames, so a whole cut needs two full blocks and a shorter one
    // of 18928.
    static constexpr std::size_t frames = 150000;
    fs::path source;
    // Only the path is formed here, from the base class's folder; the directory itself is made in
    // SetUp. Tests may point it elsewhere before they call extract().
    fs::path destination = folder.data() / "cut.wav";
};

TEST_F(ExtractTest, CopiesTheRangeWithTheSourceChunksAndEmptyNames)
{
    ASSERT_TRUE(extract(48000, 96000));
    WavRecordReader cut;
    ASSERT_TRUE(cut.openWav(destination));
    EXPECT_EQ(cut.frameCount(), 48000);
    EXPECT_EQ(cut.channels, 2);
    EXPECT_EQ(cut.sampleRate, 48000);
    EXPECT_EQ(cut.bitsPerSample, 16);
    EXPECT_EQ(cut.sensorModel, "ABC");
    EXPECT_EQ(cut.descriptor, sensorIdentity30);
    ASSERT_TRUE(cut.calibrations.has_value());
    EXPECT_EQ((*cut.calibrations)[0].sens, 12.5);
    EXPECT_EQ(cut.inputSensitivities.size(), 2u);
    EXPECT_TRUE(cut.name.empty());
    // The cut keeps the sensor data but not the source's name or start time, which belong to the
    // whole record.
    EXPECT_FALSE(cut.startTime.has_value());
    std::vector<std::int32_t> raw(2 * 48000);
    ASSERT_EQ(cut.readRawFrames(raw, 0, 48000), 48000);
    // The odd stride makes the checks alternate between the two channels.
    for (std::size_t i = 0; i < raw.size(); i += 101)
        ASSERT_EQ(raw[i], sampleOf(static_cast<std::int64_t>(2 * 48000 + i))) << i;
    // The end is exclusive: the last value is the right channel of frame 95999, interleaved sample
    // 191999.
    EXPECT_EQ(raw.back(), sampleOf(2 * 96000 - 1));
}

TEST_F(ExtractTest, AnEndBeyondTheDataCopiesToTheEnd)
{
    // An end of 2^40 is cut back to the 150000 frames there are, which leaves 50000 from frame
    // 100000 on. The value also does not fit 32 bits.
    ASSERT_TRUE(extract(100000, std::int64_t{1} << 40));
    WavRecordReader cut;
    ASSERT_TRUE(cut.openWav(destination));
    EXPECT_EQ(cut.frameCount(), 50000);
}

TEST_F(ExtractTest, FailuresReportFalseAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::int64_t start;
        std::int64_t end;
    };
    // Frame 149999 is the last one a cut could start at, so 150000 already fails. These cases are
    // refused and not adjusted, unlike an end beyond the data.
    for (const Case& c :
         {Case{"start at the end", 150000, 160000}, Case{"start past the end", 200000, 300000},
          Case{"empty range", 1000, 1000}, Case{"reversed range", 2000, 1000}, Case{"negative start", -1, 1000}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(extract(c.start, c.end));
        EXPECT_FALSE(fs::exists(destination));
    }
    writeBytes(source, "not a record");
    EXPECT_FALSE(extract(0, 1000));
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(ExtractTest, AnExistingDestinationIsNeverOverwritten)
{
    writeBytes(destination, "keep me");
    EXPECT_FALSE(extract(0, 1000));
    EXPECT_EQ(readBytes(destination), "keep me");
    // A missing parent folder is a failure too; the cut does not create it.
    destination = folder.data() / "no-such-folder" / "cut.wav";
    EXPECT_FALSE(extract(0, 1000));
}

TEST_F(ExtractTest, ACancelBetweenBlocksRemovesThePartialFile)
{
    int asked = 0;
    EXPECT_FALSE(extract(0, 150000, [&] { return ++asked > 2; }));
    // The third question is the first answered with yes. A count of exactly 3 shows that the work
    // stops there and does not ask again.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(ExtractTest, JobStepsBlockByBlockAndAReadFailureEndsIt)
{
    {
        WavRecordReader reader;
        ExtractJob job(reader, source, destination, 0, 150000);
        std::vector<double> progress;
        // The values are about 0, 0.437, 0.874, 1 and 1. The last block has the remaining 18928
        // frames, and the header step adds none, so 1.0 comes twice.
        while (!job.finished())
            progress.push_back(job.step());
        // Opening, three blocks of at most 65536 frames, the final header.
        EXPECT_EQ(progress, (std::vector<double>{0.0, 65536.0 / 150000, 131072.0 / 150000, 1.0, 1.0}));
        EXPECT_TRUE(job.succeeded());
        EXPECT_EQ(job.framesWritten(), 150000);
    }
    // An existing destination is refused, so without this the second job would fail for that
    // reason and not for the shortened source.
    fs::remove(destination);
    {
        WavRecordReader reader;
        ExtractJob job(reader, source, destination, 0, 150000);
        job.step();
        job.step();
        // The source loses its end while the job runs.
        fs::resize_file(source, 172 + 56 + 64 + 4 * 70000);
        // At 4 bytes a frame, about 70000 frames are left: enough for the first block, which ended
        // at 65536, but not for the second, which would reach 131072.
        while (!job.finished())
            job.step();
        EXPECT_FALSE(job.succeeded());
        EXPECT_FALSE(job.error().empty());
        EXPECT_FALSE(fs::exists(destination));
    }
}

// Found by fuzzing: the buffer of 65536 frames of every channel took hundreds of MiB for a wide file.
TEST_F(ExtractTest, AFileOfManyChannelsIsCutInShorterBlocks)
{
    const int channels = maxRecordChannels;
    const std::int64_t count = 40000;
    // Keeps the test meaningful: at the largest channel count the limit on samples, not the one on
    // frames, must set the block length.
    static_assert(ExtractJob::maxBlockSamples / maxRecordChannels < ExtractJob::blockFrames);
    std::vector<std::int32_t> samples(static_cast<std::size_t>(channels * count));
    // Values from -125 to 125 fit 8-bit samples, so the round trip can be compared exactly.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(i % 251) - 125;
    writeBytes(source, wavFile({{"fmt ", fmtPayload(channels, 8000, 8)}, {"data", sampleBytes(samples, 8)}}));
    WavRecordReader reader;
    ExtractJob job(reader, source, destination, 0, count);
    int steps = 0;
    while (!job.finished()) {
        job.step();
        ++steps;
    }
    ASSERT_TRUE(job.succeeded()) << job.error();
    const std::int64_t block = ExtractJob::maxBlockSamples / channels;
    // Opening and the final header take one step each, and the blocks are rounded up. With a block
    // of 16384 frames, for example, 40000 frames would need 3 blocks and 5 steps.
    EXPECT_EQ(steps, 2 + static_cast<int>((count + block - 1) / block));
    WavRecordReader cut;
    ASSERT_TRUE(cut.openWav(destination));
    std::vector<std::int32_t> back(samples.size());
    ASSERT_EQ(cut.readRawFrames(back, 0, count), count);
    EXPECT_EQ(back, samples);
}

TEST_F(ExtractTest, TheOutcomeTellsACancelFromAFailure)
{
    // A cancel asked after the job failed does not turn its failure into a cancel.
    struct Case {
        const char* what;
        std::int64_t start;
        std::int64_t end;
        int cancelAfter; // steps, -1 never
        bool cancelAtTheEnd;
        JobStatus outcome;
    };
    for (const Case& c : {Case{"whole", 0, 150000, -1, false, JobStatus::Done},
                          Case{"cancelled at once", 0, 150000, 0, false, JobStatus::Cancelled},
                          Case{"cancelled between blocks", 0, 150000, 2, false, JobStatus::Cancelled},
                          Case{"empty range", 1000, 1000, -1, false, JobStatus::Failed},
                          Case{"empty range, then a cancel", 1000, 1000, -1, true, JobStatus::Failed}}) {
        SCOPED_TRACE(c.what);
        // The first case succeeds and leaves its file; the next job would then be refused for the
        // existing destination instead of being cancelled.
        fs::remove(destination);
        WavRecordReader reader;
        ExtractJob job(reader, source, destination, c.start, c.end);
        EXPECT_EQ(job.outcome(), JobStatus::Running);
        for (int steps = 0; !job.finished(); ++steps) {
            // The cancel comes before the step with this number: 0 stops the job before it opens
            // anything, 2 after the opening and one block.
            if (steps == c.cancelAfter)
                job.cancel();
            job.step();
        }
        // The job has already failed here. The late cancel and the extra step must leave the
        // outcome at Failed.
        if (c.cancelAtTheEnd) {
            job.cancel();
            job.step();
        }
        EXPECT_EQ(job.outcome(), c.outcome);
        EXPECT_EQ(job.succeeded(), c.outcome == JobStatus::Done);
    }
}

TEST_F(ExtractTest, AJobDroppedHalfWayRemovesItsFile)
{
    // Declared outside the block because the job works with the reader and must be destroyed
    // before it.
    WavRecordReader reader;
    {
        ExtractJob job(reader, source, destination, 0, 150000);
        job.step();
        job.step();
        // The opening and one block have run, so the partial file exists under the destination's
        // name. The job's destructor has to remove it, as nothing else in the test does.
        EXPECT_TRUE(fs::exists(destination));
    }
    EXPECT_FALSE(fs::exists(destination));
}

} // namespace
} // namespace sonvarex
