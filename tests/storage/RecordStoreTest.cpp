/*
 * Pins down how RecordStore keeps its list of records in step with records.json in the test data
 * folder. Tests put text in the file or call the store, then compare the list in memory, the bytes
 * on disk and the kept copy records.json.bad. A second store object shows what was really written,
 * since a store whose list is not empty answers from memory. Failures come in three forms that the
 * tests keep apart: a false result, a WriteOutcome with a cause, and an exception.
 */
#include "storage/RecordStore.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "storage/DataFolder.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using testing::DataFolderTest;

// Leaves out createAt, transducers and segments, so the tests that load it also show that a record
// reads without them. encodeJson quotes and escapes both arguments.
std::string entryText(const std::string& name, const std::string& dataFile = "1-2.wav")
{
    return R"({"name":)" + encodeJson(Json(name)) + R"(,"start":"2024-03-05 07:08:09.000","stop":"2024-03-05 07:08:19.000",)"
           + R"("dataFile":)" + encodeJson(Json(dataFile))
           + R"(,"metaFile":"","sensorName":"VX-1","sensorId":"Acme-VX-1","freq":48000,"chs":1,"format":2})";
}

// Joins the entries as raw text, so a caller can slip in an object that is no valid record. The
// default counter of 4 differs from the 1 of a new store.
std::string fileWith(const std::vector<std::string>& entries, int nextId = 4)
{
    std::string text = R"({"nextId":)" + std::to_string(nextId) + R"(,"records":[)";
    for (std::size_t i = 0; i < entries.size(); ++i)
        text += (i ? "," : "") + entries[i];
    return text + "]}";
}

// Each call makes a new object, which matters because removal goes by pointer. The data file name
// holds start and stop as milliseconds since 1970: 07:08:09 on 5 March 2024, taken as UTC, is
// 1709622489000, and the stop ten seconds later is 1709622499000.
RecordInfoPtr newRecord(const std::string& name)
{
    auto record = std::make_shared<RecordInfo>();
    initRecordInfo(*record, name, LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}, LocalDateTime{2024, 3, 5, 7, 8, 19, 0, 0},
                   "1709622489000-1709622499000.wav", "VX-1", "Acme-VX-1", 48000, 1, SampleFormat::PCM24,
                   {DigitalSensitivity{8388607, 1.0, "g", nullptr}}, {}, {});
    record->createAt = LocalDateTime{2024, 3, 5, 7, 8, 20, 0, 0};
    return record;
}

std::vector<std::string> names(const std::vector<RecordInfoPtr>& records)
{
    std::vector<std::string> out;
    for (const auto& record : records)
        out.push_back(record->name);
    return out;
}

class RecordStoreTest : public DataFolderTest {};

TEST_F(RecordStoreTest, AddRecordWritesTheWholeFileWhichAnotherStoreReadsBack)
{
    RecordStore store;
    auto record = newRecord("Record 1");
    EXPECT_TRUE(store.addRecord(record));
    ASSERT_EQ(store.heldRecords().size(), 1u);
    EXPECT_EQ(store.heldRecords()[0], record);
    // The full text is compared, so key order and number form count too: 1.0 must keep its
    // decimal. Adding a record does not raise nextId; it stays at the 1 a new store starts with.
    EXPECT_EQ(folder.read("records.json"),
              R"({"nextId":1,"records":[{"name":"Record 1","start":"2024-03-05 07:08:09.000",)"
              R"("stop":"2024-03-05 07:08:19.000","createAt":"2024-03-05 07:08:20.000",)"
              R"("dataFile":"1709622489000-1709622499000.wav","metaFile":"","sensorName":"VX-1",)"
              R"("sensorId":"Acme-VX-1","freq":48000,"chs":1,"format":2,)"
              R"("vudorarovs":[{"count":8388607,"value":1.0,"unit":"g","calibrate":null}],)"
              R"("transducers":[],"nextSeg":1,"segments":[]}]})");
    // A missing file is not a damaged one.
    EXPECT_FALSE(folder.exists("records.json.bad"));

    RecordStore other;
    const auto& all = other.allRecords();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->name, "Record 1");
    EXPECT_EQ(all[0]->createAt, (LocalDateTime{2024, 3, 5, 7, 8, 20, 0, 0}));
}

// A recording raises the counter and then adds its record: a list that was empty on file must not be read again
// in between, or two recordings in a row get the same name.
TEST_F(RecordStoreTest, ACounterRaisedAfterReadingAnEmptyListIsKept)
{
    folder.write("records.json", fileWith({}, 5));
    RecordStore store;
    store.ensureRecordsLoaded();
    EXPECT_EQ(store.nextId, 5);
    store.incrementRecordCounter();
    ASSERT_TRUE(store.addRecord(newRecord("Record 5")));
    EXPECT_EQ(store.nextId, 6);
    RecordStore reread;
    reread.ensureRecordsLoaded();
    EXPECT_EQ(reread.nextId, 6);
    EXPECT_EQ(names(reread.heldRecords()), std::vector<std::string>{"Record 5"});
}

TEST_F(RecordStoreTest, SkipsAnEntryThatDoesNotReadAndKeepsTheFileAtOnce)
{
    const std::string text = fileWith({entryText("Good"), R"({"start":"2024-03-05 07:08:09.000"})"});
    folder.write("records.json", text);
    RecordStore store;
    // One bad entry, here the one without a name, does not fail the load; true means the list was
    // read with that entry left out.
    EXPECT_TRUE(store.loadOrSaveRecords(true));
    EXPECT_EQ(names(store.heldRecords()), std::vector<std::string>{"Good"});
    EXPECT_EQ(store.nextId, 4);
    EXPECT_EQ(folder.read("records.json.bad"), text);
    EXPECT_EQ(store.damagedFile.keptAs().filename(), "records.json.bad");
    // This save rewrites records.json without the lost entry, so from here on the .bad copy is the
    // one place that still holds it. The copy must neither change nor be made twice.
    EXPECT_TRUE(store.saveRecords());
    EXPECT_EQ(folder.read("records.json.bad"), text);
    EXPECT_FALSE(folder.exists("records.json-2.bad"));
    RecordStore reread;
    EXPECT_EQ(names(reread.allRecords()), std::vector<std::string>{"Good"});
}

TEST_F(RecordStoreTest, SkipsEntriesWhoseDataFileLeadsOutOfTheRecordsFolder)
{
    const std::string records = folder.file("records").string();
    // Each of these must be refused. records + "/../x.wav" begins inside the folder but resolves
    // to its parent, and records + "x.wav" shares the folder's text as a prefix yet names a
    // sibling, so comparing the start of the strings would let both through. A relative path with
    // a folder in it, such as sub/x.wav, is refused as well.
    const std::string outside[] = {
        "../x.wav",
        "/etc/passwd",
        "",
        ".",
        "..",
        "sub/x.wav",
        "records/x.wav",
        records + "/../x.wav",
        records + "/a/../../x.wav",
        folder.file("x.wav").string(),
        records,
        records + "/",
        records + "x.wav",
        "/var/tmp/elsewhere/a/b/c/d/e/f/g/h/x.wav",
    };
    for (const auto& dataFile : outside) {
        folder.write("records.json", fileWith({entryText("Outside", dataFile), entryText("Inside")}));
        RecordStore store;
        EXPECT_TRUE(store.loadOrSaveRecords(true)) << dataFile;
        EXPECT_EQ(names(store.heldRecords()), std::vector<std::string>{"Inside"}) << dataFile;
    }
    // "..x.wav" is an ordinary file name in spite of its dots. An absolute path may go through a
    // subfolder, which the relative form above may not.
    const std::string inside[] = {"x.wav", "..x.wav", records + "/x.wav", records + "/./x.wav", records + "/sub/x.wav"};
    for (const auto& dataFile : inside) {
        folder.write("records.json", fileWith({entryText("Inside", dataFile)}));
        RecordStore store;
        EXPECT_TRUE(store.loadOrSaveRecords(true)) << dataFile;
        ASSERT_EQ(store.heldRecords().size(), 1u) << dataFile;
        EXPECT_EQ(store.heldRecords()[0]->dataFile, dataFile);
    }
}

TEST_F(RecordStoreTest, AFileThatCannotBeReadOrIsNotJsonGivesFalseAndLeavesTheList)
{
    RecordStore store;
    // Fills the list first, so the failed reads below have something they could wrongly clear.
    // Adding also writes the file, hence the removal.
    ASSERT_TRUE(store.addRecord(newRecord("In memory")));
    const auto path = folder.file("records.json");
    std::filesystem::remove(path);
    sonvarex::testing::ConsoleCapture console;
    EXPECT_FALSE(store.readRecords(path));
    EXPECT_EQ(names(store.heldRecords()), std::vector<std::string>{"In memory"});
    EXPECT_FALSE(store.damagedFile.isDamaged());
    // No list yet is how every new data folder starts: nothing to report.
    EXPECT_EQ(console.text(), "");

    folder.write("records.json", "{\"nextId\":1,\"records\":[");
    EXPECT_FALSE(store.readRecords(path));
    EXPECT_NE(console.text().find("records.json not read"), std::string::npos) << console.text();
    EXPECT_EQ(names(store.heldRecords()), std::vector<std::string>{"In memory"});
    EXPECT_TRUE(store.saveRecords());
    EXPECT_EQ(folder.read("records.json.bad"), "{\"nextId\":1,\"records\":[");
}

TEST_F(RecordStoreTest, AFileWithoutAUsableNextIdOrRecordsListPassesAnErrorOn)
{
    // A real, a text or null is no usable counter, even where the value would be 4. 2147483647 is
    // the largest 32-bit int, so raising it by one would overflow.
    const char* bad[] = {
        R"({"records":[]})",
        R"({"nextId":null,"records":[]})",
        R"({"nextId":4.0,"records":[]})",
        R"({"nextId":"4","records":[]})",
        R"({"nextId":2147483647,"records":[]})",
        R"({"nextId":4})",
        R"({"nextId":4,"records":{}})",
        R"([])",
    };
    for (const char* text : bad) {
        folder.write("records.json", text);
        RecordStore store;
        EXPECT_THROW(store.allRecords(), JsonReadError) << text;
        // Adopting works over the bad file and overwrites it, which is why the same text is
        // written once more before the next read.
        ASSERT_TRUE(store.adoptRecords({newRecord("In memory")}));
        folder.write("records.json", text);
        // With a record in the list this call still reads the file. The error leaves the list and
        // the counter as they were.
        EXPECT_THROW(store.loadOrSaveRecords(true), JsonReadError) << text;
        EXPECT_EQ(store.heldRecords().size(), 1u);
        EXPECT_EQ(store.nextId, 1);
    }
}

TEST_F(RecordStoreTest, ARecordThatCannotBeEncodedIsNotAddedAndKeepsTheFile)
{
    RecordStore store;
    ASSERT_TRUE(store.addRecord(newRecord("Record 1")));
    const std::string before = folder.read("records.json");
    auto broken = newRecord("Record 2");
    // JSON has no form for NaN, so encoding fails. addRecord hands this back as a failed outcome
    // and does not throw.
    broken->segments.push_back(RecordSegment{"Seg 1", std::nan(""), 0});
    const WriteOutcome outcome = store.addRecord(broken);
    ASSERT_FALSE(outcome);
    EXPECT_NE(std::string(outcome.failure().what()).find("NaN"), std::string::npos) << outcome.failure().what();
    EXPECT_EQ(names(store.allRecords()), std::vector<std::string>{"Record 1"});
    EXPECT_EQ(folder.read("records.json"), before);
}

// The list and the file stay in step: what a failed save could not write is not listed either, and the
// failure says why.
TEST_F(RecordStoreTest, AFailedSaveLeavesTheListAsTheFileHoldsItAndSaysWhy)
{
    RecordStore store;
    auto kept = newRecord("Kept");
    ASSERT_TRUE(store.addRecord(kept));
    // A folder where the file should be: the rename over it fails as a full or read-only disk would.
    std::filesystem::remove(folder.file("records.json"));
    std::filesystem::create_directories(folder.file("records.json"));
    // The saves run one after another on the same store. That works only because each failure
    // leaves the list at "Kept", so every entry starts from the same state.
    const std::vector<std::pair<const char*, std::function<WriteOutcome()>>> saves = {
        {"add", [&] { return store.addRecord(newRecord("Added")); }},
        {"adopt",
         [&] {
             return store.adoptRecords({newRecord("Adopted 1"), newRecord("Adopted 2")});
         }},
        {"remove", [&] { return store.removeRecord(kept); }},
        {"save", [&] { return store.saveRecords(); }},
        {"update",
         [&] {
             // updateRecord takes a changed copy and leaves the record alone until the file is
             // written; changing *kept here would spoil the name check in the loop.
             RecordInfo changed = *kept;
             changed.name = "Changed";
             return store.updateRecord(kept, std::move(changed));
         }},
    };
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        const WriteOutcome outcome = save();
        ASSERT_FALSE(outcome);
        // Renaming a file over a folder gives EISDIR, and the outcome must carry that number
        // through.
        EXPECT_EQ(errorNumberOf(outcome.failure()), EISDIR);
        EXPECT_EQ(names(store.heldRecords()), std::vector<std::string>{"Kept"});
    }
    std::filesystem::remove(folder.file("records.json"));
    ASSERT_TRUE(store.adoptRecords({newRecord("Adopted")}));
    EXPECT_EQ(names(RecordStore().allRecords()), (std::vector<std::string>{"Kept", "Adopted"}));

    // Written, the change is the record's own: the object every holder has.
    RecordInfo changed = *kept;
    changed.name = "Changed";
    ASSERT_TRUE(store.updateRecord(kept, std::move(changed)));
    EXPECT_EQ(kept->name, "Changed");
    EXPECT_EQ(store.heldRecords().front(), kept);
    EXPECT_EQ(names(RecordStore().allRecords()), (std::vector<std::string>{"Changed", "Adopted"}));
}

TEST_F(RecordStoreTest, LoadsOnlyWhileTheListIsEmpty)
{
    folder.write("records.json", fileWith({entryText("First")}));
    RecordStore store;
    EXPECT_EQ(names(store.allRecords()), std::vector<std::string>{"First"});
    folder.write("records.json", fileWith({entryText("Changed on disk")}));
    EXPECT_EQ(names(store.allRecords()), std::vector<std::string>{"First"});

    // A file without records is read again at every access.
    folder.write("records.json", fileWith({}));
    RecordStore empty;
    EXPECT_TRUE(empty.allRecords().empty());
    folder.write("records.json", fileWith({entryText("Later")}));
    EXPECT_EQ(names(empty.allRecords()), std::vector<std::string>{"Later"});
}

TEST_F(RecordStoreTest, RemovingTheOnlyRecordMakesTheNextAccessReadTheFileAgain)
{
    RecordStore store;
    auto record = newRecord("Only");
    ASSERT_TRUE(store.addRecord(record));
    // An equal record that is another object is not the one to remove.
    auto twin = std::make_shared<RecordInfo>(*record);
    // Removing a record that is not listed counts as success; true here does not mean that
    // anything was taken out.
    EXPECT_TRUE(store.removeRecord(twin));
    EXPECT_EQ(store.heldRecords().size(), 1u);
    EXPECT_TRUE(store.removeRecord(record));
    EXPECT_TRUE(store.heldRecords().empty());
    EXPECT_EQ(folder.read("records.json"), R"({"nextId":1,"records":[]})");
    folder.write("records.json", fileWith({entryText("Written elsewhere")}));
    EXPECT_EQ(names(store.allRecords()), std::vector<std::string>{"Written elsewhere"});
}

TEST_F(RecordStoreTest, SearchMatchesNamesInAnyCaseAndABlankTextGivesEveryRecord)
{
    folder.write("records.json", fileWith({entryText("Pump Run"), entryText("pumpkin"), entryText("Fan"),
                                           entryText("Fan Pump")}));
    RecordStore store;
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // The text is not trimmed unless it is blank throughout. " pump" needs the space to be in the
    // name, so it finds "Fan Pump" but not "Pump Run"; "run " finds nothing, as "Pump Run" ends at
    // the n. A blank text may hold characters outside ASCII.
    const Case cases[] = {
        {"", {"Pump Run", "pumpkin", "Fan", "Fan Pump"}},
        {"   ", {"Pump Run", "pumpkin", "Fan", "Fan Pump"}},
        {"\t \xE3\x80\x80", {"Pump Run", "pumpkin", "Fan", "Fan Pump"}},
        {"pUMp", {"Pump Run", "pumpkin", "Fan Pump"}},
        {" pump", {"Fan Pump"}},
        {"FAN", {"Fan", "Fan Pump"}},
        {"run ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(store.searchRecords(c.text)), c.expected) << '"' << c.text << '"';
    const auto found = store.searchRecords("fan");
    ASSERT_EQ(found.size(), 2u);
    // Search results are the store's own objects, so a change to one is a change to the listed
    // record.
    EXPECT_EQ(found[0], store.heldRecords()[2]);
    // allRecords gives a reference to the held list, not a copy.
    EXPECT_EQ(&store.allRecords(), &store.heldRecords());
}

TEST_F(RecordStoreTest, TheRecordCounterGrowsByOneAndIsSavedWithTheList)
{
    folder.write("records.json", fileWith({entryText("A")}, 7));
    RecordStore store;
    store.ensureRecordsLoaded();
    EXPECT_EQ(store.nextId, 7);
    store.incrementRecordCounter();
    EXPECT_EQ(store.nextId, 8);
    ASSERT_TRUE(store.saveRecords());
    RecordStore reread;
    reread.ensureRecordsLoaded();
    EXPECT_EQ(reread.nextId, 8);
}

TEST(RecordStore, PassesOnAMissingDataFolder)
{
    testing::TempDataFolder temp;
    // With no documents folder to be found there is no path to read or write. That reaches the
    // caller as an exception, not as an empty list or a failed WriteOutcome.
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    RecordStore store;
    EXPECT_THROW(store.allRecords(), DataFolderError);
    EXPECT_THROW(store.addRecord(newRecord("Record 1")), DataFolderError);
}

} // namespace
} // namespace sonvarex
