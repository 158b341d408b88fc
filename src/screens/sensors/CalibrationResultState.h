#pragma once
// What the calibration result page shows of one stored calibration: the device's identity, the date and one
// table row per calibrated frequency. Plain texts, so the page is a thin view over them.

#include <array>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/DateTime.h"
#include "model/Sensor.h"
#include "model/Transducer.h"

namespace sonvarex {

class PreferencesStore;

// "2024-3-5": year, month and day of the month without leading zeros.
std::string calibrationDateText(const LocalDateTime& time);

// Whose calibration is shown: an input's own sensitivity (sensitivity set, sensor its owner) or a transducer.
struct CalibrationResultSubject {
    SensorPtr sensor;
    const DigitalSensitivity* sensitivity = nullptr; // input case when set
    TransducerPtr transducer;                        // transducer case
};

// The record shown: the input's calibration in the input case, the transducer's otherwise (none without one).
CalibrationRecordPtr shownCalibration(const CalibrationResultSubject& subject);

struct CalibrationResultView {
    std::string name;
    std::string manufacture;
    std::string modelSn;
    std::string channelLabel;
    std::string date;
    std::vector<std::array<std::string, 3>> table; // the header row, then one row per point
};

CalibrationResultView calibrationResultView(const CalibrationResultSubject& subject,
                                            const PreferencesStore& preferences, const AppLocalizations& l);

// "Input " + (position among the sensor's inputs, by identity, counted from 1; 0 when it is none of them).
std::string resultChannelLabel(const Sensor& sensor, const DigitalSensitivity* sensitivity, const AppLocalizations& l);

} // namespace sonvarex
