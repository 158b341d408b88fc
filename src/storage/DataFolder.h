#pragma once
// The data folder: the user's Documents folder + "/sonvarex", where every JSON file and the records
// folder live. The Documents lookup can be replaced, so that tests work in a temporary folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/FailureCause.h"

namespace sonvarex {

// The data folder cannot be found or made; the system error number when the system gave one.
class DataFolderError : public CausedError {
public:
    explicit DataFolderError(const std::string& message, int errorNumber = 0) : CausedError(message, errorNumber) {}
};

using DocumentsLookup = std::function<std::optional<std::filesystem::path>()>;

// Replaces the Documents lookup; an empty function restores the desktop one.
void setDocumentsLookup(DocumentsLookup lookup);

// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else $HOME/Documents; none without a home folder.
std::optional<std::filesystem::path> desktopDocumentsFolder();

// The data folder, created with its parents when missing. Raises DataFolderError with
// "Unable to get application documents directory" or "Creation failed" and the path.
std::filesystem::path dataFolder();
// Where the data folder is meant to be, without creating it; none without a Documents folder.
std::optional<std::filesystem::path> intendedDataFolder();

// A file of the data folder, reached as every store reaches it: the shared preferences load first.
std::filesystem::path dataFilePath(std::string_view fileName);

std::filesystem::path preferencesPath();

} // namespace sonvarex
