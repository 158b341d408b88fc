#pragma once
// The calibration schedules in "schedules.json": loaded once per store object, the four built-in
// schedules whenever the file cannot be read, and a whole-file rewrite after every change.

#include <cstdint>
#include <vector>

#include "model/CalibrationSchedule.h"
#include "storage/FileIo.h"

namespace sonvarex {

class ScheduleStore {
public:
    std::vector<CalibrationSchedulePtr> schedules; // file order
    std::int64_t nextId = 1;
    bool loaded = false;
    DamagedFileGuard damagedFile; // set when "schedules.json" existed but did not read completely

    // Replaces the list by the four built-in schedules; nextId 5.
    void defaultSchedules();

    // Each of these raises DataFolderError when the data folder cannot be found.

    // Loads the file on the first call only.
    void ensureSchedulesLoaded();
    // True after a successful load; false after a failed one, which installs and writes the built-in schedules.
    bool readSchedules();
    // Each of these writes the file: written, or why not.
    WriteOutcome writeSchedules();
    // Gives the schedule the next id, appends this very object and saves.
    WriteOutcome addSchedule(const CalibrationSchedulePtr& schedule);
    // Nothing to replace when the list holds this very object; otherwise the first schedule of the same id
    // is replaced by a copy, and the list saved. A failure, with nothing written, when the list holds neither.
    WriteOutcome updateSchedule(const CalibrationSchedulePtr& schedule);
    // Removes this very object, else the first schedule of the same id, and saves.
    WriteOutcome deleteSchedule(const CalibrationSchedulePtr& schedule);
    // A new schedule named "Schedule " + nextId; not added, id 0, nextId unchanged.
    CalibrationSchedulePtr newSchedule();
};

// The store's schedules (its own objects) in a list of the caller's, loading the file on the first call; the
// set-up and schedule pages each read it through a fresh store, so they see the file as it is now.
std::vector<CalibrationSchedulePtr> schedulesSnapshot(ScheduleStore& store);

} // namespace sonvarex
