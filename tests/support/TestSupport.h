#pragma once
// Shared test fixtures: a fresh temporary data folder per test.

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

// Hooks that reset further process-wide objects between tests (registered by their test files).
void registerSharedStateReset(void (*reset)());

} // namespace sonvarex::testing
