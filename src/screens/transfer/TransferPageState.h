#pragma once
// What the transfer function page holds and does without a window, live on a sensor or replaying a record: the
// analysis and its start and stop, the reference and response inputs, the frame, window, overlap, averaging,
// estimator and form written to "analysis.json" before they are used, "Reset", the peaks and the readouts the
// value list shows, and the exports.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/WakeLock.h"
#include "engine/analysis/AcquisitionStops.h"
#include "engine/analysis/TransferExport.h"
#include "engine/analysis/TransferFunctionAnalyzer.h"
#include "engine/analysis/TransferLiveAnalysis.h"
#include "engine/device/DeviceMonitor.h"
#include "engine/record/RecordAnalysis.h"
#include "model/RecordInfo.h"
#include "model/UiContext.h"

namespace sonvarex::ui {

struct TransferPageEnvironment {
    Scheduler& scheduler;
    WakeLock& wakeLock;
};

// One input the page offers as a reference or a response.
struct TransferInputChoice {
    int input = 0;     // index of the sensor's input or the record's channel
    std::string label; // "Input 1 (N)"
};

class TransferPageState {
public:
    // Live on the sensor.
    TransferPageState(TransferPageEnvironment environment, SensorPtr sensor, DeviceMonitor& monitor);
    // Replaying the record from startFrame to endFrame (-1: the end of its data).
    TransferPageState(TransferPageEnvironment environment, RecordInfoPtr record, std::int64_t startFrame,
                      std::int64_t endFrame);
    ~TransferPageState();
    TransferPageState(const TransferPageState&) = delete;
    TransferPageState& operator=(const TransferPageState&) = delete;

    // Where messages and texts go; without one, messages go to the console and the texts are English.
    void setContext(UiContext* context) { this->context = context; }
    // Called after every change the page should show (not for each new average: the page polls curve()).
    std::function<void()> changed;

    bool isLive() const { return live != nullptr; }
    const SensorPtr& sensor() const { return sensor_; }
    // The replay's analysis, for the playback bar; none on a live page.
    RecordAnalysis* recordAnalysis() const { return replay.get(); }
    std::string pageName() const;

    // Lifecycle: open starts the live analysis (a replay waits for its play button); close stops everything.
    void open();
    void close();
    void startAnalysis();
    void stopAnalysis();
    bool isAnalysisRunning() const;
    void handleSensorLost();

    // Why the page shows no transfer function ("The transfer function needs two inputs"), empty when it can.
    std::string refusalText() const;
    // The info or error line under the app bar.
    std::string pageMessage() const;

    // What the charts and the value list read.
    const TransferFunctionAnalyzer& analyzer() const { return *transfer; }
    TransferCurvePtr curve() const { return transfer->curve(); }
    // The five highest peaks of the curve now shown, remade when the curve is another.
    const std::vector<TransferPeak>& peaks() const;
    // "12 / 20" (linear), "12" (exponential: the count it weighs over follows, "12 (20)"), "1" without averaging.
    std::string averagesText() const;
    // The value list's rows as shown: averages, then per peak its frequency, |H| and damping ("--" where not
    // defined).
    struct Row {
        std::string title;
        std::string value;
    };
    std::vector<Row> valueRows() const;
    // The readout of a line of the curve: frequency, magnitude with its unit, phase, coherence; "--" for what is
    // not defined.
    std::vector<std::string> readoutAt(std::size_t line) const;

    // The inputs offered and chosen.
    std::vector<TransferInputChoice> inputChoices() const;
    std::optional<TransferInputs> chosenInputs() const;
    // Each change is written to "analysis.json" first: a failed write is told and changes nothing. A change of
    // inputs, frame, window, overlap or averaging starts the averages again; the estimator and the form show the
    // same averages in another way. False when it was refused or not written.
    bool setInputs(int reference, int response);
    bool setLines(int lines);
    bool setWindow(WindowType window);
    bool setOverlap(int percent);
    bool setAveraging(TransferAverageMode mode, int count);
    bool setEstimator(TransferEstimator estimator);
    bool setForm(TransferForm form);
    bool setDirections(int response, int reference);
    bool setMagnitudeDecibels(bool decibels);
    const TransferSettings& settings() const;

    // The impact test. The excitation and the hits' settings start the test again; a setting out of its range is
    // told and changes nothing. Accept all decides the hit that waits as it decides the next ones.
    bool setExcitation(TransferExcitation excitation);
    struct ImpactSettings {
        std::optional<double> threshold; // in the reference's unit; none: a tenth of its full scale
        double preTrigger = -10.0;       // ms
        double forceWidth = 5.0;         // ms
        double forceTaper = 0.0;
        double exponentialEnd = 0.01;
        int hits = 5;
        double doubleHitFraction = 0.1;
    };
    ImpactSettings impactSettings() const;
    bool setImpactSettings(const ImpactSettings& impact);
    bool setAcceptAll(bool acceptAll);
    // A setting typed as something that is no number: told, and nothing changes.
    void tellNotANumber(const std::string& typed);
    bool isImpact() const { return settings().excitation == TransferExcitation::impact; }
    // The hit waiting for "Accept" or "Reject"; those do nothing without one.
    bool hitWaiting() const { return transfer->hitWaiting(); }
    ImpactHitPtr lastHit() const { return transfer->lastHit(); }
    void acceptHit();
    void rejectHit();
    // "3 / 5": accepted hits against the hits set.
    std::string hitsText() const;
    // "Hits 3 / 5", the hit's panel's counter.
    std::string hitsCounterText() const;
    // What the newest hit's checks found, a reason a line, or that it waits for a decision, was taken or ended
    // the test; empty before the first hit.
    std::string hitStatusText() const;
    // A peak's damping as the page reads it: in an impact test without the exponential window's share.
    std::optional<double> shownDamping(const TransferPeak& peak) const;
    // The forms the response's unit can take (as measured always).
    std::vector<TransferForm> availableForms() const;
    // The frame lengths offered: powers of two from 1024 to the FFT's longest.
    static std::vector<int> offeredLines();

    // What the universal file says of the measurement shown: names, time, settings, nodes and directions.
    TransferUffDescription uffDescription() const;

    // "Reset": the averages start again.
    void resetAverages();

private:
    const AppLocalizations& texts() const;
    void report(const std::string& text);
    void notify();
    bool editSettings(const std::function<void(AnalysisSettings&)>& change);
    // After a change that makes other frames: the live analysis starts again, a replay is configured anew.
    void restart();
    // The units and whether each input takes part, as the analyser will see them.
    std::vector<std::string> inputUnits() const;
    std::vector<bool> offeredInputs() const;
    int inputCount() const;

    TransferPageEnvironment environment;
    SensorPtr sensor_;
    DeviceMonitor* monitor = nullptr;
    std::unique_ptr<TransferLiveAnalysis> live;
    std::unique_ptr<RecordAnalysis> replay;
    TransferFunctionAnalyzer* transfer = nullptr;
    std::shared_ptr<DeviceListener> deviceListener;
    UiContext* context = nullptr;
    bool closed = false;
    std::string infoText;
    std::string errorText;
    mutable TransferCurvePtr peaksOf;
    mutable std::vector<TransferPeak> peakCache;
};

} // namespace sonvarex::ui
