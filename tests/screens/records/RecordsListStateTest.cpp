#include "screens/records/RecordsListState.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

#include "RecordsTestSupport.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using testing::addTestRecord;
using testing::RecordSpec;

class RecordsListStateTest : public testing::DataFolderTest {
protected:
    RecordInfoPtr add(const std::string& name, int createMinute)
    {
        RecordSpec spec;
        spec.name = name;
        spec.createAt = LocalDateTime{2024, 3, 5, 11, createMinute, 0};
        return addTestRecord(store, spec);
    }

    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (const auto& record : list.records())
            names.push_back(record->name);
        return names;
    }

    RecordStore store;
    RecordsListState list{store};
};

TEST_F(RecordsListStateTest, ShowsNewestCreatedFirstAndSearchesNamesIgnoringCase)
{
    add("ABC-1", 1);
    add("xabcx", 3);
    add("a bc", 2);
    add("other", 4);
    list.loadRecordList();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"other", "xabcx", "a bc", "ABC-1"}));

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
    EXPECT_EQ(list.recordAt(-1), nullptr);
    EXPECT_EQ(list.recordAt(static_cast<int>(list.records().size())), nullptr);
}

TEST_F(RecordsListStateTest, CardTextsShowStartAndLengthNeverNegative)
{
    RecordSpec spec;
    spec.frames = 3'723'000; // 1 h 2 min 3 s at 1000 Hz
    const RecordInfoPtr record = addTestRecord(store, spec);
    EXPECT_EQ(recordStartText(*record), "2024-03-05 10:15:30");
    EXPECT_EQ(recordLengthText(*record), "01:02:03");
    std::swap(record->start, record->stop);
    EXPECT_EQ(recordLengthText(*record), "00:00:00");
}

class WavImportRunTest : public testing::DataFolderTest {
protected:
    fs::path goodFile(const std::string& name)
    {
        // A record file written elsewhere, as a user would pick it.
        RecordStore other;
        RecordSpec spec;
        spec.name = name;
        addTestRecord(other, spec);
        const fs::path picked = folder.documents() / (name + ".wav");
        fs::rename(recordsFolder() / (name + ".wav"), picked);
        fs::remove(folder.file("records.json")); // only the file is wanted
        return picked;
    }
    fs::path textFile(const std::string& fileName, const std::string& text)
    {
        const fs::path path = folder.documents() / fileName;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static void runToEnd(WavImportRun& run)
    {
        for (int steps = 0; run.step(); ++steps)
            ASSERT_LT(steps, 100000);
    }

    RecordStore store;
};

TEST_F(WavImportRunTest, ReportsEveryFileThatDidNotImportByNameAndWhy)
{
    const fs::path good = goodFile("bearing");
    const fs::path foreign = textFile("shaft.wav", "this is not audio at all");
    // A header that claims far more than the file holds, cut off in its format chunk.
    std::string damaged = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00";
    const fs::path broken = textFile("broken.wav", damaged);

    WavImportRun run(store, {good, foreign, broken, folder.documents() / "gone.wav"});
    EXPECT_EQ(run.status(), WavsLoadStatus::loading);
    const auto& en = AppLocalizations::english();
    EXPECT_EQ(run.statusText(en), "Loading...");
    runToEnd(run);

    EXPECT_EQ(run.status(), WavsLoadStatus::finished);
    EXPECT_EQ(run.statusText(en), "Finished");
    EXPECT_EQ(run.count(), 4);
    ASSERT_EQ(run.importedCount(), 1);
    EXPECT_EQ(run.imported()[0]->name, "bearing");
    EXPECT_TRUE(fs::exists(recordsFolder() / "bearing.wav"));
    EXPECT_EQ(run.endMessage(en), "1 of 4 files imported; shaft.wav: not a WAV file; broken.wav: not a WAV file; "
                                  "gone.wav: file not found");
    EXPECT_EQ(run.endMessage(AppLocalizations::chinese()).rfind("已导入 1/4 个文件", 0), 0u);
    EXPECT_FALSE(fs::exists(recordsFolder() / "shaft.wav"));
}

TEST_F(WavImportRunTest, AllImportedEndsWithoutMessageAndCountsInTheLoadingText)
{
    WavImportRun run(store, {goodFile("one"), goodFile("two")});
    const auto& en = AppLocalizations::english();
    std::vector<std::string> texts;
    while (run.step())
        if (texts.empty() || texts.back() != run.statusText(en))
            texts.push_back(run.statusText(en));
    texts.push_back(run.statusText(en));
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading...", "Loading... 1/2", "Finished"}));
    EXPECT_EQ(run.endMessage(en), "");
    EXPECT_EQ(store.allRecords().size(), 2u);
}

TEST_F(WavImportRunTest, CancelFinishesTheFileUnderWayAndStartsNoOther)
{
    WavImportRun run(store, {goodFile("first"), goodFile("second"), goodFile("third")});
    while (run.count() < 1)
        ASSERT_TRUE(run.step());
    ASSERT_TRUE(run.step()); // the second file has begun
    run.cancel();
    EXPECT_EQ(run.status(), WavsLoadStatus::cancelling);
    EXPECT_EQ(run.statusText(AppLocalizations::english()), "Cancelling");
    runToEnd(run);
    EXPECT_EQ(run.status(), WavsLoadStatus::cancelled);
    EXPECT_EQ(run.statusText(AppLocalizations::english()), "Cancelled");
    EXPECT_EQ(run.importedCount(), 2);
    EXPECT_FALSE(fs::exists(recordsFolder() / "third.wav"));
    EXPECT_EQ(store.allRecords().size(), 2u);
}

// sox writes 24-bit files as WAVE_FORMAT_EXTENSIBLE; such a file must come in like our own.
TEST_F(WavImportRunTest, ImportsA24BitExtensibleFileWrittenBySox)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed (scripts/debian-packages lists it)";
    const fs::path picked = folder.documents() / "sox24.wav";
    const std::string command = "sox -n -r 48000 -c 2 -b 24 '" + picked.string() + "' synth 0.1 sine 1000 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WavImportRun run(store, {picked});
    runToEnd(run);
    EXPECT_EQ(run.endMessage(AppLocalizations::english()), "");
    ASSERT_EQ(run.importedCount(), 1);
    EXPECT_EQ(run.imported()[0]->chs, 2);
    EXPECT_EQ(run.imported()[0]->freq, 48000);
    EXPECT_EQ(run.imported()[0]->format, SampleFormat::PCM24);
}

} // namespace
} // namespace sonvarex::ui
