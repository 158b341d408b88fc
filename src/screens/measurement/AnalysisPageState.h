#pragma once
// What the acoustic and vibration pages hold and do, live or playing back a record, without a window:
// the analysis and its start and stop, the restart around the Options and Triggers pages, the loss of the
// sensor, the refused microphone permission, the value list and cursors, and what the layout reads.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/WakeLock.h"
#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/Spectrogram.h"
#include "engine/analysis/SurveyLog.h"
#include "engine/device/DeviceMonitor.h"
#include "engine/device/Permissions.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/Recorder.h"
#include "model/UiContext.h"
#include "screens/measurement/AnalysisKinds.h"
#include "screens/measurement/LiveSpectrogramFeed.h"
#include "screens/measurement/PlaybackAnalysis.h"
#include "screens/measurement/ValueLists.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "storage/RecordStore.h"

namespace sonvarex::ui {

// The analysers the charts show, one per shown input.
struct ChartAnalyzers {
    std::vector<const ScopeAnalyzer*> scopes;
    std::vector<const FftAnalyzer*> ffts;
    std::vector<const CpbAnalyzer*> cpbs;
};

struct PageEnvironment {
    Scheduler& scheduler;
    WakeLock& wakeLock;
    PermissionService& permissions;
};

class AnalysisPageState {
public:
    // A live page over the sensor: builds its recorder and live analysis.
    AnalysisPageState(AnalysisKind kind, PageEnvironment environment, SensorPtr sensor, DeviceMonitor& monitor,
                      std::shared_ptr<RecordStore> records);
    // A playback page over a record analysis.
    AnalysisPageState(AnalysisKind kind, PageEnvironment environment, std::shared_ptr<PlaybackAnalysis> playback);
    ~AnalysisPageState();
    AnalysisPageState(const AnalysisPageState&) = delete;
    AnalysisPageState& operator=(const AnalysisPageState&) = delete;

    // Where messages and texts go: the page once shown, a test's context. Without one, messages go to the
    // console and the English texts are used.
    void setContext(UiContext* context) { this->context = context; }
    // Called after every change the page should show.
    std::function<void()> changed;

    AnalysisKind kind() const { return kind_; }
    bool isLive() const { return live_ != nullptr; }
    LiveAnalysis* liveAnalysis() const { return live_.get(); }
    Recorder* recorder() const { return recorder_.get(); }
    PlaybackAnalysis* playback() const { return playback_.get(); }
    const SensorPtr& sensor() const { return sensor_; }

    // The page operations the layout reads.
    const ChainList& chains() const;
    std::vector<int> shownInputs() const;
    std::string pageName() const;
    bool isPageBusy() const;
    // Whether the live analysis or the replay runs.
    bool isAnalysisRunning() const;
    std::string leaveQuestion() const;
    std::string pageMessage() const;
    std::vector<TransducerPtr> legendTransducers() const;
    // The record's settings line of a playback page; empty on a live page.
    std::string caption() const;

    // -1: all inputs together; none: the page shows no input at all.
    std::optional<int> selectedInputIndex() const;
    ChartAnalyzers chartAnalyzers() const;
    // Whether all shown inputs share one chart and one set of cards.
    bool allInputsTogether() const { return preferences && !preferences->showChsSeparately; }

    // Lifecycle.
    void open();
    void startIfMicrophoneAllowed();
    void startAnalysis();
    void stopAnalysis();
    void handleSensorLost();
    // After the Options page (options) or the Triggers page closed: commits the edits it made (a failure is told
    // and leaves the shared settings), then restarts as the page kind does. Call stopAnalysis before pushing the page.
    void afterOptions(PreferencesEdit& preferences, AnalysisSettingsEdit& settings);
    void afterTriggers(AnalysisSettingsEdit& settings);
    void close();

    // The value list of the page kind from the shared settings and preferences.
    void buildValueList();
    // "Add Cursor": a text that is not a number adds nothing and is written to the console only.
    void addCursor(const std::string& text);
    // "The settings could not be saved" with the failure's cause, in the page's language.
    void tellSettingsNotSaved(const std::exception& failure);

    // "Reset" of the acoustic pages: every input's sound level meter starts its maxima, its equivalent level,
    // its peak and its elapsed time again, and its survey a new log.
    void restartSoundLevelMeters();
    // Appends what each input's survey finished since the last call to that input's log, the inputs in order,
    // so the first input's run takes "<start>.csv" and the next ones "<start>-2.csv" and on. The acoustic pages
    // call it on a timer from open to close, so a replay's last intervals follow its end. A failure is said on
    // the message line and the measurement goes on; the next write of every log takes it away.
    void followSurveys();
    // Where each input's survey is logged; empty before its first row.
    std::vector<std::filesystem::path> surveyLogPaths() const;

    // A view the page does not have shows the time chart.
    void setView(AnalysisView view);
    void setSelectedTab(int tab);

    // The views, in the order of the tabs: the spectrogram on the vibration pages only, the history on the
    // acoustic pages only.
    std::vector<AnalysisView> views() const;
    bool hasView(AnalysisView view) const;
    // The spectrogram view's FFT frames of spectrogramInput over the last spectrogramSpan seconds of the shared
    // settings: each frame's own spectrum, before the spectrum view's averaging. Every vibration input's frames
    // are collected while the page measures, whichever view shows, so the view shows an input's frames from
    // before it was chosen; a new span, or other rows, rates or units after the Options, start them over. A
    // column's time is the frame's start: on a replay in the record's time, a pause leaving no gap.
    // Shared, so that a chart showing it keeps it while the state starts another.
    std::shared_ptr<const Spectrogram> spectrogram() const;
    // The selected input, or the first shown one while all inputs share the chart; none without one.
    std::optional<int> spectrogramInput() const;
    // The history view's survey: the sound level meter's of spectrogramInput's chain; none without one.
    const NoiseSurvey* historySurvey() const;
    // The frequency rows the view has room for (at least 2). Spectrograms of more rows than that, or of fewer
    // than half, take that many, their columns redrawn into them (the caller reads spectrogram() anew: nothing
    // is notified); one in between is kept, so that a chart a few pixels higher, or turned to portrait, keeps
    // its rows.
    void setSpectrogramRows(int rows);
    int spectrogramRows() const { return spectrogramFeed.rows(); }
    // The view's span, colour top and range into "analysis.json" and then the shared settings; a failed write is
    // said on the page and changes nothing. A new span starts the spectrogram over. Whether they were written.
    bool setSpectrogramView(double span, std::optional<double> top, double range);
    // What the levels are, in the page's language: "dB re 1 um/s^2, peak", "dBFS, peak" for an input of no
    // known unit (spectrogramLevelUnit of the charts).
    std::string spectrogramLevelUnit() const;

    AnalysisView view = AnalysisView::time;
    int selectedTab = 0;
    ValueList valueList;
    const PreferencesStore* preferences = nullptr;
    bool fullScreen = false;
    std::string infoText;
    std::string errorText;
    // Why the level logs are not written, in the page's language; empty while they are.
    std::string surveyLogText;
    std::shared_ptr<DeviceListener> deviceListener;

private:
    const AppLocalizations& texts() const;
    void report(const std::string& text);
    void notify();
    // A change made on a candidate of the shared settings, which take it only once it is written; a failed write is
    // told and leaves them as they were. Whether it was written.
    bool editSettings(const std::function<void(AnalysisSettings&)>& change);
    // Each vibration chain's FFT frames also reach the spectrogram, once per chain.
    void listenForSpectrogram();

    AnalysisKind kind_;
    PageEnvironment environment;
    SensorPtr sensor_;
    DeviceMonitor* monitor = nullptr;
    std::shared_ptr<Recorder> recorder_;
    std::unique_ptr<LiveAnalysis> live_;
    std::shared_ptr<PlaybackAnalysis> playback_;
    UiContext* context = nullptr;
    bool closed = false;
    LiveSpectrogramFeed spectrogramFeed;
    std::vector<SurveyLog> surveyLogs; // per chain
    std::optional<Scheduler::TaskId> surveyTimer;
};

} // namespace sonvarex::ui
