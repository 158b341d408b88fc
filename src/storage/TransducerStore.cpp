/*
 * Keeps the transducers that sensors link to by id. The first access loads them, after which
 * loaded_ and not the size of the list decides, so an empty list is not read again. Changes go
 * through a CatalogueEdit and commit. Much of the code guards the id counter: it rises above ids
 * in the file, in the sensors file and in adopted transducers, so that a new transducer does not
 * take an id a sensor still names.
 */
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
    if (loaded_)
        return;
    readTransducers();
    // Only after the attempt: a missing data folder must not leave an empty list that a save would write.
    loaded_ = true;
}

const std::vector<TransducerPtr>& TransducerStore::getTransducers()
{
    ensureTransducersLoaded();
    return catalogue.entries;
}

bool TransducerStore::reloadTransducers()
{
    catalogue.entries.clear();
    catalogue.unread.clear();
    // Cleared before the read, so that after a missing data folder the next access loads again
    // instead of relying on the emptied list.
    loaded_ = false;
    const bool read = readTransducers();
    loaded_ = true;
    return read;
}

TransducerPtr TransducerStore::findTransducer(std::int64_t id)
{
    ensureTransducersLoaded();
    for (const auto& transducer : catalogue.entries)
        if (transducer->id == id)
            return transducer;
    return nullptr;
}

WriteOutcome TransducerStore::commit(CatalogueEdit<Transducer>& edit)
{
    return edit.commit(catalogue, [&](const Catalogue<Transducer>& candidate) {
        return transducersFile.write(candidate, damagedFile, transducerToJson);
    });
}

WriteOutcome TransducerStore::saveTransducer(Transducer& transducer)
{
    ensureTransducersLoaded();
    CatalogueEdit<Transducer> edit(catalogue);
    auto& entries = edit.entries();
    // An id of 0 marks a transducer not yet stored: it is copied in under the next id and learns
    // that id after the write.
    if (transducer.id == 0) {
        auto added = std::make_shared<Transducer>(transducer);
        added->id = edit.nextId()++;
        entries.push_back(added);
        WriteOutcome outcome = commit(edit);
        if (outcome)
            transducer.id = added->id;
        return outcome;
    }
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const TransducerPtr& entry) { return entry->id == transducer.id; });
    if (same == entries.end()) {
        // An id the list lacks is kept, and the counter moves above it: id 9 with the counter at 4
        // makes it 10, id 3 leaves it at 4. The largest value is left out, as adding 1 would
        // overflow.
        entries.push_back(std::make_shared<Transducer>(transducer));
        if (transducer.id > 0 && transducer.id < std::numeric_limits<std::int64_t>::max())
            edit.nextId() = std::max(edit.nextId(), transducer.id + 1);
    } else {
        edit.update(static_cast<std::size_t>(same - entries.begin()), transducer);
    }
    return commit(edit);
}

WriteOutcome TransducerStore::addTransducer(const TransducerPtr& transducer)
{
    Transducer values = *transducer;
    // Forces a new id even when the caller's transducer already has one.
    values.id = 0;
    WriteOutcome outcome = saveTransducer(values);
    if (outcome) {
        // The stored copy then gives way to the caller's own object, so that deleteTransducer,
        // which compares pointers, finds it.
        transducer->id = values.id;
        std::replace_if(
            catalogue.entries.begin(), catalogue.entries.end(),
            [&](const TransducerPtr& entry) { return entry->id == values.id; }, transducer);
    }
    return outcome;
}

WriteOutcome TransducerStore::adoptTransducers(const std::vector<TransducerPtr>& adopted)
{
    ensureTransducersLoaded();
    CatalogueEdit<Transducer> edit(catalogue);
    bool added = false;
    for (const TransducerPtr& transducer : adopted) {
        if (!transducer || transducer->id <= 0)
            continue;
        auto& entries = edit.entries();
        // Looks at the edit's list, which includes those added in this loop, so an id that comes
        // twice goes in once and a stored transducer wins.
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const TransducerPtr& entry) { return entry->id == transducer->id; }))
            continue;
        entries.push_back(transducer);
        added = true;
        if (transducer->id < std::numeric_limits<std::int64_t>::max())
            edit.nextId() = std::max(edit.nextId(), transducer->id + 1);
    }
    // The file is left alone when each one was already there or had no usable id.
    if (!added)
        return {};
    return commit(edit);
}

WriteOutcome TransducerStore::deleteTransducer(const TransducerPtr& transducer)
{
    ensureTransducersLoaded();
    CatalogueEdit<Transducer> edit(catalogue);
    auto& entries = edit.entries();
    const auto it = std::find(entries.begin(), entries.end(), transducer);
    if (it != entries.end())
        entries.erase(it);
    return commit(edit);
}

bool TransducerStore::readTransducers()
{
    if (!transducersFile.exists()) {
        // Without the file, sensors may still embed transducers: a highest id of 6 there lifts a
        // lower counter to 7.
        catalogue.nextId = std::max(catalogue.nextId, nextIdAboveSensorsTransducers());
        return false;
    }
    auto content = transducersFile.read(damagedFile, [](const Json& element, ReadLog& log) {
        auto transducer = std::make_shared<Transducer>();
        readTransducer(*transducer, element, &log);
        return transducer;
    });
    if (!content) {
        // The sensors still carry the transducers they were saved with: a new one must not take their ids.
        catalogue.nextId =
            std::max({catalogue.nextId, transducersFile.nextIdAboveFile(), nextIdAboveSensorsTransducers()});
        return false;
    }
    catalogue = std::move(*content);
    return true;
}

WriteOutcome TransducerStore::writeTransducers()
{
    return transducersFile.write(catalogue, damagedFile, transducerToJson);
}

} // namespace sonvarex
