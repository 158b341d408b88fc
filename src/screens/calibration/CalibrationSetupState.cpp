/*
 * Keeps the choices for a calibration and decides whether they can be run. load() fills the
 * schedule list and the checks, the setters change single choices, and hint() tests them in a
 * fixed order and returns the first obstacle as text. canConfirm() is derived from hint(), so the
 * two cannot disagree. The warning is a separate question: it does not block the result, and it is
 * for the caller to ask it.
 */
#include "screens/calibration/CalibrationSetupState.h"

#include <algorithm>
#include <stdexcept>

#include "engine/analysis/CalibrationAnalysis.h"
#include "model/NumberText.h"
#include "model/UnitRegistry.h"
#include "screens/calibration/CalibrationPoints.h"
#include "screens/calibration/ScheduleEditorState.h"
#include "storage/ScheduleStore.h"

namespace sonvarex::ui {

CalibrationSetupState::CalibrationSetupState(SensorPtr sensor) : sensor_(std::move(sensor))
{
    if (!sensor_)
        throw std::invalid_argument("a calibration set-up needs a sensor");
}

void CalibrationSetupState::load()
{
    ScheduleStore store;
    // The new list and flags are built in locals and moved in at the end, so a failed read leaves
    // the former schedules and checks in place.
    std::vector<CalibrationSchedulePtr> list = schedulesSnapshot(store);
    std::vector<bool> next;
    for (const InputChannel& input : sensor_->inputs)
        next.push_back(input.enabled);
    // Looked up by pointer, not by name. Without the reset, hint() would go on judging a schedule
    // the list no longer offers.
    if (schedule && std::find(list.begin(), list.end(), schedule) == list.end())
        schedule.reset();
    schedules = std::move(list);
    checks = std::move(next);
}

void CalibrationSetupState::setCheck(std::size_t input, bool checked)
{
    // A position out of range is ignored; before load() checks is empty, so nothing can be ticked.
    if (input < checks.size())
        checks[input] = checked;
}

void CalibrationSetupState::chooseSchedule(const CalibrationSchedulePtr& chosen)
{
    schedule = chosen;
}

std::string CalibrationSetupState::inputLabel(const AppLocalizations& l, std::size_t input) const
{
    // Counted from one for the user: index 0 reads "Input 1". An input without a transducer link
    // keeps this plain label; a link whose transducer is null adds "(--)".
    std::string label = std::string(localized(l, "Input", "输入")) + " " + std::to_string(input + 1);
    if (input >= sensor_->inputs.size() || !sensor_->inputs[input].sensitivity.transducer)
        return label;
    const TransducerPtr& transducer = sensor_->inputs[input].sensitivity.transducer->transducer;
    return label + " (" + (transducer ? transducerLabel(*transducer) : std::string("--")) + ")";
}

namespace {

// "m/s^2, Acceleration", "no unit", or an unknown unit as it is.
std::string unitWithQuantity(const AppLocalizations& l, const std::string& unit)
{
    if (unit.empty())
        return std::string(localized(l, "no unit", "无单位"));
    const auto def = unitByName(unitRegistry(), unit);
    const std::string quantity = def ? quantityLabel(l, def->quantity) : std::string();
    return quantity.empty() ? unit : unit + std::string(localized(l, ", ", "，")) + quantity;
}

} // namespace

std::string CalibrationSetupState::hint(const AppLocalizations& l) const
{
    if (!schedule)
        return std::string(localized(l, "Please select calibrate schedule", "请选择校准方案"));
    // A schedule without items has nothing to measure: a run on it could never end.
    if (schedule->items.empty())
        return std::string(localized(l, "The schedule has no item to calibrate.", "此校准方案没有校准项目。"));
    // Also true for an empty list, so a sensor without inputs is refused here too.
    if (std::none_of(checks.begin(), checks.end(), [](bool c) { return c; }))
        return std::string(localized(l, "Please select one input at least.", "请至少选择一个校准通道"));
    // Refused before the run rather than after it: a reference compares only with an amplitude of its own
    // quantity, and a point above the span of the rate the run samples at never shows in its spectrum.
    for (std::size_t j = 0; j < checks.size() && j < sensor_->inputs.size(); ++j)
        if (checks[j] && !calibrationCanWork(*schedule, sensor_->inputs[j].sensitivity))
            return std::string(localized(l, "Input ", "输入 ")) + std::to_string(j + 1) +
                   std::string(localized(l, " (", "（")) +
                   unitWithQuantity(l, calibrationInputUnit(sensor_->inputs[j].sensitivity)) +
                   std::string(localized(l, ") and the schedule (", "）与校准方案（")) + unitWithQuantity(l, schedule->unit) +
                   std::string(localized(l, ") do not measure the same quantity: this schedule cannot calibrate the input.",
                                         "）测量的不是同一物理量，此方案无法校准该输入。"));
    // This test depends on the schedule and the sensor's rate alone, not on which inputs are
    // ticked.
    const int rate = calibrationSampleRate(*sensor_);
    if (const auto point = unmeasurablePoint(*schedule, rate))
        return unmeasurablePointText(l, *point, rate);
    return "";
}

bool CalibrationSetupState::canConfirm() const
{
    // Only emptiness counts, so the language makes no difference.
    return hint(AppLocalizations::english()).empty();
}

bool CalibrationSetupState::warningNeeded() const
{
    // For this type the ticks do not matter; for a conditioner they decide. If only its second
    // input lacks a transducer, the warning appears once that input is ticked and not while just
    // the first one is.
    if (sensor_->deviceType == DeviceType::Sensor)
        return true;
    if (sensor_->deviceType != DeviceType::Conditioner)
        return false;
    for (std::size_t j = 0; j < checks.size() && j < sensor_->inputs.size(); ++j) {
        const auto& link = sensor_->inputs[j].sensitivity.transducer;
        if (checks[j] && (!link || !link->transducer))
            return true;
    }
    return false;
}

CalibrationSetupResult CalibrationSetupState::result() const
{
    // Nothing is tested here: unless canConfirm() was asked first, the schedule may be null.
    return {schedule, checks};
}

} // namespace sonvarex::ui
