#pragma once
// The damaged-file rules every store keeps, checked after a read of fuzzed bytes.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "model/JsonText.h"
#include "storage/CatalogueFile.h"
#include "storage/FileIo.h"

namespace sonvarex::fuzz {

// A read that failed leaves the file as it was, and keeps it at once as "<file>.bad".
inline void checkFailedRead(const DamagedFileGuard& guard, std::string_view file, std::string_view bytes)
{
    check(readDataFile(std::string(file) + ".bad") == std::string(bytes) &&
              guard.keptAs().filename() == std::string(file) + ".bad",
          "a file that did not read was not kept at once", file);
    check(readDataFile(file) == std::string(bytes), "a failed read changed the file", file);
}

// Whether the read passed something over: the file then is kept already.
inline bool readInPart(const DamagedFileGuard& guard)
{
    return !guard.keptAs().empty();
}

// After a read in part, and so after the rewrite that follows it, its original sits beside it as "<file>.bad";
// a file read whole leaves no copy.
inline void checkKeptOriginal(bool lossy, std::string_view file, std::string_view bytes)
{
    const auto kept = readDataFile(std::string(file) + ".bad");
    if (lossy)
        check(kept == std::string(bytes), "the original of a file read in part was not kept", file);
    else
        check(!kept, "a file read whole was kept as damaged", file);
}

// The next id is at least 1, above every stored id, and leaves one more id after it.
inline void checkNextId(std::int64_t next, const std::vector<std::int64_t>& ids)
{
    check(next >= 1 && next < std::numeric_limits<std::int64_t>::max(), "nextId out of range",
          std::to_string(next));
    for (const auto id : ids)
        check(id < next, "a stored id at or above nextId", std::to_string(id) + " >= " + std::to_string(next));
}

// The text a store's values compare by: its next id and its list under the key, each item in its JSON form.
template <class Items, class ToJson>
std::string catalogueText(std::int64_t nextId, std::string_view key, const Items& items, ToJson toJson)
{
    Json list = Json::array();
    for (const auto& item : items)
        list.push_back(toJson(*item));
    return encodeJson(Json{{"nextId", nextId}, {std::string(key), std::move(list)}});
}

// An item a store read passes its reader once more whole, and unchanged.
template <class Item>
void checkReadsBackAsItself(const Json& object, void (*read)(Item&, const Json&, ReadLog*), Json (*toJson)(const Item&),
                            std::string_view what)
{
    Item again;
    ReadLog log;
    read(again, object, &log);
    const std::string text = encodeJson(object);
    check(!log.lossy(), "a read " + std::string(what) + " passes over something when read again", text);
    check(encodeJson(toJson(again)) == text, "a read " + std::string(what) + " does not read back as itself", text);
}

// How a target reads, saves and compares one store's file.
template <class Store>
struct StoreFile {
    std::string_view name;     // in the data folder
    std::string_view contents; // what the failure texts call the stored values: "sensors"
    bool (*read)(Store&);
    WriteOutcome (*save)(Store&);
    std::string (*text)(const Store&);
    // The guard that tells a read in part; none for a store that reads key by key without one.
    const DamagedFileGuard* (*guard)(const Store&) = nullptr;
    // The save settles what was read (relinks its objects): what reads back compares with the store after it.
    bool settlesOnSave = false;
    // The entries a catalogue's read left out, and the key of its list; none for a store without them.
    const std::vector<UnreadEntry>* (*unread)(const Store&) = nullptr;
    std::string_view listKey = {};
};

// Every entry a catalogue left out stands in the saved file as an element of its list, byte for byte, in the
// order read, and a read of the saved file leaves out the same entries again.
inline void checkUnreadKept(const std::vector<UnreadEntry>& before, const std::vector<UnreadEntry>& after,
                            std::string_view file, std::string_view listKey)
{
    const auto saved = readDataFile(file);
    check(saved.has_value(), "the saved file is gone", file);
    const auto texts = listElementTexts(*saved, listKey);
    check(texts.has_value(), "the saved file holds no list", *saved);
    std::size_t from = 0;
    for (const UnreadEntry& entry : before) {
        const auto found = std::find(texts->begin() + static_cast<std::ptrdiff_t>(from), texts->end(), entry.text);
        check(found != texts->end(), "a save dropped an entry that did not read", entry.text);
        from = static_cast<std::size_t>(found - texts->begin()) + 1;
    }
    check(after.size() == before.size(), "the saved file leaves out other entries than the read", *saved);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        check(after[i].text == before[i].text && after[i].why == before[i].why,
              "an entry left out reads otherwise after a save", after[i].text);
}

// Load, save, load: the store that read the fuzzed bytes saves what it read; the save keeps the original of a
// file read in part (lossy) and no copy of one read whole; checkSaved, when given, looks at the saved file;
// and the save reads back (whole, where the store tells) as the same values.
template <class Store>
void checkSaveReadsBack(const StoreFile<Store>& file, Store& store, std::string_view bytes, bool lossy,
                        const std::function<void()>& checkSaved = {})
{
    const std::string contents(file.contents);
    std::string loaded = file.settlesOnSave ? std::string() : file.text(store);
    const WriteOutcome saved = file.save(store);
    check(saved.written(), "the " + contents + " read do not save", saved.written() ? "" : saved.failure().what());
    checkKeptOriginal(lossy, file.name, bytes);
    if (checkSaved)
        checkSaved();
    if (file.settlesOnSave)
        loaded = file.text(store);

    Store again;
    check(file.read(again), "the saved " + contents + " do not read");
    if (file.guard)
        check(!file.guard(again)->isDamaged(), "the saved " + contents + " read in part");
    check(file.text(again) == loaded, "the saved " + contents + " read back otherwise", loaded);
    if (file.unread)
        checkUnreadKept(*file.unread(store), *file.unread(again), file.name, file.listKey);
}

} // namespace sonvarex::fuzz
