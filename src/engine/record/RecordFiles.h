#pragma once
// What the record screens do with record files: import WAV files as new records, cut an A-B range into a new
// record file, rename a record with its file, and show a file in its folder. The long jobs (import and
// extraction) run in steps, so that a progress dialog can run them a step at a time and cancel between steps;
// each also has a one-call form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SteppedJob.h"
#include "engine/record/FolderOpener.h"
#include "engine/record/WavRecordReader.h"
#include "storage/FileIo.h"
#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
#include "model/RecordInfo.h"

namespace sonvarex {

class RecordStore;
class WavRecordWriter;

// Why a file was not imported: not a record file (the reader's reason), the records folder could not be made,
// the copy failed, the copy could not be listed in a saved records list, or the import was cancelled.
enum class ImportProblem { notRecord, folder, copy, listing, cancelled };

struct ImportFailure {
    std::filesystem::path file;
    ImportProblem problem = ImportProblem::notRecord;
    WavRefusal refusal;  // notRecord
    int errorNumber = 0; // folder, copy, listing: the system's cause, when there is one
    std::string detail;  // the console text of a cause without a number
};

// The reason as a phrase of the page's language: "not PCM: u-law", "cannot copy into the records folder: no
// space left on the disk".
std::string importFailureText(const AppLocalizations& localizations, const ImportFailure& failure);

// Imports WAV files one after the other, each copied into the records folder under its own name (numbered
// "-2", "-3"... before the extension when the name is taken) and added to the store. The copy is made under a
// temporary name of the stores' pattern (removeStaleTemporaries), flushed to the disk and renamed into place
// before it is listed, so that a killed import leaves no half file under a record's name. A file that is not a
// record file, or whose copy or listing fails, is passed over with its reason; no step throws on what a file
// holds. A cancel between steps removes the partial copy of the file under way. A copy moves at most
// copyBlockBytes per step, and the progress follows the bytes copied, so that a large file moves it in many
// small steps.
class ImportJob : public SteppedJob {
public:
    static constexpr std::int64_t copyBlockBytes = std::int64_t{1} << 20;

    ImportJob(RecordStore& store, std::vector<std::filesystem::path> sources);
    ~ImportJob() override;
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    // One step: a file's check, or a block of its copy, or its listing. Returns the progress, 0 to 1.
    double step() override;
    // Done once every file was handled; cancelled at once by a cancel (the next step or the end of the job
    // removes the partial copy). An import does not fail as a whole: each file passed over has its reason.
    JobStatus outcome() const override;
    std::string failureCause(const AppLocalizations& localizations) const override;
    // The bytes of the files handled and copied so far over those of all files (each weighed a little more, so
    // that empty and missing files count too).
    double progress() const override;
    // The bytes copied so far, and the size of all the files as they were at the start.
    std::int64_t bytesCopied() const;
    std::int64_t bytesToCopy() const { return bytesToCopy_; }
    void cancel() override;
    bool cancelled() const { return cancelled_; }

    // The records added, in order, and the files passed over, each with why.
    const std::vector<RecordInfoPtr>& imported() const { return imported_; }
    const std::vector<std::filesystem::path>& skipped() const { return skipped_; }
    const std::vector<ImportFailure>& failures() const { return failures_; }

private:
    struct Current;
    void beginFile();
    void copyBlock();
    void listFile();
    void placeCopy();
    void dropCurrent(ImportFailure why);
    void skip(const std::filesystem::path& source, ImportFailure why);
    void fileHandled();

    RecordStore& store;
    std::vector<std::filesystem::path> sources;
    std::vector<std::int64_t> sizes; // of each source at the start
    std::int64_t bytesToCopy_ = 0;
    std::int64_t bytesCopied_ = 0; // by the files handled
    double weightDone = 0;        // of the files handled
    double weightTotal = 0;
    std::size_t nextSource = 0; // the next source to begin
    std::unique_ptr<Current> current;
    std::vector<RecordInfoPtr> imported_;
    std::vector<std::filesystem::path> skipped_;
    std::vector<ImportFailure> failures_;
    bool cancelled_ = false;
};

// One file, in one call; the record added, or none when the file was passed over. Only a data folder that
// cannot be found raises.
RecordInfoPtr importWavFile(RecordStore& store, const std::filesystem::path& source);

// The record that lists a record file: the reader's texts, rate, channels, width, sensitivities and links (derived
// from the identity's sensitivities when the file has no calibrations), with the name and times given.
RecordInfoPtr recordInfoOfFile(const WavRecordReader& reader, std::string name, const LocalDateTime& start,
                               const LocalDateTime& stop, std::string dataFile);

// The name a file takes in the folder: its own, or the first of "stem-2.ext", "stem-3.ext"... not taken.
std::filesystem::path freeImportPath(const std::filesystem::path& folder, const std::filesystem::path& fileName);

// Copies frames [start, end) of a record into a new record file with the source's format, identity and
// calibrations, and empty names and times (the caller lists it with its own). At most 65536 frames per step
// (fewer for a file of more than 16 channels) through one reused buffer. The destination is created only where no file
// is; a job that fails or is cancelled removes what it wrote, and so does one that copies no frame (a record without
// samples does not read). No step throws; a file error ends the job as failed.
class ExtractJob : public SteppedJob {
public:
    static constexpr std::int64_t blockFrames = 65536;
    static constexpr std::int64_t maxBlockSamples = std::int64_t{1} << 20;

    ExtractJob(WavRecordReader& reader, std::filesystem::path source, std::filesystem::path destination,
               std::int64_t startFrame, std::int64_t endFrame);
    ~ExtractJob() override;
    ExtractJob(const ExtractJob&) = delete;
    ExtractJob& operator=(const ExtractJob&) = delete;

    // One step: the opening of both files, one block, or the final header. Returns the progress, 0 to 1.
    double step() override;
    // Cancelled when a cancel stopped it, failed on any other error.
    JobStatus outcome() const override;
    // Whether the destination is complete; false until the job has finished.
    bool succeeded() const { return finished() && succeeded_; }
    double progress() const override;
    void cancel() override { cancelled_ = true; }
    // The frames written so far.
    std::int64_t framesWritten() const { return written; }
    // Why the job failed, for the console and tests.
    const std::string& error() const { return error_; }
    // Why it failed, in the page's language: the source's reason when it did not open, the system's cause of
    // a file error, else the console text.
    std::string failureCause(const AppLocalizations& localizations) const override;

private:
    enum class State { Start, Copying, Done };
    void open();
    void copyBlock();
    void finish();
    void fail(const std::string& why, int errorNumber = 0);

    WavRecordReader& reader;
    std::filesystem::path source;
    std::filesystem::path destination;
    std::int64_t startFrame;
    std::int64_t endFrame;
    std::int64_t position = 0;
    std::int64_t lastFrame = 0; // the end frame cut at the end of the data
    std::int64_t written = 0;
    std::int64_t block = blockFrames;
    std::unique_ptr<WavRecordWriter> writer;
    std::vector<std::int32_t> buffer;
    State state = State::Start;
    bool created = false;
    bool cancelled_ = false;
    bool succeeded_ = false;
    std::string error_;
    WavRefusal refusal_;
    int errorNumber_ = 0;
};

// The one-call form: asks isCancelled before every block and once at the end, and calls done exactly once
// with whether the destination is complete.
void extractRange(WavRecordReader& reader, const std::filesystem::path& source,
                  const std::filesystem::path& destination, std::int64_t startFrame, std::int64_t endFrame,
                  const std::function<bool()>& isCancelled, const std::function<void(bool)>& done);

// Why a stored record's file cannot be read as that record: a listed rate or channel count out of range, the
// file missing or not a record file (the reader's reason); none when it reads.
std::optional<WavRefusal> recordFileRefusal(const RecordInfo& record);

// Gives the record the new name and its file a name made from it ("Run 1/2" gives "Run 12.wav"; when that is
// taken, "Run 122.wav" and so on), moved into the records folder, and saves the store. A data file without an
// extension keeps its name. Raises FileError when the file cannot be moved; the record then stays as it was.
// Whether the store was saved, or why not; when it was not, the record and its file keep their old names, as the
// list does.
WriteOutcome renameRecord(RecordStore& store, RecordInfo& record, const std::string& newName);

// Shows the file in its folder through the platform: Success when the platform reports that it did,
// PlatformUnsupport otherwise; the subject is not used. An error of the platform service passes to the caller.
ShareResult shareRecordFile(FolderOpener& opener, const std::filesystem::path& path, std::string_view subject);

} // namespace sonvarex
