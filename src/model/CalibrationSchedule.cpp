/*
 * Converts calibration schedules to and from JSON, sorts their items by ascending frequency, and
 * measures how far a calibration step has come. readSchedule resets its target first and sorts
 * last, so stored items may stand in any order; an error raised in between leaves the schedule
 * partly filled and unsorted.
 */
#include "model/CalibrationSchedule.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace sonvarex {

namespace {

// IEEE total order as a signed integer key: negative reals have their magnitude bits flipped.
std::int64_t totalOrderKey(double x)
{
    auto bits = std::bit_cast<std::int64_t>(x);
    // The sign bit makes negative reals negative integers, but among them a larger magnitude gives
    // a larger integer; flipping the other bits reverses that. -0.0 becomes -1, just below the 0
    // of 0.0. NaN gets a definite place as well, which a plain < on reals would not give the sort.
    if (bits < 0)
        bits ^= std::numeric_limits<std::int64_t>::max();
    return bits;
}

} // namespace

Json scheduleToJson(const CalibrationSchedule& schedule)
{
    Json items = Json::array();
    for (const auto& item : schedule.items)
        items.push_back(Json{{"freq", item.freq}, {"amp", item.amp}});
    return Json{{"name", schedule.name},
                {"unit", schedule.unit},
                {"id", schedule.id},
                {"specU", indexJson(schedule.specU)},
                {"items", std::move(items)}};
}

void readSchedule(CalibrationSchedule& schedule, const Json& object, ReadLog* log)
{
    // Missing keys keep the values set here. The name is read ahead of the items because the skip
    // note quotes it.
    initSchedule(schedule);
    jsonObject(object, "schedule");
    if (hasKey(object, "name"))
        schedule.name = readText(object, "name");
    if (hasKey(object, "unit"))
        schedule.unit = readText(object, "unit");
    if (hasKey(object, "id"))
        schedule.id = readInt64(object, "id");
    if (hasKey(object, "specU"))
        schedule.specU = readIndex<SpectrumUnit>(object, "specU");
    if (hasKey(object, "items")) {
        for (const auto& element : jsonArray(object.at("items"), "items")) {
            jsonObject(element, "items element");
            if (!hasKey(element, "freq") || !hasKey(element, "amp")) {
                if (log)
                    log->skip(ReadCause{"schedule \"" + schedule.name + "\": an item without freq or amp",
                                        "校准方案“" + schedule.name + "”：有一项缺少 freq 或 amp"});
                continue;
            }
            ScheduleItem item;
            item.freq = readReal(element, "freq");
            item.amp = readReal(element, "amp");
            schedule.items.push_back(item);
        }
    }
    sortScheduleItems(schedule);
}

void sortScheduleItems(CalibrationSchedule& schedule)
{
    // Items of equal frequency keep their stored order.
    std::stable_sort(schedule.items.begin(), schedule.items.end(), [](const ScheduleItem& a, const ScheduleItem& b) {
        return totalOrderKey(a.freq) < totalOrderKey(b.freq);
    });
}

CalibrationSchedule copySchedule(const CalibrationSchedule& schedule)
{
    CalibrationSchedule copy;
    copy.name = schedule.name;
    copy.unit = schedule.unit;
    copy.id = schedule.id;
    copy.specU = schedule.specU;
    for (const auto& item : schedule.items)
        copy.items.push_back(ScheduleItem{item.freq, item.amp, 0.0});
    return copy;
}

void initSchedule(CalibrationSchedule& schedule)
{
    schedule = CalibrationSchedule{};
}

double stepProgress(std::optional<std::chrono::system_clock::time_point> start, double stableSeconds,
                    std::chrono::system_clock::time_point now)
{
    if (!start)
        return 0.0;
    // Not above 0 (or NaN): the step is stable at once, and nothing is divided by it.
    if (!(stableSeconds > 0))
        return 1.0;
    // The cast drops the fraction: 2.9 s of a 6 s step count as 2 and give 0.33.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *start).count();
    // A clock set back must not move the bar below its start.
    if (seconds <= 0)
        return 0.0;
    // With a stable time of 2.5 s the third second would give 3 / 2.5 = 1.2, hence the cap.
    return std::min(1.0, static_cast<double>(seconds) / stableSeconds);
}

} // namespace sonvarex
