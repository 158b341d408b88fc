/*
 * Checks how ScheduleStore loads, changes and rewrites schedules.json, and what it falls back on.
 * A load ends in one of three ways: the stored schedules, the stored ones less those that do not
 * read, or the four built-in ones when the file is missing or holds no list. The text of a damaged
 * file goes to a .bad copy before a write may replace it. ensureSchedulesLoaded reads once per
 * store object, so a later edit of the file is met through a new store or an explicit
 * readSchedules.
 */
#include "storage/ScheduleStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

#include "storage/DataFolder.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using testing::DataFolderTest;

// Worked out by hand from the table of built-in schedules.
constexpr const char* builtInFile =
    R"({"nextId":5,"schedules":[)"
    R"({"name":"Vibration 1g @ 159.2Hz","unit":"g","id":1,"specU":2,"items":[{"freq":159.2,"amp":1.0}]},)"
    R"({"name":"Acoustic 114dB @ 250Hz","unit":"dB","id":2,"specU":1,"items":[{"freq":250.0,"amp":114.0}]},)"
    R"({"name":"Acoustic 94dB @ 1kHz","unit":"dB","id":3,"specU":1,"items":[{"freq":1000.0,"amp":94.0}]},)"
    R"({"name":"Acoustic 114dB @ 1kHz","unit":"dB","id":4,"specU":1,"items":[{"freq":1000.0,"amp":114.0}]}]})";

// Ids 10 and 11 and a counter of 12 cannot be mistaken for the built-in ids 1 to 4 and counter 5,
// so a test can tell which set was loaded.
constexpr const char* twoSchedules =
    R"({"nextId":12,"schedules":[)"
    R"({"name":"Shaker","unit":"m/s^2","id":10,"specU":2,"items":[{"freq":80.0,"amp":10.0}]},)"
    R"({"name":"Pistonphone","unit":"dB","id":11,"specU":1,"items":[{"freq":250.0,"amp":124.0}]}]})";

// A failed ASSERT returns from this helper only; the calling test goes on. The size is asserted
// first because the loop indexes four entries. Ids run from 1 to 4 in table order, which makes the
// next one 5.
void expectBuiltIn(const ScheduleStore& store)
{
    ASSERT_EQ(store.heldSchedules().size(), 4u);
    const char* names[] = {"Vibration 1g @ 159.2Hz", "Acoustic 114dB @ 250Hz", "Acoustic 94dB @ 1kHz",
                           "Acoustic 114dB @ 1kHz"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(store.heldSchedules()[i]->name, names[i]);
        EXPECT_EQ(store.heldSchedules()[i]->id, static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(store.nextId(), 5);
}

class ScheduleStoreTest : public DataFolderTest {};

TEST_F(ScheduleStoreTest, FirstLoadInstallsAndWritesTheBuiltInSchedulesAndReportsFalse)
{
    ScheduleStore store;
    // False means that nothing was read from a file; the store is usable all the same, with the
    // built-in list.
    EXPECT_FALSE(store.readSchedules());
    expectBuiltIn(store);
    EXPECT_EQ(store.heldSchedules()[0]->unit, "g");
    EXPECT_EQ(store.heldSchedules()[0]->specU, SpectrumUnit::amplitude);
    EXPECT_EQ(store.heldSchedules()[3]->specU, SpectrumUnit::rms);
    EXPECT_EQ(folder.read("schedules.json"), builtInFile);
    // A missing file is not a damaged one.
    EXPECT_FALSE(folder.exists("schedules.json.bad"));
}

TEST_F(ScheduleStoreTest, ReadsTheStoredSchedulesInFileOrder)
{
    folder.write("schedules.json", twoSchedules);
    ScheduleStore store;
    EXPECT_TRUE(store.readSchedules());
    ASSERT_EQ(store.heldSchedules().size(), 2u);
    EXPECT_EQ(store.heldSchedules()[0]->name, "Shaker");
    EXPECT_EQ(store.heldSchedules()[1]->name, "Pistonphone");
    EXPECT_EQ(store.heldSchedules()[1]->items[0].amp, 124.0);
    EXPECT_EQ(store.nextId(), 12);
    EXPECT_EQ(folder.read("schedules.json"), twoSchedules);
}

// The built-in schedules stand in for a file that holds no list, which stays as it was until it is mended.
TEST(ScheduleStore, KeepsAnUnreadableFileWhileTheBuiltInSchedulesStandIn)
{
    // None of these holds both a whole-number nextId and a list of schedules. 5.0 is refused as a
    // real number, and {} is an object where a list belongs.
    const char* damaged[] = {
        "not json at all",
        R"({"schedules":[]})",
        R"({"nextId":5})",
        R"({"nextId":5.0,"schedules":[]})",
        R"({"nextId":5,"schedules":{}})",
        R"([1,2])",
    };
    for (const char* text : damaged) {
        // Each text gets its own folder, so a .bad copy from the case before cannot satisfy the
        // check.
        testing::TempDataFolder temp;
        temp.write("schedules.json", text);
        ScheduleStore store;
        EXPECT_FALSE(store.readSchedules()) << text;
        expectBuiltIn(store);
        EXPECT_EQ(temp.read("schedules.json"), text) << "not replaced by the built-in ones";
        EXPECT_EQ(temp.read("schedules.json.bad"), text);
        ScheduleStore again;
        EXPECT_FALSE(again.readSchedules()) << text;
        expectBuiltIn(again);
    }
}

// A schedule that does not read is left out with its cause; the others load, and no built-in one stands in.
TEST(ScheduleStore, LeavesOutEachScheduleThatDoesNotRead)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::string unread;
        const char* why;
    };
    // 9223372036854775807 is the largest 64-bit signed integer: one above it cannot be
    // represented, so a schedule with that id is left out and must not push the counter to the
    // limit. A name alone is enough for a schedule to load, as "ok" shows.
    const Case cases[] = {
        {R"({"nextId":5,"schedules":[7]})", {}, "7", "schedule: expected an object, found number"},
        {R"({"nextId":5,"schedules":[{"name":"ok"},{"name":"bad","specU":6}]})", {"ok"}, R"({"name":"bad","specU":6})",
         "specU: index 6 is not a SpectrumUnit"},
        {R"({"nextId":5,"schedules":[{"name":"x","id":9223372036854775807}]})", {},
         R"({"name":"x","id":9223372036854775807})", "leaves no next id"},
    };
    for (const Case& c : cases) {
        testing::TempDataFolder temp;
        temp.write("schedules.json", c.text);
        ScheduleStore store;
        // True although an entry, or even the only one, was left out: the file did hold a list,
        // and an empty list is kept as the answer.
        EXPECT_TRUE(store.readSchedules()) << c.text;
        std::vector<std::string> names;
        for (const auto& schedule : store.heldSchedules())
            names.push_back(schedule->name);
        EXPECT_EQ(names, c.names) << c.text;
        ASSERT_EQ(store.unreadEntries().size(), 1u) << c.text;
        EXPECT_EQ(store.unreadEntries()[0].text, c.unread);
        EXPECT_NE(store.unreadEntries()[0].why.english.find(c.why), std::string::npos) << store.unreadEntries()[0].why.english;
        EXPECT_EQ(temp.read("schedules.json"), c.text);
        EXPECT_EQ(temp.read("schedules.json.bad"), c.text);
        EXPECT_LT(store.nextId(), std::numeric_limits<std::int64_t>::max()) << c.text;
    }
}

TEST_F(ScheduleStoreTest, AFileWithASkippedItemLoadsAndIsKeptBeforeItIsRewritten)
{
    // The first item has no amp and is dropped, while its schedule stays with the 250 Hz item. The
    // next write would lose the dropped item for good, so the copy has to exist before it.
    const std::string text =
        R"({"nextId":3,"schedules":[{"name":"Two points","id":2,"items":[{"freq":1000.0},{"freq":250.0,"amp":1.0}]}]})";
    folder.write("schedules.json", text);
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    ASSERT_EQ(store.heldSchedules().size(), 1u);
    EXPECT_EQ(store.heldSchedules()[0]->items.size(), 1u);
    EXPECT_EQ(folder.read("schedules.json.bad"), text) << "kept at once";
    EXPECT_TRUE(store.writeSchedules());
    EXPECT_EQ(folder.read("schedules.json.bad"), text);
    // Kept once: a second rewrite does not pile up copies.
    EXPECT_TRUE(store.writeSchedules());
    EXPECT_FALSE(folder.exists("schedules.json-2.bad"));
}

TEST_F(ScheduleStoreTest, AnUnreadableFileThatCannotBeKeptIsNotReplaced)
{
    folder.write("schedules.json", "not json at all");
    ScheduleStore store;
    // keepCopy is the store's replaceable copying step; this one makes no copy. It must be set
    // before the read, because reading is when the copy is made.
    store.damagedFile.keepCopy = testing::keepNoCopy;
    EXPECT_FALSE(store.readSchedules());
    expectBuiltIn(store);
    EXPECT_EQ(folder.read("schedules.json"), "not json at all");
    EXPECT_FALSE(folder.exists("schedules.json.bad"));
    // With no copy kept the store refuses to write, since that would destroy the one text left of
    // the damaged file.
    EXPECT_FALSE(store.writeSchedules());
    EXPECT_EQ(folder.read("schedules.json"), "not json at all");
}

TEST_F(ScheduleStoreTest, ACleanReadForgetsWhatAnEarlierOneKept)
{
    const std::string lossy =
        R"({"nextId":3,"schedules":[{"name":"Two points","id":2,"items":[{"freq":1000.0},{"freq":250.0,"amp":1.0}]}]})";
    folder.write("schedules.json", lossy);
    ScheduleStore store;
    EXPECT_TRUE(store.readSchedules());
    EXPECT_EQ(store.damagedFile.keptAs().filename(), "schedules.json.bad");
    folder.write("schedules.json", twoSchedules);
    EXPECT_TRUE(store.readSchedules());
    // The name of the kept copy belongs to the latest read. Without this reset the next write
    // could treat the good file as damaged and copy it to schedules.json-2.bad.
    EXPECT_TRUE(store.damagedFile.keptAs().empty());
    EXPECT_FALSE(store.damagedFile.isDamaged());
    EXPECT_TRUE(store.writeSchedules());
    EXPECT_FALSE(folder.exists("schedules.json-2.bad")) << "a good file is not kept as damaged";
    EXPECT_EQ(folder.read("schedules.json.bad"), lossy);
}

TEST_F(ScheduleStoreTest, NextIdIsAtLeastOneAboveTheLargestStoredId)
{
    // The counter of 2 is behind the ids in use. The largest is 40, so the store goes on with 41;
    // going by the file's counter would in time hand out an id twice.
    folder.write("schedules.json", R"({"nextId":2,"schedules":[{"name":"a","id":1},{"name":"b","id":40},{"id":3}]})");
    ScheduleStore store;
    EXPECT_TRUE(store.readSchedules());
    EXPECT_EQ(store.nextId(), 41);
    auto schedule = store.newSchedule();
    EXPECT_TRUE(store.addSchedule(schedule));
    EXPECT_EQ(schedule->id, 41);
}

TEST_F(ScheduleStoreTest, LoadsOncePerStoreObject)
{
    ScheduleStore store;
    EXPECT_FALSE(store.loaded());
    store.ensureSchedulesLoaded();
    EXPECT_TRUE(store.loaded());
    folder.write("schedules.json", twoSchedules);
    store.ensureSchedulesLoaded();
    EXPECT_EQ(store.heldSchedules().size(), 4u);
    // Another store object meets the edit through the file.
    ScheduleStore other;
    other.ensureSchedulesLoaded();
    EXPECT_EQ(other.heldSchedules().size(), 2u);
}

TEST_F(ScheduleStoreTest, NewScheduleIsNamedByNextIdAndAddScheduleGivesItThatId)
{
    ScheduleStore store;
    // newSchedule loads the store when needed, then names the draft after the next id without
    // taking that id: the draft has id 0 and is not listed. addSchedule is what assigns 5 and
    // raises the counter to 6.
    auto schedule = store.newSchedule();
    EXPECT_EQ(schedule->name, "Schedule 5");
    EXPECT_EQ(schedule->id, 0);
    EXPECT_EQ(store.nextId(), 5);
    EXPECT_EQ(store.heldSchedules().size(), 4u);

    EXPECT_TRUE(store.addSchedule(schedule));
    EXPECT_EQ(schedule->id, 5);
    EXPECT_EQ(store.nextId(), 6);
    ASSERT_EQ(store.heldSchedules().size(), 5u);
    EXPECT_EQ(store.heldSchedules()[4]->id, 5);

    ScheduleStore reread;
    reread.ensureSchedulesLoaded();
    ASSERT_EQ(reread.heldSchedules().size(), 5u);
    EXPECT_EQ(reread.heldSchedules()[4]->name, "Schedule 5");
    EXPECT_EQ(reread.nextId(), 6);
}

TEST_F(ScheduleStoreTest, UpdateWithAnEditedCopyGivesItsValuesToTheStoredEntryOfItsIdOnly)
{
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    // A copy of the list of pointers, so the later comparison shows that the same objects are
    // still listed, whatever their values.
    const auto before = store.heldSchedules();
    auto edited = std::make_shared<CalibrationSchedule>(copySchedule(*store.heldSchedules()[2]));
    edited->name = "Acoustic 94dB @ 1kHz, class 1";
    edited->items[0].measured = 93.8;
    EXPECT_TRUE(store.updateSchedule(edited));
    EXPECT_EQ(store.heldSchedules(), before) << "the store keeps its objects";
    EXPECT_EQ(store.heldSchedules()[1]->name, "Acoustic 114dB @ 250Hz");
    EXPECT_EQ(store.heldSchedules()[2]->name, "Acoustic 94dB @ 1kHz, class 1");
    // The edited copy carried a measured value of 93.8; the update leaves that field out.
    EXPECT_EQ(store.heldSchedules()[2]->items[0].measured, 0.0);
    // Later changes of the caller's object do not reach the store.
    edited->name = "changed afterwards";
    EXPECT_EQ(store.heldSchedules()[2]->name, "Acoustic 94dB @ 1kHz, class 1");

    ScheduleStore reread;
    reread.ensureSchedulesLoaded();
    EXPECT_EQ(reread.heldSchedules()[2]->name, "Acoustic 94dB @ 1kHz, class 1");
}

TEST_F(ScheduleStoreTest, TheSnapshotIsTheCallersOwnUntilHandedBack)
{
    ScheduleStore store;
    const auto snapshot = schedulesSnapshot(store);
    ASSERT_EQ(snapshot.size(), 4u);
    EXPECT_NE(snapshot[0], store.heldSchedules()[0]);
    // Appended last and then sorted by frequency, 80 Hz comes before 159.2 Hz. The stored schedule
    // must still have its one item, so the snapshot cannot share objects or items with it.
    snapshot[0]->items.push_back(ScheduleItem{80.0, 0.5, 0.0});
    sortScheduleItems(*snapshot[0]);
    EXPECT_EQ(store.heldSchedules()[0]->items.size(), 1u);
    EXPECT_TRUE(store.updateSchedule(snapshot[0]));
    EXPECT_EQ(store.heldSchedules()[0]->items.size(), 2u);
    ScheduleStore reread;
    reread.ensureSchedulesLoaded();
    ASSERT_EQ(reread.heldSchedules()[0]->items.size(), 2u);
    EXPECT_EQ(reread.heldSchedules()[0]->items[0].freq, 80.0);
}

TEST_F(ScheduleStoreTest, UpdateOfAnUnknownIdFailsAndDeleteOfOneChangesNothingButRewritesTheFile)
{
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    auto stranger = std::make_shared<CalibrationSchedule>();
    stranger->id = 99;
    // With the file gone, any write shows: the failed update must not bring it back, while the
    // delete does.
    std::filesystem::remove(folder.file("schedules.json"));
    // Nothing was saved, so success would be a lie to the editor that asked.
    EXPECT_FALSE(store.updateSchedule(stranger));
    expectBuiltIn(store);
    EXPECT_FALSE(std::filesystem::exists(folder.file("schedules.json")));
    EXPECT_TRUE(store.deleteSchedule(stranger));
    expectBuiltIn(store);
    EXPECT_EQ(folder.read("schedules.json"), builtInFile);
}

TEST_F(ScheduleStoreTest, DeleteRemovesThisVeryObjectElseTheFirstOfTheSameId)
{
    folder.write("schedules.json",
                 R"({"nextId":3,"schedules":[{"name":"first","id":2},{"name":"second","id":2},{"name":"third","id":1}]})");
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    // Both "first" and "second" have id 2, so a delete going by id alone would take the wrong one.
    auto second = store.heldSchedules()[1];
    EXPECT_TRUE(store.deleteSchedule(second));
    ASSERT_EQ(store.heldSchedules().size(), 2u);
    EXPECT_EQ(store.heldSchedules()[0]->name, "first");
    EXPECT_EQ(store.heldSchedules()[1]->name, "third");

    // This object is not in the list, so the id decides, and "third" goes.
    auto sameId = std::make_shared<CalibrationSchedule>();
    sameId->id = 1;
    EXPECT_TRUE(store.deleteSchedule(sameId));
    ASSERT_EQ(store.heldSchedules().size(), 1u);
    EXPECT_EQ(store.heldSchedules()[0]->name, "first");
    ScheduleStore reread;
    reread.ensureSchedulesLoaded();
    ASSERT_EQ(reread.heldSchedules().size(), 1u);
    EXPECT_EQ(reread.heldSchedules()[0]->name, "first");
}

TEST_F(ScheduleStoreTest, ReportsAFailedWrite)
{
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    // A folder where the file should be makes every rewrite fail.
    std::filesystem::remove(folder.file("schedules.json"));
    std::filesystem::create_directory(folder.file("schedules.json"));
    EXPECT_FALSE(store.writeSchedules());
    const auto added = store.newSchedule();
    EXPECT_FALSE(store.addSchedule(added));
    EXPECT_EQ(store.heldSchedules().size(), 4u) << "not listed, as the file does not hold it";
    // A failed add leaves the draft at id 0 and the counter at 5, so no id is used up.
    EXPECT_EQ(added->id, 0);
    EXPECT_EQ(store.nextId(), 5);
}

TEST_F(ScheduleStoreTest, AnUnencodableScheduleIsAFailedWriteThatKeepsTheFile)
{
    ScheduleStore store;
    store.ensureSchedulesLoaded();
    // The held objects can be changed directly. JSON has no form for infinity, so encoding fails,
    // and it must fail before the file is touched.
    store.heldSchedules()[0]->items[0].amp = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(store.writeSchedules());
    EXPECT_EQ(folder.read("schedules.json"), builtInFile);
}

TEST(ScheduleStore, PassesOnAMissingDataFolder)
{
    testing::TempDataFolder temp;
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    ScheduleStore store;
    EXPECT_THROW(store.ensureSchedulesLoaded(), DataFolderError);
    // The exception leaves the flag unset. Were it set, later calls would skip the load.
    EXPECT_FALSE(store.loaded());
    EXPECT_THROW(store.writeSchedules(), DataFolderError);
}

} // namespace
} // namespace sonvarex
