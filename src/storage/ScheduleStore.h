#pragma once
// The calibration schedules in "schedules.json": loaded once per store object, read schedule by schedule (one
// that does not read is left out, and every save writes it back as it was), the four built-in schedules
// standing in while the file holds no list, and a whole-file rewrite after every change.

#include <cstdint>
#include <vector>

#include "model/CalibrationSchedule.h"
#include "storage/Catalogue.h"
#include "storage/FileIo.h"

namespace sonvarex {

class ScheduleStore {
public:
    DamagedFileGuard damagedFile; // set when "schedules.json" existed but did not read completely

    // The list as it is now, without a load: the store's own objects, to read.
    const std::vector<CalibrationSchedulePtr>& heldSchedules() const { return catalogue.entries; }
    std::int64_t nextId() const { return catalogue.nextId; }
    // The entries of the file that the last read left out.
    const std::vector<UnreadEntry>& unreadEntries() const { return catalogue.unread; }
    bool loaded() const { return loaded_; }

    // Replaces the list by the four built-in schedules; nextId 5.
    void defaultSchedules();

    // Each of these raises DataFolderError when the data folder cannot be found.

    // Loads the file on the first call only.
    void ensureSchedulesLoaded();
    // True after a load, also one that left schedules out; false after a failed one, which installs the built-in
    // schedules and writes them only where there was no file (a new data folder).
    bool readSchedules();
    // Writes the list as it is: written, or why not.
    WriteOutcome writeSchedules();
    // Each change below is written before the store takes it: when the write fails, the list, the ids and
    // the file are as they were, and the outcome says why.
    // Stores a copy of the schedule under the next id, which the schedule then carries.
    WriteOutcome addSchedule(const CalibrationSchedulePtr& schedule);
    // The first schedule of the same id takes a copy's values (copySchedule) and the list is saved. A
    // failure, with nothing written, when the list lacks the id.
    WriteOutcome updateSchedule(const CalibrationSchedulePtr& schedule);
    // Removes this very object, else the first schedule of the same id, and saves.
    WriteOutcome deleteSchedule(const CalibrationSchedulePtr& schedule);
    // A new schedule named "Schedule " + nextId; not added, id 0, nextId unchanged.
    CalibrationSchedulePtr newSchedule();

private:
    WriteOutcome commit(CatalogueEdit<CalibrationSchedule>& edit);

    Catalogue<CalibrationSchedule> catalogue;
    bool loaded_ = false;
};

// Copies of the store's schedules, loading the file on the first call: what the caller changes stays its own
// until it hands it back. The set-up and schedule pages each read it through a fresh store, so they see the
// file as it is now.
std::vector<CalibrationSchedulePtr> schedulesSnapshot(ScheduleStore& store);

} // namespace sonvarex
