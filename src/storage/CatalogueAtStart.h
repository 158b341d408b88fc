#pragma once
// The catalogue files (sensors, transducers, schedules) read once at start, so that one that cannot be read
// is kept at once and the user can be told which, and where its copy is.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/SensorStore.h"

namespace sonvarex {

struct UnreadCatalogueFile {
    std::string fileName;
    std::filesystem::path keptAs; // empty when no copy could be kept (the file is then left as it is)
};

// Loads the session's sensor store and reads the other two files; the files that did not read whole, in
// that order. A transducer that an input of sensors.json still uses and transducers.json lacks (the file was
// damaged or lost) is stored again under its id. Raises DataFolderError when the data folder cannot be found.
std::vector<UnreadCatalogueFile> readCatalogueAtStart(SensorStore& sensors);

// The data folder when it cannot be made or written to (then nothing the user changes is kept), said once on
// the console; none when it can. The path is empty without a Documents folder.
std::optional<std::filesystem::path> unwritableDataFolder();

} // namespace sonvarex
