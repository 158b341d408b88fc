#pragma once
// The file of a store's catalogue, {"nextId": n, "<list>": [...]} in the data folder: read entry by entry,
// with the stores' one damaged-file policy, and rewritten as a whole, the entries that did not read included
// as the file held them.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Console.h"
#include "storage/Catalogue.h"
#include "storage/DataFolder.h"
#include "storage/FileIo.h"
#include "storage/StoreIds.h"

namespace sonvarex {

// The JSON texts of the elements of the list under the key of the text's top object, as they stand in the text
// (the last such key counts, as for the decoder); none when the text is not such an object.
std::optional<std::vector<std::string_view>> listElementTexts(std::string_view text, std::string_view listKey);
// The "name" an entry shows, also inside a JSON text (a sensor's); empty when it shows none.
std::string shownEntryName(const Json& element);
// How the console and the skipped list tell an entry that was left out: "entry 2 \"Probe\": <why>".
std::string unreadEntryText(const UnreadEntry& entry);
// The same in both languages ("第 2 项“Probe”：<why>").
ReadCause unreadEntryCause(const UnreadEntry& entry);
// Whether every entry's text is an element of the list under the key in one of the copies kept beside the
// file; that copy, or an empty path.
std::filesystem::path keptCopyHoldingEntries(const std::filesystem::path& file, std::string_view listKey,
                                             const std::vector<UnreadEntry>& unread);
// The file's text with the readable entries (each element of the document's list) and the unread ones, each
// at its place in the file it was read from as far as the list reaches, else after them. Raises FileError when
// the text would not hold each unread entry as it was.
std::string catalogueTextKeeping(const Json& document, std::string_view listKey,
                                 const std::vector<UnreadEntry>& unread);

template <class Item>
class CatalogueFile {
public:
    using Entry = std::shared_ptr<Item>;
    using Content = Catalogue<Item>;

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

    // The catalogue; readEntry(element, log) makes one entry or raises JsonReadError, and an entry that
    // raises is left out (Content::unread) while the others load. What the read came to goes to the guard
    // (DamagedFileGuard::readWhole, readInPart, readFailed: a damaged file is kept at once). A file that is not
    // such an object, or holds no list, gives nothing. Whatever part was read, the next id stays above every id
    // the file's text still shows.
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
            const Json& list = jsonArray(requireKey(root, listKey), listKey);
            const auto texts = listElementTexts(text, listKey);
            const bool textsFit = texts && texts->size() == list.size();
            ReadLog log;
            bool fieldsLost = false; // in an entry that did load: only the copy keeps them
            Content content;
            for (std::size_t at = 0; at < list.size(); ++at) {
                ReadLog entryLog;
                try {
                    Entry entry = readEntry(list[at], entryLog);
                    next.seen((*entry).*id, idKey);
                    content.entries.push_back(std::move(entry));
                } catch (const JsonReadError& e) {
                    UnreadEntry unread{at, shownEntryName(list[at]), e.cause(),
                                       textsFit ? std::string((*texts)[at]) : encodeJson(list[at])};
                    log.skip(unreadEntryCause(unread));
                    content.unread.push_back(std::move(unread));
                    continue;
                }
                fieldsLost = fieldsLost || entryLog.lossy();
                log.skipAll(entryLog);
            }
            content.nextId = next.value();
            if (log.lossy()) {
                content.nextId = std::max(content.nextId, nextIdAboveIdsIn(text));
                const auto copy = fieldsLost ? std::filesystem::path()
                                             : keptCopyHoldingEntries(file, listKey, content.unread);
                if (copy.empty())
                    guard.readInPart(file, log, fileName);
                else
                    guard.readInPartKeptAs(copy, log);
            } else {
                guard.readWhole();
            }
            return content;
        } catch (const DataFolderError&) {
            throw;
        } catch (const std::exception& e) {
            guard.readFailed(file, fileName, failure, e);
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

    // Written, or why not (see rewriteJsonFile): the entries, and the text of each that did not read.
    template <class WriteEntry>
    WriteOutcome write(const Content& catalogue, DamagedFileGuard& guard, WriteEntry writeEntry) const
    {
        const auto file = path();
        Json list = Json::array();
        for (const auto& entry : catalogue.entries)
            list.push_back(writeEntry(*entry));
        Json document{{"nextId", catalogue.nextId}, {listKey, std::move(list)}};
        if (catalogue.unread.empty())
            return rewriteJsonFile(file, document, guard);
        std::string text;
        try {
            text = catalogueTextKeeping(document, listKey, catalogue.unread);
        } catch (const std::exception& e) {
            consoleLine(std::string(fileName) + " not written: " + e.what());
            return WriteOutcome::of(e);
        }
        return rewriteTextFile(file, text, guard);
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
