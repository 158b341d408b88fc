#include "storage/TransducerStore.h"

#include <algorithm>

#include "storage/CatalogueFile.h"
#include "storage/SensorStore.h"

namespace sonvarex {

namespace {

const CatalogueFile<Transducer> transducersFile("transducers.json", "transducers", &Transducer::id, "id");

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
    if (!transducersFile.exists()) {
        nextId = std::max(nextId, nextIdAboveSensorsTransducers());
        return false;
    }
    auto content = transducersFile.read(damagedFile, [](const Json& element, ReadLog& log) {
        auto transducer = std::make_shared<Transducer>();
        readTransducer(*transducer, element, &log);
        return transducer;
    });
    if (!content) {
        // The sensors still carry the transducers they were saved with: a new one must not take their ids.
        nextId = std::max({nextId, transducersFile.nextIdAboveFile(), nextIdAboveSensorsTransducers()});
        return false;
    }
    nextId = content->nextId;
    transducers = std::move(content->entries);
    return true;
}

bool TransducerStore::writeTransducers()
{
    return transducersFile.write(transducers, nextId, damagedFile, transducerToJson);
}

} // namespace sonvarex
