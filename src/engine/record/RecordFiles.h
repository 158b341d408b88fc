#pragma once
// What the record screens do with record files: import WAV files as new records, cut an A-B range into a new
// record file, rename a record with its file, and show a file in its folder. The long jobs (import and
// extraction) run in steps, so that a progress dialog can run them a step at a time and cancel between steps;
// each also has a one-call form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record/FolderOpener.h"
#include "engine/record/WavRecordReader.h"
#include "model/Enumerations.h"
#include "model/RecordInfo.h"

namespace sonvarex {

class RecordStore;

// Imports WAV files one after the other, each copied into the records folder under its own name (numbered
// "-2", "-3"... before the extension when the name is taken) and added to the store. A file that is not a
// record file, or whose copy or listing fails, is passed over and counted as not imported; no step throws on
// what a file holds. A cancel between steps removes the partial copy of the file under way.
class ImportJob {
public:
    ImportJob(RecordStore& store, std::vector<std::filesystem::path> sources);
    ~ImportJob();
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    // One step: a file's check, or a block of its copy, or its listing. Returns the progress, 0 to 1.
    double step();
    bool finished() const;
    double progress() const;
    void cancel();
    bool cancelled() const { return cancelled_; }

    // The records added, in order, and the files passed over.
    const std::vector<RecordInfoPtr>& imported() const { return imported_; }
    const std::vector<std::filesystem::path>& skipped() const { return skipped_; }

private:
    struct Current;
    void beginFile();
    void copyBlock();
    void listFile();
    void dropCurrent();

    RecordStore& store_;
    std::vector<std::filesystem::path> sources_;
    std::size_t next_ = 0; // the next source to begin
    std::unique_ptr<Current> current_;
    std::vector<RecordInfoPtr> imported_;
    std::vector<std::filesystem::path> skipped_;
    bool cancelled_ = false;
};

// One file, in one call; the record added, or none when the file was passed over. Only a data folder that
// cannot be found raises.
RecordInfoPtr importWavFile(RecordStore& store, const std::filesystem::path& source);

// The name a file takes in the folder: its own, or the first of "stem-2.ext", "stem-3.ext"... not taken.
std::filesystem::path freeImportPath(const std::filesystem::path& folder, const std::filesystem::path& fileName);

// Milliseconds after a local date-time, on the calendar.
LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds);

// Gives the record the new name and its file a name made from it ("Run 1/2" gives "Run 12.wav"; when that is
// taken, "Run 122.wav" and so on), moved into the records folder, and saves the store. A data file without an
// extension keeps its name. Raises FileError when the file cannot be moved; the record then stays as it was.
// Returns whether the store was saved.
bool renameRecord(RecordStore& store, RecordInfo& record, const std::string& newName);

// Shows the file in its folder through the platform: Success when the platform reports that it did,
// PlatformUnsupport otherwise; the subject is not used. An error of the platform service passes to the caller.
ShareResult shareRecordFile(FolderOpener& opener, const std::filesystem::path& path, std::string_view subject);

} // namespace sonvarex
