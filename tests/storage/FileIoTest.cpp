#include "storage/FileIo.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using FileIoTest = testing::DataFolderTest;

TEST_F(FileIoTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    folder.write("x.json", "old content that is longer");
    writeTextFileAtomic(folder.file("x.json"), "new");
    EXPECT_EQ(folder.read("x.json"), "new");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.data()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(FileIoTest, OnlyOurOwnTemporariesOlderThanTheAgeAreRemoved)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder.data());
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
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
    EXPECT_EQ(removeStaleTemporaries(folder.data(), std::chrono::minutes(1)), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder.file(c.name)), !c.removed) << c.name;
    EXPECT_EQ(removeStaleTemporaries(folder.data() / "missing", std::chrono::minutes(1)), 0);
}

TEST_F(FileIoTest, FailedWriteRaisesAndKeepsTheOldFile)
{
    folder.write("x.json", "keep");
    EXPECT_THROW(writeTextFileAtomic(folder.data() / "missing-folder" / "x.json", "new"), FileError);
    EXPECT_EQ(folder.read("x.json"), "keep");
}

TEST_F(FileIoTest, ReadingAMissingFileRaises)
{
    EXPECT_THROW(readTextFile(folder.file("none.json")), FileError);
}

TEST_F(FileIoTest, ReadingReplacesInvalidUtf8)
{
    folder.write("x.json", "\"a\xFF\"");
    EXPECT_EQ(readTextFile(folder.file("x.json")), "\"a\xEF\xBF\xBD\"");
}

TEST_F(FileIoTest, DamagedFilesAreKeptUnderANewNameEachTime)
{
    folder.write("x.json", "first");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json.bad");
    folder.write("x.json", "second");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json-2.bad");
    EXPECT_EQ(folder.read("x.json.bad"), "first");
    EXPECT_EQ(folder.read("x.json-2.bad"), "second");
    EXPECT_TRUE(keepDamagedFile(folder.file("absent.json")).empty());

    // The same bytes again are kept already.
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json-2.bad");
    EXPECT_EQ(keptCopyOf(folder.file("x.json")).filename(), "x.json-2.bad");
    folder.write("x.json", "first");
    EXPECT_EQ(keepDamagedFile(folder.file("x.json")).filename(), "x.json.bad");
    EXPECT_FALSE(folder.exists("x.json-3.bad"));
    folder.write("x.json", "third");
    EXPECT_TRUE(keptCopyOf(folder.file("x.json")).empty());
}

TEST_F(FileIoTest, GuardKeepsTheFileOnceBeforeTheNextRewrite)
{
    folder.write("x.json", "damaged");
    DamagedFileGuard guard;
    guard.beforeRewrite(folder.file("x.json"));
    EXPECT_FALSE(folder.exists("x.json.bad")) << "an undamaged file is not copied";
    guard.markDamaged();
    guard.beforeRewrite(folder.file("x.json"));
    writeTextFileAtomic(folder.file("x.json"), "good");
    guard.beforeRewrite(folder.file("x.json"));
    EXPECT_EQ(folder.read("x.json.bad"), "damaged");
    EXPECT_FALSE(folder.exists("x.json-2.bad"));
}

TEST_F(FileIoTest, RewriteOfADamagedFileThatCannotBeKeptFailsAndLeavesIt)
{
    folder.write("x.json", "damaged");
    DamagedFileGuard guard;
    guard.markDamaged();
    guard.keepCopy = testing::keepNoCopy;
    EXPECT_FALSE(rewriteJsonFile(folder.file("x.json"), Json{{"a", 1}}, guard));
    EXPECT_EQ(folder.read("x.json"), "damaged");
    EXPECT_TRUE(guard.isDamaged()) << "the next rewrite tries to keep it again";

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
    std::filesystem::create_directories(folder.data());
    EXPECT_TRUE(rewriteJsonFile(folder.file("x.json"), Json{{"a", 1}}, guard));
    EXPECT_FALSE(guard.isDamaged());
}

} // namespace
} // namespace sonvarex
