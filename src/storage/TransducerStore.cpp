#include "storage/TransducerStore.h"

#include <algorithm>
#include <limits>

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

WriteOutcome TransducerStore::addTransducer(const TransducerPtr& transducer)
{
    ensureTransducersLoaded();
    transducer->id = nextId++;
    transducers.push_back(transducer);
    return writeTransducers();
}

WriteOutcome TransducerStore::saveTransducers()
{
    ensureTransducersLoaded();
    return writeTransducers();
}

WriteOutcome TransducerStore::adoptTransducers(const std::vector<TransducerPtr>& adopted)
{
    ensureTransducersLoaded();
    const std::size_t before = transducers.size();
    const std::int64_t nextBefore = nextId;
    for (const TransducerPtr& transducer : adopted) {
        if (!transducer || transducer->id <= 0 || findTransducer(transducer->id))
            continue;
        transducers.push_back(transducer);
        if (transducer->id < std::numeric_limits<std::int64_t>::max())
            nextId = std::max(nextId, transducer->id + 1);
    }
    if (transducers.size() == before)
        return {};
    WriteOutcome outcome = writeTransducers();
    if (!outcome) {
        transducers.resize(before);
        nextId = nextBefore;
    }
    return outcome;
}

WriteOutcome TransducerStore::deleteTransducer(const TransducerPtr& transducer)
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

WriteOutcome TransducerStore::writeTransducers()
{
    return transducersFile.write(transducers, nextId, damagedFile, transducerToJson);
}

} // namespace sonvarex
