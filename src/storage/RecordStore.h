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
    DamagedFileGuard damagedFile; // what the last read of "records.json" came to (DamagedFileGuard::readWhole...)

    // Every operation that reaches the file raises DataFolderError when the data folder cannot be found.

    // Loads the file when the list is empty.
    void ensureRecordsLoaded();
    // readRecords (load) or writeRecords of the data folder's "records.json".
    bool loadOrSaveRecords(bool load);
    // False for a file that cannot be read or is not JSON, the list left as it was; any other failure of
    // the file as a whole raises JsonReadError. An entry that does not read is skipped. A damaged file is kept
    // at once.
    bool readRecords(const std::filesystem::path& path);
    // Written, or why not (also a record that cannot be encoded).
    WriteOutcome writeRecords(const std::filesystem::path& path);
    // The list, in the order the records were added, loaded first when it is empty. Only the store changes it,
    // so that what it holds is what the file holds.
    const std::vector<RecordInfoPtr>& allRecords();
    // The list as it is now, without a load.
    const std::vector<RecordInfoPtr>& heldRecords() const { return records; }
    // Records whose name contains the text, ignoring case; all of them for a text of blanks.
    std::vector<RecordInfoPtr> searchRecords(std::string_view text);
    // Each of these saves the list. When the save fails the list is as it was before, and the outcome says why.
    WriteOutcome addRecord(const RecordInfoPtr& record); // loads first when the list is empty
    // Adds records that were made while the list was held (a recording that stopped, interrupted ones found at
    // start) without loading first, which would take back a counter raised since.
    WriteOutcome adoptRecords(const std::vector<RecordInfoPtr>& adopted);
    WriteOutcome removeRecord(const RecordInfoPtr& record); // this very object; the caller deletes its file
    // Saves the list after a change of a record it holds (a rename, a segment).
    WriteOutcome saveRecords();
    // Writes the list with the record as changed, and only once that was written takes the change into the
    // record itself (the same object, so every holder sees it): a failed save leaves the record as it was.
    WriteOutcome updateRecord(const RecordInfoPtr& record, RecordInfo changed);
    void incrementRecordCounter();

private:
    WriteOutcome save();
    WriteOutcome commit(std::vector<RecordInfoPtr> candidate);
    WriteOutcome writeRecordList(const std::filesystem::path& path, const std::vector<RecordInfoPtr>& list);

    std::vector<RecordInfoPtr> records; // in the order they were added
};

} // namespace sonvarex
