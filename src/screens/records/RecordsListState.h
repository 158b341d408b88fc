#pragma once
// The records list and the WAV import without widgets: the search, the order, the card texts, and the import's
// run with its status, counts and summary.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/SteppedJob.h"
#include "engine/record/RecordFiles.h"
#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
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

// What an import that did not bring in every file tells the user: how many came in, whether it was cancelled
// and which files it did not start, and each file passed over with why.
struct ImportSummary {
    struct Refused {
        std::string path; // the whole path as picked
        std::string reason;
    };
    std::string headline;  // "2 of 10 files imported"
    std::string cancelled; // "Cancelled: 3 files were not started"; "" without a cancel
    std::vector<Refused> refused;
    std::vector<std::string> notStarted; // the whole paths of the files a cancel left, in the order picked
    std::string notStartedReason;        // "not started", the line under each of them
};

// The import of the picked files, one step at a time. A cancel drops the file under way (its copy is removed and
// it is not listed) and starts no other; the records imported before it stay.
class WavImportRun {
public:
    WavImportRun(RecordStore& store, std::vector<std::filesystem::path> files);
    WavImportRun(const WavImportRun&) = delete;
    WavImportRun& operator=(const WavImportRun&) = delete;

    // One step of the import; false once it has ended (status finished or cancelled).
    bool step();
    void cancel();

    WavsLoadStatus status() const { return status_; }
    bool ended() const { return status_ == WavsLoadStatus::finished || status_ == WavsLoadStatus::cancelled; }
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
    // After the end, when a file was not imported or the import was cancelled; none when every file came in.
    std::optional<ImportSummary> summary(const AppLocalizations& localizations) const;

    // The run as the progress dialog drives it: these steps, cancel, progress and status words.
    SteppedJob& stepped() { return stepping; }

private:
    void end();

    class Stepping final : public SteppedJob {
    public:
        explicit Stepping(WavImportRun& run) : run(run) {}
        double step() override;
        void cancel() override { run.cancel(); }
        double progress() const override { return run.progress(); }
        JobStatus outcome() const override;
        std::string failureCause(const AppLocalizations& localizations) const override;
        std::string statusText(const AppLocalizations& localizations) const override;

    private:
        WavImportRun& run;
    };

    std::vector<std::filesystem::path> files;
    ImportJob job;
    WavsLoadStatus status_ = WavsLoadStatus::loading;
    Stepping stepping{*this};
};

} // namespace sonvarex::ui
