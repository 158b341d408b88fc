// schedules.json as the schedule store reads it; the built-in schedules stand in for a file that does not
// read, which stays as it was, its original kept beside it too.

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/ScheduleStore.h"

namespace sonvarex {
namespace {

std::string catalogueText(const ScheduleStore& store, bool withNextId = true)
{
    return fuzz::catalogueText(withNextId ? store.nextId() : 0, "schedules", store.heldSchedules(), scheduleToJson);
}

const fuzz::StoreFile<ScheduleStore> schedulesFile{
    "schedules.json",
    "schedules",
    [](ScheduleStore& store) { return store.readSchedules(); },
    [](ScheduleStore& store) { return store.writeSchedules(); },
    [](const ScheduleStore& store) { return catalogueText(store); },
    [](const ScheduleStore& store) { return &store.damagedFile; },
    false,
    [](const ScheduleStore& store) { return &store.unreadEntries(); },
    "schedules",
};

const std::string& builtInText()
{
    static const std::string text = [] {
        ScheduleStore store;
        store.defaultSchedules();
        return catalogueText(store, false);
    }();
    return text;
}

void checkValues(const ScheduleStore& store)
{
    std::vector<std::int64_t> ids;
    for (const auto& schedule : store.heldSchedules()) {
        ids.push_back(schedule->id);
        for (std::size_t i = 0; i < schedule->items.size(); ++i) {
            const auto& item = schedule->items[i];
            fuzz::check(std::isfinite(item.freq) && std::isfinite(item.amp), "a schedule item is not finite");
            fuzz::check(i == 0 || !(item.freq < schedule->items[i - 1].freq), "schedule items out of order",
                        schedule->name);
        }
        fuzz::checkReadsBackAsItself(scheduleToJson(*schedule), readSchedule, scheduleToJson, "schedule");
    }
    fuzz::checkNextId(store.nextId(), ids);
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("schedules.json", bytes);

        ScheduleStore store;
        if (!schedulesFile.read(store)) {
            // Its next id may stand higher: the unreadable file's ids are not handed out again.
            fuzz::check(catalogueText(store, false) == builtInText() && store.nextId() >= 5,
                        "a failed read did not install the built-in schedules");
            fuzz::check(store.unreadEntries().empty(), "a file that did not read left entries out");
            fuzz::checkFailedRead(store.damagedFile, "schedules.json", bytes);
            // They stand in until the file is mended: it is not replaced by them.
            ScheduleStore again;
            fuzz::check(!schedulesFile.read(again) && catalogueText(again, false) == builtInText(),
                        "the built-in schedules did not stand in again for a file that did not read");
            return;
        }
        checkValues(store);
        fuzz::checkSaveReadsBack(schedulesFile, store, bytes, fuzz::readInPart(store.damagedFile));
    });
}
