/*
 * Keeps the calibration schedules in memory and writes them back as a whole file. The first access
 * reads the file; when that gives no list, the built-in schedules are installed and count as
 * loaded. Adding, updating and deleting work on a CatalogueEdit and go through commit, while
 * schedulesSnapshot hands out copies that can come back and be matched by id.
 */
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

// Drops the unread entries too, or a later save would write them back beside the built-in
// schedules. The counter ends at 5, one above the highest id given here.
void ScheduleStore::defaultSchedules()
{
    auto& schedules = catalogue.entries;
    schedules.clear();
    catalogue.unread.clear();
    schedules.push_back(builtInSchedule("Vibration 1g @ 159.2Hz", "g", 1, SpectrumUnit::amplitude, 159.2, 1.0));
    schedules.push_back(builtInSchedule("Acoustic 114dB @ 250Hz", "dB", 2, SpectrumUnit::rms, 250.0, 114.0));
    schedules.push_back(builtInSchedule("Acoustic 94dB @ 1kHz", "dB", 3, SpectrumUnit::rms, 1000.0, 94.0));
    schedules.push_back(builtInSchedule("Acoustic 114dB @ 1kHz", "dB", 4, SpectrumUnit::rms, 1000.0, 114.0));
    catalogue.nextId = 5;
}

void ScheduleStore::ensureSchedulesLoaded()
{
    if (loaded_)
        return;
    readSchedules();
    // Set only when the read returns: a missing data folder raises an error first, and the next
    // call tries again. A read that returned false still counts, since the built-in schedules are
    // in place.
    loaded_ = true;
}

std::vector<CalibrationSchedulePtr> schedulesSnapshot(ScheduleStore& store)
{
    store.ensureSchedulesLoaded();
    std::vector<CalibrationSchedulePtr> copies;
    for (const CalibrationSchedulePtr& schedule : store.heldSchedules())
        copies.push_back(std::make_shared<CalibrationSchedule>(*schedule));
    return copies;
}

bool ScheduleStore::readSchedules()
{
    // Asked before the read, because an empty content alone does not tell a missing file from a
    // damaged one.
    const bool there = schedulesFile.exists();
    auto content = schedulesFile.read(
        damagedFile,
        [](const Json& element, ReadLog& log) {
            auto schedule = std::make_shared<CalibrationSchedule>();
            readSchedule(*schedule, element, &log);
            return schedule;
        },
        "not read, the built-in schedules stand in until it is mended");
    if (content) {
        catalogue = std::move(*content);
        return true;
    }
    // The built-in schedules keep their ids; a user's schedule of the unreadable file never lends its id.
    const std::int64_t above = schedulesFile.nextIdAboveFile();
    // Resets the counter to 5, so the higher value is put in afterwards: with above at 12 the next
    // id is 12, with above at 1 it stays 5.
    defaultSchedules();
    catalogue.nextId = std::max(catalogue.nextId, above);
    // A new data folder starts with them; a file the user has is left for mending (its copy is kept too), and
    // only a save the user makes replaces it.
    if (!there)
        writeSchedules();
    return false;
}

WriteOutcome ScheduleStore::writeSchedules()
{
    return schedulesFile.write(catalogue, damagedFile, scheduleToJson);
}

WriteOutcome ScheduleStore::commit(CatalogueEdit<CalibrationSchedule>& edit)
{
    return edit.commit(catalogue, [&](const Catalogue<CalibrationSchedule>& candidate) {
        return schedulesFile.write(candidate, damagedFile, scheduleToJson);
    });
}

namespace {

std::vector<CalibrationSchedulePtr>::iterator sameId(std::vector<CalibrationSchedulePtr>& schedules, std::int64_t id)
{
    return std::find_if(schedules.begin(), schedules.end(), [&](const CalibrationSchedulePtr& s) { return s->id == id; });
}

} // namespace

WriteOutcome ScheduleStore::addSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    CatalogueEdit<CalibrationSchedule> edit(catalogue);
    auto added = std::make_shared<CalibrationSchedule>(*schedule);
    // The counter of the edit is raised, not that of the store: with 5 as next id the copy gets 5
    // and the edit holds 6.
    added->id = edit.nextId()++;
    edit.entries().push_back(added);
    WriteOutcome outcome = commit(edit);
    if (outcome)
        schedule->id = added->id;
    return outcome;
}

WriteOutcome ScheduleStore::updateSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    CatalogueEdit<CalibrationSchedule> edit(catalogue);
    const auto same = sameId(edit.entries(), schedule->id);
    if (same == edit.entries().end())
        return WriteOutcome(FileError("The schedule " + std::to_string(schedule->id) + " is not stored"));
    edit.update(static_cast<std::size_t>(same - edit.entries().begin()), copySchedule(*schedule));
    return commit(edit);
}

WriteOutcome ScheduleStore::deleteSchedule(const CalibrationSchedulePtr& schedule)
{
    ensureSchedulesLoaded();
    CatalogueEdit<CalibrationSchedule> edit(catalogue);
    // The object itself comes first, so that of two entries with one id the right one goes; a copy
    // from schedulesSnapshot is found by its id.
    auto found = std::find(edit.entries().begin(), edit.entries().end(), schedule);
    if (found == edit.entries().end())
        found = sameId(edit.entries(), schedule->id);
    if (found != edit.entries().end())
        edit.entries().erase(found);
    return commit(edit);
}

// The number only shows the next id, it reserves nothing: two calls without an add between them
// give the same name.
CalibrationSchedulePtr ScheduleStore::newSchedule()
{
    ensureSchedulesLoaded();
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = "Schedule " + std::to_string(catalogue.nextId);
    return schedule;
}

} // namespace sonvarex
