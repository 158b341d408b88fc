/*
 * Runs one calibration on a private copy of a sensor and writes the accepted sensitivity back to
 * the stored sensor or transducer. open() registers a monitor listener and starts acquisition; the
 * analysis then keeps a tracker for an input's points, from which the checks and choices for
 * saving are derived. A lost or replaced sensor ends the run through stopForLostSensor, while
 * close() sets a flag that silences notify and makes a pending question's follow-up back out. A
 * save passes canSave, sensitivityChoices and one of two store functions, and marks the input
 * saved only after the write succeeded. The per-input vectors are indexed by sensor input, whereas
 * selectedTab counts only the participating ones.
 */
#include "screens/calibration/CalibrationRunState.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/WakeLock.h"
#include "charts/ChartSeries.h"
#include "engine/analysis/AcquisitionStops.h"
#include "forms/NumberInput.h"
#include "model/Console.h"
#include "model/FailureCause.h"
#include "model/NumberText.h"
#include "screens/calibration/CalibrationPoints.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex::ui {

namespace {

// Both store functions word a failed write through here, so the headline stays the same and only
// the cause differs.
std::string calibrationNotSavedText(const AppLocalizations& l, const std::exception& failure)
{
    return failureText(l, localized(l, "The calibration could not be saved", "校准结果无法保存"),
                       failureCauseText(l, failure));
}

} // namespace

// A count of 4194304 at 1000 Hz reads "4194304 @ 1000 Hz"; a transducer's 0.05 reads "0.05 @ 1000
// Hz".
std::string sensitivityChoiceText(const SensitivityChoice& choice)
{
    // "%g" would show 4194305 counts as 4.1943e+06.
    return choice.count ? cformat("%.0f @ %g Hz", choice.sensitivity, choice.frequency)
                        : cformat("%g @ %g Hz", choice.sensitivity, choice.frequency);
}

// Watches the monitor for the sensor the page was opened for: lost, or another one made current.
class CalibrationRunState::SensorWatch : public DeviceMonitorListener {
public:
    explicit SensorWatch(CalibrationRunState& state) : state(state) {}
    void onSensorLost() override { state.stopForLostSensor(false); }
    void onSensorSelected(const SensorPtr& sensor) override
    {
        // Compares pointers, not contents: another object describing the same device, or a null
        // sensor, also ends the run as replaced.
        if (sensor != state.sensor_)
            state.stopForLostSensor(true);
    }
    // Looks at the monitor's current sensor itself, so a change in the device list that leaves a
    // different sensor, or none, as current stops the run too.
    void onDevicesChanged() override
    {
        if (state.monitor.current != state.sensor_)
            state.stopForLostSensor(true);
    }

private:
    // A plain reference, so the watch must be off the monitor before the state dies; close(),
    // which the destructor also calls, sees to that.
    CalibrationRunState& state;
};

// Keeps two sensors. sensor_ is the object the page was opened for, needed to recognise it in the
// monitor and to find it in storage; copy carries the run's enabled flags and later its new
// sensitivities, so neither shows up in the caller's sensor. Throws std::invalid_argument when the
// sensor or the schedule is null.
CalibrationRunState::CalibrationRunState(PageEnvironment environment, SensorPtr sensor, DeviceMonitor& monitor,
                                         CalibrationSchedulePtr schedule, std::vector<bool> inputs,
                                         StabilityTracker::Clock clock)
    : environment(environment), sensor_(std::move(sensor)), monitor(monitor), schedule_(std::move(schedule)),
      inputs(std::move(inputs))
{
    if (!sensor_)
        throw std::invalid_argument("a calibration run needs a sensor");
    if (!schedule_)
        throw std::invalid_argument("a calibration run needs a schedule");
    // The member must be named through this, as the parameter of the same name has been moved
    // from. Afterwards there is exactly one flag per sensor input: with four inputs, {true}
    // becomes {true, false, false, false}, and surplus flags are dropped. The other per-input
    // vectors take their size from here.
    this->inputs.resize(sensor_->inputs.size(), false);
    saved_.assign(this->inputs.size(), false);
    storedSensitivity.assign(this->inputs.size(), "");
    copy = std::make_shared<Sensor>();
    resetSensor(*copy);
    copySensor(*copy, *sensor_);
    for (std::size_t j = 0; j < copy->inputs.size(); ++j)
        copy->inputs[j].enabled = this->inputs[j];
    // The analysis shares copy with this class, so what a store function later writes into copy
    // changes the very object the analysis was given.
    analysis_ = std::make_unique<CalibrationAnalysis>(copy, *schedule_, environment.scheduler);
    if (clock)
        analysis_->setClock(clock);
}

// An exception leaving a destructor would end the program, so a failing close is only printed.
// After an explicit close() the call returns at once.
CalibrationRunState::~CalibrationRunState()
{
    try {
        close();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
}

const AppLocalizations& CalibrationRunState::texts() const
{
    return context ? context->localizations() : AppLocalizations::english();
}

void CalibrationRunState::report(const std::string& text)
{
    if (context)
        showMessage(*context, text);
    else
        consoleLine(text);
}

// Silent once closed: the callback leads back to a page that is going away.
void CalibrationRunState::notify()
{
    if (changed && !closed)
        changed();
}

void CalibrationRunState::open()
{
    // The guard keeps a second open() from registering another listener.
    if (!watch) {
        watch = std::make_shared<SensorWatch>(*this);
        monitor.addListener(watch);
    }
    // Keeping the display awake is a convenience, so its failure goes to the console and the run
    // starts regardless.
    try {
        if (getPreferences().wakelock)
            environment.wakeLock.enable();
    } catch (const std::exception& e) {
        consoleLine(e.what());
    }
    // Another sensor became current between the set-up and this page: nothing of it is measured here.
    if (monitor.current != sensor_) {
        stopForLostSensor(true);
        // The rows are still built, so the page has a list to show; with sensorLost set they read
        // "--".
        buildValues();
        return;
    }
    startRun();
}

// Without the microphone permission nothing is acquired, yet the value list is built. When the
// start throws, the cause is reported and the list keeps what it had.
void CalibrationRunState::startRun()
{
    try {
        if (isPermissionGranted(environment.permissions, Permission::microphone))
            analysis_->startAcquisition();
        buildValues();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void CalibrationRunState::buildValues()
{
    try {
        preferences = &getPreferences();
        // The row functions capture this pointer and the state itself unowned, so the list must
        // not be used after either is gone.
        const PreferencesStore* p = preferences;
        const AppLocalizations& l = texts();
        // Gives null for a chain that is not a calibration chain; the rows then show "--" instead
        // of reading a meter that is not there.
        auto meterOf = [](const ProcessingChain& chain) -> const MainPeakMeter* {
            const auto* c = chainAs<CalibrationChain>(chain);
            return c ? &c->mainPeak : nullptr;
        };
        // Makes a repeated call replace the rows instead of appending a second pair.
        values.clear();
        // A meter restarted after a save has no reading yet (NaN): not one under the old sensitivity. A lost
        // sensor's last reading is none either.
        values.push_back({std::string(localized(l, "Frequency", "当前频率")),
                          [this, p, meterOf](const ProcessingChain& chain) {
                              const MainPeakMeter* m = meterOf(chain);
                              return !sensorLost && m && std::isfinite(m->frequency)
                                         ? ValueLabel{valueNumber(m->frequency, p), "Hz"}
                                         : ValueLabel{"--", "Hz"};
                          },
                          {},
                          {}});
        values.push_back({std::string(localized(l, "Measuring", "测量值")),
                          [this, p, meterOf](const ProcessingChain& chain) {
                              // The unit comes from the meter, so it is blank without one but
                              // stays visible when only the reading is missing.
                              const MainPeakMeter* m = meterOf(chain);
                              if (!m)
                                  return ValueLabel{"--", ""};
                              return !sensorLost && std::isfinite(m->amplitude)
                                         ? ValueLabel{p->formatValue(m->amplitude), m->amplitudeUnit}
                                         : ValueLabel{"--", m->amplitudeUnit};
                          },
                          {},
                          {}});
    } catch (const std::exception& e) {
        report(e.what());
    }
    // Outside the try block, so the page is refreshed after a failed build as well.
    notify();
}

// Swallows the exception after reporting it, because both callers have steps left: one has to set
// the lost flags, the other to release the wake lock.
void CalibrationRunState::stopAcquisition()
{
    try {
        analysis_->stopAcquisition();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void CalibrationRunState::stopForLostSensor(bool replaced)
{
    if (closed)
        return;
    analysis_->stopCalibration();
    stopAcquisition();
    sensorLost = true;
    // Sticky: once the sensor counts as replaced, a later plain loss does not turn the message
    // back.
    sensorReplaced = sensorReplaced || replaced;
    // Comes last, so the page reads both flags in their final state.
    notify();
}

void CalibrationRunState::close()
{
    if (closed)
        return;
    // Set before anything is stopped: a stopForLostSensor, notify or second close() arriving
    // during the steps below then does nothing.
    closed = true;
    // The listener goes first, so that no monitor event reaches the state while it shuts down.
    if (watch) {
        monitor.removeListener(watch);
        watch.reset();
    }
    analysis_->stopCalibration();
    stopAcquisition();
    WakelockHelper::disableWakelock(environment.wakeLock);
}

// Turns the flags into ascending sensor input indexes: {false, true, true} gives 1 and 2.
std::vector<int> CalibrationRunState::participatingInputs() const
{
    std::vector<int> indexes;
    for (std::size_t j = 0; j < inputs.size(); ++j)
        if (inputs[j])
            indexes.push_back(static_cast<int>(j));
    return indexes;
}

// Maps the tab to a sensor input. With inputs 0 and 2 participating, tab 1 gives input 2, and so
// does tab 5 after clamping. The result is -1 when no input participates, which a caller must
// check before using it as an index.
int CalibrationRunState::selectedInputIndex() const
{
    const std::vector<int> indexes = participatingInputs();
    if (indexes.empty())
        return -1;
    const int tab = std::clamp(selectedTab, 0, static_cast<int>(indexes.size()) - 1);
    return indexes[static_cast<std::size_t>(tab)];
}

std::string CalibrationRunState::sensorLostText() const
{
    if (!sensorLost)
        return "";
    const AppLocalizations& l = texts();
    // Asked first, because a replacement sets sensorLost as well and would otherwise read as a
    // plain loss.
    if (sensorReplaced)
        return std::string(localized(l, "Another sensor was selected: the calibration stopped.",
                                     "已选择其他传感器，校准已停止"));
    return std::string(localized(l, "Sensor lost", "传感器已断开连接"));
}

std::string CalibrationRunState::startRefusalText() const
{
    if (analysis_->running || !sensorLost)
        return "";
    const AppLocalizations& l = texts();
    // The run stopped for good with its sensor: only a new set-up can calibrate.
    if (sensorReplaced)
        return std::string(localized(
            l, "Another sensor was selected: this calibration cannot start. Go back and set up one for that sensor.",
            "已选择其他传感器，无法开始此次校准。请返回，为该传感器重新设置校准。"));
    if (sensorLost)
        return std::string(localized(
            l, "Sensor lost: the calibration cannot start. Plug the sensor in again, then set up the calibration anew.",
            "传感器已断开连接，无法开始校准。请重新连接传感器，再重新设置校准。"));
    return "";
}

std::string CalibrationRunState::unmeasurableText() const
{
    if (!analysis_->running)
        return "";
    const int rate = analysis_->analysisSampleRate();
    const auto point = unmeasurablePoint(*schedule_, rate);
    return point ? unmeasurablePointText(texts(), *point, rate) : std::string();
}

// Decides for labels, units, choices and saving whether an input counts as a transducer or as the
// sensor's own count. It reads sensor_, not copy, so the answer does not depend on what a save
// changed in the run's copy. Callers follow the transducer link without a further null check only
// after this returned true.
bool CalibrationRunState::hasStoredTransducer(std::size_t inputIndex) const
{
    return inputIndex < sensor_->inputs.size() && LiveAnalysis::hasStoredTransducer(sensor_->inputs[inputIndex].sensitivity);
}

std::string CalibrationRunState::runInputLabel(std::size_t inputIndex) const
{
    if (hasStoredTransducer(inputIndex)) {
        const Transducer& t = *sensor_->inputs[inputIndex].sensitivity.transducer->transducer;
        return t.name.empty() ? defaultTransducerName(t) : t.name;
    }
    return std::string(localized(texts(), "Input", "输入")) + " " + std::to_string(inputIndex + 1);
}

std::string CalibrationRunState::inputSensitivityText(std::size_t inputIndex) const
{
    if (inputIndex >= sensor_->inputs.size())
        return "";
    // A save's text wins, since sensor_ still holds the sensitivity from before the run. The
    // bounds check above covers this vector too, as the constructor sized it by the same inputs.
    if (!storedSensitivity[inputIndex].empty())
        return storedSensitivity[inputIndex];
    if (hasStoredTransducer(inputIndex))
        return transducerSensitivityText(*sensor_->inputs[inputIndex].sensitivity.transducer->transducer);
    // The run's copy: an input read as a pressure shows the unit it is read in.
    return sensitivityText(effectiveSensitivity(copy->inputs[inputIndex].sensitivity));
}

// A transducer with input "V" and measure "Pa" gives "V/Pa"; an own sensitivity with value 1 and
// unit "Pa" gives "/1 Pa".
std::string CalibrationRunState::sensitivityUnitText(std::size_t inputIndex) const
{
    if (inputIndex >= sensor_->inputs.size())
        return "";
    if (hasStoredTransducer(inputIndex)) {
        const Transducer& t = *sensor_->inputs[inputIndex].sensitivity.transducer->transducer;
        return t.input + "/" + t.measure;
    }
    const DigitalSensitivity own = effectiveSensitivity(copy->inputs[inputIndex].sensitivity);
    return cformat("/%g %s", own.value, own.unit.c_str());
}

bool CalibrationRunState::canSave(std::size_t inputIndex) const
{
    // The index is tested first, as the two vectors behind it have equal length. A saved flag is
    // never cleared, so an input can be saved once per run.
    if (inputIndex >= inputs.size() || !inputs[inputIndex] || saved_[inputIndex])
        return false;
    return analysis_->isInputCalibrated(inputIndex) && analysis_->tracker(inputIndex).toCalibrationRecord();
}

void CalibrationRunState::setSelectedTab(int tab)
{
    // Stored as given; selectedInputIndex clamps it whenever it is read.
    selectedTab = tab;
    notify();
}

void CalibrationRunState::setView(int next)
{
    // Every value other than 1 selects view 0.
    view = next == 1 ? 1 : 0;
    notify();
}

// Can ask twice: first about a running calibration, then about unsaved results. OK to the first
// stops the calibration at once, so refusing the second keeps the page open with the calibration
// stopped. A dismissed question counts as a refusal in both.
bool CalibrationRunState::confirmLeave(CalibrationRunQuestions& questions)
{
    const AppLocalizations& l = texts();
    if (analysis_->calibrating) {
        if (!questions.confirm(std::string(localized(l, "Calibration is running. Exit anyway?", "校准正在运行，是否退出")))
                 .value_or(false))
            return false;
        analysis_->stopCalibration();
        notify();
    }
    bool unsaved = false;
    // Bounded by the chains as well, since tracker(j) is asked for only where a chain exists. An
    // input counts as unsaved only when it takes part, its schedule is measured and no save
    // succeeded.
    for (std::size_t j = 0; j < copy->inputs.size() && j < analysis_->chains.size(); ++j)
        if (copy->inputs[j].enabled && analysis_->tracker(j).isScheduleMeasured() && !saved_[j])
            unsaved = true;
    if (!unsaved)
        return true;
    return questions
        .confirm(std::string(localized(l, "Calibration result have not saved. Exit anyway?", "存在校准数据未保存，是否退出？")))
        .value_or(false);
}

void CalibrationRunState::resetItem(CalibrationRunQuestions& questions, std::size_t inputIndex, std::size_t itemIndex)
{
    if (inputIndex >= analysis_->chains.size() || inputIndex >= saved_.size() || saved_[inputIndex])
        return;
    StabilityTracker& tracker = analysis_->tracker(inputIndex);
    if (!tracker.schedule || itemIndex >= tracker.schedule->items.size())
        return;
    // Zero stands for "not measured", so there is nothing to reset and no reason to ask.
    if (tracker.schedule->items[itemIndex].measured == 0)
        return;
    // Only OK resets: a dismissed question changes nothing.
    if (!questions.confirm(std::string(localized(texts(), "Reset this item?", "清除结果并重测此项目?"))).value_or(false))
        return;
    // The question may have run while the page went.
    if (closed || !tracker.schedule || itemIndex >= tracker.schedule->items.size())
        return;
    tracker.schedule->items[itemIndex].measured = 0;
    notify();
}

// Gives one choice per point in the record's order; saveResult relies on that when it uses the
// picked position as an index.
std::vector<SensitivityChoice> CalibrationRunState::sensitivityChoices(std::size_t inputIndex) const
{
    if (inputIndex >= analysis_->chains.size())
        return {};
    const CalibrationRecordPtr record = analysis_->tracker(inputIndex).toCalibrationRecord();
    if (!record)
        return {};
    const bool transducer = hasStoredTransducer(inputIndex);
    std::vector<SensitivityChoice> choices;
    for (std::size_t i = 0; i < record->points.size(); ++i) {
        // The value is rounded here, before it is shown, so the user picks exactly what will be
        // stored: 0.0123456789 becomes 0.0123457 for a transducer, and 4194303.6 becomes 4194304
        // as a count.
        double s = pointSensitivity(*record, i);
        if (transducer) {
            // Six significant digits, as the transducer's sensitivity is entered.
            if (const auto back = parseDecimalText(cformat("%g", s)))
                s = *back;
        } else {
            // The nearest count: one cut down would lower a perfect sensor's count at every calibration.
            s = std::round(s);
        }
        choices.push_back({s, record->points[i].f, !transducer});
    }
    return choices;
}

// Checks everything that can refuse the save before asking, then stores, then moves the run over
// to the new sensitivity. Cancelling or dismissing the dialog returns false without a message.
bool CalibrationRunState::saveResult(CalibrationRunQuestions& questions, std::size_t inputIndex)
{
    if (!canSave(inputIndex))
        return false;
    const AppLocalizations& l = texts();
    // A level in dB compares only with a pressure: any other amplitude would give a meaningless count.
    const StabilityTracker& tracker = analysis_->tracker(inputIndex);
    if (tracker.schedule && tracker.schedule->unit == "dB" && !tracker.converter) {
        report(std::string(localized(l, "The input does not measure a pressure in a known unit: its level cannot be "
                                        "compared with the schedule's dB. Nothing was saved.",
                                     "该输入的单位不是已知的压力单位，无法与校准方案的dB比较，未保存。")));
        return false;
    }
    const std::vector<SensitivityChoice> choices = sensitivityChoices(inputIndex);
    if (choices.empty()) {
        report(std::string(localized(l, "This calibration gives no sensitivity.", "此次校准未得到灵敏度。")));
        return false;
    }
    std::size_t chosen = 0;
    if (!questions.modifySensitivity(inputIndex, choices, chosen).value_or(false))
        return false;
    // The dialog may have run while the page closed; nothing is written then.
    if (closed)
        return false;
    // A position outside the list falls back to the first choice instead of reading past the end.
    if (chosen >= choices.size())
        chosen = 0;
    // Made now: its time is the moment of saving.
    const CalibrationRecordPtr record = analysis_->tracker(inputIndex).toCalibrationRecord();
    if (!record)
        return false;
    bool stored = false;
    // A store function reports its own refusals and returns false; whatever it throws, such as a
    // refused count, is shown here and treated as not stored.
    try {
        stored = hasStoredTransducer(inputIndex)
                     ? storeIntoTransducer(inputIndex, record, choices[chosen].sensitivity)
                     : storeIntoSensor(inputIndex, record, choices[chosen].sensitivity);
    } catch (const std::exception& e) {
        report(e.what());
        stored = false;
    }
    if (stored) {
        saved_[inputIndex] = true;
        // Its points were read under the sensitivity the run began with: from now on they are read, and give a
        // sensitivity, under the stored one, "--" until the next stable reading.
        StabilityTracker& reading = analysis_->tracker(inputIndex);
        // Must follow the store call, which has already put the new sensitivity into copy.
        reading.sensitivity = calibrationOrigin(copy->inputs[inputIndex].sensitivity);
        if (reading.schedule)
            for (ScheduleItem& item : reading.schedule->items)
                item.measured = 0;
        reading.resetToIdle();
        // The result is already written, so a failing restart is shown but does not take back the
        // saved mark.
        try {
            analysis_->restartInput(inputIndex);
        } catch (const std::exception& e) {
            report(e.what());
        }
    }
    notify();
    return stored;
}

// Changes a single input's sensitivity on the sensor taken from the store and writes that. The
// run's enabled flags exist only in copy and so never reach storage.
bool CalibrationRunState::storeIntoSensor(std::size_t inputIndex, const CalibrationRecordPtr& record,
                                          double sensitivity)
{
    const AppLocalizations& l = texts();
    SensorStore store(monitor.sensorStore.linkedTransducers());
    // A sensor plugged in and never stored (id 0) is stored with its first result, as the sensor editor's first
    // save would store it; the page's later saves find it under the id it got.
    const std::int64_t id = sensor_->databaseId != 0 ? sensor_->databaseId : storedId_;
    SensorPtr stored;
    if (id != 0) {
        stored = store.findSensor(id);
    } else {
        // Built from sensor_ rather than copy, which would bring in the run's enabled flags.
        stored = std::make_shared<Sensor>();
        resetSensor(*stored);
        copySensor(*stored, *sensor_);
    }
    if (!stored) {
        report(std::string(localized(l, "The sensor is not in the sensors file: the result was not saved.",
                                     "传感器文件中没有此传感器，校准结果未保存。")));
        return false;
    }
    // The id alone could name another device after the file was edited: only the same device takes it.
    if (sensorKey(*stored) != sensorKey(*sensor_) || stored->deviceType != sensor_->deviceType ||
        inputIndex >= stored->inputs.size()) {
        report(std::string(localized(l, "The stored sensor of this id is another device: the result was not saved.",
                                     "此编号的已存传感器是另一台设备，校准结果未保存。")));
        return false;
    }
    DigitalSensitivity& target = stored->inputs[inputIndex].sensitivity.vudorarov;
    // Read as a pressure during the run, so the count is one per pascal from now on.
    const bool asPressure = readsUnitlessAsPressure(*schedule_, stored->inputs[inputIndex].sensitivity);
    setSensitivityCount(target, sensitivity, l); // refuses a count below 1 before anything changes
    if (asPressure)
        target.unit = unitlessPressureUnit;
    target.calibrate = record;
    if (const WriteOutcome written = store.saveSensor(*stored); !written) {
        report(calibrationNotSavedText(l, written.failure()));
        return false;
    }
    // sensor_ keeps id 0, so the new id has to be remembered here; otherwise saving the next input
    // would store the sensor as new once more.
    if (id == 0)
        storedId_ = stored->databaseId;
    storedSensitivity[inputIndex] = sensitivityText(target);
    // The run's unit and converters stay as the run began: only the count changes.
    DigitalSensitivity& own = copy->inputs[inputIndex].sensitivity.vudorarov;
    own.count = target.count;
    own.value = target.value;
    // The count per the unit as stored (its value is 1.0 now).
    const std::string count = std::to_string(target.count);
    const std::string english = "Saved: " + count + (target.unit.empty() ? " counts" : " counts per " + target.unit);
    const std::string chinese =
        "已保存：" + (target.unit.empty() ? count + " 个计数" : "每 " + target.unit + " " + count + " 个计数");
    report(std::string(localized(l, english, chinese)));
    return true;
}

// Unlike a sensor, a transducer is not stored for the first time here: id 0 or an id the store
// does not find is refused with a message.
bool CalibrationRunState::storeIntoTransducer(std::size_t inputIndex, const CalibrationRecordPtr& record,
                                              double sensitivity)
{
    const AppLocalizations& l = texts();
    const std::int64_t id = sensor_->inputs[inputIndex].sensitivity.transducer->transducer->id;
    TransducerStore& store = *monitor.sensorStore.linkedTransducers();
    const TransducerPtr stored = id != 0 ? store.findTransducer(id) : nullptr;
    if (!stored) {
        report(std::string(localized(l, "The transducer is not in the transducers file: the result was not saved.",
                                     "换能器文件中没有此换能器，校准结果未保存。")));
        return false;
    }
    // Refuses NaN, infinity, zero and negative values before anything is changed.
    if (!(std::isfinite(sensitivity) && sensitivity > 0)) {
        report(std::string(localized(l, "This calibration gives no sensitivity.", "此次校准未得到灵敏度。")));
        return false;
    }
    // Edits a copy, so a failed write leaves the store's own object with its former record and
    // sensitivity.
    Transducer calibrated = *stored;
    calibrated.calibrate = record;
    calibrated.sensitivity = sensitivity;
    if (const WriteOutcome written = store.saveTransducer(calibrated); !written) {
        report(calibrationNotSavedText(l, written.failure()));
        return false;
    }
    storedSensitivity[inputIndex] = transducerSensitivityText(*stored);
    // A transducer of its own: the run's copy may share the page's, which it never changes.
    if (auto& link = copy->inputs[inputIndex].sensitivity.transducer; link && link->transducer) {
        auto updated = std::make_shared<Transducer>(*link->transducer);
        updated->sensitivity = stored->sensitivity;
        link->transducer = std::move(updated);
    }
    report(std::string(localized(l, "Saved: ", "已保存：")) + storedSensitivity[inputIndex]);
    return true;
}

} // namespace sonvarex::ui
