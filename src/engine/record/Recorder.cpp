#include "engine/record/Recorder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/RecordIndexes.h"
#include "engine/analysis/TriggerEvaluation.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordWriter.h"
#include "model/Console.h"
#include "model/FailureCause.h"
#include "model/RecordInfo.h"
#include "model/TextUtilities.h"
#include "model/Trigger.h"
#include "storage/RecordStore.h"

namespace fs = std::filesystem;

namespace sonvarex {
namespace {

// The earliest delay a trigger may have: the editor offers no earlier one and the readers refuse it.
constexpr std::int64_t kMostNegativeEditorDelayMs = -std::int64_t{minTriggerDelay};
// How late the resampler may deliver, on top of the trigger's own delay: it holds back up to about 1300
// output samples, over a second at the lowest analysis rates, plus its block of 1/8 s.
constexpr std::int64_t kProcessingLagMs = 2500;

int bitsOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::PCM8:
        return 8;
    case SampleFormat::PCM16:
        return 16;
    case SampleFormat::PCM24:
        return 24;
    case SampleFormat::PCM32:
        return 32;
    }
    return 16;
}

// Rounded down, also for a frame before now: a start moved up by a fraction would shorten the listed length.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t epochMillisecondsOf(std::int64_t nowMs, std::int64_t frameOffset, int rate)
{
    return nowMs + floorDiv(frameOffset * 1000, rate);
}

const SlopeTrigger* asSlope(const Trigger& trigger)
{
    return trigger.kind() == TriggerType::slope ? static_cast<const SlopeTrigger*>(&trigger) : nullptr;
}

// Where a trigger fires, as a recording frame: the first position found on the processed stream of the
// reference input, taken back over the stream's lag to the raw frame where the signal crossed, plus the
// trigger's delay. Only samples from the raw frame feedFrom on are examined (-1: the whole list); only
// frames after notBefore count. -1 when it does not fire.
std::int64_t triggerFrame(Trigger& trigger, int refInput, const DecodedBlock& lists, const BlockTiming& timing,
                          const std::vector<double>& lastSamples, int recordRate, int analysisRate, std::int64_t origin,
                          std::int64_t feedFrom, std::int64_t notBefore)
{
    if (refInput < 0 || static_cast<std::size_t>(refInput) >= lists.size() || recordRate <= 0 || analysisRate <= 0)
        return -1;
    const auto j = static_cast<std::size_t>(refInput);
    const std::vector<double>& list = lists[j];
    if (list.empty())
        return -1;
    const std::int64_t base = j < timing.firstSample.size() ? timing.firstSample[j] : 0;
    const double lag = j < timing.latency.size() ? timing.latency[j] : 0.0;
    const auto length = static_cast<std::int64_t>(list.size());
    const double ratio = static_cast<double>(analysisRate) / recordRate;

    std::int64_t offset = 0;
    if (feedFrom >= 0) {
        const auto first =
            static_cast<std::int64_t>(std::ceil(static_cast<double>(feedFrom + origin) * ratio + lag - 1e-9));
        offset = std::max<std::int64_t>(0, first - base);
        if (offset >= length)
            return -1;
    }
    const std::span<const double> rest = std::span<const double>(list).subspan(static_cast<std::size_t>(offset));
    const std::vector<std::int64_t> positions =
        triggerPositions(trigger, rest, length - offset, base + offset, analysisRate);

    const SlopeTrigger* slope = asSlope(trigger);
    const std::int64_t delayMs = slope ? slope->delay : 0;
    const std::int64_t delaySamples = std::int64_t{analysisRate} * delayMs / 1000;
    const std::int64_t delayFrames = std::int64_t{recordRate} * delayMs / 1000;
    for (const std::int64_t p : positions) {
        const std::int64_t e = p - delaySamples; // the sample that fired
        const std::int64_t k = e - base;
        double crossing = static_cast<double>(e);
        if (slope && k >= 0 && k < length) {
            // Between the sample before and the one that fired, the signal met the threshold.
            const double after = list[static_cast<std::size_t>(k)];
            const double before = k > 0 ? list[static_cast<std::size_t>(k - 1)]
                                        : (j < lastSamples.size() ? lastSamples[j] : std::nan(""));
            if (std::isfinite(before) && std::isfinite(after) && after != before)
                crossing =
                    static_cast<double>(e - 1) + std::clamp((slope->threshold - before) / (after - before), 0.0, 1.0);
        }
        const double raw = (crossing - lag) / ratio;
        const auto frame =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(raw - 1e-6)) - origin + delayFrames);
        if (frame > notBefore)
            return frame;
    }
    return -1;
}

// Two sentences in each language, whatever the first one ends with.
RecorderNotice followedBy(const RecorderNotice& first, const RecorderNotice& second)
{
    return {asSentence(first.english, ".") + " " + asSentence(second.english, "."),
            asSentence(first.chinese, "。") + asSentence(second.chinese, "。")};
}

// A cause given as the list's own words (records.json not written), in both languages.
struct ListCause {
    std::string english;
    std::string chinese;
};

ListCause listCauseOf(const std::exception& failure)
{
    return {failureCauseText(AppLocalizations::english(), failure), failureCauseText(AppLocalizations::chinese(), failure)};
}

TriggerPtr ensureRunTrigger(TriggerPtr& runTrigger, const TriggerPtr& stored)
{
    if (!runTrigger && stored)
        runTrigger = copyTrigger(stored);
    return runTrigger;
}

} // namespace

RecorderNotice causedNotice(std::string_view english, std::string_view chinese, const std::exception& cause)
{
    const AppLocalizations& en = AppLocalizations::english();
    const AppLocalizations& zh = AppLocalizations::chinese();
    return {failureText(en, english, failureCauseText(en, cause)), failureText(zh, chinese, failureCauseText(zh, cause))};
}

RecorderNotice cannotStartNotice(const std::exception& cause)
{
    return causedNotice("The recording could not start", "无法开始录制", cause);
}

RecorderNotice writeFailedNotice(const std::exception& cause)
{
    return causedNotice("The recording stopped because its file could not be written", "录制已停止：记录文件无法写入",
                        cause);
}

struct RecorderHistoryBlock {
    std::vector<std::int32_t> samples;
    std::int64_t first = 0; // recording frame of its first frame
    std::int64_t frames = 0;
};

struct Recorder::State {
    std::optional<WavRecordWriter> writer;
    fs::path folderPath;
    fs::path tempPath;
    fs::path lastRecordPath;
    std::optional<LocalDateTime> startTime;
    std::optional<LocalDateTime> endTime;
    std::int64_t startEpochMs = 0;
    std::int64_t endEpochMs = 0;
    std::string recordName;
    std::shared_ptr<RecordStore> store; // for a recording that stops itself
    SensorPtr sensor;
    std::vector<RecordSegment> marks;

    std::deque<RecorderHistoryBlock> history;
    std::int64_t historyFrames = 0;
    std::int64_t writtenUpTo = -1;
    std::int64_t firstWritten = -1;  // recording frame of the file's first frame
    std::int64_t sizesUpdatedAt = 0; // bytes written when the header was last brought up to date

    // The processed streams' positions when the caller gives no timing: in step with the recording.
    std::vector<std::int64_t> ownFirstSample;
    // The last processed sample of each input, for a crossing at the start of a list.
    std::vector<double> lastSamples;
};

Recorder::Recorder(RecordAppMode appMode)
    : appMode(appMode), startCondition(newStartCondition(RecordStartConditionType::startByUser)),
      stopCondition(newStopCondition(RecordStopConditionType::stopByUser)), state_(std::make_unique<State>())
{}

void Recorder::nameTemporaryFileByStart()
{
    // The header holds the start to the second only; the temporary name carries its milliseconds, as a plain
    // start's name does from the press, so a recording that dies after its delay or trigger is adopted with the
    // start it had. A name that cannot change keeps the press's.
    State& s = *state_;
    const std::string named = std::to_string(s.startEpochMs) + "-.wav";
    if (s.tempPath.filename() == named)
        return;
    const fs::path renamed = freeRecordFileName(s.folderPath, named);
    std::error_code ec;
    fs::rename(s.tempPath, renamed, ec);
    if (ec) {
        consoleLine("The recording keeps its first name " + s.tempPath.string() + ": " + ec.message());
        return;
    }
    s.tempPath = renamed;
    s.writer->path = renamed;
}

Recorder::~Recorder()
{
    // A recording never stopped keeps its temporary file, described up to its last sample.
    if (state_->writer) {
        try {
            state_->writer->updateWavSizes();
        } catch (const std::exception& e) {
            consoleLine(std::string("record file not brought up to date: ") + e.what());
        }
        state_->writer->closeWav();
    }
}

std::string Recorder::tempPath() const
{
    return isRecording ? state_->tempPath.string() : std::string();
}

std::string Recorder::lastRecordPath() const
{
    return state_->lastRecordPath.string();
}

bool Recorder::startRecorder(const SensorPtr& sensor, SampleSpec spec, std::int64_t channelCount,
                             std::shared_ptr<RecordStore> store)
{
    if (isRecording)
        return true;
    if (!sensor)
        throw std::invalid_argument("startRecorder needs a sensor");
    if (channelCount < 1 || spec.rate <= 0)
        throw std::invalid_argument("startRecorder needs at least one channel and a positive rate");
    State& s = *state_;

    currentIndex = 0;
    samplesWritten = 0;
    samplesQueued = 0;
    sampleSpec = spec;
    channels = channelCount;
    startIndex = -1;
    stopIndex = -1;
    lastMessage.clear();
    s.lastRecordPath.clear();
    s.marks.clear();
    s.history.clear();
    s.writtenUpTo = -1;
    s.firstWritten = -1;
    s.sizesUpdatedAt = 0;
    s.ownFirstSample.assign(static_cast<std::size_t>(channelCount), 0);
    s.lastSamples.assign(static_cast<std::size_t>(channelCount), std::nan(""));

    std::int64_t reachBackMs = kMostNegativeEditorDelayMs;
    if (startCondition && startCondition->kind() == RecordStartConditionType::startByTrigger) {
        auto& byTrigger = static_cast<TriggerStartCondition&>(*startCondition);
        byTrigger.runTrigger = byTrigger.trigger ? copyTrigger(byTrigger.trigger) : nullptr;
        if (const SlopeTrigger* slope = byTrigger.trigger ? asSlope(*byTrigger.trigger) : nullptr)
            reachBackMs = std::max<std::int64_t>(reachBackMs, -std::int64_t{slope->delay});
    }
    if (stopCondition && stopCondition->kind() == RecordStopConditionType::stopByTrigger) {
        auto& byTrigger = static_cast<TriggerStopCondition&>(*stopCondition);
        byTrigger.runTrigger = byTrigger.trigger ? copyTrigger(byTrigger.trigger) : nullptr;
    }
    s.historyFrames = std::int64_t{spec.rate} * (reachBackMs + kProcessingLagMs) / 1000;

    lastNotice = {};
    try {
        s.folderPath = recordsFolder();
        fs::create_directories(s.folderPath);
    } catch (const std::exception& e) {
        consoleLine(std::string("Recording not started: ") + e.what());
        notify(cannotStartNotice(e));
        throw;
    }

    const std::int64_t nowMs = epochMillisecondsNow();
    s.startEpochMs = nowMs;
    s.startTime = LocalDateTime::fromEpochMilliseconds(nowMs);
    s.endTime.reset();
    s.tempPath = freeRecordFileName(s.folderPath, std::to_string(nowMs) + "-.wav");

    WavRecordWriter writer;
    writer.bitsPerSample = bitsOf(spec.format);
    if (sensor->deviceType == DeviceType::Sensor || sensor->deviceType == DeviceType::Conditioner) {
        try {
            if (sensor->device && sensor->device->identity) {
                writer.descriptor = sensorIdentityText(*sensor->device->identity);
                writer.sensorModel = sensorIdentityModel(*sensor);
            }
        } catch (const std::exception&) {
            writer.descriptor.clear();
            writer.sensorModel.clear();
        }
    }
    std::vector<TransducerLink> links;
    for (const InputChannel& input : sensor->inputs)
        links.push_back(recordTransducerLink(input.sensitivity));
    writer.calibrations = std::move(links);

    if (store) {
        // An unreadable list must not cost the recording: it is named from the counter as it stands.
        try {
            store->ensureRecordsLoaded();
        } catch (const std::exception& e) {
            consoleLine(std::string("records list not read before recording: ") + e.what());
        }
    }
    s.recordName = "Record " + std::to_string(store ? store->nextId : 1);
    writer.name = s.recordName;
    writer.sensorName = sensor->name.empty() ? defaultSensorName(*sensor) : sensor->name;
    writer.sensorId = sensorKey(*sensor);
    writer.channels = static_cast<int>(channelCount);
    writer.sampleRate = spec.rate;
    // Provisional until the start frame is known; a run that dies before it leaves no frame to adopt anyway.
    writer.startTime = s.startTime;
    try {
        writer.createWav(s.tempPath); // removes what it created when it fails
    } catch (const std::exception& e) {
        consoleLine(std::string("Recording not started: ") + e.what());
        notify(cannotStartNotice(e));
        throw;
    }

    s.writer = std::move(writer);
    s.store = std::move(store);
    s.sensor = sensor;
    isRecording = true;
    return true;
}

void Recorder::selectRecordConditions(AnalysisSettings& settings)
{
    const bool acoustic = appMode == RecordAppMode::Acoustic;
    if (auto start = acoustic ? settings.recStartAc : settings.recStartVib)
        startCondition = start;
    if (auto stop = acoustic ? settings.recStopAc : settings.recStopVib)
        stopCondition = stop;
}

bool Recorder::takesLists() const
{
    return isRecording && state_->writer && sampleSpec;
}

void Recorder::writeTriggered(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                              const std::vector<std::vector<double>>& processed, int analysisRate)
{
    BlockTiming timing;
    timing.firstFrame = currentIndex;
    timing.firstSample = state_->ownFirstSample;
    timing.latency.assign(timing.firstSample.size(), 0.0);
    writeTimedBlock(raw, chs, frames, processed, analysisRate, timing);
}

void Recorder::writeTimedBlock(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                               const std::vector<std::vector<double>>& processed, int analysisRate,
                               const BlockTiming& timing)
{
    State& s = *state_;
    if (!takesLists())
        return;
    if (chs != channels || frames <= 0 || static_cast<std::int64_t>(raw.size()) < chs * frames)
        return;
    const int rate = sampleSpec->rate;
    const std::int64_t B = currentIndex;
    const std::int64_t F = frames;
    const std::int64_t origin = timing.firstFrame - B; // the processed streams' frame of recording frame 0
    const std::int64_t nowMs = epochMillisecondsNow();
    bool headerChanged = false;

    if (startIndex < 0 && startCondition) {
        std::int64_t found = -1;
        if (startCondition->kind() == RecordStartConditionType::startByTrigger) {
            auto& byTrigger = static_cast<TriggerStartCondition&>(*startCondition);
            if (const TriggerPtr trigger = ensureRunTrigger(byTrigger.runTrigger, byTrigger.trigger))
                found = triggerFrame(*trigger, byTrigger.refInput, processed, timing, s.lastSamples, rate, analysisRate,
                                     origin, -1, -1);
        } else {
            found = recordStartIndex(*startCondition, F, B, rate, processed, analysisRate);
        }
        if (found >= 0) {
            startIndex = found;
            s.writtenUpTo = found;
            s.startEpochMs = epochMillisecondsOf(nowMs, startIndex - (B + F), rate);
            s.startTime = LocalDateTime::fromEpochMilliseconds(s.startEpochMs);
            s.writer->startTime = s.startTime;
            headerChanged = true;
            if (startCondition->kind() != RecordStartConditionType::startByUser)
                nameTemporaryFileByStart();
        }
    }
    if (startIndex >= 0 && stopIndex < 0 && stopCondition) {
        std::int64_t found = -1;
        if (stopCondition->kind() == RecordStopConditionType::stopByTrigger) {
            auto& byTrigger = static_cast<TriggerStopCondition&>(*stopCondition);
            if (const TriggerPtr trigger = ensureRunTrigger(byTrigger.runTrigger, byTrigger.trigger))
                found = triggerFrame(*trigger, byTrigger.refInput, processed, timing, s.lastSamples, rate, analysisRate,
                                     origin, startIndex, startIndex);
        } else {
            found = recordStopIndex(*stopCondition, F, B, rate, processed, analysisRate, startIndex);
        }
        if (found > startIndex) {
            stopIndex = found;
            s.endEpochMs = s.startEpochMs + (stopIndex - startIndex) * 1000 / rate;
            s.endTime = LocalDateTime::fromEpochMilliseconds(s.endEpochMs);
            s.writer->endTime = s.endTime;
            headerChanged = true;
        }
    }
    if (headerChanged) {
        try {
            s.writer->updateWavSizes();
            s.sizesUpdatedAt = s.writer->bytesWritten;
        } catch (const std::exception& e) {
            stopItself(fileRefusedNotice(e));
            return;
        }
    }
    currentIndex = B + F;
    for (std::size_t j = 0; j < processed.size() && j < s.lastSamples.size(); ++j) {
        if (!processed[j].empty())
            s.lastSamples[j] = processed[j].back();
        s.ownFirstSample[j] += static_cast<std::int64_t>(processed[j].size());
    }

    if (startIndex < 0) {
        s.history.push_back({std::vector<std::int32_t>(raw.begin(), raw.begin() + chs * F), B, F});
        std::int64_t kept = 0;
        for (const RecorderHistoryBlock& block : s.history)
            kept += block.frames;
        while (s.history.size() > 1 && kept - s.history.front().frames >= s.historyFrames) {
            kept -= s.history.front().frames;
            s.history.pop_front();
        }
        return;
    }

    const std::int64_t end = stopIndex >= 0 ? stopIndex : std::numeric_limits<std::int64_t>::max();
    if (end < s.writtenUpTo && s.firstWritten >= 0) {
        // A stop found late (negative delay): what was written after it goes again.
        const std::int64_t keep = std::max<std::int64_t>(0, end - s.firstWritten);
        try {
            s.writer->truncateWavSamples(keep * channels * s.writer->bytesPerSample());
        } catch (const std::exception& e) {
            stopItself(fileRefusedNotice(e));
            return;
        }
        samplesWritten = samplesQueued = keep * channels;
        s.writtenUpTo = s.firstWritten + keep;
    }

    const auto writeFrames = [&](std::span<const std::int32_t> samples, std::int64_t first, std::int64_t from,
                                 std::int64_t to) {
        const auto begin = static_cast<std::size_t>((from - first) * chs);
        const auto count = static_cast<std::size_t>((to - from) * chs);
        if (s.firstWritten < 0)
            s.firstWritten = from;
        const bool ok = writePiece(samples.subspan(begin, count));
        s.writtenUpTo = to;
        return ok;
    };

    const std::int64_t upTo = std::min(B + F, end);
    for (const RecorderHistoryBlock& block : s.history) {
        const std::int64_t from = std::max(s.writtenUpTo, block.first);
        const std::int64_t to = std::min({block.first + block.frames, B, end});
        if (from < to && !writeFrames(block.samples, block.first, from, to)) {
            s.history.clear();
            return;
        }
    }
    s.history.clear();
    const std::int64_t from = std::max(s.writtenUpTo, B);
    if (from < upTo && !writeFrames(raw, B, from, upTo))
        return;
}

bool Recorder::writePiece(std::span<const std::int32_t> samples)
{
    State& s = *state_;
    if (!isRecording || !s.writer)
        return false;
    WavRecordWriter& writer = *s.writer;
    const std::int64_t frameBytes = channels * writer.bytesPerSample();
    std::int64_t limit = writer.maxDataBytes();
    if (dataLimitBytes > 0)
        limit = std::min(limit, dataLimitBytes / frameBytes * frameBytes);

    auto count = static_cast<std::int64_t>(samples.size()) / channels * channels;
    const std::int64_t room = (limit - writer.bytesWritten) / writer.bytesPerSample();
    const bool full = count > room;
    count = std::min(count, room);
    try {
        if (count > 0) {
            samplesQueued += count;
            writer.writeWavSamples(samples, count);
            samplesWritten += count;
        }
        if (writer.bytesWritten - s.sizesUpdatedAt >= std::int64_t{sampleSpec->rate} * frameBytes / 2) {
            writer.updateWavSizes();
            s.sizesUpdatedAt = writer.bytesWritten;
        }
    } catch (const std::exception& e) {
        samplesQueued = samplesWritten;
        stopItself(fileRefusedNotice(e));
        return false;
    }
    if (full) {
        stopItself({"The recording stopped at the largest size a WAV file can hold (4 GiB).",
                    "录制已停止：已达到WAV文件所能容纳的最大大小（4 GiB）。"});
        return false;
    }
    return true;
}

void Recorder::notify(RecorderNotice notice)
{
    lastNotice = std::move(notice);
    ++noticeCount;
    lastMessage = lastNotice.english;
    consoleLine(lastMessage);
    if (onNotice)
        onNotice(lastNotice);
}

RecorderNotice Recorder::fileRefusedNotice(const std::exception& failure) const
{
    consoleLine(std::string("Record file not written: ") + failure.what());
    // Not one frame in the file: its stop removes it, and for the user the recording never began.
    return samplesWritten < 1 ? cannotStartNotice(failure) : writeFailedNotice(failure);
}

void Recorder::stopItself(const RecorderNotice& why)
{
    State& s = *state_;
    RecorderNotice message = why;
    try {
        stopRecorder(s.store.get(), s.sensor);
        if (!s.lastRecordPath.empty())
            message =
                followedBy(why, {"It was stored as \"" + s.recordName + "\".", "已保存为“" + s.recordName + "”。"});
    } catch (const RecordListError&) {
        message = followedBy(why, lastNotice);
    } catch (const std::exception& e) {
        consoleLine(std::string("Record not stored: ") + e.what());
        message = followedBy(why, causedNotice("The record could not be stored", "记录无法保存", e));
    }
    notify(std::move(message));
}

void Recorder::stopRecorder(RecordStore* recordStore, const SensorPtr& sensorArg)
{
    State& s = *state_;
    if (!isRecording)
        return;
    isRecording = false;
    s.history.clear();
    if (!s.writer)
        return;
    // Whatever happens below, this recording is over; its writer goes with it.
    std::optional<WavRecordWriter> writer = std::move(s.writer);
    s.writer.reset();
    const SensorPtr sensor = sensorArg ? sensorArg : s.sensor;

    if (samplesWritten < 1) {
        writer->closeWav();
        std::error_code ec;
        fs::remove(s.tempPath, ec);
        if (ec)
            throw fs::filesystem_error("Cannot delete the empty record file", s.tempPath, ec);
        return;
    }

    // The listed times follow the frames in the file: its first frame (later than the start index only when
    // the history did not reach back that far) and its length.
    const int rate = sampleSpec->rate;
    if (s.firstWritten > startIndex && startIndex >= 0)
        s.startEpochMs += floorDiv((s.firstWritten - startIndex) * 1000, rate);
    s.endEpochMs = s.startEpochMs + samplesWritten / channels * 1000 / rate;
    s.startTime = LocalDateTime::fromEpochMilliseconds(s.startEpochMs);
    s.endTime = LocalDateTime::fromEpochMilliseconds(s.endEpochMs);
    writer->startTime = s.startTime;
    writer->endTime = s.endTime;
    // The list is loaded before the counter moves: a store with an empty list reads its file again, and that
    // would take back the increment.
    bool notRead = false;
    if (recordStore) {
        try {
            recordStore->ensureRecordsLoaded();
        } catch (const std::exception& e) {
            consoleLine(std::string("records.json not read: ") + e.what());
            notRead = true;
        }
        recordStore->incrementRecordCounter();
    }
    writer->finishWav();

    const fs::path finalPath =
        freeRecordFileName(s.folderPath, std::to_string(s.startEpochMs) + "-" + std::to_string(s.endEpochMs) + ".wav");
    fs::rename(s.tempPath, finalPath);
    s.lastRecordPath = finalPath;

    auto record = std::make_shared<RecordInfo>();
    std::vector<DigitalSensitivity> sensitivities;
    std::vector<TransducerLink> links;
    std::string sensorName = writer->sensorName;
    std::string sensorId = writer->sensorId;
    if (sensor) {
        for (const InputChannel& input : sensor->inputs) {
            sensitivities.push_back(effectiveSensitivity(input.sensitivity));
            links.push_back(recordTransducerLink(input.sensitivity));
        }
        sensorName = sensor->name.empty() ? defaultSensorName(*sensor) : sensor->name;
        sensorId = sensorKey(*sensor);
    }
    initRecordInfo(*record, s.recordName, *s.startTime, *s.endTime, finalPath.filename().string(), sensorName, sensorId,
                   sampleSpec->rate, static_cast<int>(channels), sampleSpec->format, std::move(sensitivities),
                   std::move(links), s.marks);

    bool listed = false;
    ListCause why{"no records list", "没有记录列表"};
    if (recordStore && notRead) {
        why = {"records.json could not be read", "records.json 无法读取"}; // a list written now would replace it
    } else if (recordStore) {
        try {
            const WriteOutcome outcome = recordStore->adoptRecords({record});
            listed = outcome.written();
            if (!listed)
                why = listCauseOf(outcome.failure());
        } catch (const std::exception& e) {
            consoleLine(std::string("records.json not written: ") + e.what());
            why = listCauseOf(e);
        }
    }
    if (!listed) {
        const std::string file = finalPath.filename().string();
        notify({"The record \"" + s.recordName + "\" was saved as \"" + file +
                    "\" in the records folder but could not be added to the records list (" + why.english +
                    "); it will be listed at the next start.",
                "记录“" + s.recordName + "”已保存为记录文件夹中的“" + file + "”，但未能加入记录列表（" + why.chinese +
                    "）；下次启动时将列出。"});
        throw RecordListError(lastMessage);
    }
}

RecordState Recorder::state() const
{
    if (!isRecording)
        return RecordState::ready;
    if (stopIndex >= 0 && currentIndex >= stopIndex)
        return RecordState::stopped;
    if (startIndex < 0 || currentIndex < startIndex)
        return RecordState::waitingStartTrigger;
    return RecordState::recording;
}

std::int64_t Recorder::elapsedMilliseconds() const
{
    if (!sampleSpec || channels <= 0 || sampleSpec->rate <= 0)
        return 0;
    return samplesQueued * 1000 / (std::int64_t{sampleSpec->rate} * channels);
}

bool startRecording(LiveAnalysis& analysis)
{
    const auto recorder = std::dynamic_pointer_cast<Recorder>(analysis.recorder);
    if (!analysis.running || !analysis.recordStore || !recorder)
        return false;
    if (recorder->isRecording)
        return true;
    const bool byTrigger =
        (recorder->startCondition && recorder->startCondition->kind() == RecordStartConditionType::startByTrigger) ||
        (recorder->stopCondition && recorder->stopCondition->kind() == RecordStopConditionType::stopByTrigger);
    if (byTrigger)
        analysis.measureLatencies();
    return recorder->startRecorder(analysis.sensor, SampleSpec{analysis.format, analysis.rate},
                                   static_cast<std::int64_t>(analysis.sensor->inputs.size()), analysis.recordStore);
}

} // namespace sonvarex
