/*
 * Exercises the file layer below the stores: atomic writes, removal of stale temporaries, reading
 * text, and keeping a copy of a damaged file before it is overwritten. A DamagedFileGuard carries
 * the state between a read and the next save: a bad read marks it, a rewrite copies the file
 * first, and a kept copy or a whole read clears the mark. Later tests run the same tables of cases
 * over the stores for records, preferences, analysis settings, sensors, transducers and schedules,
 * so that they follow one policy. The tests share the data folder on disk, and several empty it or
 * remove copies between rounds because the names of kept copies depend on what is already there.
 */
#include "storage/FileIo.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/time.h>

#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"
#include "storage/RecordStore.h"
#include "storage/ScheduleStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using FileIoTest = testing::DataFolderTest;

TEST_F(FileIoTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    // The old text is longer than the new one, so writing over it without truncating would leave
    // its tail behind and fail the comparison.
    folder.write("x.json", "old content that is longer");
    writeTextFileAtomic(folder.file("x.json"), "new");
    EXPECT_EQ(folder.read("x.json"), "new");
    // A temporary left beside x.json would make this two.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.data()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(FileIoTest, OnlyOurOwnTemporariesOlderThanTheAgeAreRemoved)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder.data());
    // Five minutes back is well past the one minute limit passed below, while a file written by
    // the test itself is well within it.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    // A name goes only if it has the whole pattern, a file name, the marker and six letters or
    // digits, and is also old enough. The rows break one of these conditions at a time.
    const struct {
        std::string name;
        bool aged;
        bool removed;
    } cases[] = {
        {".sensors.json.tmp-a1B2c3", true, true},
        {".records.json.tmp-ZZZZZZ", true, true},
        {".sensors.json.tmp-d4E5f6", false, false}, // a save under way
        {"sensors.json", true, false},
        {".sensors.json.tmp-abc", true, false},     // not mkstemp's six characters
        {".sensors.json.tmp-ab_de!", true, false},
        {".tmp-a1B2c3", true, false},               // no file name before the marker
    };
    for (const auto& c : cases) {
        folder.write(c.name, "x");
        if (c.aged)
            fs::last_write_time(folder.file(c.name), old);
    }
    // The result is the number of files removed, and just the first two rows expect removal.
    EXPECT_EQ(removeStaleTemporaries(folder.data(), std::chrono::minutes(1)), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder.file(c.name)), !c.removed) << c.name;
    // A folder that does not exist has nothing to remove and is not an error.
    EXPECT_EQ(removeStaleTemporaries(folder.data() / "missing", std::chrono::minutes(1)), 0);
}

TEST_F(FileIoTest, FailedWriteRaisesAndKeepsTheOldFile)
{
    folder.write("x.json", "keep");
    // The parent folder is missing and is not created by the write, so it raises FileError.
    EXPECT_THROW(writeTextFileAtomic(folder.data() / "missing-folder" / "x.json", "new"), FileError);
    EXPECT_EQ(folder.read("x.json"), "keep");
}

TEST_F(FileIoTest, ReadingAMissingFileRaises)
{
    EXPECT_THROW(readTextFile(folder.file("none.json")), FileError);
}

TEST_F(FileIoTest, ReadingReplacesInvalidUtf8)
{
    // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, three bytes long, so the four
    // bytes here read as six and the quotes around them survive.
    folder.write("x.json", "\"a\xFF\"");
    EXPECT_EQ(readTextFile(folder.file("x.json")), "\"a\xEF\xBF\xBD\"");
}

TEST_F(FileIoTest, DamagedFilesAreKeptUnderANewNameEachTime)
{
    // The first copy takes the plain .bad name and later ones with other bytes are numbered from
    // 2. The original stays in place, which is why it can be kept again further down without being
    // written anew.
    folder.write("x.json", "first");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json.bad");
    folder.write("x.json", "second");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json-2.bad");
    EXPECT_EQ(folder.read("x.json.bad"), "first");
    EXPECT_EQ(folder.read("x.json-2.bad"), "second");
    // An empty path is the answer when there is no file to keep.
    EXPECT_TRUE(keepDamagedFile(folder.file("absent.json")).empty());

    // The same bytes again are kept already.
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json-2.bad");
    EXPECT_EQ(keptCopyOf(folder.file("x.json")).filename(), "x.json-2.bad");
    // These bytes match the older copy, not the latest, so the search has to go through the
    // earlier copies too.
    folder.write("x.json", "first");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json.bad");
    EXPECT_FALSE(folder.exists("x.json-3.bad"));
    // keptCopyOf() only looks: bytes that have no copy yet give an empty path and nothing is
    // written.
    folder.write("x.json", "third");
    EXPECT_TRUE(keptCopyOf(folder.file("x.json")).empty());
}

// A signal that lands in the middle of keeping a file (a timer, a child that ended, a resize) must not leave an
// empty or partial copy as the kept one: the copy is retried and is the original byte for byte.
TEST_F(FileIoTest, AKeptCopyIsWholeThoughSignalsInterruptIt)
{
    struct sigaction quiet {};
    // An empty handler is needed because the default action of SIGALRM ends the process, and an
    // ignored signal would interrupt no system call.
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0; // without SA_RESTART a system call the signal lands in fails with EINTR
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, &quiet, &before), 0);
    // The first pair is the interval and the second the initial delay, in seconds and
    // microseconds, so the alarm goes off after 20 microseconds and then every 20 again.
    const itimerval everyFewMicroseconds{{0, 20}, {0, 20}};
    // A zero delay disarms the timer.
    const itimerval off{};
    std::filesystem::create_directories(folder.data());
    // Counts the kept copies in the data folder, so that an abandoned partial copy shows up beside
    // the whole one.
    const auto copies = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.data()))
            n += entry.path().extension() == ".bad";
        return n;
    };
    struct Case {
        std::size_t size;
        int keeps;
    };
    // The one-byte file is kept 200 times and the 300000-byte file 20 times; the longer copy gives
    // the alarm more chances to land inside it.
    for (const Case c : {Case{1, 200}, Case{300000, 20}}) {
        SCOPED_TRACE(c.size);
        int wrong = 0;
        // Five failures are enough to show a fault, so the loop stops there and does not flood the
        // log.
        for (int i = 0; i < c.keeps && wrong < 5; ++i) {
            // The letter changes with each round, a, b, c and so on, so a copy surviving from the
            // round before cannot pass for this one.
            const std::string content(c.size, static_cast<char>('a' + i % 26));
            folder.write("schedules.json", content);
            // The timer runs only around keepDamagedFile(). The test's own writes and reads happen
            // outside it, so an interrupted call there cannot be mistaken for a bad copy.
            setitimer(ITIMER_REAL, &everyFewMicroseconds, nullptr);
            const std::filesystem::path kept = keepDamagedFile(folder.file("schedules.json"));
            setitimer(ITIMER_REAL, &off, nullptr);
            // The plain name matters as well as the bytes: a partial copy left under it would push
            // the whole one to schedules.json-2.bad.
            if (kept.filename() != "schedules.json.bad" || folder.read("schedules.json.bad") != content ||
                copies() != 1) {
                ADD_FAILURE() << "keep " << i << " kept as '" << kept.string() << "', " << copies() << " copies";
                ++wrong;
            }
            // Without this the next round, with other bytes, would be given a numbered name and
            // fail.
            for (const auto& entry : std::filesystem::directory_iterator(folder.data()))
                if (entry.path().extension() == ".bad")
                    std::filesystem::remove(entry.path());
        }
    }
    // The old handler comes back only after the timer is off, since an alarm meeting the default
    // action would end the test process.
    sigaction(SIGALRM, &before, nullptr);
}

TEST_F(FileIoTest, GuardKeepsTheFileOnceBeforeTheNextRewrite)
{
    folder.write("x.json", "damaged");
    DamagedFileGuard guard;
    // The guard has not been marked yet, so this call does nothing.
    guard.beforeRewrite(folder.file("x.json"));
    EXPECT_FALSE(folder.exists("x.json.bad")) << "an undamaged file is not copied";
    guard.markDamaged();
    guard.beforeRewrite(folder.file("x.json"));
    writeTextFileAtomic(folder.file("x.json"), "good");
    // The first keep used up the mark. If it had not, this call would copy the good content to
    // x.json-2.bad.
    guard.beforeRewrite(folder.file("x.json"));
    EXPECT_EQ(folder.read("x.json.bad"), "damaged");
    EXPECT_FALSE(folder.exists("x.json-2.bad"));
}

// The guard keeps why its last read did not read the file whole, in both languages, until a read is whole.
TEST_F(FileIoTest, GuardKeepsTheCausesOfItsLastRead)
{
    folder.write("x.json", "damaged");
    const auto file = folder.file("x.json");
    DamagedFileGuard guard;
    ReadLog log;
    // Each cause holds its English and its Chinese text together, so both languages stay available
    // after the read.
    log.skip(ReadCause{"a: missing key a", "a：缺少键 a"});
    guard.readInPart(file, log, "x.json");
    EXPECT_EQ(guard.causes(), log.causes);
    // A new read replaces the causes of the one before and does not add to them: the missing key
    // logged above is gone.
    guard.readFailed(file, "x.json", "not read", JsonFormatError(ReadCause{"FormatException: x", "JSON 格式错误：x"}));
    EXPECT_EQ(guard.causes(), (std::vector<ReadCause>{{"FormatException: x", "JSON 格式错误：x"}}));
    // The English text is the message as given, while the Chinese one is looked up from the error
    // number.
    guard.readFailed(file, "x.json", "not read", CausedError("No space left on device", ENOSPC));
    ASSERT_EQ(guard.causes().size(), 1u);
    EXPECT_EQ(guard.causes()[0].english, "No space left on device");
    EXPECT_EQ(guard.causes()[0].chinese, systemCauseText(AppLocalizations::chinese(), ENOSPC))
        << "a system error in the page's language by its number";
    guard.readWhole();
    EXPECT_TRUE(guard.causes().empty());
}

TEST_F(FileIoTest, RewriteOfADamagedFileThatCannotBeKeptFailsAndLeavesIt)
{
    folder.write("x.json", "damaged");
    DamagedFileGuard guard;
    guard.markDamaged();
    // The function that makes the copy is a member of the guard and can be exchanged; this one
    // yields no copy.
    guard.keepCopy = testing::keepNoCopy;
    // Without a copy, writing would lose the only trace of the damaged content, so the rewrite
    // gives up and reports it through its result.
    EXPECT_FALSE(rewriteJsonFile(folder.file("x.json"), Json{{"a", 1}}, guard));
    EXPECT_EQ(folder.read("x.json"), "damaged");
    EXPECT_TRUE(guard.isDamaged()) << "the next rewrite tries to keep it again";

    // The guard is still marked, so with the real function back the same call first copies the
    // damaged file and then writes the new one.
    guard.keepCopy = keepDamagedFile;
    EXPECT_TRUE(rewriteJsonFile(folder.file("x.json"), Json{{"a", 1}}, guard));
    EXPECT_EQ(folder.read("x.json.bad"), "damaged");
    EXPECT_EQ(folder.read("x.json"), R"({"a":1})");
}

TEST_F(FileIoTest, RewriteOfADamagedFileThatHasGoneNeedsNoCopy)
{
    DamagedFileGuard guard;
    guard.markDamaged();
    guard.keepCopy = testing::keepNoCopy;
    // The folder is there but x.json is not. There is nothing to lose, so the keep function that
    // yields no copy does not stop the write, and the mark is cleared.
    std::filesystem::create_directories(folder.data());
    EXPECT_TRUE(rewriteJsonFile(folder.file("x.json"), Json{{"a", 1}}, guard));
    EXPECT_FALSE(guard.isDamaged());
}

// A store whose file once did not read and later reads cleanly: its next save must not keep the clean file as
// a damaged one, so nothing is kept beyond what the damaged read kept.
// A data folder holds none of its files until the first save: that is how every user starts, and no store
// reports it as a file it could not read.
TEST_F(FileIoTest, AFreshDataFolderReadsInEveryStoreWithoutAConsoleLine)
{
    struct Case {
        const char* store;
        std::function<void()> read;
    };
    // Each reader builds its own store object, so no row can profit from what an earlier one has
    // read.
    const Case cases[] = {
        {"records", [] { RecordStore().readRecords(dataFilePath("records.json")); }},
        {"preferences", [] { PreferencesStore store; readPreferences(store); }},
        {"analysis settings", [] { AnalysisSettings settings; readAnalysisSettings(settings); }},
        {"sensors", [] { SensorStore().readSensors(); }},
        {"transducers", [] { TransducerStore().readTransducers(); }},
        {"schedules", [] { ScheduleStore().readSchedules(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        std::filesystem::remove_all(folder.data());
        // The folder itself must exist here, so that just the missing files are under test and not
        // a missing folder.
        std::filesystem::create_directories(folder.data());
        sonvarex::testing::ConsoleCapture console;
        c.read();
        EXPECT_EQ(console.text(), "");
    }
}

// One policy for every store: a file that does not read is kept the moment it is read, not at a save that may
// never come (or come from another store object), and said once however often it is read again.
TEST_F(FileIoTest, EveryStoreKeepsADamagedFileAsSoonAsItReadsIt)
{
    struct Case {
        const char* file;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"records.json", [] { RecordStore().readRecords(dataFilePath("records.json")); }},
        {"preference.json",
         [] {
             PreferencesStore store;
             readPreferences(store);
         }},
        {"analysis.json",
         [] {
             AnalysisSettings settings;
             readAnalysisSettings(settings);
         }},
        {"sensors.json", [] { SensorStore().readSensors(); }},
        {"transducers.json", [] { TransducerStore().readTransducers(); }},
        {"schedules.json", [] { ScheduleStore().readSchedules(); }},
    };
    // The text stops after the colon, so it is not valid JSON whichever store reads it.
    const std::string damaged = "{\"nextId\":";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Starting from an empty folder makes the plain .bad name free for this row.
        std::filesystem::remove_all(folder.data());
        folder.write(c.file, damaged);
        sonvarex::testing::ConsoleCapture console;
        c.read();
        // The text is copied before the second read. The capture goes on collecting, so equality
        // at the end means that the second read added nothing.
        const std::string first = console.text();
        // This runs on a new store object, so the silence cannot depend on something the first
        // object remembered.
        c.read();
        EXPECT_EQ(folder.read(std::string(c.file) + ".bad"), damaged);
        EXPECT_FALSE(folder.exists(std::string(c.file) + "-2.bad"));
        // The message has to name the file, but its wording is left to each store.
        EXPECT_NE(first.find(c.file), std::string::npos) << first;
        EXPECT_EQ(console.text(), first) << "the second read of the same bytes says nothing";
    }
}

TEST_F(FileIoTest, EveryStoreForgetsTheDamageOnceItsFileReadsCleanly)
{
    struct Case {
        const char* file;
        std::string clean;
        // One store object over the file: read it, then save it.
        std::function<std::pair<std::function<void()>, std::function<bool()>>()> store;
    };
    // The clean text must read without loss, or the second read would rightly mark the file again.
    // For the analysis settings it is therefore encoded from a default object.
    const Case cases[] = {
        {"records.json", R"({"nextId":4,"records":[]})",
         [] {
             // Both functions hold the same shared pointer, so they work on one store and keep it
             // alive after this factory has returned. A separate object for each would not carry
             // the mark from read to save.
             auto store = std::make_shared<RecordStore>();
             return std::pair{std::function<void()>([store] { store->readRecords(dataFilePath("records.json")); }),
                              std::function<bool()>([store] { return store->saveRecords().written(); })};
         }},
        {"preference.json", R"({"digits":5})",
         [] {
             auto store = std::make_shared<PreferencesStore>();
             return std::pair{std::function<void()>([store] { readPreferences(*store); }),
                              std::function<bool()>([store] { return savePreferences(*store).written(); })};
         }},
        {"analysis.json", encodeJson(analysisSettingsToJson(AnalysisSettings{})),
         [] {
             auto settings = std::make_shared<AnalysisSettings>();
             return std::pair{std::function<void()>([settings] { readAnalysisSettings(*settings); }),
                              std::function<bool()>([settings] { return saveAnalysisSettings(*settings).written(); })};
         }},
        {"sensors.json", R"({"nextId":1,"sensors":[]})",
         [] {
             auto store = std::make_shared<SensorStore>();
             return std::pair{std::function<void()>([store] { store->readSensors(); }),
                              std::function<bool()>([store] { return store->writeSensors().written(); })};
         }},
        {"transducers.json", R"({"nextId":1,"transducers":[]})",
         [] {
             auto store = std::make_shared<TransducerStore>();
             return std::pair{std::function<void()>([store] { store->readTransducers(); }),
                              std::function<bool()>([store] { return store->writeTransducers().written(); })};
         }},
        {"schedules.json", R"({"nextId":1,"schedules":[]})",
         [] {
             auto store = std::make_shared<ScheduleStore>();
             return std::pair{std::function<void()>([store] { store->readSchedules(); }),
                              std::function<bool()>([store] { return store->writeSchedules().written(); })};
         }},
    };
    // Gives names and not a count, so that a failure shows which copy was added.
    const auto keptCopies = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.data()))
            if (entry.path().extension() == ".bad")
                names.insert(entry.path().filename().string());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto [read, save] = c.store();
        folder.write(c.file, "{\"nextId\":");
        read();
        // The folder is not emptied between rows, so this set can hold copies from earlier ones.
        // Only a change after this point counts.
        const auto keptOfTheDamage = keptCopies();
        folder.write(c.file, c.clean);
        // This read has to clear the mark left by the damaged one; otherwise the save below would
        // copy the clean file under a .bad name.
        read();
        // A save that failed might not have reached the keeping step, so the comparison after it
        // would prove nothing.
        ASSERT_TRUE(save());
        EXPECT_EQ(keptCopies(), keptOfTheDamage) << "the clean file was kept as a damaged one";
    }
}

} // namespace
} // namespace sonvarex
