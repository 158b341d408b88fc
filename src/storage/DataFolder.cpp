/*
 * Works out where the program's files live and creates that folder on demand. A request runs from
 * the Documents lookup, either the replacement or the desktop one, to intendedDataFolder, which
 * only names the folder, and on to dataFolder, which makes it. Only the lookup function is
 * remembered between calls, so a new lookup takes effect at the next request.
 */
#include "storage/DataFolder.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "storage/PreferencesStore.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

// A static inside the function is built at its first use, so the lookup may be set or asked for
// during the start-up of other files too.
DocumentsLookup& documentsLookup()
{
    static DocumentsLookup lookup;
    return lookup;
}

// An empty HOME counts as unset, and the user's password entry is asked next.
std::optional<fs::path> homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return fs::path(entry->pw_dir);
    return std::nullopt;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes.
std::optional<fs::path> userDirsDocuments(const fs::path& home)
{
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        config = xdg;
    else
        config = home / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    std::optional<fs::path> found;
    // The last usable line wins, and lines without a closing quote are passed over.
    while (std::getline(in, line)) {
        const std::string_view key = "XDG_DOCUMENTS_DIR=\"";
        if (line.rfind(key, 0) != 0)
            continue;
        const auto end = line.find('"', key.size());
        if (end == std::string::npos)
            continue;
        const std::string value = line.substr(key.size(), end - key.size());
        // The first 6 characters, $HOME/, are cut off, so $HOME/Docs becomes Docs under the home
        // folder. A bare $HOME/ is ignored, as is a relative path.
        if (value.rfind("$HOME/", 0) == 0 && value.size() > 6)
            found = home / value.substr(6);
        else if (!value.empty() && value[0] == '/')
            found = fs::path(value);
    }
    return found;
}

} // namespace

void setDocumentsLookup(DocumentsLookup lookup)
{
    documentsLookup() = std::move(lookup);
}

std::optional<fs::path> desktopDocumentsFolder()
{
    const auto home = homeFolder();
    if (!home)
        return std::nullopt;
    if (auto documents = userDirsDocuments(*home))
        return documents;
    return *home / "Documents";
}

std::optional<fs::path> intendedDataFolder()
{
    const auto& lookup = documentsLookup();
    const auto documents = lookup ? lookup() : desktopDocumentsFolder();
    if (!documents || documents->empty())
        return std::nullopt;
    return fs::path(documents->string() + "/sonvarex");
}

fs::path dataFolder()
{
    const auto intended = intendedDataFolder();
    if (!intended)
        throw DataFolderError("Unable to get application documents directory");
    const fs::path folder = *intended;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        // Looked at again because a clear error code alone does not prove that a folder stands
        // there; the exception then carries the number 0.
        if (ec || !fs::is_directory(folder))
            throw DataFolderError("Creation failed, path = '" + folder.string() + "'" +
                                      (ec ? " (OS Error: " + ec.message() + ")" : std::string()),
                                  ec ? ec.value() : 0);
    }
    return folder;
}

fs::path dataFilePath(std::string_view fileName)
{
    getPreferences();
    return dataFolder().string() + "/" + std::string(fileName);
}

// Unlike dataFilePath this does not call getPreferences, so asking for the path does not itself
// start a load of the preferences.
fs::path preferencesPath()
{
    return dataFolder().string() + "/preference.json";
}

} // namespace sonvarex
