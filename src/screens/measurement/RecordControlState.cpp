/*
 * Decides what the record controls do and say, without widgets. A press starts or stops the
 * recording through two replaceable functions; while it runs, a periodic refresh reads the time
 * and new notices from the recorder, then calls changed so that the owner redraws. The texts and
 * the button look are computed from the recorder on request, and most of them have an answer for a
 * missing one. Two guards keep presses apart: busy during a call, and the hold task for a while
 * after a start or stop.
 */
#include "screens/measurement/RecordControlState.h"

#include <filesystem>

#include "model/ElapsedTime.h"
#include "model/EnumerationLabels.h"

namespace sonvarex::ui {

namespace {

// Inputs are counted from 0 in the condition and from 1 in the text: a free run trigger on
// refInput 2 reads "Free Run, 3", and a missing trigger on refInput 0 reads "--, 1".
std::string triggerText(const AppLocalizations& l, const TriggerPtr& trigger, int refInput)
{
    const std::string input = std::to_string(refInput + 1);
    if (!trigger)
        return "--, " + input;
    std::string name;
    switch (trigger->kind()) {
    case TriggerType::slope:
        name = triggerDisplayName(static_cast<const SlopeTrigger&>(*trigger));
        break;
    case TriggerType::freeRun:
        name = std::string(localized(l, "Free Run", "自由运行"));
        break;
    case TriggerType::none:
        name = "Never used empty trigger";
        break;
    }
    return name + ", " + input;
}

// The landscape panel splits the summary at this ": " to set it on two lines, so the separator
// must stay the same in both places.
std::string summary(std::string label, const std::string& detail)
{
    return detail.empty() ? label : label + ": " + detail;
}

} // namespace

std::string recordStatusText(const AppLocalizations& localizations, const Recorder* recorder)
{
    if (!recorder)
        return "Unknown Error";
    return recordStateLabel(localizations, recorder->state());
}

std::string startConditionTypeLabel(const AppLocalizations& localizations, RecordStartConditionType type)
{
    return recordStartConditionLabel(localizations, type);
}

std::string stopConditionTypeLabel(const AppLocalizations& localizations, RecordStopConditionType type)
{
    return recordStopConditionLabel(localizations, type);
}

std::string startConditionSummary(const AppLocalizations& l, const RecordStartCondition* condition)
{
    // A missing condition reads as one started by the user. Only the delayed and triggered kinds
    // have a detail; the others show their label alone.
    if (!condition)
        return startConditionTypeLabel(l, RecordStartConditionType::startByUser);
    const std::string label = startConditionTypeLabel(l, condition->kind());
    if (const auto* delayed = dynamic_cast<const DelayedStartCondition*>(condition))
        return summary(label, std::to_string(delayed->delay) + " s");
    if (const auto* triggered = dynamic_cast<const TriggerStartCondition*>(condition))
        return summary(label, triggerText(l, triggered->trigger, triggered->refInput));
    return label;
}

std::string stopConditionSummary(const AppLocalizations& l, const RecordStopCondition* condition)
{
    if (!condition)
        return stopConditionTypeLabel(l, RecordStopConditionType::stopByUser);
    const std::string label = stopConditionTypeLabel(l, condition->kind());
    if (const auto* length = dynamic_cast<const LengthStopCondition*>(condition))
        return summary(label, std::to_string(length->len) + " s");
    if (const auto* triggered = dynamic_cast<const TriggerStopCondition*>(condition))
        return summary(label, triggerText(l, triggered->trigger, triggered->refInput));
    return label;
}

// Gives null both when the analysis has no recorder and when it holds one of another type, so
// callers must test the result.
Recorder* recorderOf(const LiveAnalysis& analysis)
{
    return dynamic_cast<Recorder*>(analysis.recorder.get());
}

// Does not call changed, because the owner may still be building what the callback uses.
RecordControlState::RecordControlState(LiveAnalysis& analysis, Scheduler& scheduler, std::function<void()> changed,
                                       StartRecording start, StopRecording stop)
    : analysis(analysis), scheduler(scheduler), changed(std::move(changed)), start(std::move(start)),
      stop(std::move(stop))
{
    // The parameters have the members' names and were moved from above, so this-> is needed to
    // test and fill the members.
    if (!this->start)
        this->start = [](LiveAnalysis& a) { return startRecording(a); };
    if (!this->stop)
        this->stop = [](LiveAnalysis& a) { a.stopRecording(); };
    // A notice from before this panel was made is not this panel's to tell.
    if (const Recorder* r = recorder())
        seenNotices = r->noticeCount;
    // A panel made anew during a recording (another layout) resumes the refresh.
    if (const Recorder* r = recorder(); r && r->isRecording) {
        startRefresh();
        // Shows the time at once instead of after the first 250 ms.
        updateElapsed();
    }
}

RecordControlState::~RecordControlState()
{
    // Both tasks capture this and must not outlive it.
    stopRefresh();
    scheduler.cancel(holdTask);
}

void RecordControlState::initRecordPermissions(PermissionService& permissions)
{
    // The permissions are read only here; one granted later takes effect when this is called
    // again.
    storageGranted = isPermissionGranted(permissions, Permission::storage);
    microphoneGranted = isPermissionGranted(permissions, Permission::microphone);
    if (changed)
        changed();
}

void RecordControlState::toggleRecording(UiContext& context)
{
    // Ignores a press made while an earlier one is still being handled, or before its hold has run
    // out.
    if (busy || holdTask != 0)
        return;
    if (!analysis.running) {
        showMessage(context, localized(context.localizations(), "Sensor status error.", "传感器状态错误"));
        return;
    }
    Recorder* r = recorder();
    if (!r)
        return;
    // From here on each way out, the returns after an exception included, runs Release: it frees
    // the button, reads the time and only then calls changed, so the owner draws the final state.
    busy = true;
    struct Release {
        RecordControlState& s;
        ~Release()
        {
            s.busy = false;
            s.updateElapsed();
            if (s.changed)
                s.changed();
        }
    } release{*this};
    if (!r->isRecording) {
        bool started = false;
        try {
            started = start(analysis);
        } catch (const std::exception& e) {
            tellRecorderNotice(cannotStartNotice(e));
            return;
        }
        if (started) {
            // Only a successful start holds the button; after a failed one the user can press
            // again at once.
            hold();
            startRefresh();
        } else {
            tellRecorderNotice({"The recording could not start.", "无法开始录制。"});
        }
    } else {
        // The refresh ends before the stop, so no tick reads the recorder while it finishes;
        // Release reads the last time afterwards.
        hold();
        stopRefresh();
        try {
            stop(analysis);
        } catch (const std::exception& e) {
            // The recorder words what it tells (a record kept but not listed); anything else is told here.
            tellRecorderNotice(causedNotice("The record could not be stored", "记录无法保存", e));
        }
    }
}

// A task id of 0 means that no hold is running, which is what toggleRecording tests; the task sets
// it back when it fires. A new hold replaces a running one and counts from the start.
void RecordControlState::hold()
{
    scheduler.cancel(holdTask);
    holdTask = scheduler.schedule(pressHold, [this] { holdTask = 0; });
}

// Catches what happens without a press, such as a recording that ends by itself with a notice.
void RecordControlState::tick()
{
    updateElapsed();
    if (const Recorder* r = recorder(); r && r->noticeCount != seenNotices) {
        // The recording is over: the button shows start again, and the refresh has nothing left to follow.
        if (!r->isRecording)
            stopRefresh();
        tellRecorderNotice();
    }
}

// A new notice of the recorder goes before the fallback, because it knows the cause better. Only
// the latest is told: if the count went from 2 to 4, lastNotice is shown and both count as seen.
void RecordControlState::tellRecorderNotice(const RecorderNotice& fallback)
{
    const Recorder* r = recorder();
    if (r && r->noticeCount != seenNotices) {
        seenNotices = r->noticeCount;
        tell(r->lastNotice);
    } else if (!fallback.empty()) {
        tell(fallback);
    }
}

// Serials run 1, 2, 3, so the owner can tell a repeated text from one it has already shown; the
// panel starts from 0.
void RecordControlState::tell(RecorderNotice notice)
{
    const int serial = notice_ ? notice_->serial + 1 : 1;
    notice_ = PanelNotice{std::move(notice), serial};
}

// Without a recorder the last values stay.
void RecordControlState::updateElapsed()
{
    const Recorder* r = recorder();
    if (!r)
        return;
    samples = r->samplesQueued;
    elapsed = formatElapsedTime(std::chrono::milliseconds(r->elapsedMilliseconds()));
}

RecordState RecordControlState::state() const
{
    const Recorder* r = recorder();
    return r ? r->state() : RecordState::ready;
}

std::string RecordControlState::statusText(const AppLocalizations& localizations) const
{
    return recordStatusText(localizations, recorder());
}

RecordButtonLook RecordControlState::buttonLook(const AppLocalizations& l) const
{
    RecordButtonLook look;
    switch (state()) {
    case RecordState::waitingStartTrigger:
        look.mark = RecordButtonLook::Mark::waiting;
        break;
    case RecordState::recording:
        look.mark = RecordButtonLook::Mark::recording;
        break;
    case RecordState::ready:
    case RecordState::stopped:
        look.mark = RecordButtonLook::Mark::idle;
        break;
    }
    // The microphone is tested first: without it there is no data at all, so its message goes
    // before that of the storage. Only with both granted is the look enabled; the mark shows the
    // recorder's state in either case.
    if (!microphoneGranted) {
        look.tooltip = localized(l, "Data can't be acquired for microphone permission is not granted.",
                                 "录音权限未授权，因此无法采集数据。");
    } else if (!storageGranted) {
        look.tooltip = localized(l, "Record can't be used for storage permission is not granted.",
                                 "存储权限未授权，因此无法使用记录功能。");
    } else {
        look.enabled = true;
        look.tooltip = localized(l, "Record ON/OFF", "开始或停止记录");
    }
    return look;
}

bool RecordControlState::conditionsEditable() const
{
    const Recorder* r = recorder();
    // Locked from the start of a recording, the wait for its start condition included. Without a
    // recorder editing stays open, since the edit goes to the stored settings.
    return !(r && r->isRecording);
}

std::string RecordControlState::startSummary(const AppLocalizations& localizations) const
{
    // Shows the condition the recorder holds, so a newly stored one appears only after it was
    // handed over.
    const Recorder* r = recorder();
    return startConditionSummary(localizations, r ? r->startCondition.get() : nullptr);
}

std::string RecordControlState::stopSummary(const AppLocalizations& localizations) const
{
    const Recorder* r = recorder();
    return stopConditionSummary(localizations, r ? r->stopCondition.get() : nullptr);
}

void RecordControlState::startRefresh()
{
    // A second refresh would overwrite the id of the first, which could then no longer be
    // cancelled.
    if (refreshTask != 0)
        return;
    refreshTask = scheduler.schedulePeriodic(std::chrono::milliseconds(250), [this] {
        tick();
        // Runs even when tick has just ended the refresh, so the end of the recording and its
        // notice are still drawn.
        if (changed)
            changed();
    });
}

void RecordControlState::stopRefresh()
{
    if (refreshTask == 0)
        return;
    scheduler.cancel(refreshTask);
    refreshTask = 0;
}

std::string recorderNoticeText(const AppLocalizations& localizations, const PanelNotice& notice)
{
    return std::string(localized(localizations, notice.text.english, notice.text.chinese));
}

// Three faces: the time while data is recorded, the status in words while a started recording
// still waits, and the default face when nothing runs or there is no recorder.
ClockFace recordingClockFace(const AppLocalizations& localizations, const Recorder* recorder,
                             const std::string& elapsedText)
{
    ClockFace face;
    if (!recorder)
        return face;
    if (recorder->state() == RecordState::recording) {
        face.showTime = true;
        face.text = elapsedText;
    } else if (recorder->isRecording) {
        face.text = recordStatusText(localizations, recorder);
    }
    return face;
}

} // namespace sonvarex::ui
