#pragma once
// The transducer catalogue in "transducers.json": loaded once per store object, read transducer by transducer
// (one that does not read is left out, and every save writes it back as it was), and rewritten as a whole
// after every change. The session has one, which the pages and the sensors link to.

#include <cstdint>
#include <vector>

#include "model/Transducer.h"
#include "storage/Catalogue.h"
#include "storage/FileIo.h"

namespace sonvarex {

class TransducerStore {
public:
    DamagedFileGuard damagedFile; // set when "transducers.json" existed but did not read completely

    // Each of these raises DataFolderError when the data folder cannot be found.

    // Loads the file on the first call only (also when that load fails).
    void ensureTransducersLoaded();
    const std::vector<TransducerPtr>& getTransducers();
    // The list as it is now, without a load.
    const std::vector<TransducerPtr>& heldTransducers() const { return catalogue.entries; }
    std::int64_t nextId() const { return catalogue.nextId; }
    // The entries of the file that the last read left out.
    const std::vector<UnreadEntry>& unreadEntries() const { return catalogue.unread; }
    bool loaded() const { return loaded_; }
    // Empties the list and loads the file again; the outcome of the load.
    bool reloadTransducers();
    // The first transducer with that id, or none. The object is the store's own, shared with the links to
    // it: change a copy and hand it to saveTransducer.
    TransducerPtr findTransducer(std::int64_t id);

    // Each change below is written before the store takes it: when the write fails, the list, the ids and
    // the file are as they were, and the outcome says why.

    // Stores the values: a transducer with id 0 is added under the next id (which `transducer` then carries);
    // one of a stored id gives its values to the stored object; one of an id the list lacks (a deletion that
    // failed, or another store's) is appended under its id.
    WriteOutcome saveTransducer(Transducer& transducer);
    // Adds a new transducer under the next id; once written, this very object carries the id and is listed.
    WriteOutcome addTransducer(const TransducerPtr& transducer);
    // Takes back transducers that were stored once and are known elsewhere (embedded in sensors.json), each
    // under its own id and with its own values. An id the list already holds, or 0, is passed over.
    WriteOutcome adoptTransducers(const std::vector<TransducerPtr>& adopted);
    // Removes the first entry that is this very object (nothing otherwise) and saves.
    WriteOutcome deleteTransducer(const TransducerPtr& transducer);
    // True after a load, also one that left transducers out; false, with the list unchanged, when the file is
    // missing or holds no list;
    // nextId then rises above every id the unreadable file shows and every transducer the sensors embed.
    bool readTransducers();
    // Writes the list as it is.
    WriteOutcome writeTransducers();

private:
    WriteOutcome commit(CatalogueEdit<Transducer>& edit);

    Catalogue<Transducer> catalogue;
    bool loaded_ = false; // a load has been attempted
};

} // namespace sonvarex
