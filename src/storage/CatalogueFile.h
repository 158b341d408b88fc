#pragma once
// The file of a store's catalogue, {"nextId": n, "<list>": [...]} in the data folder: read whole or not at
// all, with the stores' one damaged-file policy, and rewritten as a whole.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/DataFolder.h"
#include "storage/FileIo.h"
#include "storage/StoreIds.h"

namespace sonvarex {

template <class Item>
class CatalogueFile {
public:
    using Entry = std::shared_ptr<Item>;

    struct Content {
        std::vector<Entry> entries; // file order
        std::int64_t nextId = 1;
    };

    // idKey names the entries' id (the member `id`) in error texts.
    CatalogueFile(const char* fileName, const char* listKey, std::int64_t Item::*id, const char* idKey)
        : fileName(fileName), listKey(listKey), id(id), idKey(idKey)
    {
    }

    // Each of these raises DataFolderError when the data folder cannot be found.

    bool exists() const
    {
        std::error_code ec;
        return std::filesystem::exists(path(), ec);
    }

    // The whole catalogue; readEntry(element, log) makes one entry or raises. What the read came to goes to
    // the guard (DamagedFileGuard::readWhole, readInPart, readFailed: a damaged file is kept at once). A failed
    // read gives nothing. Whatever part was read, the next id stays above every id the file's text still shows.
    template <class ReadEntry>
    std::optional<Content> read(DamagedFileGuard& guard, ReadEntry readEntry, std::string_view failure = "not read") const
    {
        const auto file = path();
        std::string text;
        try {
            text = readTextFile(file);
            const Json root = decodeJson(text);
            jsonObject(root, fileName);
            NextIdAfterLoad next(readInt64(root, "nextId"));
            ReadLog log;
            Content content;
            for (const Json& element : jsonArray(requireKey(root, listKey), listKey)) {
                Entry entry = readEntry(element, log);
                next.seen((*entry).*id, idKey);
                content.entries.push_back(std::move(entry));
            }
            content.nextId = next.value();
            if (log.lossy()) {
                content.nextId = std::max(content.nextId, nextIdAboveIdsIn(text));
                guard.readInPart(file, log, fileName);
            } else {
                guard.readWhole();
            }
            return content;
        } catch (const DataFolderError&) {
            throw;
        } catch (const std::exception& e) {
            guard.readFailed(file, fileName, failure, e.what());
            return std::nullopt;
        }
    }

    // Above every "nextId" and every id (idKey) that the file's text shows, read as loosely as a damaged
    // file needs; 1 when the file cannot be read at all.
    std::int64_t nextIdAboveFile() const
    {
        const std::string text = textOrNothing();
        return nextIdAboveIdsIn(text, idKey);
    }
    // Above every id under another key (the transducers that the texts of sensors.json embed).
    std::int64_t nextIdAboveKeyInFile(std::string_view key) const { return nextIdAboveKey(textOrNothing(), key, 1); }

    std::int64_t nextIdAboveIdsIn(const std::string& text) const { return nextIdAboveIdsIn(text, idKey); }

    // Written, or why not (see rewriteJsonFile).
    template <class WriteEntry>
    WriteOutcome write(const std::vector<Entry>& entries, std::int64_t nextId, DamagedFileGuard& guard,
                       WriteEntry writeEntry) const
    {
        const auto file = path();
        Json list = Json::array();
        for (const auto& entry : entries)
            list.push_back(writeEntry(*entry));
        return rewriteJsonFile(file, Json{{"nextId", nextId}, {listKey, std::move(list)}}, guard);
    }

private:
    static std::int64_t nextIdAboveIdsIn(const std::string& text, std::string_view key)
    {
        return std::max(nextIdAboveKey(text, "nextId", 0), nextIdAboveKey(text, key, 1));
    }

    std::string textOrNothing() const
    {
        const auto file = path();
        try {
            return readTextFile(file);
        } catch (const std::exception&) {
            return {};
        }
    }

    std::filesystem::path path() const { return dataFilePath(fileName); }

    const char* fileName;
    const char* listKey;
    std::int64_t Item::*id;
    const char* idKey;
};

} // namespace sonvarex
