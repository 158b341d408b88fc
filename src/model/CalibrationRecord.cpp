/*
 * Writes a calibration to JSON, reads it back, and computes the sensitivity a measured point
 * yields. Reading fills a record field by field and answers false at the first thing that does not
 * fit; readOwnedCalibration then drops that half-filled record, so its callers get a complete one
 * or none. The reference unit "dB" selects level arithmetic both in the checks and in the result.
 */
#include "model/CalibrationRecord.h"

#include <cmath>
#include <stdexcept>

namespace sonvarex {

void initCalibrationRecord(CalibrationRecord& record)
{
    // Every creator replaces the time; the epoch start is only a placeholder.
    record.time = LocalDateTime{};
    record.origin = SensitivityValue{1.0, "", ""};
    record.refUnit.clear();
    record.points.clear();
}

Json calibrationToJson(const CalibrationRecord& record)
{
    Json list = Json::array();
    for (const auto& point : record.points)
        list.push_back(Json{{"f", point.f}, {"m", point.m}, {"rv", point.rv}});
    Json object;
    // Two keys differ by case alone: "M" is the month and "m" the minute. Seconds are not written.
    object["time"] = Json{{"Y", record.time.year},
                          {"M", record.time.month},
                          {"D", record.time.day},
                          {"h", record.time.hour},
                          {"m", record.time.minute}};
    object["origin"] = Json{{"v", record.origin.v}, {"l", record.origin.l}, {"r", record.origin.r}};
    object["refUnit"] = record.refUnit;
    object["list"] = std::move(list);
    return object;
}

bool readCalibrationRecord(CalibrationRecord& record, const Json& object)
{
    if (!hasKey(object, "time") || !hasKey(object, "origin") || !hasKey(object, "list"))
        return false;
    try {
        const Json& time = object.at("time");
        LocalDateTime t;
        t.year = readInt(time, "Y");
        t.month = readInt(time, "M");
        t.day = readInt(time, "D");
        t.hour = readInt(time, "h");
        t.minute = readInt(time, "m");
        if (!t.valid())
            return false;
        record.time = t;

        const Json& origin = object.at("origin");
        SensitivityValue value;
        value.v = readReal(origin, "v");
        value.l = readText(origin, "l");
        value.r = readText(origin, "r");
        record.origin = value;

        record.refUnit = readText(object, "refUnit");
        // The unit has to be known before the points, because it decides whether a zero level is
        // allowed: 0 dB is an ordinary level, a linear 0 is refused.
        const bool decibel = record.refUnit == "dB";

        record.points.clear();
        for (const Json& element : jsonArray(object.at("list"), "list")) {
            CalibrationPoint point;
            point.f = readReal(element, "f");
            point.m = readReal(element, "m");
            point.rv = readReal(element, "rv");
            // The linear sensitivity divides by both levels.
            if (!decibel && (point.m == 0.0 || point.rv == 0.0))
                return false;
            record.points.push_back(point);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CalibrationRecordPtr readOwnedCalibration(const Json& owner, const ReadCause& what, ReadLog* log)
{
    if (!hasValue(owner, "calibrate"))
        return nullptr;
    const Json& calibrate = jsonObject(owner.at("calibrate"), "calibrate");
    auto record = std::make_shared<CalibrationRecord>();
    initCalibrationRecord(*record);
    if (readCalibrationRecord(*record, calibrate))
        return record;
    if (log)
        log->skip({what.english + " does not read", what.chinese + "无法读取"});
    return nullptr;
}

// The original sensitivity is divided by reference over measured. Linear: v 100, measured 9,
// reference 10 gives 100 / (10 / 9) = 90. In dB both levels become amplitude ratios first: v 50,
// measured 114, reference 94 gives 50 / 0.1 = 500. An index past the last point raises
// std::out_of_range.
double pointSensitivity(const CalibrationRecord& record, std::size_t i)
{
    const CalibrationPoint& point = record.points.at(i);
    const double v = record.origin.v;
    if (record.refUnit == "dB")
        return v / (std::pow(10.0, point.rv / 20.0) / std::pow(10.0, point.m / 20.0));
    return v / (point.rv / point.m);
}

std::string unitPairText(const SensitivityValue& value)
{
    return value.l + "/" + value.r;
}

} // namespace sonvarex
