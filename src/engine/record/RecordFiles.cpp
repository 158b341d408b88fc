/*
 * Imports WAV files as listed records, extracts a frame range into a new record file, renames a
 * record along with its data file, and shows a file in its folder. The import and the extraction
 * are state machines driven by repeated step() calls, with one-call loops around them. An import
 * step checks a source, copies a block to a temporary file, or renames the finished copy into
 * place and adds its record to the store. An extraction step opens both files, copies a block of
 * frames, or completes the header. In both jobs the cleanup on failure, cancel and destruction
 * goes through a single method, dropCurrent() or fail(), which removes the unfinished output.
 */
#include "engine/record/RecordFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "engine/record/RecordPaths.h"
#include "engine/record/RecordRecovery.h"
#include "engine/record/WavRecordWriter.h"
#include "model/Console.h"
#include "model/FailureCause.h"
#include "model/JsonText.h"
#include "model/TextUtilities.h"
#include "storage/DataFolder.h"
#include "storage/FileIo.h"
#include "storage/RecordStore.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

// What a file counts in the progress besides its bytes: its check and its listing.
constexpr double fileStepWeight = 4096;

// The text of a path component as UTF-8, bad bytes replaced.
std::string componentText(const fs::path& part)
{
    return toValidUtf8(part.string());
}

// Reads errno at the moment of the call, so it has to run before another library call can change
// the value.
std::string errnoText()
{
    return std::strerror(errno);
}

} // namespace

RecordInfoPtr recordInfoOfFile(const WavRecordReader& reader, std::string name, const LocalDateTime& start,
                               const LocalDateTime& stop, std::string dataFile)
{
    auto record = std::make_shared<RecordInfo>();
    std::vector<TransducerLink> links;
    // Links stored in the file win. Without them one link is built per input sensitivity, as
    // counts per unit: a count of 1000 for a value of 2.0 gives 500.
    if (reader.calibrations) {
        links = *reader.calibrations;
    } else {
        for (const DigitalSensitivity& s : reader.inputSensitivities)
            links.push_back(TransducerLink{static_cast<double>(s.count) / s.value, "", s.unit, nullptr});
    }
    // A bit depth without a matching sample format is listed as PCM16.
    initRecordInfo(*record, std::move(name), start, stop, std::move(dataFile), reader.sensorName, reader.sensorId,
                   reader.sampleRate, reader.channels, sampleFormatOfBits(reader.bitsPerSample).value_or(SampleFormat::PCM16),
                   reader.inputSensitivities, std::move(links), {});
    return record;
}

// --- import ---------------------------------------------------------------------------------------------

struct ImportJob::Current {
    // The state of the one file under way. ImportJob::current holds it from a successful
    // beginFile() until the file is listed or dropped; a null pointer there means that the next
    // step begins a new source.
    fs::path source;
    fs::path folder;
    fs::path fileName;  // the name it is listed under, numbered when taken
    fs::path temporary; // the copy under way
    fs::path target;    // the copy once renamed into place
    std::FILE* in = nullptr;
    // Also the mark between two phases: while it is open the steps copy, and once it is null the
    // next step lists the file.
    std::FILE* out = nullptr;
    std::int64_t size = 0;
    std::int64_t copied = 0;
    // Built from the header before the copy starts; its dataFile stays empty until the copy has
    // its final name.
    RecordInfoPtr record;
    std::vector<char> buffer;

    // Closes the streams but leaves the files on disk. Removing a partial copy is the work of
    // dropCurrent(), so a listed file survives the end of this object.
    ~Current()
    {
        if (in != nullptr)
            std::fclose(in);
        if (out != nullptr)
            std::fclose(out);
    }
};

namespace {

ImportFailure importFailure(ImportProblem problem, int errorNumber = 0, std::string detail = {})
{
    ImportFailure failure;
    failure.problem = problem;
    failure.errorNumber = errorNumber;
    failure.detail = std::move(detail);
    return failure;
}

// The problem field keeps its default, ImportProblem::notRecord, which makes importFailureText()
// take its text from the refusal.
ImportFailure notRecord(WavRefusal refusal)
{
    ImportFailure failure;
    failure.refusal = std::move(refusal);
    return failure;
}

// Renames the file to the first free name of the folder, never over a file that appeared after the name was
// chosen; the name it took, or an empty path with errno set.
fs::path renameToFreeName(const fs::path& from, const fs::path& folder, const fs::path& fileName)
{
    // A name taken between the choice and the rename gives EEXIST, and the next turn asks for a
    // free name again. The limit keeps the loop finite; reaching it is reported as EEXIST.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path to = freeRecordFileName(folder, fileName);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        // EINVAL and ENOSYS lead to the link below. Another error ends the attempt, with errno
        // left for the caller to report.
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without the no-replace rename: a link fails where the name is taken.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return to;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

std::string importFailureText(const AppLocalizations& l, const ImportFailure& failure)
{
    // The system's cause is preferred because it is worded in the page's language; the detail is
    // used where there is no number. With neither, the phrase stands without a colon.
    std::string cause = failure.errorNumber != 0 ? systemCauseText(l, failure.errorNumber) : failure.detail;
    const auto with = [&](std::string_view english, std::string_view chinese) {
        std::string text(localized(l, english, chinese));
        if (!cause.empty())
            text += std::string(localized(l, ": ", "：")) + cause;
        return text;
    };
    switch (failure.problem) {
    case ImportProblem::notRecord:
        return wavRefusalText(l, failure.refusal);
    case ImportProblem::folder:
        return with("the records folder cannot be made", "无法创建记录文件夹");
    case ImportProblem::copy:
        return with("cannot copy into the records folder", "无法复制到记录文件夹");
    case ImportProblem::listing:
        return with("copied, but the records list could not be saved", "已复制，但无法保存记录列表");
    case ImportProblem::cancelled:
        return std::string(localized(l, "cancelled during its import; nothing of it was kept", "导入中途取消，未保留任何内容"));
    }
    return {};
}

ImportJob::ImportJob(RecordStore& records, std::vector<fs::path> files) : store(records), sources(std::move(files))
{
    // A source whose size cannot be read counts as 0 bytes but keeps its step weight. Sources of
    // 10000 bytes and of unknown size weigh 14096 and 4096, 18192 together. The sizes are kept
    // because fileHandled() must later add exactly the same weights.
    for (const fs::path& source : sources) {
        std::error_code error;
        const auto size = fs::file_size(source, error);
        sizes.push_back(error ? 0 : static_cast<std::int64_t>(size));
        bytesToCopy_ += sizes.back();
        weightTotal += static_cast<double>(sizes.back()) + fileStepWeight;
    }
}

// Does nothing when no file is under way; otherwise the partial copy is removed and its source is
// reported as cancelled.
ImportJob::~ImportJob()
{
    dropCurrent(importFailure(ImportProblem::cancelled));
}

JobStatus ImportJob::outcome() const
{
    if (cancelled_)
        return JobStatus::Cancelled;
    // Having begun the last source is not enough: its copy and listing are still to come while
    // current is set.
    return current == nullptr && nextSource >= sources.size() ? JobStatus::Done : JobStatus::Running;
}

std::string ImportJob::failureCause(const AppLocalizations&) const
{
    return {};
}

double ImportJob::progress() const
{
    // An empty list has a total weight of 0, so it returns here before the division. A cancelled
    // job goes on to report how far it really came.
    if (sources.empty() || (finished() && !cancelled_))
        return 1.0;
    double done = weightDone;
    // beginFile() has already moved nextSource on, so the file under way is at nextSource - 1.
    // With 10000 bytes half copied, its weight of 14096 adds 14096 * 0.99 * 0.5, about 6978.
    if (current != nullptr) {
        // Within the file's own weight, whatever its size turns out to be: the listing step is still to come.
        const double weight = static_cast<double>(sizes[nextSource - 1]) + fileStepWeight;
        const double part = current->size > 0 ? static_cast<double>(current->copied) / current->size : 0.0;
        done += weight * 0.99 * std::min(1.0, part);
    }
    return std::min(1.0, done / weightTotal);
}

std::int64_t ImportJob::bytesCopied() const
{
    return bytesCopied_ + (current != nullptr ? current->copied : 0);
}

// Must run exactly once for each source begun, whether it was refused, dropped or listed; that is
// what brings weightDone up to weightTotal.
void ImportJob::fileHandled()
{
    weightDone += static_cast<double>(sizes[nextSource - 1]) + fileStepWeight;
}

void ImportJob::cancel()
{
    cancelled_ = true;
}

double ImportJob::step()
{
    // The cancel is acted on between steps, so a block or a listing that has started is completed
    // first. Further calls find no current file and change nothing.
    if (cancelled_) {
        dropCurrent(importFailure(ImportProblem::cancelled));
        return progress();
    }
    if (current == nullptr) {
        if (nextSource < sources.size())
            beginFile();
    } else if (current->out != nullptr) {
        copyBlock();
    } else {
        listFile();
    }
    return progress();
}

void ImportJob::skip(const fs::path& source, ImportFailure why)
{
    why.file = source;
    // The console tells the cause the page tells.
    if (why.problem != ImportProblem::cancelled)
        consoleLine("Not imported: " + componentText(source) + ": " +
                    importFailureText(AppLocalizations::english(), why));
    // Both lists grow together, so the same index in each speaks of the same source.
    skipped_.push_back(source);
    failures_.push_back(std::move(why));
}

// A partial copy never stays behind: a record file in the folder that is not listed would be taken for one.
void ImportJob::dropCurrent(ImportFailure why)
{
    if (current == nullptr)
        return;
    // The paths are copied out because the reset below destroys the object that holds them.
    // References to *current held by a caller are dead after this call, which is why the callers
    // return at once.
    const fs::path temporary = current->temporary;
    const fs::path target = current->target;
    const fs::path source = current->source;
    // Bytes of a dropped copy still count, so bytesCopied() does not fall back when a file fails.
    bytesCopied_ += current->copied;
    current.reset(); // closes the files first
    std::error_code ignored;
    if (!temporary.empty())
        fs::remove(temporary, ignored);
    if (!target.empty())
        fs::remove(target, ignored);
    skip(source, std::move(why));
    fileHandled();
}

void ImportJob::beginFile()
{
    // Moved on before anything can fail, so a refused source is not tried again and nextSource - 1
    // names it for fileHandled().
    const fs::path source = sources[nextSource++];
    auto refuse = [&](ImportFailure why) {
        skip(source, std::move(why));
        fileHandled();
    };

    WavRecordReader reader;
    if (!reader.openWav(source)) {
        refuse(notRecord(reader.refusal()));
        return;
    }
    const std::string name = reader.name.empty() ? componentText(source.stem()) : reader.name;
    // Listed to the millisecond: the start as the recorder named the file where the header agrees, the end
    // after the frames (the header's times hold whole seconds).
    const LocalDateTime start =
        recordFileStart(componentText(source.filename()), reader.startTime).value_or(LocalDateTime::now());
    // For example, 72000 frames at 48000 per second last 72000 * 1000 / 48000 = 1500 milliseconds.
    const LocalDateTime stop = addMilliseconds(start, reader.frameCount() * 1000 / reader.sampleRate);
    RecordInfoPtr record = recordInfoOfFile(reader, name, start, stop, "");
    reader.closeWav();

    // The records folder is made by the first recording; an import may come before any.
    const fs::path folder = recordsFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        refuse(importFailure(ImportProblem::folder, error.value()));
        return;
    }
    // Kept local until both streams are open. An early return then closes what was opened and
    // leaves current null, so step() never meets a half-prepared file.
    auto opening = std::make_unique<Current>();
    opening->source = source;
    opening->record = record;
    opening->folder = folder;
    // The stored data file name must be text; a name that is not UTF-8 is copied under its replaced form.
    opening->fileName = fs::path(componentText(source.filename()));
    errno = 0;
    opening->in = std::fopen(source.c_str(), "rb");
    if (opening->in == nullptr) {
        WavRefusal gone;
        gone.problem = errno == ENOENT ? WavProblem::missing : WavProblem::unreadable;
        gone.errorNumber = errno;
        refuse(notRecord(gone));
        return;
    }
    std::string pattern = temporaryPattern(folder / opening->fileName);
    // mkstemp writes the chosen name into the pattern itself, so the temporary path can be taken
    // from it only after this call.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        refuse(importFailure(ImportProblem::copy, errno));
        return;
    }
    opening->temporary = pattern;
    opening->out = ::fdopen(fd, "wb");
    if (opening->out == nullptr) {
        // errno is saved before the close and the unlink can change it. The file is removed by
        // hand here because dropCurrent() handles only a file already held in current.
        const int why = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        refuse(importFailure(ImportProblem::copy, why));
        return;
    }
    // Asked again, as the file may have changed since the job was made. The value serves the
    // progress and the buffer size; the copy itself runs until the end of the file.
    std::error_code sizeError;
    const auto size = fs::file_size(source, sizeError);
    opening->size = sizeError ? 0 : static_cast<std::int64_t>(size);
    current = std::move(opening);
}

void ImportJob::copyBlock()
{
    Current& c = *current;
    // The extra byte lets a small file end in one step: 100000 bytes get a buffer of 100001, so
    // the first read comes back short and shows the end. The size is held between 64 KiB and
    // copyBlockBytes.
    if (c.buffer.empty()) // no larger than the file needs: most imports are small
        c.buffer.resize(std::clamp<std::size_t>(static_cast<std::size_t>(c.size) + 1, 65536,
                                                static_cast<std::size_t>(copyBlockBytes)));
    errno = 0;
    const std::size_t got = std::fread(c.buffer.data(), 1, c.buffer.size(), c.in);
    // A short read means either the end of the file or an error; only ferror tells them apart. EIO
    // stands in where the library left errno at 0.
    if (got < c.buffer.size() && std::ferror(c.in) != 0) {
        WavRefusal unreadable;
        unreadable.problem = WavProblem::unreadable;
        unreadable.errorNumber = errno != 0 ? errno : EIO;
        dropCurrent(notRecord(unreadable));
        return;
    }
    errno = 0;
    if (got > 0 && std::fwrite(c.buffer.data(), 1, got, c.out) != got) {
        dropCurrent(importFailure(ImportProblem::copy, errno != 0 ? errno : EIO));
        return;
    }
    c.copied += static_cast<std::int64_t>(got);
    // A full buffer says that more may follow. A file that ends exactly on a block boundary takes
    // one further step, which reads 0 bytes and then closes the copy.
    if (got == c.buffer.size())
        return;
    std::fclose(c.in);
    c.in = nullptr;
    // On the disk before it is listed: a list that names a file the disk lost would be a lie.
    errno = 0;
    int writeError = 0;
    // The order matters: the flush hands the buffered bytes to the system before the sync can put
    // them on the disk. The mode is set because mkstemp creates a file that only its owner may
    // read.
    if (std::fflush(c.out) != 0 || ::fchmod(fileno(c.out), 0644) != 0 || !syncFile(fileno(c.out)))
        writeError = errno != 0 ? errno : EIO;
    // The close comes first in the condition so that it happens even after an earlier error, whose
    // number is then kept.
    if (std::fclose(c.out) != 0 && writeError == 0)
        writeError = errno != 0 ? errno : EIO;
    // Cleared before a possible dropCurrent(), whose reset would otherwise close the stream a
    // second time.
    c.out = nullptr;
    if (writeError != 0) {
        dropCurrent(importFailure(ImportProblem::copy, writeError));
        return;
    }
    c.size = c.copied; // the copy is complete whatever the size said at the start
}

void ImportJob::placeCopy()
{
    Current& c = *current;
    errno = 0;
    c.target = renameToFreeName(c.temporary, c.folder, c.fileName);
    if (c.target.empty()) {
        dropCurrent(importFailure(ImportProblem::copy, errno != 0 ? errno : EIO));
        return;
    }
    // From here on the copy exists under the target name, and a later dropCurrent() removes that
    // one. The folder is synced so that the rename itself reaches the disk.
    c.temporary.clear();
    syncFolder(c.folder);
}

void ImportJob::listFile()
{
    placeCopy();
    // placeCopy() reports its failure by dropping the file, so a null current means that the
    // source has already been accounted for.
    if (current == nullptr)
        return;
    Current& c = *current;
    // Just the file name is stored, and only now, since the rename may have given a numbered name.
    c.record->dataFile = componentText(c.target.filename());
    bool saved = false;
    ImportFailure why = importFailure(ImportProblem::listing);
    try {
        const WriteOutcome outcome = store.addRecord(c.record);
        saved = outcome.written();
        if (!saved) {
            why.errorNumber = outcome.failure().errorNumber();
            why.detail = outcome.failure().what();
        }
    } catch (const DataFolderError&) {
        // Left to the caller rather than recorded against the file. The file is still current, so
        // destroying the job removes the copy already put in place.
        throw;
    } catch (const std::exception& e) {
        why.errorNumber = errorNumberOf(e);
        why.detail = e.what();
    }
    if (!saved) {
        dropCurrent(std::move(why));
        return;
    }
    imported_.push_back(c.record);
    bytesCopied_ += c.copied;
    fileHandled();
    // Last, because c refers to the object destroyed here.
    current.reset();
}

RecordInfoPtr importWavFile(RecordStore& store, const fs::path& source)
{
    ImportJob job(store, {source});
    while (!job.finished())
        job.step();
    return job.imported().empty() ? nullptr : job.imported().front();
}

// --- extraction -----------------------------------------------------------------------------------------

ExtractJob::ExtractJob(WavRecordReader& input, fs::path from, fs::path to, std::int64_t first, std::int64_t end)
    : reader(input), source(std::move(from)), destination(std::move(to)), startFrame(first), endFrame(end),
      position(first)
{}

// Covers a job given up midway, for instance when an exception leaves its loop: the reader is
// closed and the unfinished destination removed.
ExtractJob::~ExtractJob()
{
    if (state != State::Done)
        fail("abandoned");
}

JobStatus ExtractJob::outcome() const
{
    if (state != State::Done)
        return JobStatus::Running;
    if (succeeded_)
        return JobStatus::Done;
    // Cancellation is recognised by the error text, so it must stay the same as the one step()
    // passes to fail().
    return error_ == "cancelled" ? JobStatus::Cancelled : JobStatus::Failed;
}

double ExtractJob::progress() const
{
    if (state == State::Done)
        return 1.0;
    // Also keeps the division below from a zero divisor when the range holds no data. With a range
    // from 1000 to 5000 and the position at 3000, the result is 0.5.
    if (state == State::Start || lastFrame <= startFrame)
        return 0.0;
    return static_cast<double>(position - startFrame) / static_cast<double>(lastFrame - startFrame);
}

double ExtractJob::step()
{
    if (state == State::Done)
        return 1.0;
    if (cancelled_) {
        fail("cancelled");
        return progress();
    }
    // open() and finish() report expected problems through fail() themselves; exceptions from the
    // reader or the writer end up there too, with their error number.
    try {
        if (state == State::Start)
            open();
        else if (position < lastFrame)
            copyBlock();
        else
            finish();
    } catch (const std::exception& e) {
        fail(e.what(), errorNumberOf(e));
    }
    return progress();
}

void ExtractJob::open()
{
    if (startFrame < 0 || startFrame >= endFrame) {
        fail("an empty range");
        return;
    }
    if (!reader.openWav(source)) {
        refusal_ = reader.refusal();
        fail("the source does not read: " + wavRefusalText(AppLocalizations::english(), refusal_));
        return;
    }
    // Created here and only here, so that an existing file is never overwritten; the writer then fills it.
    errno = 0;
    std::FILE* made = std::fopen(destination.c_str(), "wbx");
    if (made == nullptr) {
        const int why = errno;
        fail("cannot create the destination: " + errnoText(), why);
        return;
    }
    std::fclose(made);
    // Set only after this job has made the file. fail() deletes the destination on this flag
    // alone, so a file that was already there and made the exclusive open fail is left untouched.
    created = true;

    writer = std::make_unique<WavRecordWriter>();
    writer->channels = reader.channels;
    writer->sampleRate = reader.sampleRate;
    writer->bitsPerSample = reader.bitsPerSample;
    writer->sensorModel = reader.sensorModel;
    writer->descriptor = reader.descriptor;
    writer->calibrations = reader.calibrations;
    writer->createWav(destination);
    // Past the end of the data there are only empty blocks to ask for.
    lastFrame = std::min(endFrame, std::max(startFrame, reader.frameCount()));
    // A file of many channels gets shorter blocks, so that the buffer stays within a few MiB.
    block = std::max<std::int64_t>(1, std::min(blockFrames, maxBlockSamples / reader.channels));
    // A short range needs no full block: 1000 frames get a block of 1000. The lower bound of 1
    // keeps the buffer from being empty when the range lies past the data.
    block = std::min(block, std::max<std::int64_t>(1, lastFrame - startFrame));
    buffer.assign(static_cast<std::size_t>(block * reader.channels), 0);
    state = State::Copying;
}

void ExtractJob::copyBlock()
{
    // The last block is cut to what remains. A read that returns fewer frames than this is an
    // error, since lastFrame already lies within the data.
    const std::int64_t count = std::min(block, lastFrame - position);
    const std::int64_t n = reader.readRawFrames(buffer, position, count);
    if (n != count)
        throw FileError("the source could not be read at frame " + std::to_string(position + n));
    writer->writeWavSamples(buffer, n * reader.channels);
    written += n;
    position += count;
}

void ExtractJob::finish()
{
    // Reached with nothing written when the range starts at or after the end of the data: from
    // frame 5000 of a 3000-frame file, lastFrame equals startFrame and no block is copied.
    if (written == 0) {
        fail("no frame in the range");
        return;
    }
    writer->finishWav();
    writer.reset();
    reader.closeWav();
    // Set only after finishWav() has returned; if it throws, step() calls fail() and the
    // destination is removed.
    succeeded_ = true;
    state = State::Done;
}

std::string ExtractJob::failureCause(const AppLocalizations& l) const
{
    // From the most specific cause to the least: a refusal of the source, then a system error
    // number, then the untranslated text.
    if (refusal_.problem != WavProblem::none)
        return wavRefusalText(l, refusal_);
    if (errorNumber_ != 0)
        return systemCauseText(l, errorNumber_);
    return error_;
}

void ExtractJob::fail(const std::string& why, int errorNumber)
{
    error_ = why;
    if (errorNumber_ == 0)
        errorNumber_ = errorNumber;
    // The writer is closed before the destination is removed, so that it no longer works on the
    // file.
    if (writer != nullptr) {
        writer->closeWav();
        writer.reset();
    }
    reader.closeWav();
    if (created) {
        std::error_code ignored;
        fs::remove(destination, ignored);
        created = false;
    }
    if (why != "cancelled" && why != "abandoned")
        consoleLine("Extraction into " + componentText(destination) + " failed: " + why);
    succeeded_ = false;
    state = State::Done;
}

void extractRange(WavRecordReader& reader, const fs::path& source, const fs::path& destination, std::int64_t startFrame,
                  std::int64_t endFrame, const std::function<bool()>& isCancelled,
                  const std::function<void(bool)>& done)
{
    bool ok = false;
    // The job lives inside the try block, so its cleanup is over before done is called. An
    // exception from isCancelled also ends here, and done then receives false.
    try {
        ExtractJob job(reader, source, destination, startFrame, endFrame);
        while (!job.finished()) {
            if (isCancelled && isCancelled())
                job.cancel();
            job.step();
        }
        ok = job.succeeded();
    } catch (const std::exception& e) {
        consoleLine(std::string("Extraction failed: ") + e.what());
        ok = false;
    }
    if (done)
        done(ok);
}

std::optional<WavRefusal> recordFileRefusal(const RecordInfo& record)
{
    // The listed rate and channel count are checked first, without opening the file.
    if (auto shape = recordShapeRefusal(record.freq, record.chs))
        return shape;
    WavRecordReader reader;
    if (!reader.openWav(resolveRecordPath(record.dataFile)))
        return reader.refusal();
    return std::nullopt;
}

// --- rename ---------------------------------------------------------------------------------------------

WriteOutcome renameRecord(RecordStore& store, RecordInfo& record, const std::string& newName)
{
    store.ensureRecordsLoaded();
    const fs::path dataFile(record.dataFile);
    const fs::path folder = recordsFolder();
    const fs::path oldPath = dataFile.is_absolute() ? dataFile : folder / dataFile;
    const std::string oldFileName = dataFile.filename().string();
    // The extension starts at the first dot: "a.b.wav" renamed to "Test" becomes "Test.b.wav".
    // Without a dot, or with a leading one, the file is not moved and only the record's name
    // changes.
    const std::size_t dot = oldFileName.find('.');
    const std::string oldName = record.name;
    const std::string oldDataFile = record.dataFile;
    fs::path moved;
    if (dot != std::string::npos && dot > 0) {
        const std::string extension = oldFileName.substr(dot);
        // Room for the extension and a counter within the file system's 255 bytes.
        const std::size_t room = extension.size() + 6 < 255 ? 255 - extension.size() - 6 : 1;
        // For ".wav" the base may take 255 - 4 - 6 = 245 bytes. The size test above keeps the
        // unsigned subtraction from wrapping for a very long extension.
        const std::string base = sanitizeFileName(newName, room);
        std::string fileName = base + extension;
        for (int n = 2; fs::exists(folder / fileName); ++n)
            fileName = base + std::to_string(n) + extension;
        std::error_code error;
        fs::rename(oldPath, folder / fileName, error);
        // Thrown before the record is touched, so its name and data file are still the old ones.
        if (error)
            throw FileError("Cannot rename " + componentText(oldPath) + ": " + error.message(), error.value());
        // Relative to the records folder from now on, even if the old path was absolute.
        record.dataFile = fileName;
        moved = folder / fileName;
    }
    record.name = newName;
    WriteOutcome saved = store.saveRecords();
    if (saved)
        return saved;
    // The list on disk still names the old file: so must the record and its file.
    record.name = oldName;
    record.dataFile = oldDataFile;
    // An empty path means that no file was moved, so there is nothing to move back.
    if (!moved.empty()) {
        std::error_code error;
        fs::rename(moved, oldPath, error);
    }
    return saved;
}

// --- show in folder -------------------------------------------------------------------------------------

ShareResult shareRecordFile(FolderOpener& opener, const fs::path& path, std::string_view)
{
    ShareResult result;
    result.status = opener.showInFolder(path) ? ShareFileRFlag::Success : ShareFileRFlag::PlatformUnsupport;
    return result;
}

} // namespace sonvarex
