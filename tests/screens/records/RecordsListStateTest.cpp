/*
 * Tests the state behind a records page: the list with its search and card texts, and a run that
 * imports picked WAV files into a record store. Each fixture works in a data folder taken from its
 * base class, where test records are written as real files. The import tests first prepare all
 * their files, then build a run and call its step method until it returns false, sometimes
 * cancelling on the way. They then compare the status, the summary in English or Chinese, the
 * store and the files left on disk. Preparing a good file deletes records.json, so it has to come
 * before the run's first step.
 */
#include "screens/records/RecordsListState.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

#include "RecordsTestSupport.h"
#include "engine/record/WavBytes.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using testing::addTestRecord;
using testing::RecordSpec;

// The base class is constructed before the members and destroyed after them, so the data folder is
// set up before the store is created and outlives it.
class RecordsListStateTest : public testing::DataFolderTest {
protected:
    // Only the minute differs between records made here, so it alone decides their place in a list
    // sorted by creation time.
    RecordInfoPtr add(const std::string& name, int createMinute)
    {
        RecordSpec spec;
        spec.name = name;
        spec.createAt = LocalDateTime{2024, 3, 5, 11, createMinute, 0};
        return addTestRecord(store, spec);
    }

    // Names in the order the list currently shows them, so one comparison checks both the filter
    // and the sorting.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (const auto& record : list.records())
            names.push_back(record->name);
        return names;
    }

    RecordStore store;
    // Built from the store, so it must stay declared after it: members are initialized in the
    // order of their declaration.
    RecordsListState list{store};
};

// The records are added out of time order, with minutes 1, 3, 2 and 4, so the expected order 4, 3,
// 2, 1 can't come from insertion order.
TEST_F(RecordsListStateTest, ShowsNewestCreatedFirstAndSearchesNamesIgnoringCase)
{
    add("ABC-1", 1);
    add("xabcx", 3);
    add("a bc", 2);
    add("other", 4);
    list.loadRecordList();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"other", "xabcx", "a bc", "ABC-1"}));

    // Text made only of spaces filters nothing, yet a space beside other characters counts: " b"
    // finds "a bc" but not "xabcx". "abc" finds "ABC-1" in spite of the case and skips "a bc".
    // Matches keep the newest-first order.
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"other", "xabcx", "a bc", "ABC-1"}},
        {"   ", {"other", "xabcx", "a bc", "ABC-1"}},
        {"abc", {"xabcx", "ABC-1"}},
        {" b", {"a bc"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        list.setSearchText(c.text);
        EXPECT_EQ(shownNames(), c.names) << "search \"" << c.text << "\"";
    }
    // The last search matched nothing, so the list is empty here and the second call asks for
    // index 0. Both a negative index and one equal to the size must give null.
    EXPECT_EQ(list.recordAt(-1), nullptr);
    EXPECT_EQ(list.recordAt(static_cast<int>(list.records().size())), nullptr);
}

TEST_F(RecordsListStateTest, CardTextsShowStartAndLengthNeverNegative)
{
    RecordSpec spec;
    spec.frames = 3'723'000; // 1 h 2 min 3 s at 1000 Hz
    // The spec sets no creation or start time, so the start text expected below comes from the
    // defaults of RecordSpec.
    const RecordInfoPtr record = addTestRecord(store, spec);
    EXPECT_EQ(recordStartText(*record), "2024-03-05 10:15:30");
    EXPECT_EQ(recordLengthText(*record), "01:02:03");
    // With the two swapped the record stops 3723 seconds before it starts. The text must then stay
    // at zero instead of showing a negative length.
    std::swap(record->start, record->stop);
    EXPECT_EQ(recordLengthText(*record), "00:00:00");
}

// The helpers write the picked files to the documents folder, apart from the records folder, so a
// file found in the records folder after a run was put there by the import.
class WavImportRunTest : public testing::DataFolderTest {
protected:
    // Writes a record through a store of its own, then moves the WAV file out to the documents
    // folder. The fixture's store takes no part, so it gains the record only by importing it. With
    // frames left at 0 the default length of RecordSpec is kept.
    fs::path goodFile(const std::string& name, std::int64_t frames = 0)
    {
        // A record file written elsewhere, as a user would pick it.
        RecordStore other;
        RecordSpec spec;
        spec.name = name;
        if (frames > 0)
            spec.frames = frames;
        addTestRecord(other, spec);
        const fs::path picked = folder.documents() / (name + ".wav");
        // A move, not a copy: a file left in the records folder would make the later check for an
        // imported file pass without any import.
        fs::rename(recordsFolder() / (name + ".wav"), picked);
        fs::remove(folder.file("records.json")); // only the file is wanted
        return picked;
    }
    // Takes any bytes, not only text; the tests pass whole WAV images through it.
    fs::path textFile(const std::string& fileName, const std::string& text)
    {
        const fs::path path = folder.documents() / fileName;
        // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Steps the run until it reports that nothing is left. The bound turns a run that never ends
    // into a failure instead of a hang. A failed assertion leaves only this helper, so the calling
    // test goes on.
    static void runToEnd(WavImportRun& run)
    {
        for (int steps = 0; run.step(); ++steps)
            ASSERT_LT(steps, 100000);
    }

    RecordStore store;
};

// Every file that did not import is told by name with the reader's own reason, on the console as on the page,
// in the page's language.
TEST_F(WavImportRunTest, ReportsEveryFileThatDidNotImportByNameAndWhy)
{
    using namespace sonvarex::testing;
    struct Case {
        std::string fileName;
        std::string bytes; // empty: the file is not there
        const char* english;
        const char* chinese;
    };
    // Builds a file from a format chunk and a data chunk. The eight default data bytes are enough
    // for cases that are refused because of their format.
    const auto plain = [](const std::string& fmt, const std::string& data = std::string(8, '\x01')) {
        return wavFile({{"fmt ", fmt}, {"data", data}});
    };
    // The header is written for 4000 data bytes and the file is then cut to 1000 bytes in all, so
    // it promises more than it holds.
    std::string cut = plain(fmtPayload(1, 48000, 16), std::string(4000, '\x01'));
    cut.resize(1000);
    // A valid file; the RIFX case replaces only its first four bytes, so the tag alone leads to
    // that refusal.
    const std::string riff = plain(fmtPayload(1, 48000, 16));
    // Each entry breaks one thing. In align.wav, 3 channels of 24 bits need 3 * 3 = 9 bytes per
    // frame while the header says 4. In wide.wav, 65 channels of one byte get 65 data bytes, a
    // whole frame, so only the channel count is wrong. Format tags 3, 6 and 7 are the WAV codes
    // for float, A-law and u-law.
    const std::vector<Case> cases = {
        {"shaft.wav", "this is not audio at all", "not a WAV file (no RIFF/WAVE header)",
         "不是WAV文件（没有RIFF/WAVE文件头）"},
        {"float.wav", plain(fmtPayload(1, 48000, 32, -1, 3)), "not PCM: IEEE float samples", "不是PCM：IEEE浮点采样"},
        {"alaw.wav", plain(fmtPayload(1, 8000, 8, -1, 6)), "not PCM: A-law", "不是PCM：A律编码"},
        {"ulaw.wav", plain(fmtPayload(1, 8000, 8, -1, 7)), "not PCM: u-law", "不是PCM：μ律编码"},
        {"rifx.wav", "RIFX" + riff.substr(4), "not PCM: big-endian (RIFX)", "不是PCM：大端字节序（RIFX）"},
        {"twelve.wav", plain(fmtPayload(1, 8000, 12, 2)), "12-bit samples are not read (8, 16, 24 or 32 bits are)",
         "不支持12位采样（支持8、16、24、32位）"},
        {"twenty.wav", plain(fmtPayload(1, 8000, 20, 3)), "20-bit samples are not read (8, 16, 24 or 32 bits are)",
         "不支持20位采样（支持8、16、24、32位）"},
        {"align.wav", plain(fmtPayload(3, 8000, 24, 4)),
         "the block align 4 does not match the channels and the sample width", "块对齐 4 与声道数和采样位数不符"},
        {"cut.wav", cut, "the file is shorter than its header says", "文件比其文件头所述的短"},
        {"noformat.wav", wavFile({{"data", std::string(8, '\x01')}}), "no fmt chunk before the data",
         "数据之前没有fmt块"},
        {"nodata.wav", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"LIST", "abcd"}}), "no data chunk", "没有data块"},
        {"fast.wav", plain(fmtPayload(1, 2147483647u, 16)),
         "the sample rate 2147483647 Hz is out of range (1 Hz to 384 kHz)",
         "采样率 2147483647 Hz 超出范围（1 Hz 至 384 kHz）"},
        {"wide.wav", plain(fmtPayload(65, 8000, 8), std::string(65, '\x80')), "65 channels are out of range (1 to 64)",
         "声道数 65 超出范围（1 至 64）"},
        {"gone.wav", "", "the file is missing", "文件不存在"},
    };
    // The good file goes first, so cases[i] belongs to files[i + 1]. It also shows that the
    // refusals after it don't undo an import.
    std::vector<fs::path> files = {goodFile("bearing")};
    // An entry without bytes is still picked, but its file is never written.
    for (const Case& c : cases)
        files.push_back(c.bytes.empty() ? folder.documents() / c.fileName : textFile(c.fileName, c.bytes));

    WavImportRun run(store, files);
    EXPECT_EQ(run.status(), WavsLoadStatus::loading);
    const auto& en = AppLocalizations::english();
    EXPECT_EQ(run.statusText(en), "Loading...");
    ::testing::internal::CaptureStderr();
    // The whole run must happen between starting and reading the capture, since the messages are
    // printed while it steps.
    runToEnd(run);
    const std::string console = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(run.status(), WavsLoadStatus::finished);
    EXPECT_EQ(run.statusText(en), "Finished");
    ASSERT_EQ(run.importedCount(), 1);
    EXPECT_EQ(run.imported()[0]->name, "bearing");
    EXPECT_TRUE(fs::exists(recordsFolder() / "bearing.wav"));
    // The total counts refused files too: 14 cases and the good file make "1 of 15 files
    // imported".
    const std::string total = std::to_string(files.size());
    const auto english = run.summary(en);
    const auto chinese = run.summary(AppLocalizations::chinese());
    ASSERT_TRUE(english && chinese);
    EXPECT_EQ(english->headline, "1 of " + total + " files imported");
    EXPECT_EQ(chinese->headline, "已导入 1/" + total + " 个文件");
    EXPECT_EQ(english->cancelled, "");
    EXPECT_EQ(chinese->cancelled, "");
    ASSERT_EQ(english->refused.size(), cases.size());
    ASSERT_EQ(chinese->refused.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string path = files[i + 1].string();
        EXPECT_EQ(english->refused[i].path, path);
        EXPECT_EQ(english->refused[i].reason, c.english) << c.fileName;
        EXPECT_EQ(chinese->refused[i].path, path);
        EXPECT_EQ(chinese->refused[i].reason, c.chinese) << c.fileName;
        // The newline in the searched text makes sure the reason ends its line. The console text
        // is English whatever language the summary is asked for.
        EXPECT_NE(console.find(c.fileName + ": " + c.english + "\n"), std::string::npos) << c.fileName << console;
        EXPECT_FALSE(fs::exists(recordsFolder() / c.fileName)) << c.fileName;
    }
}

// The files another tool wrote to test its own reader, where this system has them: each refused with its reason.
TEST_F(WavImportRunTest, FilesOfAnotherToolAreRefusedWithTheirReason)
{
    const fs::path data = "/usr/lib/python3/dist-packages/scipy/io/tests/data";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"test-44100Hz-2ch-32bit-float-le.wav", "not PCM: IEEE float samples"},
        {"test-8000Hz-le-1ch-1byte-ulaw.wav", "not PCM: u-law"},
        {"test-8000Hz-be-3ch-5S-24bit.wav", "not PCM: big-endian (RIFX)"},
        {"test-8000Hz-le-4ch-9S-12bit.wav", "12-bit samples are not read (8, 16, 24 or 32 bits are)"},
        {"test-8000Hz-le-1ch-10S-20bit-extra.wav", "20-bit samples are not read (8, 16, 24 or 32 bits are)"},
        {"test-44100Hz-le-1ch-4bytes-early-eof.wav", "the file is shorter than its header says"},
        {"test-8000Hz-le-3ch-5S-24bit-inconsistent.wav",
         "the block align 4 does not match the channels and the sample width"},
    };
    std::vector<fs::path> files;
    std::vector<std::string> expected;
    // Both vectors grow together, so expected[i] stays the reason for files[i] when some of the
    // files are absent.
    for (const auto& [file, reason] : cases)
        if (fs::exists(data / file)) {
            files.push_back(data / file);
            expected.push_back(reason);
        }
    // Without the skip, a run over no files would pass while checking nothing.
    if (files.empty())
        GTEST_SKIP() << "the files are not installed (python3-scipy); the crafted files cover the same reasons";
    WavImportRun run(store, files);
    runToEnd(run);
    EXPECT_EQ(run.importedCount(), 0);
    // Stops before the loop if a file came in or was lost, as the loop indexes both lists alike.
    // It also relies on failures being kept in picking order.
    ASSERT_EQ(run.failures().size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(importFailureText(AppLocalizations::english(), run.failures()[i]), expected[i]) << files[i];
}

TEST_F(WavImportRunTest, AllImportedEndsWithoutMessageAndCountsInTheLoadingText)
{
    WavImportRun run(store, {goodFile("one"), goodFile("two")});
    const auto& en = AppLocalizations::english();
    std::vector<std::string> texts;
    // Keeps a text only when it differs from the one before, as several steps may show the same.
    // The step that ends the run returns false and skips the body, so the final text is added
    // after the loop. "Loading... 2/2" is therefore not expected.
    while (run.step())
        if (texts.empty() || texts.back() != run.statusText(en))
            texts.push_back(run.statusText(en));
    texts.push_back(run.statusText(en));
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading...", "Loading... 1/2", "Finished"}));
    EXPECT_FALSE(run.summary(en)) << "nothing to tell when every file came in";
    EXPECT_EQ(store.allRecords().size(), 2u);
}

// A cancel in the middle of a file's copy: the files before it stay listed, the file under way leaves neither a
// temporary nor an entry, the rest are not started, and the summary tells all three.
TEST_F(WavImportRunTest, CancelDropsTheFileUnderWayAndStartsNoOther)
{
    // At 2 bytes per frame this makes 3 * copyBlockBytes of samples, so the copy is still
    // unfinished after its first block.
    const std::int64_t severalBlocks = ImportJob::copyBlockBytes * 3 / 2; // frames of 16-bit mono
    const std::vector<fs::path> files = {goodFile("first"), goodFile("second", severalBlocks), goodFile("third"),
                                         goodFile("fourth")};
    WavImportRun run(store, files);
    // Runs until the first file is done, however many steps that takes.
    while (run.count() < 1)
        ASSERT_TRUE(run.step());
    ASSERT_TRUE(run.step()); // the second file's check: its copy begins
    ASSERT_TRUE(run.step()); // its first block
    // Sorted because a directory iterator gives its entries in no fixed order.
    const auto folderNames = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(recordsFolder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // One name is first.wav, the other belongs to the unfinished copy. This proves that there is
    // something for the cancel to remove.
    ASSERT_EQ(folderNames().size(), 2u) << "the second file's copy is under way";
    // Only asks for the end: the status stays at cancelling until further steps have wound the run
    // up.
    run.cancel();
    EXPECT_EQ(run.status(), WavsLoadStatus::cancelling);
    EXPECT_EQ(run.statusText(AppLocalizations::english()), "Cancelling");
    runToEnd(run);
    EXPECT_EQ(run.status(), WavsLoadStatus::cancelled);
    EXPECT_EQ(run.statusText(AppLocalizations::english()), "Cancelled");

    EXPECT_EQ(folderNames(), (std::vector<std::string>{"first.wav"}));
    // A new store shows what was saved to disk, not what the run's store holds in memory.
    RecordStore reread; // what records.json holds
    ASSERT_EQ(reread.allRecords().size(), 1u);
    EXPECT_EQ(reread.allRecords()[0]->name, "first");

    struct Case {
        const AppLocalizations& localizations;
        const char* headline;
        const char* cancelled;
        const char* reason;
        const char* notStarted;
    };
    const Case cases[] = {
        {AppLocalizations::english(), "1 of 4 files imported", "Cancelled: 2 files were not started",
         "cancelled during its import; nothing of it was kept", "not started"},
        {AppLocalizations::chinese(), "已导入 1/4 个文件", "已取消：2 个文件未开始导入", "导入中途取消，未保留任何内容",
         "未开始导入"},
    };
    // The four files split into one imported, one refused because it was interrupted, and two not
    // started. The interrupted file must not be counted among those not started.
    for (const Case& c : cases) {
        const auto summary = run.summary(c.localizations);
        ASSERT_TRUE(summary) << c.headline;
        EXPECT_EQ(summary->headline, c.headline);
        EXPECT_EQ(summary->cancelled, c.cancelled);
        ASSERT_EQ(summary->refused.size(), 1u) << c.headline;
        EXPECT_EQ(summary->refused[0].path, files[1].string());
        EXPECT_EQ(summary->refused[0].reason, c.reason);
        // The files not started, by name, in the order they were picked.
        EXPECT_EQ(summary->notStarted, (std::vector<std::string>{files[2].string(), files[3].string()}));
        EXPECT_EQ(summary->notStartedReason, c.notStarted);
    }
}

// A cancel between two files drops nothing; the summary still says what was not started.
TEST_F(WavImportRunTest, CancelBetweenFilesTellsTheFilesNotStarted)
{
    struct Case {
        int importedBeforeCancel;
        const char* cancelled;
    };
    // The second case also checks the singular wording, "1 file was" instead of "2 files were".
    const Case cases[] = {{0, "Cancelled: 2 files were not started"}, {1, "Cancelled: 1 file was not started"}};
    for (const Case& c : cases) {
        RecordStore fresh;
        // Both passes pick files of the same names, so whatever an earlier pass imported is
        // cleared first. On the first pass there may be nothing to remove, which is no error for
        // these calls.
        fs::remove_all(recordsFolder());
        fs::remove(folder.file("records.json"));
        const std::vector<fs::path> files = {goodFile("one"), goodFile("two")};
        WavImportRun run(fresh, files);
        // The count is tested before stepping, so with 0 the cancel comes before any step at all.
        // If the run ended early, step would return false and end the loop.
        while (run.count() < c.importedBeforeCancel && run.step()) {
        }
        run.cancel();
        runToEnd(run);
        const auto summary = run.summary(AppLocalizations::english());
        ASSERT_TRUE(summary) << c.cancelled;
        EXPECT_EQ(summary->cancelled, c.cancelled);
        EXPECT_TRUE(summary->refused.empty());
        // The files from the first one not imported onwards: both for 0, only the second for 1.
        // The paths convert to strings implicitly, which needs a platform whose native path
        // strings are std::string.
        EXPECT_EQ(summary->notStarted,
                  std::vector<std::string>(files.begin() + c.importedBeforeCancel, files.end()));
        EXPECT_EQ(run.importedCount(), c.importedBeforeCancel);
    }
}

// sox writes 24-bit files as WAVE_FORMAT_EXTENSIBLE; such a file must come in like our own.
TEST_F(WavImportRunTest, ImportsA24BitExtensibleFileWrittenBySox)
{
    // The shell returns a nonzero status when it can't find sox, and the test is then skipped
    // rather than failed.
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed (scripts/debian-packages lists it)";
    const fs::path picked = folder.documents() / "sox24.wav";
    // Makes a tenth of a second of a 1000 Hz tone from no input file: 4800 stereo frames of 24-bit
    // samples. The quotes keep a path with spaces in one piece.
    const std::string command = "sox -n -r 48000 -c 2 -b 24 '" + picked.string() + "' synth 0.1 sine 1000 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WavImportRun run(store, {picked});
    runToEnd(run);
    EXPECT_FALSE(run.summary(AppLocalizations::english()));
    // Must hold before the first imported record is read below.
    ASSERT_EQ(run.importedCount(), 1);
    EXPECT_EQ(run.imported()[0]->chs, 2);
    EXPECT_EQ(run.imported()[0]->freq, 48000);
    EXPECT_EQ(run.imported()[0]->format, SampleFormat::PCM24);
}

} // namespace
} // namespace sonvarex::ui
