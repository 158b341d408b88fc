#pragma once
// The calibration state of one input: matches the main peak of every spectrum to a schedule item, waits until
// frequency and amplitude have held still for the stable time, then keeps the measured amplitude in its own
// copy of the schedule; and the sensitivity that a measured item gives.

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/AnalysisSettings.h"
#include "model/AppLocalizations.h"
#include "model/CalibrationRecord.h"
#include "model/CalibrationSchedule.h"
#include "model/Sensor.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

class MainPeakMeter;
class PreferencesStore;

// A calibration value the system must not store; the text says why.
class CalibrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StabilityTracker {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    std::optional<TimePoint> trackingSince;
    double trackedFrequency = 0.0; // the tracked item's nominal frequency, Hz
    double trackedAmplitude = 0.0; // at the start of the stretch, in the meter's unit
    bool armed = false;
    int itemIndex = -1;
    std::optional<CalibrationSchedule> schedule; // the tracker's own copy
    double stableTime = 6.0;                     // s
    double amplitudeTolerance = -20.0;           // dB
    double frequencyTolerance = 20.0;            // Hz
    std::optional<UnitConverter> converter;      // meter's amplitude unit to the schedule's unit
    std::optional<SensitivityValue> sensitivity; // in force before the calibration
    Clock clock;                                 // the system clock when empty

    // Takes over the meter's peak callback and the stability settings; idle and disarmed afterwards.
    void attach(MainPeakMeter& meter, const AnalysisSettings& settings);
    // The units are not used: the meter's unit was taken by attach.
    void onPeak(double frequency, const std::string& frequencyUnit, double amplitude, const std::string& amplitudeUnit);

    bool isScheduleMeasured() const;
    // 0 without a sensitivity, for an item not measured or when the item cannot give one (a reference of 0 or
    // below in a linear unit, a result that is not a finite positive number).
    double newSensitivity(const ScheduleItem& item) const;
    // None unless every item is measured, gives a sensitivity, and the tracker has a sensitivity.
    CalibrationRecordPtr toCalibrationRecord() const;

    int nearestItem(double frequency) const;
    int findUnmeasuredItem(double frequency) const;
    void recordMeasurement(double frequency, double value);
    bool frequencyDrifted(double frequency) const;
    bool amplitudeChanged(double amplitude) const;
    bool stableLongEnough(TimePoint now) const;
    void resetToIdle();
    TimePoint now() const { return clock ? clock() : std::chrono::system_clock::now(); }
};

// The sensitivity a calibration starts from: the linked stored transducer's, else the input's own digital
// sensitivity (count / value; a link holding only a bare sensitivity counts as none). None when that number is
// not finite and positive (a value of 0 would divide by zero).
std::optional<SensitivityValue> calibrationOrigin(const InputSensitivity& input);

// "--" for an item not measured (or one that gives no sensitivity); else the new sensitivity in the
// preferences' number format, or in the real text without preferences.
std::string newSensitivityText(const PreferencesStore* preferences, const StabilityTracker& tracker,
                               const ScheduleItem& item);

// count = x truncated toward zero, value = 1.0, unit and calibration unchanged. Raises CalibrationError in the
// given language, leaving the sensitivity as it was, for an x that does not give a whole count of at least 1.
void setSensitivityCount(DigitalSensitivity& sensitivity, double x,
                         const AppLocalizations& localizations = AppLocalizations::english());

} // namespace sonvarex
