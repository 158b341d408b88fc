#include "storage/TransducerStore.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "model/Console.h"
#include "storage/DataFolder.h"
#include "storage/StoreIds.h"

namespace sonvarex {

namespace {

constexpr const char* fileName = "transducers.json";

} // namespace

void TransducerStore::ensureTransducersLoaded()
{
    if (loaded)
        return;
    readTransducers();
    // Only after the attempt: a missing data folder must not leave an empty list that a save would write.
    loaded = true;
}

const std::vector<TransducerPtr>& TransducerStore::getTransducers()
{
    ensureTransducersLoaded();
    return transducers;
}

bool TransducerStore::reloadTransducers()
{
    transducers.clear();
    loaded = false;
    const bool read = readTransducers();
    loaded = true;
    return read;
}

TransducerPtr TransducerStore::findTransducer(std::int64_t id)
{
    ensureTransducersLoaded();
    for (const auto& transducer : transducers)
        if (transducer->id == id)
            return transducer;
    return nullptr;
}

bool TransducerStore::addTransducer(const TransducerPtr& transducer)
{
    ensureTransducersLoaded();
    transducer->id = nextId++;
    transducers.push_back(transducer);
    return writeTransducers();
}

bool TransducerStore::saveTransducers()
{
    ensureTransducersLoaded();
    return writeTransducers();
}

bool TransducerStore::deleteTransducer(const TransducerPtr& transducer)
{
    ensureTransducersLoaded();
    const auto it = std::find(transducers.begin(), transducers.end(), transducer);
    if (it != transducers.end())
        transducers.erase(it);
    return writeTransducers();
}

bool TransducerStore::readTransducers()
{
    const auto path = dataFilePath(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    try {
        const Json file = decodeJson(readTextFile(path));
        NextIdAfterLoad next(readInt64(file, "nextId"));
        ReadLog log;
        std::vector<TransducerPtr> list;
        for (const Json& element : jsonArray(requireKey(file, "transducers"), "transducers")) {
            auto transducer = std::make_shared<Transducer>();
            readTransducer(*transducer, element, &log);
            next.seen(transducer->id, "id");
            list.push_back(std::move(transducer));
        }
        nextId = next.value();
        transducers = std::move(list);
        if (!damagedFile.markIfLossy(log, fileName))
            damagedFile.clear();
        return true;
    } catch (const std::exception& e) {
        damagedFile.markDamaged();
        consoleLine(std::string(fileName) + " not read: " + e.what());
        return false;
    }
}

bool TransducerStore::writeTransducers()
{
    const auto path = dataFilePath(fileName);
    Json list = Json::array();
    for (const auto& transducer : transducers)
        list.push_back(transducerToJson(*transducer));
    return rewriteJsonFile(path, Json{{"nextId", nextId}, {"transducers", std::move(list)}}, damagedFile);
}

} // namespace sonvarex
