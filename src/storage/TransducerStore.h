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
    // Each of these saves the list: written, or why not.
    // Gives the transducer the next id, appends this very object and saves.
    WriteOutcome addTransducer(const TransducerPtr& transducer);
    // Saves the list (editors change stored transducers in place).
    WriteOutcome saveTransducers();
    // Takes back transducers that were stored once and are known elsewhere (embedded in sensors.json), each
    // under its own id and with its own values, and saves; when the save fails the list is as it was before.
    // An id the list already holds, or 0, is passed over.
    WriteOutcome adoptTransducers(const std::vector<TransducerPtr>& adopted);
    // Removes the first entry that is this very object (nothing otherwise) and saves.
    WriteOutcome deleteTransducer(const TransducerPtr& transducer);
    // True after a complete load; false, with the list unchanged, when the file is missing or unreadable;
    // nextId then rises above every id the unreadable file shows and every transducer the sensors embed.
    bool readTransducers();
    WriteOutcome writeTransducers();
};

} // namespace sonvarex
