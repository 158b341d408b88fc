/*
 * Holds the disk state and the failure exit that the fuzz targets share. The first use of the
 * folder creates it, registers its removal and hooks it into the Documents lookup; later uses get
 * the same path. Starting an input empties the data folder and creates it anew, and has to come
 * before a data file is written, because writing does not create the folder.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path& documentsFolder()
{
    static fs::path folder;
    return folder;
}

void removeDocumentsFolder()
{
    std::error_code ec;
    fs::remove_all(documentsFolder(), ec);
}

const fs::path& documents()
{
    auto& folder = documentsFolder();
    if (folder.empty()) {
        // Every save syncs its file: on tmpfs that costs nothing. scripts/fuzz points TMPDIR at a folder it
        // removes afterwards, also after a crash.
        std::error_code ec;
        // An empty TMPDIR counts as unset. Next comes /dev/shm if this process may write there,
        // and last the system's temporary folder.
        const char* tmpdir = std::getenv("TMPDIR");
        const fs::path parent = tmpdir && *tmpdir ? fs::path(tmpdir)
                                : fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                    ? fs::path("/dev/shm")
                                    : fs::temp_directory_path();
        std::string pattern = (parent / "sonvarex-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a zero byte.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            fail("no temporary folder", pattern);
        folder = name.data();
        std::atexit(removeDocumentsFolder);
        const fs::path fixed = folder;
        setDocumentsLookup([fixed]() -> std::optional<fs::path> { return fixed; });
    }
    return folder;
}

} // namespace

void quietConsole()
{
    // A line per refused input would bury libFuzzer's own and fill the disk in a long run.
    std::clog.rdbuf(nullptr);
}

void startInput()
{
    const fs::path data = documents() / "sonvarex";
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data, ec);
    if (ec)
        fail("the data folder cannot be made", ec.message());
    resetSharedPreferences();
    resetSharedAnalysisSettings();
}

fs::path dataFile(std::string_view name)
{
    return documents() / "sonvarex" / std::string(name);
}

void writeDataFile(std::string_view name, std::string_view bytes)
{
    std::ofstream out(dataFile(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fail("a data file cannot be written", name);
}

std::optional<std::string> readDataFile(std::string_view name)
{
    std::ifstream in(dataFile(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    // A file that exists but is empty gives an empty string, which callers can tell from a missing
    // one.
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void fail(std::string_view what, std::string_view value)
{
    // A string_view need not end in a zero byte, so the length goes to printf as the precision.
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!value.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(value.size()), value.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace sonvarex::fuzz
