// transducers.json as the transducer store reads it.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/TransducerStore.h"

namespace sonvarex {
namespace {

// The false is settlesOnSave: the text to compare with is taken before the save, so a value that
// the save or the second read changes fails the comparison. The last two members let
// checkSaveReadsBack look for each left-out entry in the saved "transducers" list.
const fuzz::StoreFile<TransducerStore> transducersFile{
    "transducers.json",
    "transducers",
    [](TransducerStore& store) { return store.readTransducers(); },
    [](TransducerStore& store) { return store.writeTransducers(); },
    [](const TransducerStore& store) {
        return fuzz::catalogueText(store.nextId(), "transducers", store.heldTransducers(), transducerToJson);
    },
    [](const TransducerStore& store) { return &store.damagedFile; },
    false,
    [](const TransducerStore& store) { return &store.unreadEntries(); },
    "transducers",
};

void checkValues(const TransducerStore& store)
{
    std::vector<std::int64_t> ids;
    for (const auto& transducer : store.heldTransducers()) {
        ids.push_back(transducer->id);
        // Tries the item's JSON form against its reader before any file is saved, so a failure
        // here points at the conversion of one transducer and not at the file handling.
        fuzz::checkReadsBackAsItself(transducerToJson(*transducer), readTransducer, transducerToJson, "transducer");
    }
    fuzz::checkNextId(store.nextId(), ids);
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("transducers.json", bytes);

        TransducerStore store;
        if (!transducersFile.read(store)) {
            fuzz::check(store.heldTransducers().empty(), "a failed read changed the store");
            fuzz::check(store.unreadEntries().empty(), "a file that did not read left entries out");
            fuzz::checkFailedRead(store.damagedFile, "transducers.json", bytes);
            return;
        }
        checkValues(store);
        // The lossy flag is worked out before the save runs. It decides whether
        // transducers.json.bad must hold the input bytes or must not exist.
        fuzz::checkSaveReadsBack(transducersFile, store, bytes, fuzz::readInPart(store.damagedFile));
    });
}
