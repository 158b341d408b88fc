#include "screens/records/RecordReviewState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "charts/SpectrogramLevelUnit.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/WavRecordReader.h"
#include "engine/analysis/LevelMeters.h"
#include "model/Console.h"
#include "model/ElapsedTime.h"
#include "model/EnumerationLabels.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "model/TextUtilities.h"
#include "screens/measurement/ValueLists.h"
#include "storage/PreferencesStore.h"
#include "storage/RecordStore.h"

namespace sonvarex::ui {

namespace fs = std::filesystem;

namespace {

// Offsets beyond this (about 300 years) are cut: a date past it would not print in four digits.
constexpr std::int64_t maxOffsetMilliseconds = std::int64_t{10'000'000'000'000};

std::string text(const AppLocalizations& l, std::string_view english, std::string_view chinese)
{
    return std::string(localized(l, english, chinese));
}

std::string_view cannotShowSpectrogram(const AppLocalizations& l)
{
    return localized(l, "Cannot show the spectrogram", "无法显示时频图");
}

} // namespace

std::int64_t frameMilliseconds(std::int64_t frame, int rate)
{
    if (rate <= 0 || frame <= 0)
        return 0;
    const std::int64_t whole = frame / rate;
    if (whole >= maxOffsetMilliseconds / 1000)
        return maxOffsetMilliseconds;
    return whole * 1000 + (frame % rate) * 1000 / rate;
}

LocalDateTime timeAfter(const LocalDateTime& start, double seconds)
{
    double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || ms < 0.0)
        ms = 0.0;
    ms = std::min(ms, static_cast<double>(maxOffsetMilliseconds));
    return addMilliseconds(start, static_cast<std::int64_t>(ms));
}

std::string clockText(const LocalDateTime& t)
{
    return cformat("%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
}

RecordReviewState::RecordReviewState(RecordStore& store, RecordInfoPtr record)
    : store(store), record(std::move(record)), fileChannels(this->record->transducers)
{
    WavRecordReader file;
    if (file.openWav(recordFilePath()))
        fileChannels.take(file);
}

int RecordReviewState::recordLengthSeconds() const
{
    const std::int64_t seconds = microsecondsBetween(record->start, record->stop) / 1'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<int>::max() / 1000));
}

double RecordReviewState::markATime() const
{
    return record->markA ? record->markA->time : -1.0;
}

double RecordReviewState::markBTime() const
{
    return record->markB ? record->markB->time : -1.0;
}

std::string RecordReviewState::positionText(const AppLocalizations& l) const
{
    return text(l, "Position", "位置") + ": " + clockText(timeAfter(record->start, position)) + " -  " +
           clockText(timeAfter(record->start, windowEnd));
}

std::string RecordReviewState::pageSizeText(const AppLocalizations& l) const
{
    return text(l, "Page Size", "显示长度") + ": " + cformat("%.1f", pageSize) + " s";
}

std::string RecordReviewState::captionText(const AppLocalizations& l) const
{
    std::string caption = text(l, "Input", "输入") + " " + std::to_string(channel + 1);
    if (const auto sensitivity = channelSensitivity(static_cast<std::size_t>(channel)))
        caption += " (" + shownUnit(sensitivity->unit) + ")";
    return caption;
}

std::optional<DigitalSensitivity> RecordReviewState::channelSensitivity(std::size_t index) const
{
    if (index < record->vudorarovs.size())
        return record->vudorarovs[index];
    return fileChannels.sensitivity(index);
}

void RecordReviewState::setReviewWindow(double a, double b)
{
    position = a;
    windowEnd = b;
    if (onWindowChanged)
        onWindowChanged(a, b);
}

void RecordReviewState::onPositionChanged(double value)
{
    setReviewWindow(value, value + pageSize);
}

void RecordReviewState::onPageSizeChanged(double value)
{
    pageSize = std::clamp(std::trunc(value), 1.0, 8.0);
    double end = position + pageSize;
    const double length = recordLengthSeconds();
    if (end > length)
        end = std::max(length, position);
    setReviewWindow(position, end);
}

void RecordReviewState::selectReviewChannel(int index)
{
    if (index < 0 || index >= std::max(1, record->chs) || index == channel)
        return;
    channel = index;
    if (onChannelChanged)
        onChannelChanged(index);
}

// --- marks ----------------------------------------------------------------------------------------------

std::string RecordReviewState::defaultMarkName() const
{
    return "Seg " + std::to_string(record->nextSeg);
}

MarkEdit RecordReviewState::addMark(const std::string& name)
{
    if (name.empty())
        return {AddMarkOutcome::emptyName, {}};
    const double frames = std::trunc(static_cast<double>(record->freq) * std::max(0.0, position));
    // 2^63 itself does not fit; no record comes near it.
    RecordSegment mark{name, position,
                       frames < 9223372036854775808.0 ? static_cast<std::int64_t>(frames)
                                                      : std::numeric_limits<std::int64_t>::max()};
    RecordInfo edited = *record;
    auto& segments = edited.segments;
    auto at =
        std::find_if(segments.begin(), segments.end(), [&](const RecordSegment& s) { return s.index >= mark.index; });
    if (at != segments.end() && at->index == mark.index)
        return {AddMarkOutcome::taken, {}};
    segments.insert(at, std::move(mark));
    ++edited.nextSeg;
    WriteOutcome saved = saveEdited(std::move(edited));
    return {saved ? AddMarkOutcome::added : AddMarkOutcome::notSaved, std::move(saved)};
}

WriteOutcome RecordReviewState::renameMark(std::size_t segment, const std::string& name)
{
    if (segment >= record->segments.size() || name.empty())
        return {};
    RecordInfo edited = *record;
    RecordSegment& mark = edited.segments[segment];
    // A and B hold copies: they keep the name in step.
    for (auto* chosen : {&edited.markA, &edited.markB})
        if (*chosen && (*chosen)->index == mark.index)
            (*chosen)->name = name;
    mark.name = name;
    return saveEdited(std::move(edited));
}

WriteOutcome RecordReviewState::deleteMark(std::size_t segment)
{
    if (segment >= record->segments.size())
        return {};
    RecordInfo edited = *record;
    if (isMarkA(segment))
        edited.markA.reset();
    else if (isMarkB(segment))
        edited.markB.reset();
    edited.segments.erase(edited.segments.begin() + static_cast<std::ptrdiff_t>(segment));
    WriteOutcome saved = saveEdited(std::move(edited));
    if (saved)
        selectionChanged();
    return saved;
}

WriteOutcome RecordReviewState::saveEdited(RecordInfo edited)
{
    try {
        return store.updateRecord(record, std::move(edited));
    } catch (const std::exception& e) {
        return WriteOutcome::of(e);
    }
}

std::string markNotSavedText(const AppLocalizations& l, const WriteOutcome& failed)
{
    const std::string_view what = localized(l, "The mark could not be saved", "无法保存标记");
    return failureText(l, what, failed ? std::string() : failureCauseText(l, failed.failure()));
}

bool RecordReviewState::isMarkA(std::size_t segment) const
{
    return segmentOf(record->markA) == segment;
}

bool RecordReviewState::isMarkB(std::size_t segment) const
{
    return segmentOf(record->markB) == segment;
}

std::optional<std::size_t> RecordReviewState::segmentOf(const std::optional<RecordSegment>& mark) const
{
    if (!mark)
        return std::nullopt;
    for (std::size_t i = 0; i < record->segments.size(); ++i)
        if (record->segments[i].index == mark->index)
            return i;
    return std::nullopt;
}

void RecordReviewState::toggleMarkAB(std::size_t segment)
{
    if (segment >= record->segments.size())
        return;
    const RecordSegment& s = record->segments[segment];
    if (isMarkA(segment))
        record->markA.reset();
    else if (isMarkB(segment))
        record->markB.reset();
    else if (!segmentOf(record->markA))
        record->markA = s;
    else if (!segmentOf(record->markB))
        record->markB = s;
    if (record->markA && record->markB && record->markB->index < record->markA->index)
        std::swap(record->markA, record->markB);
    selectionChanged();
}

void RecordReviewState::selectionChanged()
{
    if (onSelectionChanged)
        onSelectionChanged(markATime(), markBTime());
}

std::pair<std::int64_t, std::int64_t> RecordReviewState::replayRange() const
{
    return {record->markA ? record->markA->index : 0, record->markB ? record->markB->index : -1};
}

// --- actions --------------------------------------------------------------------------------------------

fs::path RecordReviewState::recordFilePath() const
{
    return resolveRecordPath(record->dataFile);
}

std::optional<RecordReviewState::ExtractRange> RecordReviewState::extractRange(const AppLocalizations& l) const
{
    if (!record->markA && !record->markB)
        return std::nullopt;
    ExtractRange range;
    range.a = record->markA ? record->markA->index : 0;
    if (record->markB) {
        range.b = record->markB->index;
    } else {
        WavRecordReader reader;
        if (!reader.openWav(recordFilePath()))
            return std::nullopt;
        range.b = reader.frameCount();
        reader.closeWav();
    }
    if (range.b <= range.a)
        return std::nullopt;
    auto line = [&](std::string_view english, std::string_view chinese, const std::optional<RecordSegment>& mark,
                    std::int64_t frame) {
        return text(l, english, chinese) + ": " + (mark ? mark->name : std::string()) + " (" +
               formatDateTime(addMilliseconds(record->start, frameMilliseconds(frame, record->freq))) + ")";
    };
    range.fromText = line("From", "从", record->markA, range.a);
    range.toText = line("To", "到", record->markB, range.b);
    return range;
}

fs::path RecordReviewState::extractDestination(std::int64_t epochMilliseconds) const
{
    const fs::path folder = recordsFolder();
    std::error_code error;
    fs::path path = folder / (std::to_string(epochMilliseconds) + ".wav");
    while (fs::exists(path, error))
        path = folder / (std::to_string(++epochMilliseconds) + ".wav");
    return path;
}

RecordInfoPtr RecordReviewState::extractedRecord(const ExtractRange& range, const std::string& name,
                                                 const std::string& dataFile) const
{
    auto cut = std::make_shared<RecordInfo>();
    initRecordInfo(*cut, name, addMilliseconds(record->start, frameMilliseconds(range.a, record->freq)),
                   addMilliseconds(record->start, frameMilliseconds(range.b, record->freq)), dataFile,
                   record->sensorName, record->sensorId, record->freq, record->chs, record->format, record->vudorarovs,
                   record->transducers, {});
    return cut;
}

std::optional<std::string> RecordReviewState::renameRefusal(const AppLocalizations& l, const std::string& name) const
{
    const std::string trimmed(trimmedText(name));
    if (trimmed.empty())
        return text(l, "The name must not be empty", "名称不能为空");
    if (trimmed == trimmedText(record->name))
        return text(l, "The name is unchanged", "名称未改变");
    // The file-name rules put "record" in place of a name of which nothing remains.
    if (sanitizeFileName(trimmed) == "record" && trimmed != "record")
        return text(l, "This name cannot be used as a file name", "该名称不能用作文件名");
    for (const RecordInfoPtr& other : store.allRecords())
        if (other != record && trimmedText(other->name) == trimmed)
            return text(l, "Another record has this name", "已有同名的记录");
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> RecordReviewState::detailRows(const AppLocalizations& l) const
{
    auto date = [](const LocalDateTime& t) {
        return cformat("%04d-%02d-%02d", t.year, t.month, t.day) + "\n" +
               cformat("%02d:%02d:%02d", t.hour, t.minute, t.second);
    };
    auto sensitivity = [&](std::size_t i) {
        auto shown = channelSensitivity(i);
        if (!shown)
            return std::string();
        shown->unit = shownUnit(shown->unit);
        return sensitivityText(*shown);
    };
    std::vector<std::pair<std::string, std::string>> rows = {
        {text(l, "Name", "名称") + ":", record->name},
        {text(l, "Sensor", "传感器") + ":", record->sensorName},
        {text(l, "Start Time", "开始时间") + ":", date(record->start)},
        {text(l, "Stop Time", "停止时间") + ":", date(record->stop)},
        {text(l, "Length", "时长") + ":",
         formatElapsedTime(std::chrono::milliseconds(microsecondsBetween(record->start, record->stop) / 1000))},
        {text(l, "Sample Frequency", "采样率") + ":", std::to_string(record->freq) + " Hz"},
        {text(l, "Sensitivity", "灵敏度") + ":", sensitivity(0) + "\n" + sensitivity(1)},
    };
    if (!soundLevelFailure.empty())
        rows.push_back({text(l, "Sound Levels", "声级") + ":", soundLevelFailure});
    if (!soundLevels)
        return rows;
    const auto& levels = *soundLevels;
    const auto first = std::find_if(levels.begin(), levels.end(), [](const auto& input) { return input.has_value(); });
    if (first == levels.end())
        return rows;
    const PreferencesStore& preferences = getPreferences();
    auto readout = [&](std::string_view symbol, double RecordSoundLevels::*value, std::string RecordSoundLevels::*unit) {
        std::string lines;
        for (std::size_t j = 0; j < levels.size(); ++j) {
            if (!levels[j])
                continue;
            if (!lines.empty())
                lines += "\n";
            if (levels.size() > 1)
                lines += text(l, "Input", "输入") + " " + std::to_string(j + 1) + ": ";
            const double x = (*levels[j]).*value;
            lines += meterLevelText(std::isfinite(x), x, &preferences) + " " + (*levels[j]).*unit;
        }
        rows.push_back({std::string(symbol) + ":", lines});
    };
    const auto symbol = [&](SoundLevelReadout value) {
        return soundLevelReadoutLabel(l, value, RecordLevelJob::weighting);
    };
    readout(symbol(SoundLevelReadout::Leq), &RecordSoundLevels::equivalentLevel, &RecordSoundLevels::label);
    readout(symbol(SoundLevelReadout::LFmax), &RecordSoundLevels::fastMax, &RecordSoundLevels::label);
    readout(symbol(SoundLevelReadout::LSmax), &RecordSoundLevels::slowMax, &RecordSoundLevels::label);
    readout(symbol(SoundLevelReadout::LCpeak), &RecordSoundLevels::peakLevel, &RecordSoundLevels::peakLabel);
    return rows;
}

// --- the spectrogram ------------------------------------------------------------------------------------

bool RecordReviewState::chooseView(ReviewView chosen)
{
    if (chosen != view) {
        view = chosen;
        if (onViewChanged)
            onViewChanged(view);
    }
    return view == ReviewView::spectrogram && !spectrogram;
}

void RecordReviewState::spectrogramEnded(const RecordSpectrogramJob& job, const SpectrogramRows& rows,
                                         const AppLocalizations& l)
{
    spectrogramFailure.clear();
    const std::string_view cannot = cannotShowSpectrogram(l);
    if (job.status == SpectrogramJobStatus::Done && job.result().columns > 0) {
        spectrogram = job.result();
        spectrogramRows = rows;
        return;
    }
    // A record shorter than one frame has no column: an empty chart would tell nothing.
    if (job.status == SpectrogramJobStatus::Done)
        spectrogramFailure = failureText(
            l, cannot, localized(l, "the record is shorter than one frame of the spectrum", "记录短于一个频谱帧"));
    if (job.status == SpectrogramJobStatus::Failed)
        spectrogramFailure = failureText(l, cannot, spectrogramFailureCause(l, job));
    chooseView(ReviewView::waveform);
}

std::optional<RecordReviewState::SpectrogramPlan>
RecordReviewState::planSpectrogram(int pixelColumns, int pixelRows, const AnalysisSettings& settings,
                                   const PreferencesStore& preferences, const AppLocalizations& l)
{
    const int inputs = std::max(1, record->chs);
    // A lane's caption takes 24 pixels of its height.
    const int rowsPerLane = std::max(8, pixelRows / std::min(inputs, 8) - 24);
    const int rate = std::max(1, record->freq);
    try {
        return SpectrogramPlan{pixelColumns, spectrumViewRows(preferences.fftAxisX, rate,
                                                              fftFrameLength(settings.lines, rate), rowsPerLane)};
    } catch (const std::invalid_argument& e) {
        consoleLine(std::string("Spectrogram rows: ") + e.what());
        spectrogramFailure =
            failureText(l, cannotShowSpectrogram(l),
                        localized(l, "the spectrum's lines at the record's rate leave no frequency to show",
                                  "在记录的采样率下，频谱的线数没有可显示的频率"));
        chooseView(ReviewView::waveform);
        return std::nullopt;
    }
}

void RecordReviewState::startSpectrogram(RecordSpectrogramJob& job, const AnalysisSettings& settings,
                                         const PreferencesStore& preferences) const
{
    job.start(recordFilePath(), *record, settings, preferences);
}

double RecordReviewState::spectrogramSeconds() const
{
    return spectrogram && spectrogram->columns > 0 ? spectrogram->seconds : 0.0;
}

SpectrogramMarks RecordReviewState::spectrogramMarks() const
{
    SpectrogramMarks marks;
    for (const RecordSegment& mark : record->segments)
        marks.lines.push_back(mark.time);
    if (record->markA || record->markB)
        marks.span = std::make_pair(record->markA ? record->markA->time : 0.0,
                                    record->markB ? record->markB->time : spectrogramSeconds());
    return marks;
}

std::string RecordReviewState::spectrogramLevelUnit(const AppLocalizations& l, const PreferencesStore& preferences) const
{
    if (!spectrogram)
        return {};
    return ui::spectrogramLevelUnit(l, spectrogram->units.empty() ? std::string() : spectrogram->units.front(),
                                    spectrogram->spectrumUnit, preferences);
}

void RecordReviewState::soundLevelsEnded(const RecordLevelJob& job, const AppLocalizations& l)
{
    soundLevelFailure.clear();
    if (job.status == RecordLevelStatus::Done)
        soundLevels = job.result();
    else if (job.status == RecordLevelStatus::Failed)
        soundLevelFailure = recordLevelFailureCause(l, job);
    else if (job.status == RecordLevelStatus::Cancelled)
        soundLevelFailure = failureText(l, localized(l, "Not computed", "未计算"),
                                        localized(l, "cancelled", "已取消"));
}

bool RecordReviewState::carriesSoundLevels() const
{
    // From what the channels are known to read in: a channel known by neither the entry nor its file is none.
    for (int j = 0; j < record->chs; ++j)
        if (const auto known = channelSensitivity(static_cast<std::size_t>(j)); known && readsAsSound(known->unit))
            return true;
    return false;
}

} // namespace sonvarex::ui
