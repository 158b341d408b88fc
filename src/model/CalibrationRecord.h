#pragma once
// The result of one calibration: when it was taken, the sensitivity it started from, and one measured
// point per calibrated frequency; and the sensitivity that a point yields.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/DateTime.h"
#include "model/JsonText.h"

namespace sonvarex {

// A sensitivity v in l per r; l is empty for a sensitivity in digital counts.
struct SensitivityValue {
    double v = 1.0;
    std::string l;
    std::string r;
};

struct CalibrationPoint {
    double f = 0.0;  // Hz
    double m = 0.0;  // measured level, in refUnit
    double rv = 0.0; // reference level, in refUnit
};

struct CalibrationRecord {
    LocalDateTime time;      // kept to the minute in the JSON form
    SensitivityValue origin; // in force before the calibration
    std::string refUnit;
    std::vector<CalibrationPoint> points; // JSON key "list"
};

// Shared between copies of an input sensitivity, so held by pointer.
using CalibrationRecordPtr = std::shared_ptr<CalibrationRecord>;

void initCalibrationRecord(CalibrationRecord& record);
Json calibrationToJson(const CalibrationRecord& record);
// True when the object is a complete calibration record; the record may be partly filled on false.
bool readCalibrationRecord(CalibrationRecord& record, const Json& object);
// The calibration an owner holds under "calibrate": none when the key is missing or null, or when the
// record does not read (noted in the log: `what` does not read); raises JsonReadError for a value that is not an object.
CalibrationRecordPtr readOwnedCalibration(const Json& owner, const ReadCause& what, ReadLog* log);
// The sensitivity point i yields, in the units of origin.
double pointSensitivity(const CalibrationRecord& record, std::size_t i);
// l + "/" + r.
std::string unitPairText(const SensitivityValue& value);

} // namespace sonvarex
