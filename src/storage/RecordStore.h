#pragma once
// The list of stored recordings in "records.json": loaded whenever the list is empty, and rewritten whole
// after every change.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "model/RecordInfo.h"
#include "storage/FileIo.h"

namespace sonvarex {

class RecordStore {
public:
    int nextId = 1; // the number in the default name of the next recording
    std::vector<RecordInfoPtr> records; // in the order they were added
    DamagedFileGuard damagedFile; // set when "records.json" existed but did not read completely, until a clean read
    std::optional<CausedError> saveFailure; // why the last write of "records.json" failed; none once one succeeded

    // Every operation that reaches the file raises DataFolderError when the data folder cannot be found.

    // Loads the file when the list is empty.
    void ensureRecordsLoaded();
    // readRecords (load) or writeRecords of the data folder's "records.json".
    bool loadOrSaveRecords(bool load);
    // False for a file that cannot be read or is not JSON, the list left as it was; any other failure of
    // the file as a whole raises JsonReadError. An entry that does not read is skipped.
    bool readRecords(const std::filesystem::path& path);
    // False when the file cannot be written; a record that cannot be encoded raises JsonEncodeError.
    bool writeRecords(const std::filesystem::path& path);
    // The list itself.
    std::vector<RecordInfoPtr>& allRecords();
    // Records whose name contains the text, ignoring case; all of them for a text of blanks.
    std::vector<RecordInfoPtr> searchRecords(std::string_view text);
    // Each of these saves and returns the outcome of the save.
    bool addRecord(const RecordInfoPtr& record);
    bool removeRecord(const RecordInfoPtr& record); // this very object; the caller deletes its file
    bool saveRecords();
    void incrementRecordCounter();
};

} // namespace sonvarex
