#include "engine/record/RecordFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <system_error>

#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "model/Console.h"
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

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// The text of a path component as UTF-8, bad bytes replaced.
std::string componentText(const fs::path& part)
{
    return toValidUtf8(part.string());
}

std::string errnoText()
{
    return std::strerror(errno);
}

} // namespace

LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds)
{
    const std::int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    std::int64_t ms = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond + milliseconds;
    std::int64_t dayOf = ms / 86400000;
    ms %= 86400000;
    if (ms < 0) {
        ms += 86400000;
        --dayOf;
    }
    LocalDateTime out;
    civilFromDays(dayOf, out.year, out.month, out.day);
    out.hour = static_cast<int>(ms / 3600000);
    out.minute = static_cast<int>(ms / 60000 % 60);
    out.second = static_cast<int>(ms / 1000 % 60);
    out.millisecond = static_cast<int>(ms % 1000);
    out.microsecond = t.microsecond;
    return out;
}

RecordInfoPtr recordInfoOfFile(const WavRecordReader& reader, std::string name, const LocalDateTime& start,
                               const LocalDateTime& stop, std::string dataFile)
{
    auto record = std::make_shared<RecordInfo>();
    std::vector<TransducerLink> links;
    if (reader.calibrations) {
        links = *reader.calibrations;
    } else {
        for (const DigitalSensitivity& s : reader.inputSensitivities)
            links.push_back(TransducerLink{static_cast<double>(s.count) / s.value, "", s.unit, nullptr});
    }
    initRecordInfo(*record, std::move(name), start, stop, std::move(dataFile), reader.sensorName, reader.sensorId,
                   reader.sampleRate, reader.channels, sampleFormatOfBits(reader.bitsPerSample).value_or(SampleFormat::PCM16),
                   reader.inputSensitivities, std::move(links), {});
    return record;
}

// --- import ---------------------------------------------------------------------------------------------

struct ImportJob::Current {
    fs::path source;
    fs::path target;
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::int64_t size = 0;
    std::int64_t copied = 0;
    RecordInfoPtr record;
    std::vector<char> buffer;

    ~Current()
    {
        if (in != nullptr)
            std::fclose(in);
        if (out != nullptr)
            std::fclose(out);
    }
};

ImportJob::ImportJob(RecordStore& store, std::vector<fs::path> sources) : store_(store), sources_(std::move(sources))
{
    for (const fs::path& source : sources_) {
        std::error_code error;
        const auto size = fs::file_size(source, error);
        sizes_.push_back(error ? 0 : static_cast<std::int64_t>(size));
        bytesToCopy_ += sizes_.back();
        weightTotal_ += static_cast<double>(sizes_.back()) + fileStepWeight;
    }
}

ImportJob::~ImportJob()
{
    dropCurrent();
}

bool ImportJob::finished() const
{
    return cancelled_ || (current_ == nullptr && next_ >= sources_.size());
}

double ImportJob::progress() const
{
    if (sources_.empty() || (finished() && !cancelled_))
        return 1.0;
    double done = weightDone_;
    if (current_ != nullptr) {
        // Within the file's own weight, whatever its size turns out to be: the listing step is still to come.
        const double weight = static_cast<double>(sizes_[next_ - 1]) + fileStepWeight;
        const double part = current_->size > 0 ? static_cast<double>(current_->copied) / current_->size : 0.0;
        done += weight * 0.99 * std::min(1.0, part);
    }
    return std::min(1.0, done / weightTotal_);
}

std::int64_t ImportJob::bytesCopied() const
{
    return bytesCopied_ + (current_ != nullptr ? current_->copied : 0);
}

void ImportJob::fileHandled()
{
    weightDone_ += static_cast<double>(sizes_[next_ - 1]) + fileStepWeight;
}

void ImportJob::cancel()
{
    cancelled_ = true;
}

double ImportJob::step()
{
    if (cancelled_) {
        dropCurrent();
        return progress();
    }
    if (current_ == nullptr) {
        if (next_ < sources_.size())
            beginFile();
    } else if (current_->out != nullptr) {
        copyBlock();
    } else {
        listFile();
    }
    return progress();
}

// A partial copy never stays behind: a record file in the folder that is not listed would be taken for one.
void ImportJob::dropCurrent()
{
    if (current_ == nullptr)
        return;
    const fs::path target = current_->target;
    const fs::path source = current_->source;
    bytesCopied_ += current_->copied;
    current_.reset(); // closes the files first
    if (!target.empty()) {
        std::error_code ignored;
        fs::remove(target, ignored);
    }
    skipped_.push_back(source);
    fileHandled();
}

void ImportJob::beginFile()
{
    const fs::path source = sources_[next_++];
    auto skip = [&](const std::string& why) {
        consoleLine("Not imported: " + componentText(source) + (why.empty() ? "" : ": " + why));
        skipped_.push_back(source);
        fileHandled();
    };

    WavRecordReader reader;
    if (!reader.openWav(source)) {
        skip("not a PCM WAV file");
        return;
    }
    const auto format = sampleFormatOfBits(reader.bitsPerSample);
    if (!format) {
        skip("");
        return;
    }
    const std::string name = reader.name.empty() ? componentText(source.stem()) : reader.name;
    const LocalDateTime start = reader.startTime.value_or(LocalDateTime::now());
    const LocalDateTime stop =
        reader.endTime.value_or(addMilliseconds(start, reader.frameCount() * 1000 / reader.sampleRate));
    RecordInfoPtr record = recordInfoOfFile(reader, name, start, stop, "");
    reader.closeWav();

    // The records folder is made by the first recording; an import may come before any.
    const fs::path folder = recordsFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        skip(error.message());
        return;
    }
    // The stored data file name must be text; a name that is not UTF-8 is copied under its replaced form.
    const fs::path fileName(componentText(source.filename()));
    fs::path target;
    try {
        target = freeRecordFileName(folder, fileName);
    } catch (const fs::filesystem_error& e) {
        skip(e.what());
        return;
    }

    auto current = std::make_unique<Current>();
    current->source = source;
    current->record = record;
    current->in = std::fopen(source.c_str(), "rb");
    if (current->in == nullptr) {
        skip(errnoText());
        return;
    }
    // "x": never over a file that appeared after the name was chosen.
    current->out = std::fopen(target.c_str(), "wbx");
    if (current->out == nullptr) {
        skip(errnoText());
        return;
    }
    current->target = target;
    // A copy under way is no interrupted recording, whatever its name.
    if (::flock(fileno(current->out), LOCK_EX | LOCK_NB) != 0) {
        // Without locks only that hint is lost.
    }
    std::error_code sizeError;
    const auto size = fs::file_size(source, sizeError);
    current->size = sizeError ? 0 : static_cast<std::int64_t>(size);
    current_ = std::move(current);
}

void ImportJob::copyBlock()
{
    Current& c = *current_;
    if (c.buffer.empty()) // no larger than the file needs: most imports are small
        c.buffer.resize(std::clamp<std::size_t>(static_cast<std::size_t>(c.size) + 1, 65536,
                                                static_cast<std::size_t>(copyBlockBytes)));
    const std::size_t got = std::fread(c.buffer.data(), 1, c.buffer.size(), c.in);
    if (got > 0 && std::fwrite(c.buffer.data(), 1, got, c.out) != got) {
        consoleLine("Not imported: " + componentText(c.source) + ": " + errnoText());
        dropCurrent();
        return;
    }
    c.copied += static_cast<std::int64_t>(got);
    if (got == c.buffer.size())
        return;
    const bool readFailed = std::ferror(c.in) != 0;
    std::fclose(c.in);
    c.in = nullptr;
    const bool writeFailed = std::fclose(c.out) != 0;
    c.out = nullptr;
    if (readFailed || writeFailed) {
        consoleLine("Not imported: " + componentText(c.source) + ": the copy failed");
        dropCurrent();
        return;
    }
    c.size = c.copied; // the copy is complete whatever the size said at the start
}

void ImportJob::listFile()
{
    Current& c = *current_;
    c.record->dataFile = componentText(c.target.filename());
    bool saved = false;
    try {
        saved = store_.addRecord(c.record).written();
    } catch (const DataFolderError&) {
        throw;
    } catch (const std::exception& e) {
        consoleLine(std::string("Not imported, the records list failed: ") + e.what());
    }
    if (!saved) {
        dropCurrent();
        return;
    }
    imported_.push_back(c.record);
    bytesCopied_ += c.copied;
    fileHandled();
    current_.reset();
}

RecordInfoPtr importWavFile(RecordStore& store, const fs::path& source)
{
    ImportJob job(store, {source});
    while (!job.finished())
        job.step();
    return job.imported().empty() ? nullptr : job.imported().front();
}

// --- extraction -----------------------------------------------------------------------------------------

ExtractJob::ExtractJob(WavRecordReader& reader, fs::path source, fs::path destination, std::int64_t startFrame,
                       std::int64_t endFrame)
    : reader_(reader), source_(std::move(source)), destination_(std::move(destination)), startFrame_(startFrame),
      endFrame_(endFrame), position_(startFrame)
{}

ExtractJob::~ExtractJob()
{
    if (state_ != State::Done)
        fail("abandoned");
}

double ExtractJob::progress() const
{
    if (state_ == State::Done)
        return 1.0;
    if (state_ == State::Start || lastFrame_ <= startFrame_)
        return 0.0;
    return static_cast<double>(position_ - startFrame_) / static_cast<double>(lastFrame_ - startFrame_);
}

double ExtractJob::step()
{
    if (state_ == State::Done)
        return 1.0;
    if (cancelled_) {
        fail("cancelled");
        return progress();
    }
    try {
        if (state_ == State::Start)
            open();
        else if (position_ < lastFrame_)
            copyBlock();
        else
            finish();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return progress();
}

void ExtractJob::open()
{
    if (startFrame_ < 0 || startFrame_ >= endFrame_) {
        fail("an empty range");
        return;
    }
    if (!reader_.openWav(source_)) {
        fail("the source is not a record file");
        return;
    }
    // Created here and only here, so that an existing file is never overwritten; the writer then fills it.
    std::FILE* created = std::fopen(destination_.c_str(), "wbx");
    if (created == nullptr) {
        fail("cannot create the destination: " + errnoText());
        return;
    }
    std::fclose(created);
    created_ = true;

    writer_ = std::make_unique<WavRecordWriter>();
    writer_->channels = reader_.channels;
    writer_->sampleRate = reader_.sampleRate;
    writer_->bitsPerSample = reader_.bitsPerSample;
    writer_->sensorModel = reader_.sensorModel;
    writer_->descriptor = reader_.descriptor;
    writer_->calibrations = reader_.calibrations;
    writer_->createWav(destination_);
    // Past the end of the data there are only empty blocks to ask for.
    lastFrame_ = std::min(endFrame_, std::max(startFrame_, reader_.frameCount()));
    // A file of many channels gets shorter blocks, so that the buffer stays within a few MiB.
    block_ = std::max<std::int64_t>(1, std::min(blockFrames, maxBlockSamples / reader_.channels));
    block_ = std::min(block_, std::max<std::int64_t>(1, lastFrame_ - startFrame_));
    buffer_.assign(static_cast<std::size_t>(block_ * reader_.channels), 0);
    state_ = State::Copying;
}

void ExtractJob::copyBlock()
{
    const std::int64_t block = std::min(block_, lastFrame_ - position_);
    const std::int64_t n = reader_.readRawFrames(buffer_, position_, block);
    if (n != block)
        throw FileError("the source could not be read at frame " + std::to_string(position_ + n));
    writer_->writeWavSamples(buffer_, n * reader_.channels);
    written_ += n;
    position_ += block;
}

void ExtractJob::finish()
{
    if (written_ == 0) {
        fail("no frame in the range");
        return;
    }
    writer_->finishWav();
    writer_.reset();
    reader_.closeWav();
    succeeded_ = true;
    state_ = State::Done;
}

void ExtractJob::fail(const std::string& why)
{
    error_ = why;
    if (writer_ != nullptr) {
        writer_->closeWav();
        writer_.reset();
    }
    reader_.closeWav();
    if (created_) {
        std::error_code ignored;
        fs::remove(destination_, ignored);
        created_ = false;
    }
    if (why != "cancelled" && why != "abandoned")
        consoleLine("Extraction into " + componentText(destination_) + " failed: " + why);
    succeeded_ = false;
    state_ = State::Done;
}

void extractRange(WavRecordReader& reader, const fs::path& source, const fs::path& destination, std::int64_t startFrame,
                  std::int64_t endFrame, const std::function<bool()>& isCancelled,
                  const std::function<void(bool)>& done)
{
    bool ok = false;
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

// --- rename ---------------------------------------------------------------------------------------------

bool renameRecord(RecordStore& store, RecordInfo& record, const std::string& newName)
{
    store.ensureRecordsLoaded();
    const fs::path dataFile(record.dataFile);
    const fs::path folder = recordsFolder();
    const fs::path oldPath = dataFile.is_absolute() ? dataFile : folder / dataFile;
    const std::string oldFileName = dataFile.filename().string();
    const std::size_t dot = oldFileName.find('.');
    const std::string oldName = record.name;
    const std::string oldDataFile = record.dataFile;
    fs::path moved;
    if (dot != std::string::npos && dot > 0) {
        const std::string extension = oldFileName.substr(dot);
        // Room for the extension and a counter within the file system's 255 bytes.
        const std::size_t room = extension.size() + 6 < 255 ? 255 - extension.size() - 6 : 1;
        const std::string base = sanitizeFileName(newName, room);
        std::string fileName = base + extension;
        for (int n = 2; fs::exists(folder / fileName); ++n)
            fileName = base + std::to_string(n) + extension;
        std::error_code error;
        fs::rename(oldPath, folder / fileName, error);
        if (error)
            throw FileError("Cannot rename " + componentText(oldPath) + ": " + error.message());
        record.dataFile = fileName;
        moved = folder / fileName;
    }
    record.name = newName;
    if (store.saveRecords())
        return true;
    // The list on disk still names the old file: so must the record and its file.
    record.name = oldName;
    record.dataFile = oldDataFile;
    if (!moved.empty()) {
        std::error_code error;
        fs::rename(moved, oldPath, error);
    }
    return false;
}

// --- show in folder -------------------------------------------------------------------------------------

ShareResult shareRecordFile(FolderOpener& opener, const fs::path& path, std::string_view)
{
    ShareResult result;
    result.status = opener.showInFolder(path) ? ShareFileRFlag::Success : ShareFileRFlag::PlatformUnsupport;
    return result;
}

} // namespace sonvarex
