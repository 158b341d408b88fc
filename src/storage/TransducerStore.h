#pragma once
// The transducer catalogue in "transducers.json": loaded once per store object, read whole or not at all,
// and rewritten as a whole after every change.

#include <cstdint>
#include <vector>

#include "model/Transducer.h"
#include "storage/FileIo.h"

namespace sonvarex {

class TransducerStore {
public:
    std::int64_t nextId = 1;
    std::vector<TransducerPtr> transducers; // file order
    bool loaded = false;                    // a load has been attempted
    DamagedFileGuard damagedFile;           // set when "transducers.json" existed but did not read completely

    // Each of these raises DataFolderError when the data folder cannot be found.

    // Loads the file on the first call only (also when that load fails).
    void ensureTransducersLoaded();
    const std::vector<TransducerPtr>& getTransducers();
    // Empties the list and loads the file again; the outcome of the load.
    bool reloadTransducers();
    // The first transducer with that id, or none.
    TransducerPtr findTransducer(std::int64_t id);
    // Gives the transducer the next id, appends this very object and saves; the outcome of the save.
    bool addTransducer(const TransducerPtr& transducer);
    // Saves the list (editors change stored transducers in place); the outcome of the save.
    bool saveTransducers();
    // Removes the first entry that is this very object (nothing otherwise) and saves; the outcome of the save.
    bool deleteTransducer(const TransducerPtr& transducer);
    // True after a complete load; false, with the list unchanged, when the file is missing or unreadable;
    // nextId then rises above every id the unreadable file shows and every transducer the sensors embed.
    bool readTransducers();
    // Whether the file was written.
    bool writeTransducers();
};

} // namespace sonvarex
