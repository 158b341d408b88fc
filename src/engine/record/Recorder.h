#pragma once
// Writes what a live analysis measures into a record file between the start and the stop condition, keeping
// enough raw history before the start for a trigger with a negative delay, and stores the finished record.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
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

class Recorder : public LiveAnalysisRecorder {
public:
    explicit Recorder(RecordAppMode appMode);
    ~Recorder() override;

    // True while a recording is open; a recorder already recording changes nothing. File errors (records
    // folder, temporary file) pass to the caller.
    bool startRecorder(const SensorPtr& sensor, SampleSpec spec, std::int64_t channels,
                       std::shared_ptr<RecordStore> store);

    // LiveAnalysisRecorder
    void selectRecordConditions(AnalysisSettings& settings) override;
    // Finishes the file, gives it its final name and lists it. When it cannot be listed (records.json
    // unreadable or not written, no store) the file keeps its final name and RecordListError says so, its
    // text also in lastMessage; other file errors pass as they are.
    void stopRecorder(RecordStore* recordStore, const SensorPtr& sensor) override;
    // A block whose processed lists start where the previous ones ended, in step with the raw frames.
    void writeTriggered(std::span<const std::int32_t> raw, std::int64_t chs, std::int64_t frames,
                        const std::vector<std::vector<double>>& processed, int analysisRate) override;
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

    // Why the last recording ended on its own or could not be listed; empty when nothing went wrong.
    std::string lastMessage;

    // How the last recording that ended on its own ended, for the pages to say in the user's language
    // (lastMessage says the same in English). count grows by one at every such end.
    struct SelfStop {
        enum class Cause { writeFailed, fileError, sizeLimit };
        Cause cause = Cause::writeFailed;
        std::string error;    // the failure's text (writeFailed, fileError)
        std::string storedAs; // the record's name when it was stored and listed
        std::string keptFile; // the file's name when it was kept but not listed
        std::int64_t count = 0;
    };
    SelfStop selfStop;

    // The most sample bytes of one record; 0 is the most a WAV file can describe. Tests set less.
    std::int64_t dataLimitBytes = 0;
    // The file of the running recording (empty when none), and the final file of the last stored one.
    std::string tempPath() const;
    std::string lastRecordPath() const;

private:
    // Appends whole frames, as many as the size limit leaves room for; false when the recording stopped.
    bool writePiece(std::span<const std::int32_t> samples);
    // Ends the recording from inside the block processing: stored, the reason in lastMessage, never raises.
    void stopItself(SelfStop::Cause cause, const std::string& error);

    struct State;
    std::unique_ptr<State> state_;
};

// startRecording of a live analysis: false when it does not run or has no record store or no Recorder.
bool startRecording(LiveAnalysis& analysis);

} // namespace sonvarex
