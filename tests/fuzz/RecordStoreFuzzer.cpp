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

std::string listText(const RecordStore& store)
{
    Json list = Json::array();
    for (const auto& record : store.records)
        list.push_back(recordToJson(*record));
    return encodeJson(Json{{"nextId", store.nextId}, {"records", std::move(list)}});
}

void checkValues(const RecordStore& store)
{
    fuzz::check(store.nextId < std::numeric_limits<int>::max(), "nextId leaves no next number");
    for (const auto& record : store.records) {
        fuzz::check(record->start.valid() && record->stop.valid() && record->createAt.valid(),
                    "a record holds a date-time outside the calendar", record->name);
        const Json object = recordToJson(*record);
        RecordInfo again;
        ReadLog log;
        readRecordInfo(again, object, &log);
        fuzz::check(!log.lossy() && encodeJson(recordToJson(again)) == encodeJson(object),
                    "a read record does not read back as itself", encodeJson(object));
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
        const auto path = dataFilePath("records.json");

        RecordStore store;
        bool read = false;
        try {
            read = store.readRecords(path);
        } catch (const JsonReadError&) {
            // The documented failure of a file that is JSON but no list of records.
        }
        if (!read) {
            fuzz::check(store.records.empty() && store.nextId == 1, "a failed read changed the store");
            fuzz::checkFailedRead(store.damagedFile, "records.json", bytes);
            return;
        }
        checkValues(store);
        const std::string loaded = listText(store);
        const bool lossy = store.damagedFile.isDamaged();
        fuzz::check(store.writeRecords(path), "the records read do not save");
        fuzz::checkKeptOriginal(lossy, "records.json", bytes);

        RecordStore again;
        fuzz::check(again.readRecords(path), "the saved records do not read");
        fuzz::check(!again.damagedFile.isDamaged(), "the saved records read in part");
        fuzz::check(listText(again) == loaded, "the saved records read back otherwise", loaded);
    });
}
