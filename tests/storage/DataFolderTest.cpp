/*
 * Checks where the data folder is made, what error tells that it cannot be had, and how the
 * desktop's documents folder is found. The first tests swap the documents lookup through
 * setDocumentsLookup(), call dataFolder() and then look at the disk or at the DataFolderError. The
 * later ones call desktopDocumentsFolder() with HOME pointing at a scratch folder, so the fixture
 * has to record the process environment before it changes it.
 */
#include "storage/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;

TEST_F(DataFolderTest, IsCreatedInsideTheDocumentsFolder)
{
    EXPECT_FALSE(fs::exists(folder.data()));
    EXPECT_EQ(dataFolder(), folder.data());
    EXPECT_TRUE(fs::is_directory(folder.data()));
    EXPECT_EQ(preferencesPath(), folder.data() / "preference.json");
}

TEST_F(DataFolderTest, CreatesMissingParents)
{
    // Nothing here creates a or b, so one dataFolder() call has to make a, b and sonvarex.
    const fs::path deep = folder.documents() / "a" / "b";
    setDocumentsLookup([deep]() -> std::optional<fs::path> { return deep; });
    EXPECT_EQ(dataFolder(), deep / "sonvarex");
    EXPECT_TRUE(fs::is_directory(deep / "sonvarex"));
}

TEST_F(DataFolderTest, ReportsAMissingDocumentsFolder)
{
    setDocumentsLookup([]() -> std::optional<fs::path> { return std::nullopt; });
    try {
        dataFolder();
        FAIL() << "no error";
    } catch (const DataFolderError& e) {
        EXPECT_STREQ(e.what(), "Unable to get application documents directory");
    }
}

TEST_F(DataFolderTest, ReportsAFolderThatCannotBeCreated)
{
    // The stream is a temporary and closes at the end of this statement, so the file is on disk
    // before dataFolder() tries to make a folder below it.
    std::ofstream(folder.documents() / "blocker") << "a file where a folder should be";
    const fs::path blocked = folder.documents() / "blocker";
    setDocumentsLookup([blocked]() -> std::optional<fs::path> { return blocked; });
    try {
        dataFolder();
        FAIL() << "no error";
    } catch (const DataFolderError& e) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Creation failed", 0), 0u) << e.what();
    }
}

// The desktop lookup reads the user's user-dirs.dirs the way the desktop writes it.
class DataFolderDesktopDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("sonvarex-home-" + std::to_string(::getpid()));
        fs::create_directories(home / ".config");
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        // Tells an unset variable from one set to an empty string, since savedXdg is empty for
        // both.
        hadXdg = xdg != nullptr;
        savedXdg = xdg ? xdg : "";
        setenv("HOME", home.c_str(), 1);
        // With this unset the configuration folder is $HOME/.config, which is where
        // writeUserDirs() writes.
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        if (hadXdg)
            setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
        fs::remove_all(home);
    }
    // Opening the stream truncates the file, so each call replaces the entries of the one before.
    void writeUserDirs(const std::string& text) { std::ofstream(home / ".config" / "user-dirs.dirs") << text; }

    fs::path home;
    std::string savedHome;
    std::string savedXdg;
    bool hadXdg = false;
};

TEST_F(DataFolderDesktopDocuments, FallsBackToDocumentsInTheHomeFolder)
{
    EXPECT_EQ(desktopDocumentsFolder(), home / "Documents");
}

TEST_F(DataFolderDesktopDocuments, TakesTheDocumentsEntryOfUserDirs)
{
    // The comment line and the desktop entry must be passed over, and $HOME must be expanded to
    // give home / "Dokumente".
    writeUserDirs("# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(desktopDocumentsFolder(), home / "Dokumente");
    writeUserDirs("XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(desktopDocumentsFolder(), fs::path("/srv/docs"));
    // A path that is neither absolute nor below $HOME counts as no entry, which gives the same
    // answer as having no file.
    writeUserDirs("XDG_DOCUMENTS_DIR=\"relative/ignored\"\n");
    EXPECT_EQ(desktopDocumentsFolder(), home / "Documents");
}

} // namespace
} // namespace sonvarex
