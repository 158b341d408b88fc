#pragma once
// The records list and the WAV import without widgets: the search, the order, the card texts, and the import's
// run with its status, counts and end message.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/RecordFiles.h"
#include "model/AppLocalizations.h"
#include "model/RecordInfo.h"

namespace sonvarex {
class RecordStore;
}

namespace sonvarex::ui {

class RecordsListState {
public:
    explicit RecordsListState(RecordStore& store) : store(store) {}

    // The records whose name holds the search text (ignoring case), newest created first.
    void loadRecordList();
    void setSearchText(std::string text);

    const std::string& searchText() const { return search; }
    const std::vector<RecordInfoPtr>& records() const { return shown; }
    // The record of a card, or none for an index outside the list.
    RecordInfoPtr recordAt(int index) const;

    RecordStore& store;

private:
    std::string search;
    std::vector<RecordInfoPtr> shown;
};

// A card's texts: the start time, and the length from start to stop.
std::string recordStartText(const RecordInfo& record);
std::string recordLengthText(const RecordInfo& record);

enum class WavsLoadStatus { loading, cancelling, cancelled, finished };

// The import of the picked files, one step at a time. A cancel lets the file under way finish and starts no
// other; the records imported stay.
class WavImportRun {
public:
    WavImportRun(RecordStore& store, std::vector<std::filesystem::path> files);

    // One step of the import; false once it has ended (status finished or cancelled).
    bool step();
    void cancel();

    WavsLoadStatus status() const { return status_; }
    // The files handled so far, imported or not.
    int count() const;
    // 0 to 1 over all the files, moving within a file as its copy goes on.
    double progress() const { return job.progress(); }
    int fileCount() const { return static_cast<int>(files.size()); }
    int importedCount() const { return static_cast<int>(job.imported().size()); }
    const std::vector<RecordInfoPtr>& imported() const { return job.imported(); }
    // The files that were not imported, each with why (importFailureText tells it).
    const std::vector<ImportFailure>& failures() const { return job.failures(); }

    std::string statusText(const AppLocalizations& localizations) const;
    // After the end, when a file was not imported: "2 of 3 files imported; shaft.wav: not PCM: u-law"; else "".
    std::string endMessage(const AppLocalizations& localizations) const;

private:
    void end();

    std::vector<std::filesystem::path> files;
    ImportJob job;
    WavsLoadStatus status_ = WavsLoadStatus::loading;
    int handledAtCancel = -1;
};

} // namespace sonvarex::ui
