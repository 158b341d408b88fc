#pragma once
// Where record files live: the records folder of the data folder, and a record's data file resolved in it.

#include <filesystem>
#include <string>

namespace sonvarex {

// The data folder followed by "records".
std::filesystem::path recordsFolder();
// An absolute data file unchanged; a bare name joined to the records folder.
std::filesystem::path resolveRecordPath(const std::string& dataFile);
// A path in the folder that no file has yet: the file name, else its stem + "-2", "-3", ... + its extension.
std::filesystem::path freeRecordFileName(const std::filesystem::path& folder, const std::filesystem::path& fileName);

} // namespace sonvarex
