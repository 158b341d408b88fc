#pragma once
// Writes what a live analysis measures into a record file between the start and the stop condition, keeping
// enough raw history before the start for a trigger with a negative delay, and stores the finished record.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/LiveAnalysisRecorder.h"
#include "engine/device/SampleSpec.h"
#include "model/DateTime.h"
#include "model/Enumerations.h"
#include "model/RecordConditions.h"
#include "model/Sensor.h"

namespace sonvarex {

class LiveAnalysis;
class RecordStore;

// A recording whose file was kept but could not be added to the records list.
class RecordListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user must know of a recording that stopped by itself, could not be listed or could not start, in
// both languages, each with the cause in its own language.
struct RecorderNotice {
    std::string english;
    std::string chinese;
    bool empty() const { return english.empty(); }
};

// What failed (one text per language) and why, in both languages: "The recording could not start: no space
// left on the disk." / "无法开始录制：磁盘空间不足。" (failureText with failureCauseText).
RecorderNotice causedNotice(std::string_view english, std::string_view chinese, const std::exception& cause);
// A recording that never began (its file not made, or not one frame of it written): it could not start.
RecorderNotice cannotStartNotice(const std::exception& cause);
// A recording whose file took frames and then refused more.
RecorderNotice writeFailedNotice(const std::exception& cause);

class Recorder : public LiveAnalysisRecorder {
public:
    explicit Recorder(RecordAppMode appMode);
    ~Recorder() override;

    // True while a recording is open; a recorder already recording changes nothing. File errors (records
    // folder, temporary file) pass to the caller, with a notice, and leave no file behind. The header carries
    // the record's texts and its start time from here on, so that a run that dies leaves a file to adopt.
    bool startRecorder(const SensorPtr& sensor, SampleSpec spec, std::int64_t channels,
                       std::shared_ptr<RecordStore> store);

    // LiveAnalysisRecorder
    void selectRecordConditions(AnalysisSettings& settings) override;
    // Finishes the file, gives it its final name and lists it. When it cannot be listed (records.json
    // unreadable or not written, no store) the file keeps its final name, to be adopted at the next start,
    // and RecordListError says so, its text also in lastMessage and lastNotice; other file errors pass as
    // they are. The listed start and end are those of the frames written: end = start + frames / rate.
    void stopRecorder(RecordStore* recordStore, const SensorPtr& sensor) override;
    // A block whose processed lists start where the previous ones ended, in step with the raw frames.
    void writeTriggered(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                        const std::vector<std::vector<double>>& processed, int analysisRate) override;
    // Only while a recording is open (waiting for its start included); a block outside one is passed by.
    bool takesLists() const override;
    // Trigger positions are taken back to the raw frames with the block's timing. A failed append or a
    // file about to pass the 4 GiB of the WAV sizes stops the recording (stored, lastMessage says why).
    void writeTimedBlock(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                         const std::vector<std::vector<double>>& processed, int analysisRate,
                         const BlockTiming& timing) override;

    // The record state the pages show, derived from the fields.
    RecordState state() const;
    // Milliseconds of signal written so far.
    std::int64_t elapsedMilliseconds() const;

    RecordAppMode appMode;
    bool isRecording = false;
    std::int64_t currentIndex = 0; // frames seen since the start
    std::int64_t startIndex = -1;
    std::int64_t stopIndex = -1;
    std::int64_t samplesQueued = 0;  // frames x channels handed to the file
    std::int64_t samplesWritten = 0; // frames x channels the file holds
    std::int64_t channels = 0;
    std::optional<SampleSpec> sampleSpec;
    // Read at every block; the record control panel may replace them between blocks.
    RecordStartConditionPtr startCondition;
    RecordStopConditionPtr stopCondition;

    // Why the last recording ended on its own, could not be listed or could not start; empty when nothing
    // went wrong. lastMessage is the English text of lastNotice.
    std::string lastMessage;
    RecorderNotice lastNotice;
    // Grows by one with every notice, so that a page polling the recorder tells each one once.
    std::int64_t noticeCount = 0;
    // Called with every new notice, at the moment it is set (from inside the block processing for a recording
    // that stops itself); the page may show it, but must not delete the recorder from inside the call.
    std::function<void(const RecorderNotice&)> onNotice;

    // The most sample bytes of one record; 0 is the most a WAV file can describe. Tests set less.
    std::int64_t dataLimitBytes = 0;
    // The file of the running recording (empty when none), and the final file of the last stored one.
    std::string tempPath() const;
    std::string lastRecordPath() const;

private:
    // Renames the temporary file after the start its condition found, to that start's milliseconds.
    void nameTemporaryFileByStart();
    // Appends whole frames, as many as the size limit leaves room for; false when the recording stopped.
    bool writePiece(std::span<const std::int32_t> samples);
    // Ends the recording from inside the block processing: stored, the reason in lastMessage, never raises.
    void stopItself(const RecorderNotice& why);
    // The notice of a file that refused a write: could not start while no frame is in it, else stopped.
    RecorderNotice fileRefusedNotice(const std::exception& failure) const;
    void notify(RecorderNotice notice);

    struct State;
    std::unique_ptr<State> state_;
};

// startRecording of a live analysis: false when it does not run or has no record store or no Recorder.
bool startRecording(LiveAnalysis& analysis);

} // namespace sonvarex
