// transducers.json as the transducer store reads it.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/TransducerStore.h"

namespace sonvarex {
namespace {

std::string catalogueText(const TransducerStore& store)
{
    Json list = Json::array();
    for (const auto& transducer : store.transducers)
        list.push_back(transducerToJson(*transducer));
    return encodeJson(Json{{"nextId", store.nextId}, {"transducers", std::move(list)}});
}

void checkValues(const TransducerStore& store)
{
    std::vector<std::int64_t> ids;
    for (const auto& transducer : store.transducers) {
        ids.push_back(transducer->id);
        const Json object = transducerToJson(*transducer);
        Transducer again;
        ReadLog log;
        readTransducer(again, object, &log);
        fuzz::check(!log.lossy(), "a read transducer passes over something when read again", encodeJson(object));
        fuzz::check(encodeJson(transducerToJson(again)) == encodeJson(object),
                    "a read transducer does not read back as itself", encodeJson(object));
    }
    fuzz::checkNextId(store.nextId, ids);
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
        if (!store.readTransducers()) {
            fuzz::check(store.transducers.empty(), "a failed read changed the store");
            fuzz::checkFailedRead(store.damagedFile, "transducers.json", bytes);
            return;
        }
        checkValues(store);
        const std::string loaded = catalogueText(store);
        const bool lossy = fuzz::readInPart(store.damagedFile);
        fuzz::check(store.writeTransducers(), "the transducers read do not save");
        fuzz::checkKeptOriginal(lossy, "transducers.json", bytes);

        TransducerStore again;
        fuzz::check(again.readTransducers(), "the saved transducers do not read");
        fuzz::check(!again.damagedFile.isDamaged(), "the saved transducers read in part");
        fuzz::check(catalogueText(again) == loaded, "the saved transducers read back otherwise", loaded);
    });
}
