#pragma once
// The files of the data folder (the catalogues of sensors, transducers and schedules, the preferences and the
// analysis settings) read once at start, so that one that cannot be read is kept at once and the user can be
// told which, and where its copy is.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/FailureCause.h"
#include "storage/SensorStore.h"

namespace sonvarex {

struct UnreadCatalogueFile {
    std::string fileName;
    std::filesystem::path keptAs; // empty when no copy could be kept (the file is then left as it is)
    bool readInPart = false;      // what did read is used; the rest has its default
    bool builtInsStandIn = false; // the built-in schedules stand in for the user's own
    std::vector<UnreadEntry> leftOut; // the entries of a catalogue that did not read, which its saves keep
    std::vector<ReadCause> causes;    // why the file did not read whole, besides the entries left out
};

// Loads the session's sensor store and reads the other files; the files that did not read whole, in the order
// sensors, transducers, schedules, preferences, analysis settings. A transducer that an input of sensors.json
// still uses and transducers.json lacks (the file was damaged or lost) is stored again under its id. Raises
// DataFolderError when the data folder cannot be found.
std::vector<UnreadCatalogueFile> readCatalogueAtStart(SensorStore& sensors);

struct UnwritableDataFolder {
    std::filesystem::path folder; // empty without a Documents folder
    CausedError cause;            // why, with the system's error number when there is one
};

// The data folder when it cannot be made or written to (then nothing the user changes is kept), said once on
// the console with its cause; none when it can.
std::optional<UnwritableDataFolder> unwritableDataFolder();

} // namespace sonvarex
