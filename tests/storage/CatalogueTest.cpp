// Every store changes only after its write succeeded: a failed save leaves the list, the ids and the file as
// they were, and a later save of another entry writes nothing of the failed edit.

#include "storage/Catalogue.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "model/FailureCause.h"
#include "storage/DataFolder.h"
#include "storage/RecordStore.h"
#include "storage/ScheduleStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// No file of this process grows past a byte while it lives, as on a full disk: a write fails with EFBIG and
// the file in place stays as it is. It stands for a folder that cannot be written, which a test run as root
// cannot make with permissions.
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { end(); }
    void end()
    {
        if (ended)
            return;
        ended = true;
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
    bool ended = false;
};

// One store under test: it holds the entries "A" and "B", both written. Each step works on that one store.
struct StoreSteps {
    std::function<std::vector<std::string>()> names;   // of the store's list, without a load
    std::function<std::int64_t()> nextId;               // 0 for a store without ids
    std::vector<std::pair<const char*, std::function<WriteOutcome()>>> edits; // each would add or keep "Unsaved"
    std::function<WriteOutcome()> renameB;              // B becomes "Later"
    std::function<std::vector<std::string>()> reread;   // the names a fresh store reads from the file
};

template <class Ptr>
std::vector<std::string> namesOf(const std::vector<Ptr>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry->name);
    return names;
}

template <class Ptr>
Ptr named(const std::vector<Ptr>& entries, const std::string& name)
{
    for (const auto& entry : entries)
        if (entry->name == name)
            return entry;
    return nullptr;
}

struct SensorCase {
    SensorStore store;
    StoreSteps steps()
    {
        for (const char* name : {"A", "B"}) {
            Sensor sensor;
            resetSensor(sensor);
            sensor.name = name;
            sensor.sn = name;
            EXPECT_TRUE(store.saveSensor(sensor));
        }
        const auto edit = [this](const std::string& name) {
            Sensor copy;
            resetSensor(copy);
            copySensor(copy, *named(store.heldSensors(), name));
            return copy;
        };
        return {[this] { return namesOf(store.heldSensors()); },
                [this] { return store.nextId(); },
                {{"update",
                  [edit, this] {
                      Sensor a = edit("A");
                      a.name = "Unsaved";
                      return store.saveSensor(a);
                  }},
                 {"add",
                  [this] {
                      Sensor added;
                      resetSensor(added);
                      added.name = "Unsaved";
                      return store.saveSensor(added);
                  }}},
                [edit, this] {
                    Sensor b = edit("B");
                    b.name = "Later";
                    return store.saveSensor(b);
                },
                [] { return namesOf(SensorStore().getSensors()); }};
    }
};

struct TransducerCase {
    TransducerStore store;
    StoreSteps steps()
    {
        for (const char* name : {"A", "B"}) {
            Transducer transducer;
            transducer.name = name;
            EXPECT_TRUE(store.saveTransducer(transducer));
        }
        return {[this] { return namesOf(store.heldTransducers()); },
                [this] { return store.nextId(); },
                {{"update",
                  [this] {
                      Transducer a = *named(store.heldTransducers(), "A");
                      a.name = "Unsaved";
                      return store.saveTransducer(a);
                  }},
                 {"add",
                  [this] {
                      auto added = std::make_shared<Transducer>();
                      added->name = "Unsaved";
                      return store.addTransducer(added);
                  }},
                 {"adopt",
                  [this] {
                      auto adopted = std::make_shared<Transducer>();
                      adopted->name = "Unsaved";
                      adopted->id = 40;
                      return store.adoptTransducers({adopted});
                  }},
                 {"delete", [this] { return store.deleteTransducer(named(store.heldTransducers(), "A")); }}},
                [this] {
                    Transducer b = *named(store.heldTransducers(), "B");
                    b.name = "Later";
                    return store.saveTransducer(b);
                },
                [] { return namesOf(TransducerStore().getTransducers()); }};
    }
};

struct ScheduleCase {
    ScheduleStore store;
    StoreSteps steps()
    {
        // The built-in ones give way to A and B.
        store.ensureSchedulesLoaded();
        while (!store.heldSchedules().empty())
            EXPECT_TRUE(store.deleteSchedule(store.heldSchedules().front()));
        for (const char* name : {"A", "B"}) {
            auto schedule = std::make_shared<CalibrationSchedule>();
            schedule->name = name;
            EXPECT_TRUE(store.addSchedule(schedule));
        }
        const auto copyOf = [this](const std::string& name) {
            return std::make_shared<CalibrationSchedule>(*named(store.heldSchedules(), name));
        };
        return {[this] { return namesOf(store.heldSchedules()); },
                [this] { return store.nextId(); },
                {{"update",
                  [copyOf, this] {
                      auto a = copyOf("A");
                      a->name = "Unsaved";
                      return store.updateSchedule(a);
                  }},
                 {"add",
                  [this] {
                      auto added = store.newSchedule();
                      added->name = "Unsaved";
                      return store.addSchedule(added);
                  }},
                 {"delete", [copyOf, this] { return store.deleteSchedule(copyOf("A")); }}},
                [copyOf, this] {
                    auto b = copyOf("B");
                    b->name = "Later";
                    return store.updateSchedule(b);
                },
                [] {
                    ScheduleStore fresh;
                    return namesOf(schedulesSnapshot(fresh));
                }};
    }
};

RecordInfoPtr recordNamed(const std::string& name)
{
    auto record = std::make_shared<RecordInfo>();
    initRecordInfo(*record, name, LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}, LocalDateTime{2024, 3, 5, 7, 8, 19, 0, 0},
                   "1709622489000-1709622499000.wav", "VX-1", "Acme-VX-1", 48000, 1, SampleFormat::PCM24,
                   {DigitalSensitivity{8388607, 1.0, "g", nullptr}}, {}, {});
    return record;
}

struct RecordCase {
    RecordStore store;
    StoreSteps steps()
    {
        EXPECT_TRUE(store.addRecord(recordNamed("A")));
        EXPECT_TRUE(store.addRecord(recordNamed("B")));
        return {[this] { return namesOf(store.heldRecords()); },
                [] { return std::int64_t{0}; },
                {{"add", [this] { return store.addRecord(recordNamed("Unsaved")); }},
                 {"adopt", [this] { return store.adoptRecords({recordNamed("Unsaved"), recordNamed("Unsaved")}); }},
                 {"remove", [this] { return store.removeRecord(named(store.heldRecords(), "A")); }}},
                // Records change in place (a rename), and the list is saved after.
                [this] {
                    named(store.heldRecords(), "B")->name = "Later";
                    return store.saveRecords();
                },
                [] { return namesOf(RecordStore().allRecords()); }};
    }
};

class CatalogueTest : public testing::DataFolderTest {};

TEST_F(CatalogueTest, AFailedSaveChangesNeitherTheStoreNorTheFileAndALaterSaveWritesNothingOfIt)
{
    SensorCase sensors;
    TransducerCase transducers;
    ScheduleCase schedules;
    RecordCase records;
    const std::vector<std::pair<const char*, std::function<StoreSteps()>>> cases = {
        {"sensors.json", [&] { return sensors.steps(); }},
        {"transducers.json", [&] { return transducers.steps(); }},
        {"schedules.json", [&] { return schedules.steps(); }},
        {"records.json", [&] { return records.steps(); }},
    };
    for (const auto& [file, makeSteps] : cases) {
        SCOPED_TRACE(file);
        const StoreSteps steps = makeSteps();
        ASSERT_EQ(steps.names(), (std::vector<std::string>{"A", "B"}));
        const std::int64_t nextId = steps.nextId();
        const std::string before = folder.read(file);

        FullDisk full;
        for (const auto& [what, edit] : steps.edits) {
            SCOPED_TRACE(what);
            const WriteOutcome outcome = edit();
            ASSERT_FALSE(outcome);
            EXPECT_EQ(errorNumberOf(outcome.failure()), EFBIG) << "the cause comes back";
            EXPECT_EQ(steps.names(), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(steps.nextId(), nextId) << "no id is spent on an entry that was not written";
            EXPECT_EQ(folder.read(file), before);
        }
        full.end();

        ASSERT_TRUE(steps.renameB());
        EXPECT_EQ(steps.names(), (std::vector<std::string>{"A", "Later"}));
        EXPECT_EQ(folder.read(file).find("Unsaved"), std::string::npos);
        EXPECT_EQ(steps.reread(), (std::vector<std::string>{"A", "Later"}));
    }
}

} // namespace
} // namespace sonvarex
