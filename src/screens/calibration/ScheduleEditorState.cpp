/*
 * Checks and applies the edits of one calibration schedule and builds the texts that its dialogs
 * and list rows show. A typed number passes acceptScheduleValue and, for a frequency, hasPointAt
 * before an item changes, so a refusal returns its message with the schedule untouched. The items
 * are sorted again after a frequency is added or changed, because the range line and the defaults
 * of the next item read them from the ends. Edits act on the schedule object at once and set
 * modified; save and deleteSchedule clear it on success. The constructor does not fill quantity
 * and units, so loadUnits has to run before they are shown.
 */
#include "screens/calibration/ScheduleEditorState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/analysis/CalibrationAnalysis.h"
#include "model/NumberText.h"
#include "model/SampleRates.h"
#include "model/UnitRegistry.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"

namespace sonvarex::ui {

namespace {

// The rate a run of the sensor samples at; without one, the highest any run samples at.
int scheduleRunRate(const SensorPtr& sensor)
{
    return sensor ? calibrationSampleRate(*sensor) : highestSupportedSampleRate;
}

} // namespace

NumberInputSpec scheduleFrequencySpec(const SensorPtr& sensor)
{
    // The upper limit comes from the same rate and span as the text of scheduleFrequencyMark, so
    // dialog and mark name one limit.
    return {false, true, 0.0001, calibrationSpan(scheduleRunRate(sensor))};
}

NumberInputSpec scheduleReferenceSpec()
{
    return {false, true, 1e-8, 4e8};
}

std::optional<double> acceptScheduleValue(const std::string& text)
{
    // An empty result is tested before its value is read. NaN is refused as well, since no
    // comparison with it holds. A parsed 0.5 comes back unchanged, while 0 and -3 give none.
    const std::optional<double> x = parseDecimalText(text);
    // A frequency or reference of 0 or below would divide by zero or turn a sensitivity's sign; an infinite one
    // could never be matched.
    if (!x || !(*x > 0) || !std::isfinite(*x))
        return std::nullopt;
    return x;
}

std::string scheduleFrequencyMark(const AppLocalizations& l, double frequency, const SensorPtr& sensor)
{
    const int rate = scheduleRunRate(sensor);
    if (calibrationMeasures(frequency, rate))
        return "";
    // The sentence is joined from pieces around the numbers, and both languages take rate and span
    // in the same order, so a changed piece has to fit its neighbours in either language.
    if (sensor)
        return std::string(localized(l, "Not measurable with the current sensor: its run samples at ",
                                     "当前传感器无法测量：校准以 ")) +
               std::to_string(rate) + std::string(localized(l, " Hz and measures up to ", " Hz 采样，只能测量不高于 ")) +
               realText(calibrationSpan(rate)) + std::string(localized(l, " Hz", " Hz 的频率"));
    return std::string(localized(l, "Not measurable: no device rate measures above ", "无法测量：没有设备的采样率能测量高于 ")) +
           realText(calibrationSpan(rate)) + std::string(localized(l, " Hz", " Hz 的频率"));
}

std::string scheduleUnitLine(const AppLocalizations& l, const CalibrationSchedule& schedule)
{
    return std::string(localized(l, "Unit", "单位")) + ": " + schedule.unit;
}

std::string scheduleFrequencyLine(const AppLocalizations& l, const CalibrationSchedule& schedule)
{
    const std::string word(localized(l, "Frequency", "频率"));
    // front and back are undefined on an empty vector, so a schedule without items leaves here.
    if (schedule.items.empty())
        return word + " (Hz): ? - ?";
    // Relies on the items being in order of frequency; a single item shows its frequency on both
    // sides.
    return word + " (Hz): " + realText(schedule.items.front().freq) + " - " + realText(schedule.items.back().freq);
}

std::string quantityLabel(const AppLocalizations& l, const std::string& quantity)
{
    struct Label {
        const char* quantity;
        const char* english;
        const char* chinese;
    };
    static const Label labels[] = {{"acceleration", "Acceleration", "加速度"}, {"velocity", "Velocity", "速度"},
                                   {"displacement", "Displacement", "位移"},   {"force", "Force", "力"},
                                   {"pressure", "Pressure", "压力"},           {"voltage", "Voltage", "电压"}};
    // The match is exact and minds case: "Force" finds nothing, and a new quantity needs its own
    // row before it gets a label.
    for (const Label& label : labels)
        if (quantity == label.quantity)
            return std::string(localized(l, label.english, label.chinese));
    return "";
}

ScheduleEditorState::ScheduleEditorState(CalibrationSchedulePtr schedule, SensorPtr sensor)
    : schedule(std::move(schedule)), sensor(std::move(sensor))
{
    // The other methods use schedule without testing it, so a null one is refused here. The
    // parameter hides the member and has already been moved from, hence this->.
    if (!this->schedule)
        throw std::invalid_argument("the schedule editor needs a schedule");
}

void ScheduleEditorState::loadUnits()
{
    const UnitRegistry& registry = unitRegistry();
    // Filled before the unit is looked up, so the types can be chosen even when the schedule's
    // unit is unknown. units is emptied first for the same case, or it would keep the units of the
    // former quantity.
    quantities = quantityNames();
    units.clear();
    const auto unit = unitByName(registry, schedule->unit);
    if (!unit) {
        quantity.clear();
        return;
    }
    quantity = unit->quantity;
    if (const auto list = unitsOf(registry, quantity))
        for (const UnitDef& def : *list)
            units.push_back(def.name);
}

void ScheduleEditorState::setName(const std::string& name)
{
    if (name.empty())
        return;
    schedule->name = name;
    modified = true;
}

void ScheduleEditorState::changeUnitType(const std::string& chosen)
{
    // Choosing the present type again keeps the unit; without this return it would be replaced by
    // the preferred one and the schedule marked as modified.
    if (chosen == quantity)
        return;
    quantity = chosen;
    schedule->unit = getPreferences().displayUnitFor(chosen);
    modified = true;
    // Needs the new unit in place, because it derives quantity again from schedule->unit and then
    // lists the units of that quantity.
    loadUnits();
}

void ScheduleEditorState::setUnit(const std::string& unit)
{
    // The items keep their numbers: a reference of 9.8 is still 9.8 under the new unit.
    schedule->unit = unit;
    modified = true;
}

void ScheduleEditorState::setSpectrumUnit(SpectrumUnit unit)
{
    schedule->specU = unit;
    modified = true;
}

std::pair<double, double> ScheduleEditorState::nextItemDefaults() const
{
    const auto& items = schedule->items;
    if (items.empty())
        return {10.0, 1.0};
    // One point gives no step to continue, so the frequency doubles: after 100 comes 200, with the
    // same amplitude.
    if (items.size() == 1)
        return {2 * items[0].freq, items[0].amp};
    const double p = items[items.size() - 2].freq;
    const double last = items.back().freq;
    // Continues the ratio of the last two points: 100 and 1000 suggest 10000. Equal frequencies
    // would suggest the same point again and a 0 would divide by zero, so both cases double the
    // last one instead.
    const double f = (p == last || p == 0) ? last * 2 : last * (last / p);
    return {f, items.back().amp};
}

namespace {

std::string frequencyRefusal(const AppLocalizations& l)
{
    return std::string(localized(l, "The frequency must be a number above 0.", "频率必须是大于0的数字。"));
}

std::string duplicateRefusal(const AppLocalizations& l, double frequency, bool adding)
{
    return std::string(localized(l, "The schedule already has a point at ", "校准方案中已有 ")) + realText(frequency) +
           (adding ? std::string(localized(l, " Hz: nothing was added.", " Hz 的校准点，未添加。"))
                   : std::string(localized(l, " Hz: the point was not changed.", " Hz 的校准点，此点未更改。")));
}

// A second item of one frequency is never measured: the tracker matches a peak to the first of them.
bool hasPointAt(const CalibrationSchedule& schedule, double frequency, std::size_t except)
{
    // Frequencies are compared exactly, so 100 and 100.5 are two points. The item at except is
    // passed over, which lets an edit retype its own frequency.
    for (std::size_t i = 0; i < schedule.items.size(); ++i)
        if (i != except && schedule.items[i].freq == frequency)
            return true;
    return false;
}

std::string referenceRefusal(const AppLocalizations& l)
{
    return std::string(localized(l, "The reference must be a number above 0.", "参考值必须是大于0的数字。"));
}

} // namespace

std::string ScheduleEditorState::addItem(const AppLocalizations& l, const std::string& frequencyText,
                                         const std::string& amplitudeText)
{
    const auto f = acceptScheduleValue(frequencyText);
    if (!f)
        return frequencyRefusal(l);
    const auto a = acceptScheduleValue(amplitudeText);
    if (!a)
        return referenceRefusal(l);
    // No item has the index size(), so here every item is compared.
    if (hasPointAt(*schedule, *f, schedule->items.size()))
        return duplicateRefusal(l, *f, true);
    schedule->items.push_back({*f, *a, 0.0});
    sortScheduleItems(*schedule);
    modified = true;
    return "";
}

std::string ScheduleEditorState::editFrequency(const AppLocalizations& l, std::size_t index, const std::string& text)
{
    // An index past the end gives the same "" as an accepted edit, but leaves modified as it was.
    if (index >= schedule->items.size())
        return "";
    const auto f = acceptScheduleValue(text);
    if (!f)
        return frequencyRefusal(l);
    if (hasPointAt(*schedule, *f, index))
        return duplicateRefusal(l, *f, false);
    schedule->items[index].freq = *f;
    // Sorting can move the edited item, so indexes taken before the call may name other items:
    // raising 10 to 500 among 10, 100 and 1000 moves it from index 0 to 1.
    sortScheduleItems(*schedule);
    modified = true;
    return "";
}

std::string ScheduleEditorState::editReference(const AppLocalizations& l, std::size_t index, const std::string& text)
{
    if (index >= schedule->items.size())
        return "";
    const auto a = acceptScheduleValue(text);
    if (!a)
        return referenceRefusal(l);
    // The frequency stays the same, so neither the duplicate test nor sorting is needed.
    schedule->items[index].amp = *a;
    modified = true;
    return "";
}

void ScheduleEditorState::deleteItem(std::size_t index)
{
    if (index >= schedule->items.size())
        return;
    // The rest keep their order, and each item after the erased one moves down by one index.
    schedule->items.erase(schedule->items.begin() + static_cast<std::ptrdiff_t>(index));
    modified = true;
}

WriteOutcome ScheduleEditorState::save()
{
    ScheduleStore store;
    // The store is new, so it has to load before its schedules are searched. They are matched by
    // id, since the store may hold another object for the same schedule.
    store.ensureSchedulesLoaded();
    // A schedule deleted meanwhile (or one the file lost) would be "saved" without being stored.
    const bool stored = std::any_of(store.heldSchedules().begin(), store.heldSchedules().end(),
                                    [this](const CalibrationSchedulePtr& s) { return s->id == schedule->id; });
    // Leaves modified set, so the edits still count as unsaved.
    if (!stored)
        return WriteOutcome(FileError(""));
    WriteOutcome written = store.updateSchedule(schedule);
    if (written)
        modified = false;
    return written;
}

WriteOutcome ScheduleEditorState::deleteSchedule()
{
    ScheduleStore store;
    WriteOutcome written = store.deleteSchedule(schedule);
    // Once the schedule is deleted its edits have nowhere to be saved, so they no longer count as
    // pending.
    if (written)
        modified = false;
    return written;
}

} // namespace sonvarex::ui
