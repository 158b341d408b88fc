#pragma once
// The reference excitation a calibrator applies: frequencies with their reference amplitudes, the unit of
// those amplitudes and the spectrum unit the level is read in; and the progress of one calibration step.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Enumerations.h"
#include "model/JsonText.h"

namespace sonvarex {

struct ScheduleItem {
    double freq = 0.0;     // Hz
    double amp = 0.0;      // in the schedule's unit
    double measured = 0.0; // run time only, never stored
};

struct CalibrationSchedule {
    std::string name;
    std::string unit;
    std::vector<ScheduleItem> items; // ascending freq
    std::int64_t id = 0;             // 0 until the store adds it
    SpectrumUnit specU = SpectrumUnit::amplitude;
};

// The store and the editor compare schedules by identity.
using CalibrationSchedulePtr = std::shared_ptr<CalibrationSchedule>;

Json scheduleToJson(const CalibrationSchedule& schedule);
// Starts from the new values; raises JsonReadError on a value of the wrong type or a "specU" index
// outside the enumeration. An item without "freq" or "amp" is skipped and noted in the log.
void readSchedule(CalibrationSchedule& schedule, const Json& object, ReadLog* log = nullptr);
// Ascending freq by the total order of reals (-0.0 before 0.0).
void sortScheduleItems(CalibrationSchedule& schedule);
// Same fields; new items with measured 0.
CalibrationSchedule copySchedule(const CalibrationSchedule& schedule);
void initSchedule(CalibrationSchedule& schedule);

// Progress of a calibration step from 0 to 1 in steps of one whole second: 0 without a start, 1 once the
// stable time has passed (and for a stable time that is not above 0).
double stepProgress(std::optional<std::chrono::system_clock::time_point> start, double stableSeconds,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace sonvarex
