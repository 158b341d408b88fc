#pragma once
// The record controls of the live pages without widgets: the recorder's status text, the recorded time,
// the condition summaries, the record button's look and the start and stop of a recording.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Scheduler.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/device/Permissions.h"
#include "engine/record/Recorder.h"
#include "model/AppLocalizations.h"
#include "model/RecordConditions.h"
#include "model/UiContext.h"

namespace sonvarex::ui {

// "Ready", "Waiting for trigger", "Recording", "Stopped"; "Unknown Error" without a recorder.
std::string recordStatusText(const AppLocalizations& localizations, const Recorder* recorder);

std::string startConditionTypeLabel(const AppLocalizations& localizations, RecordStartConditionType type);
std::string stopConditionTypeLabel(const AppLocalizations& localizations, RecordStopConditionType type);
// "Start by User", "Delay: 6 s", "Start by Trigger: Trigger 2, 1"...
std::string startConditionSummary(const AppLocalizations& localizations, const RecordStartCondition* condition);
std::string stopConditionSummary(const AppLocalizations& localizations, const RecordStopCondition* condition);

// The recorder of a live analysis, when it is a Recorder.
Recorder* recorderOf(const LiveAnalysis& analysis);

// The record button as drawn.
struct RecordButtonLook {
    enum class Mark { idle, waiting, recording }; // dot, dot with spinner, square
    Mark mark = Mark::idle;
    bool enabled = false;
    std::string tooltip;
    bool operator==(const RecordButtonLook&) const = default;
};

// What the user must be told of the recorder (it stopped on its own, its record was kept but not listed, or it
// did not start), in both languages; serial tells one notice from the next.
struct PanelNotice {
    RecorderNotice text;
    int serial = 0;
};
std::string recorderNoticeText(const AppLocalizations& localizations, const PanelNotice& notice);

// The state of one record control panel over a live analysis.
class RecordControlState {
public:
    using StartRecording = std::function<bool(LiveAnalysis&)>;
    using StopRecording = std::function<void(LiveAnalysis&)>;

    // The refresh runs on the scheduler; changed is called after every change the panel should show.
    // The two functions default to the analysis's own start and stop of a recording.
    RecordControlState(LiveAnalysis& analysis, Scheduler& scheduler, std::function<void()> changed,
                       StartRecording start = {}, StopRecording stop = {});
    ~RecordControlState();
    RecordControlState(const RecordControlState&) = delete;
    RecordControlState& operator=(const RecordControlState&) = delete;

    // Reads both permissions once.
    void initRecordPermissions(PermissionService& permissions);

    // The record button. Reports "Sensor status error." when the analysis does not run. A tap while an
    // earlier start or stop is still under way, or within pressHold of the last tap that started or stopped a
    // recording, does nothing: a double click is one press, not a start and a stop. A start or a stop that fails
    // becomes the notice, its cause in both languages, with the panel's refresh in the state the recorder is in.
    void toggleRecording(UiContext& context);
    // The last thing the user must be told, none before it.
    const std::optional<PanelNotice>& notice() const { return notice_; }
    bool toggling() const { return busy; }
    static constexpr std::chrono::milliseconds pressHold{500};

    void updateElapsed();

    RecordState state() const;
    std::string statusText(const AppLocalizations& localizations) const;
    RecordButtonLook buttonLook(const AppLocalizations& localizations) const;
    // The summaries are disabled while a recording is open.
    bool conditionsEditable() const;
    std::string startSummary(const AppLocalizations& localizations) const;
    std::string stopSummary(const AppLocalizations& localizations) const;

    const std::string& elapsedText() const { return elapsed; }
    std::int64_t recordedSamples() const { return samples; }
    bool refreshing() const { return refreshTask != 0; }
    bool storageGranted = false;
    bool microphoneGranted = false;

    LiveAnalysis& analysis;
    Recorder* recorder() const { return recorderOf(analysis); }

private:
    // Takes presses for pressHold as part of the one that started or stopped.
    void hold();
    void startRefresh();
    void stopRefresh();
    void tick();
    // Tells the recorder's newest notice, or fallback when the recorder told none.
    void tellRecorderNotice(const RecorderNotice& fallback = {});
    void tell(RecorderNotice notice);

    Scheduler& scheduler;
    std::function<void()> changed;
    StartRecording start;
    StopRecording stop;
    std::string elapsed = "00:00:00";
    std::int64_t samples = 0;
    Scheduler::TaskId refreshTask = 0;
    Scheduler::TaskId holdTask = 0;
    bool busy = false;
    std::optional<PanelNotice> notice_;
    std::int64_t seenNotices = 0;
};

// What the recording clock of the landscape layout shows.
struct ClockFace {
    bool showTime = false; // the elapsed time with the blinking dot
    std::string text;      // the time, or the status of an open recording that is not writing, or ""
};
ClockFace recordingClockFace(const AppLocalizations& localizations, const Recorder* recorder,
                             const std::string& elapsedText);

} // namespace sonvarex::ui
