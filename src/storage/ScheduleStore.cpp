#include "storage/ScheduleStore.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "model/Console.h"
#include "storage/DataFolder.h"
#include "storage/StoreIds.h"

namespace sonvarex {

namespace {

constexpr const char* fileName = "schedules.json";

CalibrationSchedulePtr builtInSchedule(const char* name, const char* unit, std::int64_t id, SpectrumUnit specU,
                                       double freq, double amp)
{
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = name;
    schedule->unit = unit;
    schedule->id = id;
    schedule->specU = specU;
    schedule->items.push_back(ScheduleItem{freq, amp, 0.0});
    return schedule;
}

} // namespace

void ScheduleStore::defaultSchedules()
{
    schedules.clear();
    schedules.push_back(builtInSchedule("Vibration 1g @ 159.2Hz", "g", 1, SpectrumUnit::amplitude, 159.2, 1.0));
    schedules.push_back(builtInSchedule("Acoustic 114dB @ 250Hz", "dB", 2, SpectrumUnit::rms, 250.0, 114.0));
    schedules.push_back(builtInSchedule("Acoustic 94dB @ 1kHz", "dB", 3, SpectrumUnit::rms, 1000.0, 94.0));
    schedules.push_back(builtInSchedule("Acoustic 114dB @ 1kHz", "dB", 4, SpectrumUnit::rms, 1000.0, 114.0));
    nextId = 5;
}

void ScheduleStore::ensureSchedulesLoaded()
{
    if (loaded)
        return;
    readSchedules();
    loaded = true;
}

bool ScheduleStore::readSchedules()
{
    const auto path = dataFilePath(fileName);
    try {
        const Json root = decodeJson(readTextFile(path));
        jsonObject(root, fileName);
        NextIdAfterLoad readNextId(readInt64(root, "nextId"));
        ReadLog log;
        std::vector<CalibrationSchedulePtr> read;
        for (const auto& element : jsonArray(requireKey(root, "schedules"), "schedules")) {
            auto schedule = std::make_shared<CalibrationSchedule>();
            readSchedule(*schedule, element, &log);
            readNextId.seen(schedule->id, "id");
            read.push_back(std::move(schedule));
        }
        damagedFile.markIfLossy(log, fileName);
        nextId = readNextId.value();
        schedules = std::move(read);
        return true;
    } catch (const std::exception& e) {
        consoleLine(std::string(fileName) + " not read, the built-in schedules replace it: " + e.what());
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            damagedFile.markDamaged();
    }
    defaultSchedules();
    writeSchedules();
    return false;
}

bool ScheduleStore::writeSchedules()
{
    const auto path = dataFilePath(fileName);
    Json list = Json::array();
    for (const auto& schedule : schedules)
        list.push_back(scheduleToJson(*schedule));
    return rewriteJsonFile(path, Json{{"nextId", nextId}, {"schedules", std::move(list)}}, damagedFile);
}

bool ScheduleStore::addSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    schedule->id = nextId++;
    schedules.push_back(schedule);
    return writeSchedules();
}

bool ScheduleStore::updateSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    if (std::find(schedules.begin(), schedules.end(), schedule) == schedules.end()) {
        const auto same = std::find_if(schedules.begin(), schedules.end(),
                                       [&](const CalibrationSchedulePtr& s) { return s->id == schedule->id; });
        if (same != schedules.end())
            *same = std::make_shared<CalibrationSchedule>(copySchedule(*schedule));
    }
    return writeSchedules();
}

bool ScheduleStore::deleteSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    auto found = std::find(schedules.begin(), schedules.end(), schedule);
    if (found == schedules.end())
        found = std::find_if(schedules.begin(), schedules.end(),
                             [&](const CalibrationSchedulePtr& s) { return s->id == schedule->id; });
    if (found != schedules.end())
        schedules.erase(found);
    return writeSchedules();
}

CalibrationSchedulePtr ScheduleStore::newSchedule()
{
    ensureSchedulesLoaded();
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = "Schedule " + std::to_string(nextId);
    return schedule;
}

} // namespace sonvarex
