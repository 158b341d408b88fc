#include "engine/record/RecordRecovery.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "engine/record/WavRecordWriter.h"
#include "model/Console.h"
#include "storage/DataFolder.h"
#include "storage/RecordStore.h"

namespace sonvarex {

namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pieces of a recorder file name: the start milliseconds, and whether the end is missing (a temporary file).
struct RecorderName {
    std::int64_t startMs = 0;
    bool temporary = false;
};

std::optional<RecorderName> recorderName(const std::string& fileName)
{
    constexpr std::string_view extension = ".wav";
    if (fileName.size() <= extension.size() || !fileName.ends_with(extension))
        return std::nullopt;
    const std::string_view stem = std::string_view(fileName).substr(0, fileName.size() - extension.size());
    const std::size_t dash = stem.find('-');
    if (dash == std::string_view::npos || !allDigits(stem.substr(0, dash)))
        return std::nullopt;
    std::string_view rest = stem.substr(dash + 1);
    const std::size_t second = rest.find('-');
    const std::string_view end = rest.substr(0, second);
    if (!end.empty() && !allDigits(end))
        return std::nullopt;
    if (second != std::string_view::npos && !allDigits(rest.substr(second + 1)))
        return std::nullopt;
    RecorderName name;
    name.temporary = end.empty();
    const std::string_view start = stem.substr(0, dash);
    if (std::from_chars(start.data(), start.data() + start.size(), name.startMs).ec != std::errc())
        return std::nullopt;
    return name;
}

void keepDamaged(RecordRecovery& result, const fs::path& file, const std::string& why)
{
    consoleLine("Kept the damaged recording " + file.string() + " in the records folder: " + why);
    result.damaged.push_back(file);
}

void adoptFile(RecordStore& store, const fs::path& file, const RecorderName& fileName, RecordRecovery& result)
{
    WavRecordReader reader;
    const bool opened = fileName.temporary ? reader.openUnfinishedWav(file) : reader.openWav(file);
    if (!opened) {
        keepDamaged(result, file, wavRefusalText(AppLocalizations::english(), reader.refusal()));
        return;
    }
    const std::int64_t frames = reader.frameCount();
    if (frames == 0) {
        // Killed before its first frame (waiting for its trigger): its stop would have removed it too.
        reader.closeWav();
        std::error_code ec;
        fs::remove(file, ec);
        consoleLine("Removed the interrupted recording " + file.string() + ", which holds no frame");
        return;
    }
    const LocalDateTime named = LocalDateTime::fromEpochMilliseconds(fileName.startMs);
    const LocalDateTime start = recordFileStart(file.filename().string(), reader.startTime).value_or(named);
    const std::int64_t lengthMs = frames * 1000 / reader.sampleRate;
    const LocalDateTime stop = addMilliseconds(start, lengthMs);
    const std::string name = reader.name.empty() ? file.stem().string() : reader.name;

    fs::path listedFile = file;
    if (fileName.temporary) {
        WavRecordWriter writer;
        writer.name = reader.name;
        writer.sensorName = reader.sensorName;
        writer.sensorId = reader.sensorId;
        writer.startTime = start;
        writer.endTime = stop;
        writer.channels = reader.channels;
        writer.sampleRate = reader.sampleRate;
        writer.bitsPerSample = reader.bitsPerSample;
        writer.sensorModel = reader.sensorModel;
        writer.descriptor = reader.descriptor;
        writer.calibrations = reader.calibrations;
        writer.path = file;
        writer.bytesWritten = frames * reader.blockAlign;
        if (writer.headerSize() != reader.dataOffset) {
            keepDamaged(result, file, "its header is not one this program writes");
            return;
        }
        reader.closeWav();
        const std::int64_t startMs = fileName.startMs + microsecondsBetween(named, start) / 1000;
        const fs::path finalPath = freeRecordFileName(
            file.parent_path(), std::to_string(startMs) + "-" + std::to_string(startMs + lengthMs) + ".wav");
        try {
            writer.finishWav();
            fs::rename(file, finalPath);
        } catch (const std::exception& e) {
            keepDamaged(result, file, std::string("it could not be finished: ") + e.what());
            return;
        }
        listedFile = finalPath;
    }
    RecordInfoPtr record = recordInfoOfFile(reader, name, start, stop, listedFile.filename().string());
    reader.closeWav();
    // The recorder counts a recording at its stop, which this one never reached or whose list was never saved.
    store.incrementRecordCounter();
    result.adopted.push_back(record);
    if (!fileName.temporary) {
        result.stoppedCleanly.push_back(record);
        consoleLine("Listed the stopped recording " + file.string() + " as \"" + name + "\"");
        return;
    }
    consoleLine("Recovered the interrupted recording " + file.string() + " as \"" + name + "\"");
}

} // namespace

bool isRecorderFileName(const std::string& fileName)
{
    return recorderName(fileName).has_value();
}

std::optional<LocalDateTime> recordFileStart(const std::string& fileName,
                                             const std::optional<LocalDateTime>& headerStart)
{
    const auto name = recorderName(fileName);
    if (!name)
        return headerStart;
    const LocalDateTime named = LocalDateTime::fromEpochMilliseconds(name->startMs);
    if (!headerStart)
        return named;
    LocalDateTime second = named;
    second.millisecond = 0;
    second.microsecond = 0;
    LocalDateTime header = *headerStart;
    header.millisecond = 0;
    header.microsecond = 0;
    return microsecondsBetween(header, second) == 0 ? named : *headerStart;
}

RecordRecovery adoptInterruptedRecordings(RecordStore& store)
{
    RecordRecovery result;
    if (store.heldRecords().empty()) {
        bool read = false;
        try {
            read = store.loadOrSaveRecords(true);
        } catch (const DataFolderError&) {
            throw;
        } catch (const std::exception& e) {
            consoleLine(std::string("Interrupted recordings not looked for: ") + e.what());
            return result;
        }
        if (!read && (store.damagedFile.isDamaged() || !store.damagedFile.keptAs().empty())) {
            consoleLine("Interrupted recordings not looked for: records.json does not read");
            return result;
        }
    }
    const fs::path folder = recordsFolder();
    std::set<fs::path> listed;
    for (const RecordInfoPtr& record : store.heldRecords())
        listed.insert(resolveRecordPath(record->dataFile).lexically_normal());

    std::vector<std::pair<fs::path, RecorderName>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const auto name = recorderName(it->path().filename().string());
        if (name && listed.count(it->path().lexically_normal()) == 0)
            found.emplace_back(it->path(), *name);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [file, name] : found) {
        // The recording under way, here or in another process, is not interrupted.
        if (isBeingWritten(file))
            continue;
        try {
            adoptFile(store, file, name, result);
        } catch (const std::exception& e) {
            keepDamaged(result, file, e.what());
        }
    }
    if (!result.adopted.empty()) {
        try {
            const WriteOutcome outcome = store.adoptRecords(result.adopted);
            result.listSaved = outcome.written();
            if (!result.listSaved)
                result.listFailure = outcome.failure();
        } catch (const std::exception& e) {
            consoleLine(std::string("records.json not written: ") + e.what());
            result.listSaved = false;
            result.listFailure = CausedError(e.what(), errorNumberOf(e));
        }
    }
    return result;
}

std::optional<std::string> recoveredRecordingsMessage(const AppLocalizations& localizations,
                                                      const RecordRecovery& recovery)
{
    const std::size_t stopped = recovery.stoppedCleanly.size();
    const std::size_t interrupted = recovery.adopted.size() - stopped;
    if (interrupted == 0 && stopped == 0)
        return std::nullopt;
    std::string message;
    if (interrupted > 0) {
        const std::string count = std::to_string(interrupted);
        message = localized(localizations,
                            interrupted == 1 ? std::string("1 interrupted recording was recovered.")
                                             : count + " interrupted recordings were recovered.",
                            "已恢复 " + count + " 个中断的录制。");
    }
    if (stopped > 0) {
        const std::string count = std::to_string(stopped);
        if (!message.empty())
            message += localized(localizations, " ", "");
        message += localized(localizations,
                             stopped == 1 ? std::string("1 stopped recording that was not listed is listed now.")
                                          : count + " stopped recordings that were not listed are listed now.",
                             "已列出 " + count + " 个已停止但未列入列表的录制。");
    }
    return message;
}

} // namespace sonvarex
