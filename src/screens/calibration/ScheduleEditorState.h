#pragma once
// What the schedule editor holds and does, without a window: the schedule edited in place, its modified flag,
// the unit choices, the items with the values they accept, and the save and deletion through fresh stores.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/NumberInput.h"
#include "model/AppLocalizations.h"
#include "model/CalibrationSchedule.h"
#include "model/Sensor.h"
#include "storage/FileIo.h"

namespace sonvarex::ui {

// The ranges the edit dialogs show for an item's frequency (Hz, up to the span of the sensor's run, or of any
// run without a sensor: calibrationSpan) and reference amplitude; a value outside is stored as typed.
NumberInputSpec scheduleFrequencySpec(const SensorPtr& sensor = nullptr);
NumberInputSpec scheduleReferenceSpec();

// A typed item value, as typed: none for a text that is not a finite number above 0 (those are refused).
std::optional<double> acceptScheduleValue(const std::string& text);
// Why a run could not measure a point of this frequency; "" when it can (calibrationMeasures). With a sensor,
// at the rate its run samples at (calibrationSampleRate); without one, at any rate a device offers.
std::string scheduleFrequencyMark(const AppLocalizations& localizations, double frequency,
                                  const SensorPtr& sensor = nullptr);

// "Unit: g" and "Frequency (Hz): 10.0 - 1000.0" (or "? - ?" without items) of a list row.
std::string scheduleUnitLine(const AppLocalizations& localizations, const CalibrationSchedule& schedule);
std::string scheduleFrequencyLine(const AppLocalizations& localizations, const CalibrationSchedule& schedule);
// "Acceleration", "Velocity", ... for a quantity name; "" for any other.
std::string quantityLabel(const AppLocalizations& localizations, const std::string& quantity);

class ScheduleEditorState {
public:
    // The sensor, when given, is the current one, which the marks of the points measure for.
    explicit ScheduleEditorState(CalibrationSchedulePtr schedule, SensorPtr sensor = nullptr);

    // quantity, quantities and units from the schedule's unit and the registry.
    void loadUnits();

    // Each change sets modified. An empty name changes nothing.
    void setName(const std::string& name);
    // Another quantity: the unit the preferences show for it, and its units to choose from.
    void changeUnitType(const std::string& chosen);
    void setUnit(const std::string& unit);
    void setSpectrumUnit(SpectrumUnit unit);
    // Where the add dialog starts: frequency, then amplitude.
    std::pair<double, double> nextItemDefaults() const;
    // The texts of the add dialog, or of an edit of item index; a refused value (not above 0, or the frequency
    // of another point) changes nothing and gives the message that says why; "" when taken.
    std::string addItem(const AppLocalizations& localizations, const std::string& frequencyText,
                        const std::string& amplitudeText);
    std::string editFrequency(const AppLocalizations& localizations, std::size_t index, const std::string& text);
    std::string editReference(const AppLocalizations& localizations, std::size_t index, const std::string& text);
    void deleteItem(std::size_t index);

    // Through a fresh store; modified clears only when the file was written. Written, or why not (a failure
    // without a cause when the file no longer holds the schedule).
    WriteOutcome save();
    // Through a fresh store: the file written without it, or why not.
    WriteOutcome deleteSchedule();

    CalibrationSchedulePtr schedule;
    SensorPtr sensor;
    bool modified = false;
    std::string quantity;
    std::vector<std::string> quantities;
    std::vector<std::string> units;
};

} // namespace sonvarex::ui
