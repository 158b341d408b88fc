#include "storage/TransducerStore.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "model/Console.h"
#include "storage/DataFolder.h"

namespace sonvarex {

namespace {

constexpr const char* fileName = "transducers.json";

constexpr std::int64_t largestId = std::numeric_limits<std::int64_t>::max();

// Id 0 means "not added", and the counter must grow past every stored id without overflowing.
std::int64_t raisedNextId(std::int64_t next, std::int64_t id)
{
    if (id == largestId)
        throw JsonReadError("id: " + std::to_string(id) + " leaves no id for the next transducer");
    return std::max(next, id + 1);
}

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
        const std::int64_t stored = readInt64(file, "nextId");
        if (stored == largestId)
            throw JsonReadError("nextId: no id is left to hand out");
        std::int64_t next = std::max<std::int64_t>(stored, 1);
        ReadLog log;
        std::vector<TransducerPtr> list;
        for (const Json& element : jsonArray(requireKey(file, "transducers"), "transducers")) {
            auto transducer = std::make_shared<Transducer>();
            readTransducer(*transducer, element, &log);
            next = raisedNextId(next, transducer->id);
            list.push_back(std::move(transducer));
        }
        nextId = next;
        transducers = std::move(list);
        if (log.lossy()) {
            damagedFile.markDamaged();
            consoleLine(std::string(fileName) + " read without " + log.skipped.front());
        } else {
            damagedFile.clear();
        }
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
    try {
        Json list = Json::array();
        for (const auto& transducer : transducers)
            list.push_back(transducerToJson(*transducer));
        const std::string text = encodeJson(Json{{"nextId", nextId}, {"transducers", std::move(list)}});
        damagedFile.beforeRewrite(path);
        writeTextFileAtomic(path, text);
        return true;
    } catch (const std::exception& e) {
        consoleLine(std::string(fileName) + " not written: " + e.what());
        return false;
    }
}

} // namespace sonvarex
