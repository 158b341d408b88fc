#pragma once
// The file of a store's catalogue, {"nextId": n, "<list>": [...]} in the data folder: read whole or not at
// all, with the stores' one damaged-file policy, and rewritten as a whole.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Console.h"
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

    // The whole catalogue; readEntry(element, log) makes one entry or raises. A complete read clears the
    // guard's mark, or sets it when an entry passed something over; a failed one sets it for a file that is
    // there, says so on the console ("<file> <failure>: <why>") and gives nothing.
    template <class ReadEntry>
    std::optional<Content> read(DamagedFileGuard& guard, ReadEntry readEntry, std::string_view failure = "not read") const
    {
        const auto file = path();
        try {
            const Json root = decodeJson(readTextFile(file));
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
            if (!guard.markIfLossy(log, fileName))
                guard.clear();
            return content;
        } catch (const DataFolderError&) {
            throw;
        } catch (const std::exception& e) {
            std::error_code ec;
            if (std::filesystem::exists(file, ec))
                guard.markDamaged();
            consoleLine(std::string(fileName) + " " + std::string(failure) + ": " + e.what());
            return std::nullopt;
        }
    }

    // Whether the file was written (see rewriteJsonFile).
    template <class WriteEntry>
    bool write(const std::vector<Entry>& entries, std::int64_t nextId, DamagedFileGuard& guard,
               WriteEntry writeEntry) const
    {
        const auto file = path();
        Json list = Json::array();
        for (const auto& entry : entries)
            list.push_back(writeEntry(*entry));
        return rewriteJsonFile(file, Json{{"nextId", nextId}, {listKey, std::move(list)}}, guard);
    }

private:
    std::filesystem::path path() const { return dataFilePath(fileName); }

    const char* fileName;
    const char* listKey;
    std::int64_t Item::*id;
    const char* idKey;
};

} // namespace sonvarex
