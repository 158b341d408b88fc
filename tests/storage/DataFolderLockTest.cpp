#include "storage/DataFolderLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/DataFolder.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

// Every file of the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = {bytes.str(), fs::last_write_time(entry.path())};
    }
    return files;
}

std::string lockText(const testing::TempDataFolder& folder)
{
    return folder.read(DataFolderLock::fileName);
}

class DataFolderLockTest : public testing::DataFolderTest {};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheNextOnceItIsReleased)
{
    DataFolderLock first;
    ASSERT_TRUE(first.acquireDataFolder());
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.folder(), dataFolder());
    EXPECT_EQ(lockText(folder), std::to_string(::getpid()) + "\n");

    DataFolderLock second;
    EXPECT_FALSE(second.acquireDataFolder());
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_TRUE(second.acquireDataFolder());
    EXPECT_FALSE(first.acquireDataFolder());
}

TEST_F(DataFolderLockTest, ARefusedStartTouchesNoFile)
{
    folder.write("preference.json", "{}");
    folder.write("records.json", R"({"nextId":1,"records":[]})");
    DataFolderLock running;
    ASSERT_TRUE(running.acquireDataFolder());
    const auto before = snapshot(folder.data());
    DataFolderLock second;
    EXPECT_FALSE(second.acquireDataFolder());
    EXPECT_EQ(snapshot(folder.data()), before);
}

TEST_F(DataFolderLockTest, TheLockOfAProcessThatDiedIsTakenOver)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        DataFolderLock held;
        const char answer = held.acquireDataFolder() ? 1 : 0;
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 1);

    DataFolderLock mine;
    EXPECT_FALSE(mine.acquireDataFolder()) << "the other process holds it";
    EXPECT_EQ(lockText(folder), std::to_string(child) + "\n");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Its file stays behind with its process id; the lock went with the process.
    EXPECT_EQ(lockText(folder), std::to_string(child) + "\n");
    EXPECT_TRUE(mine.acquireDataFolder());
    EXPECT_EQ(lockText(folder), std::to_string(::getpid()) + "\n");
}

} // namespace
} // namespace sonvarex
