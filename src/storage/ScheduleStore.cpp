#include "storage/ScheduleStore.h"

#include <algorithm>

#include "storage/CatalogueFile.h"

namespace sonvarex {

namespace {

const CatalogueFile<CalibrationSchedule> schedulesFile("schedules.json", "schedules", &CalibrationSchedule::id, "id");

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

std::vector<CalibrationSchedulePtr> schedulesSnapshot(ScheduleStore& store)
{
    store.ensureSchedulesLoaded();
    return store.schedules;
}

bool ScheduleStore::readSchedules()
{
    auto content = schedulesFile.read(
        damagedFile,
        [](const Json& element, ReadLog& log) {
            auto schedule = std::make_shared<CalibrationSchedule>();
            readSchedule(*schedule, element, &log);
            return schedule;
        },
        "not read, the built-in schedules replace it");
    if (content) {
        nextId = content->nextId;
        schedules = std::move(content->entries);
        return true;
    }
    // The built-in schedules keep their ids; a user's schedule of the unreadable file never lends its id.
    const std::int64_t above = schedulesFile.nextIdAboveFile();
    defaultSchedules();
    nextId = std::max(nextId, above);
    writeSchedules();
    return false;
}

WriteOutcome ScheduleStore::writeSchedules()
{
    return schedulesFile.write(schedules, nextId, damagedFile, scheduleToJson);
}

WriteOutcome ScheduleStore::addSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    schedule->id = nextId++;
    schedules.push_back(schedule);
    return writeSchedules();
}

WriteOutcome ScheduleStore::updateSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    if (std::find(schedules.begin(), schedules.end(), schedule) == schedules.end()) {
        const auto same = std::find_if(schedules.begin(), schedules.end(),
                                       [&](const CalibrationSchedulePtr& s) { return s->id == schedule->id; });
        if (same == schedules.end())
            return WriteOutcome(FileError("The schedule " + std::to_string(schedule->id) + " is not stored"));
        *same = std::make_shared<CalibrationSchedule>(copySchedule(*schedule));
    }
    return writeSchedules();
}

WriteOutcome ScheduleStore::deleteSchedule(const CalibrationSchedulePtr& schedule)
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
