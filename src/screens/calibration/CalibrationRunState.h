#pragma once
// What the calibration run page holds and does, without a window: the calibration analysis over a copy of the
// sensor it was opened for, its start and stop, the loss or replacement of that sensor, the value list, the
// texts of the selected input, the leave guard, the reset of a point and the save of a result into the stored
// sensor or transducer.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/CalibrationAnalysis.h"
#include "engine/device/DeviceMonitor.h"
#include "model/CalibrationSchedule.h"
#include "model/UiContext.h"
#include "screens/measurement/AnalysisPageState.h"
#include "screens/measurement/ValueLists.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

// A sensitivity a calibrated point offers, shown as "%g @ %g Hz"; a count (an input's own sensitivity) is shown
// whole, as it will be stored.
struct SensitivityChoice {
    double sensitivity = 0.0;
    double frequency = 0.0;
    bool count = false;
};
std::string sensitivityChoiceText(const SensitivityChoice& choice);

// The questions of the run page; the page asks them with dialogs, tests answer them by hand.
class CalibrationRunQuestions {
public:
    virtual ~CalibrationRunQuestions() = default;
    // "Notification" with the message, "Cancel" and "OK": true for OK, false for Cancel, none when dismissed.
    virtual std::optional<bool> confirm(const std::string& message) = 0;
    // "Modify Sensitivity" over the choices; chosen comes in as the position shown first and goes out as the
    // one picked. True for OK, false for Cancel, none when dismissed.
    virtual std::optional<bool> modifySensitivity(std::size_t inputIndex, const std::vector<SensitivityChoice>& choices,
                                                  std::size_t& chosen) = 0;
};

class CalibrationRunState {
public:
    // The run works on a copy of the sensor whose inputs are enabled as inputs says (one flag per input;
    // missing flags count as false). The clock, when given, is every tracker's clock.
    CalibrationRunState(PageEnvironment environment, SensorPtr sensor, DeviceMonitor& monitor,
                        CalibrationSchedulePtr schedule, std::vector<bool> inputs,
                        StabilityTracker::Clock clock = {});
    ~CalibrationRunState();
    CalibrationRunState(const CalibrationRunState&) = delete;
    CalibrationRunState& operator=(const CalibrationRunState&) = delete;

    // Where messages and texts go; without one, messages go to the console and the English texts are used.
    void setContext(UiContext* context) { this->context = context; }
    // Called after every change the page should show (a new value list, a lost sensor, a tab, a save).
    std::function<void()> changed;

    // Lifecycle: registers the sensor watch, keeps the display awake when preferred, starts acquisition
    // when the microphone is allowed, then builds the value list.
    void open();
    void startRun();
    void buildValues();
    // Stops calibration and acquisition for good and shows why; the run never starts again on this page.
    void stopForLostSensor(bool replaced);
    // Stops calibration and acquisition (waiting for the stop), lets the display sleep, removes the watch.
    void close();

    // Derived values.
    std::vector<int> participatingInputs() const;
    int selectedInputIndex() const;
    std::string sensorLostText() const;
    // Why a start of the calibration is refused after the run's sensor was lost or replaced; "" otherwise (an
    // acquisition that failed to start told its cause then).
    std::string startRefusalText() const;
    // While acquiring, why the run cannot measure a point of the schedule at the rate it samples at; else "".
    std::string unmeasurableText() const;
    std::string runInputLabel(std::size_t inputIndex) const;
    // The sensitivity the input had when the run began, or the one a save stored since.
    std::string inputSensitivityText(std::size_t inputIndex) const;
    std::string sensitivityUnitText(std::size_t inputIndex) const;
    // Whether "Save" is offered for the input: calibrated, not saved, and its result gives a sensitivity.
    bool canSave(std::size_t inputIndex) const;

    void setSelectedTab(int tab);
    void setView(int view);

    // Back navigation: true when the page may close (it may have stopped the calibration).
    bool confirmLeave(CalibrationRunQuestions& questions);
    // A tap on a point's sensitivity: asks "Reset this item?"; only OK resets.
    void resetItem(CalibrationRunQuestions& questions, std::size_t inputIndex, std::size_t itemIndex);
    // "Save": the choices of the input's result, then the chosen one stored into the stored sensor (through a
    // fresh sensor store) or the stored transducer (through a fresh transducer store). The input counts as
    // saved only when the write succeeded, and the message says what was stored; every refusal and failure is
    // shown. From a save on, the run reads the input with what was stored, and its values read "--" until
    // the first reading under it. Whether it was saved.
    bool saveResult(CalibrationRunQuestions& questions, std::size_t inputIndex);
    // The choices "Save" offers for the input; empty when its result gives none.
    std::vector<SensitivityChoice> sensitivityChoices(std::size_t inputIndex) const;

    CalibrationAnalysis& analysis() const { return *analysis_; }
    const SensorPtr& sensor() const { return sensor_; }
    const Sensor& sensorCopy() const { return *copy; }
    const CalibrationSchedulePtr& schedule() const { return schedule_; }
    const std::vector<bool>& saved() const { return saved_; }

    const PreferencesStore* preferences = nullptr;
    int selectedTab = 0;
    int view = 0;
    bool sensorLost = false;
    bool sensorReplaced = false;
    ValueList values;

private:
    class SensorWatch;
    const AppLocalizations& texts() const;
    void report(const std::string& text);
    void notify();
    void stopAcquisition();
    bool hasStoredTransducer(std::size_t inputIndex) const;
    bool storeIntoSensor(std::size_t inputIndex, const CalibrationRecordPtr& record, double sensitivity);
    bool storeIntoTransducer(std::size_t inputIndex, const CalibrationRecordPtr& record, double sensitivity);

    PageEnvironment environment;
    SensorPtr sensor_;
    DeviceMonitor& monitor;
    CalibrationSchedulePtr schedule_;
    std::vector<bool> inputs;
    std::vector<bool> saved_;
    std::vector<std::string> storedSensitivity; // per input, the text of what a save stored; "" before
    std::int64_t storedId_ = 0; // the id a never-stored sensor got when its first result stored it
    SensorPtr copy;
    std::unique_ptr<CalibrationAnalysis> analysis_;
    std::shared_ptr<SensorWatch> watch;
    UiContext* context = nullptr;
    bool closed = false;
};

} // namespace sonvarex::ui
