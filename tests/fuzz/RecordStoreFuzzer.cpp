// records.json as the record store reads it: entries that do not read are skipped, a file that is not a
// list of records fails as a whole.

#include <cstdint>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/DataFolder.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

// A file that is JSON but no list of records fails as documented: with a JsonReadError.
bool readRecords(RecordStore& store)
{
    try {
        return store.readRecords(dataFilePath("records.json"));
    } catch (const JsonReadError&) {
        return false;
    }
}

const fuzz::StoreFile<RecordStore> recordsFile{
    "records.json",
    "records",
    readRecords,
    [](RecordStore& store) { return store.writeRecords(dataFilePath("records.json")); },
    [](const RecordStore& store) {
        return fuzz::catalogueText(store.nextId, "records", store.heldRecords(), recordToJson);
    },
    [](const RecordStore& store) { return &store.damagedFile; },
};

void checkValues(const RecordStore& store)
{
    fuzz::check(store.nextId < std::numeric_limits<int>::max(), "nextId leaves no next number");
    for (const auto& record : store.heldRecords()) {
        fuzz::check(record->start.valid() && record->stop.valid() && record->createAt.valid(),
                    "a record holds a date-time outside the calendar", record->name);
        fuzz::checkReadsBackAsItself(recordToJson(*record), readRecordInfo, recordToJson, "record");
    }
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("records.json", bytes);

        RecordStore store;
        if (!recordsFile.read(store)) {
            fuzz::check(store.heldRecords().empty() && store.nextId == 1, "a failed read changed the store");
            fuzz::checkFailedRead(store.damagedFile, "records.json", bytes);
            return;
        }
        checkValues(store);
        fuzz::checkSaveReadsBack(recordsFile, store, bytes, fuzz::readInPart(store.damagedFile));
    });
}
