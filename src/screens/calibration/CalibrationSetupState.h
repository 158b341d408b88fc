#pragma once
// What the calibration set-up page holds and decides, without a window: the stored schedules, which inputs to
// calibrate, the hint, whether the warning about calibrating a device's own inputs is due, and the result.

#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/CalibrationSchedule.h"
#include "model/Sensor.h"
#include "ui/ScreenFactory.h"

namespace sonvarex::ui {

class CalibrationSetupState {
public:
    explicit CalibrationSetupState(SensorPtr sensor);

    // Reads the schedules file anew through a fresh store; the checks start as the inputs' enabled flags. A
    // chosen schedule the file no longer holds is dropped.
    void load();

    void setCheck(std::size_t input, bool checked);
    void chooseSchedule(const CalibrationSchedulePtr& chosen);

    std::string inputLabel(const AppLocalizations& localizations, std::size_t input) const;
    // What keeps "OK" disabled, in this order: no schedule, a schedule without items, no input, a ticked
    // input of another quantity than the schedule's (calibrationCanWork), a point that the rate the run will
    // sample at cannot measure (calibrationSampleRate, unmeasurablePoint); else "".
    std::string hint(const AppLocalizations& localizations) const;
    bool canConfirm() const;
    // A device's own inputs are to be calibrated: a sensor, or a conditioner with a ticked input that has no
    // stored transducer behind it.
    bool warningNeeded() const;
    CalibrationSetupResult result() const;

    const SensorPtr& sensor() const { return sensor_; }

    CalibrationSchedulePtr schedule;
    std::vector<CalibrationSchedulePtr> schedules;
    std::vector<bool> checks;

private:
    SensorPtr sensor_;
};

} // namespace sonvarex::ui
