#pragma once
// Shared test fixtures: a fresh temporary data folder per test.

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace sonvarex::testing {

// A new empty folder that stands in for the user's Documents folder; the process-wide settings start
// from their defaults again. Removed when the test ends.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& documents() const { return documentsPath; }
    // documents() + "/sonvarex"
    std::filesystem::path data() const { return documentsPath / "sonvarex"; }
    std::filesystem::path file(std::string_view name) const { return data() / std::string(name); }

    // Writes a file of the data folder, creating the folder.
    void write(std::string_view name, std::string_view text) const;
    // The content of a file of the data folder ("" when it does not exist).
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::filesystem::path documentsPath;
};

// A gtest fixture around TempDataFolder.
class DataFolderTest : public ::testing::Test {
protected:
    TempDataFolder folder;
};

// A copy step for DamagedFileGuard::keepCopy that keeps nothing, as on a full disk.
inline std::filesystem::path keepNoCopy(const std::filesystem::path&)
{
    return {};
}

// Runs work in a forked child that calls tick() after each of its steps, and kills the child (SIGKILL) once it
// has ticked the given number of times: a crash or a power loss in the middle of the work. The ticks seen, fewer
// when the child ended first.
int killChildAfterTicks(int ticks, const std::function<void(const std::function<void()>& tick)>& work);

// How a forked child ended.
struct ChildEnd {
    int ticks = 0;                     // ticks seen before the signal went
    bool exited = false;               // it ended by itself (not by a signal) within the patience
    int exitStatus = -1;               // its exit status when it exited
    bool outlived = false;             // still running after the patience, then killed
    std::chrono::milliseconds waited{}; // from the signal to its end
};
// As killChildAfterTicks, with the given signal (SIGTERM: a logout or shutdown), and then a wait of at most
// patience for the child to end; the child exits with what work returns. A work that executes a program of its
// own lets that program tick with tickParent.
ChildEnd signalChildAfterTicks(int ticks, int signal, std::chrono::milliseconds patience,
                               const std::function<int(const std::function<void()>& tick)>& work);
// One tick of a child of signalChildAfterTicks to its parent, also from a program the child executed.
void tickParent();

// Hooks that reset further process-wide objects between tests (registered by their test files).
void registerSharedStateReset(void (*reset)());

} // namespace sonvarex::testing
