/*
 * Holds the list of recordings in memory and mirrors it in one JSON file. A read fills local
 * variables and takes over the members last, so a failure on the way leaves the list and the
 * counter as they were. An empty list doubles as the sign that nothing is loaded, so it is read
 * again on demand. Additions and removals build a candidate list and pass it through commit, while
 * updateRecord writes its candidate directly and changes the record afterwards.
 */
#include "storage/RecordStore.h"

#include <algorithm>
#include <limits>

#include "storage/Catalogue.h"
#include "storage/DataFolder.h"
#include "model/TextUtilities.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

constexpr const char* fileName = "records.json";

// A stored name must never lead the program to a file outside its records folder.
bool dataFileInside(const std::string& dataFile, const fs::path& recordsFolder)
{
    // A bare name is taken as it stands, so only the empty name and the two directory names need
    // refusing. Anything with a slash must be an absolute path below the folder: "sub/a.wav" is
    // refused as relative.
    if (dataFile.empty() || dataFile == "." || dataFile == "..")
        return false;
    if (dataFile.find('/') == std::string::npos)
        return true;
    const fs::path path(dataFile);
    if (!path.is_absolute())
        return false;
    for (const auto& part : path)
        if (part == "..")
            return false;
    const fs::path file = path.lexically_normal();
    // Both sides are compared part by part, not as text: for the folder /data/records the file
    // /data/records2/a.wav differs at records2 and is refused.
    const fs::path folder = recordsFolder.lexically_normal();
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty())
            continue; // a trailing separator of the folder
        if (f == file.end() || *f != *d)
            return false;
    }
    // Something must follow the folder, and it must name a file.
    return f != file.end() && !file.filename().empty();
}

// Code points of Unicode White_Space and the byte order mark, as a trimming text editor sees blanks.
bool isBlank(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
           || c == 0x3000 || c == 0xFEFF;
}

// Decodes the UTF-8 by hand and stops at the first character that is not blank. An empty text
// counts as blank, so a search for it gives the whole list.
bool onlyBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        std::size_t length = 1;
        // The lead byte gives the length and the top bits, each following byte six more: E3 80 80
        // starts as 3, becomes C0, then 3000, the ideographic space, which is blank.
        if (c >= 0xF0)
            length = 4, code = c & 0x07;
        else if (c >= 0xE0)
            length = 3, code = c & 0x0F;
        else if (c >= 0xC0)
            length = 2, code = c & 0x1F;
        // A sequence cut off at the end is no blank, and the test keeps the loop below from
        // reading past the text.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (!isBlank(code))
            return false;
        i += length;
    }
    return true;
}

} // namespace

void RecordStore::ensureRecordsLoaded()
{
    if (records.empty())
        loadOrSaveRecords(true);
}

bool RecordStore::loadOrSaveRecords(bool load)
{
    const auto path = dataFilePath(fileName);
    return load ? readRecords(path) : writeRecords(path).written();
}

bool RecordStore::readRecords(const fs::path& path)
{
    const LocalDateTime began = LocalDateTime::now();
    Json root;
    try {
        root = decodeJson(readTextFile(path));
    } catch (const FileError& e) {
        damagedFile.readFailed(path, fileName, "not read", e);
        return false;
    } catch (const JsonFormatError& e) {
        damagedFile.readFailed(path, fileName, "not read", e);
        return false;
    }
    std::vector<RecordInfoPtr> read;
    int readNextId = 0;
    try {
        jsonObject(root, fileName);
        readNextId = readInt(root, "nextId");
        // The recorder adds one to it for each recording.
        if (readNextId == std::numeric_limits<int>::max())
            throw JsonReadError("nextId: " + std::to_string(readNextId) + " leaves no next number");
        const fs::path recordsFolder = path.parent_path() / "records";
        ReadLog log;
        std::size_t position = 0;
        for (const auto& element : jsonArray(requireKey(root, "records"), "records")) {
            // Counted before the entry is read, so a skipped entry keeps its place in the
            // numbering: the entry after a bad second one is still record 3.
            ++position;
            auto record = std::make_shared<RecordInfo>();
            record->start = began;
            record->stop = began;
            record->createAt = LocalDateTime::now();
            try {
                readRecordInfo(*record, element, &log);
                if (!dataFileInside(record->dataFile, recordsFolder))
                    throw JsonReadError("dataFile: \"" + record->dataFile + "\" is not a file of the records folder");
            } catch (const std::exception& e) {
                log.skip("record " + std::to_string(position) + ": " + e.what());
                continue;
            }
            read.push_back(std::move(record));
        }
        if (log.lossy())
            damagedFile.readInPart(path, log, fileName);
        else
            damagedFile.readWhole();
    } catch (const JsonReadError& e) {
        // Noted in the guard first, then passed on: unlike an unreadable file, a wrong structure
        // reaches the caller as an exception, with records and nextId untouched.
        damagedFile.readFailed(path, fileName, "not read", e);
        throw;
    }
    // An empty list is read again at the next access; a counter raised since (a recording about to be added)
    // must not go back, or two recordings in a row get the same name.
    nextId = std::max(nextId, readNextId);
    // The new objects replace the old ones, so a pointer taken before a reload no longer matches
    // an entry in removeRecord or updateRecord.
    records = std::move(read);
    return true;
}

WriteOutcome RecordStore::writeRecords(const fs::path& path)
{
    return writeRecordList(path, records);
}

// The list comes from the caller but the counter from the member, so a counter raised earlier
// reaches the file with whichever list is written next.
WriteOutcome RecordStore::writeRecordList(const fs::path& path, const std::vector<RecordInfoPtr>& list)
{
    Json entries = Json::array();
    for (const auto& record : list)
        entries.push_back(recordToJson(*record));
    return rewriteJsonFile(path, Json{{"nextId", nextId}, {"records", std::move(entries)}}, damagedFile);
}

const std::vector<RecordInfoPtr>& RecordStore::allRecords()
{
    ensureRecordsLoaded();
    return records;
}

std::vector<RecordInfoPtr> RecordStore::searchRecords(std::string_view text)
{
    if (onlyBlanks(text))
        return allRecords();
    ensureRecordsLoaded();
    const std::string wanted = lowerAscii(text);
    std::vector<RecordInfoPtr> found;
    for (const auto& record : records)
        if (lowerAscii(record->name).find(wanted) != std::string::npos)
            found.push_back(record);
    return found;
}

WriteOutcome RecordStore::save()
{
    return writeRecords(dataFilePath(fileName));
}

WriteOutcome RecordStore::commit(std::vector<RecordInfoPtr> candidate)
{
    const auto path = dataFilePath(fileName);
    return commitCandidate(records, std::move(candidate), [&](const std::vector<RecordInfoPtr>& list) {
        return writeRecordList(path, list);
    });
}

WriteOutcome RecordStore::addRecord(const RecordInfoPtr& record)
{
    // The write replaces the whole file, so the stored records must be in the list before the new
    // one joins them.
    ensureRecordsLoaded();
    return adoptRecords({record});
}

WriteOutcome RecordStore::adoptRecords(const std::vector<RecordInfoPtr>& adopted)
{
    // Listed in memory only, a record would vanish at the next start and leave its file behind.
    std::vector<RecordInfoPtr> candidate = records;
    candidate.insert(candidate.end(), adopted.begin(), adopted.end());
    return commit(std::move(candidate));
}

WriteOutcome RecordStore::removeRecord(const RecordInfoPtr& record)
{
    ensureRecordsLoaded();
    // Still in the file, so still in the list after a failed write: the caller keeps its data file.
    std::vector<RecordInfoPtr> candidate = records;
    // Compares pointers, not contents: a copy with equal values is not found, and the list is then
    // written unchanged.
    const auto found = std::find(candidate.begin(), candidate.end(), record);
    if (found != candidate.end())
        candidate.erase(found);
    return commit(std::move(candidate));
}

WriteOutcome RecordStore::saveRecords()
{
    ensureRecordsLoaded();
    return save();
}

WriteOutcome RecordStore::updateRecord(const RecordInfoPtr& record, RecordInfo changed)
{
    ensureRecordsLoaded();
    std::vector<RecordInfoPtr> candidate = records;
    // A second object takes the record's place in the candidate, so the file gets the new values
    // while the held record still has the old ones.
    const auto edited = std::make_shared<RecordInfo>(std::move(changed));
    std::replace(candidate.begin(), candidate.end(), record, edited);
    WriteOutcome outcome = writeRecordList(dataFilePath(fileName), candidate);
    if (outcome)
        *record = std::move(*edited);
    return outcome;
}

// Stops at the largest int, where one more step would overflow. The new value lives in memory
// until the next write.
void RecordStore::incrementRecordCounter()
{
    if (nextId < std::numeric_limits<int>::max())
        ++nextId;
}

} // namespace sonvarex
