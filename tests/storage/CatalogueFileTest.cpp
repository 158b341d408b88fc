// A catalogue file is read entry by entry: an entry that does not read is left out and told, the others load,
// and every later save writes that entry's text back as the file held it.

#include "storage/CatalogueFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "storage/ScheduleStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// The sensors' list holds each sensor as a JSON text of its own.
std::string sensorEntryText(std::int64_t id, const std::string& name)
{
    const Json sensor{{"devId", "dev"},     {"name", name}, {"manufacture", "ACME"}, {"product", "X1"},
                      {"sn", "00" + std::to_string(id)},    {"deviceType", 0},       {"databaseId", id},
                      {"freqs", {48000}},   {"inputs", Json::array()}};
    return encodeJson(Json(encodeJson(sensor)));
}

std::string transducerEntryText(std::int64_t id, const std::string& name)
{
    return encodeJson(Json{{"name", name},   {"manu", "PZ"},   {"model", "A10"}, {"sn", "55"},
                           {"mark", ""},     {"sensitivity", 10.2},              {"input", "mV"},
                           {"measure", "g"}, {"id", id},       {"calibrate", nullptr}});
}

std::string scheduleEntryText(std::int64_t id, const std::string& name)
{
    return encodeJson(Json{{"name", name}, {"unit", "g"}, {"id", id}, {"specU", 2},
                           {"items", Json::array({Json{{"freq", 159.2}, {"amp", 1.0}}})}});
}

// One store as the table drives it: its entries are named, the one edit each step makes is its own.
struct EntryStoreCase {
    const char* fileName;
    const char* listKey;
    std::string (*element)(std::int64_t id, const std::string& name);
    // The damaged entry, spaced as no save of ours would write it; id 9, above the file's nextId.
    std::string damaged;
    const char* damagedName;
    const char* why; // a part of the reason told
    std::function<std::vector<std::string>()> names; // of a fresh store's list
    std::function<std::vector<UnreadEntry>()> unread; // of a fresh store
    // Each edits an entry other than the damaged one and saves; the id a new entry was given (0 for none).
    std::vector<std::pair<const char*, std::function<std::int64_t()>>> saves;
};

std::vector<EntryStoreCase> entryStoreCases()
{
    std::vector<EntryStoreCase> cases;
    cases.push_back(
        {"sensors.json", "sensors", sensorEntryText,
         R"("{\"devId\":\"dev\", \"name\":\"Accelerometer\",\"manufacture\":\"ACME\",\"product\":\"X1\",)"
         R"(\"sn\":\"009\",\"deviceType\":\"three\",\"databaseId\":9,\"freqs\":[48000],\"inputs\":[]}")",
         "Accelerometer", "deviceType: expected an integer, found string",
         [] {
             SensorStore store;
             std::vector<std::string> names;
             for (const auto& sensor : store.getSensors())
                 names.push_back(sensor->name);
             return names;
         },
         [] {
             SensorStore store;
             store.getSensors();
             return store.unreadEntries();
         },
         {{"update",
           [] {
               SensorStore store;
               Sensor edited = *store.getSensors().front();
               edited.name = "Microphone 2";
               EXPECT_TRUE(store.saveSensor(edited));
               return std::int64_t{0};
           }},
          {"add",
           [] {
               SensorStore store;
               Sensor added = *store.getSensors().front();
               added.databaseId = 0;
               added.name = "Added";
               EXPECT_TRUE(store.saveSensor(added));
               return added.databaseId;
           }}}});
    cases.push_back(
        {"transducers.json", "transducers", transducerEntryText,
         R"({ "name" : "Probe", "manu":"PZ","model":"A10","sn":"56","mark":"","sensitivity":"high","input":"mV",)"
         R"("measure":"g","id":9,"calibrate":null })",
         "Probe", "sensitivity: expected a decimal number, found string",
         [] {
             TransducerStore store;
             std::vector<std::string> names;
             for (const auto& transducer : store.getTransducers())
                 names.push_back(transducer->name);
             return names;
         },
         [] {
             TransducerStore store;
             store.getTransducers();
             return store.unreadEntries();
         },
         {{"update",
           [] {
               TransducerStore store;
               Transducer edited = *store.getTransducers().front();
               edited.name = "Microphone 2";
               EXPECT_TRUE(store.saveTransducer(edited));
               return std::int64_t{0};
           }},
          {"add",
           [] {
               TransducerStore store;
               auto added = std::make_shared<Transducer>(*store.getTransducers().front());
               added->name = "Added";
               EXPECT_TRUE(store.addTransducer(added));
               return added->id;
           }},
          {"delete",
           [] {
               TransducerStore store;
               EXPECT_TRUE(store.deleteTransducer(store.getTransducers().back()));
               return std::int64_t{0};
           }}}});
    cases.push_back(
        {"schedules.json", "schedules", scheduleEntryText,
         R"({"name": "Shaker","unit":"g","id":9,"specU":6,"items":[ {"freq":80.0,"amp":10.0} ]})", "Shaker",
         "specU: index 6 is not a",
         [] {
             ScheduleStore store;
             std::vector<std::string> names;
             for (const auto& schedule : schedulesSnapshot(store))
                 names.push_back(schedule->name);
             return names;
         },
         [] {
             ScheduleStore store;
             store.ensureSchedulesLoaded();
             return store.unreadEntries();
         },
         {{"update",
           [] {
               ScheduleStore store;
               auto edited = schedulesSnapshot(store).front();
               edited->name = "Microphone 2";
               EXPECT_TRUE(store.updateSchedule(edited));
               return std::int64_t{0};
           }},
          {"add",
           [] {
               ScheduleStore store;
               auto added = store.newSchedule();
               added->name = "Added";
               EXPECT_TRUE(store.addSchedule(added));
               return added->id;
           }},
          {"delete",
           [] {
               ScheduleStore store;
               EXPECT_TRUE(store.deleteSchedule(schedulesSnapshot(store).back()));
               return std::int64_t{0};
           }}}});
    return cases;
}

class CatalogueFileTest : public testing::DataFolderTest {};

TEST_F(CatalogueFileTest, AnEntryThatDoesNotReadIsLeftOutToldAndWrittenBackByEverySave)
{
    for (const EntryStoreCase& c : entryStoreCases()) {
        SCOPED_TRACE(c.fileName);
        std::filesystem::remove_all(folder.data());
        const std::string text = std::string(R"({"nextId":4,")") + c.listKey + R"(":[)" + c.element(1, "Microphone") +
                                 "," + c.damaged + "," + c.element(3, "Hydrophone") + "]}";
        folder.write(c.fileName, text);

        EXPECT_EQ(c.names(), (std::vector<std::string>{"Microphone", "Hydrophone"}));
        const auto unread = c.unread();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].at, 1u) << "the second entry of the list";
        EXPECT_EQ(unread[0].name, c.damagedName);
        EXPECT_NE(unread[0].why.find(c.why), std::string::npos) << unread[0].why;
        EXPECT_EQ(unread[0].text, c.damaged);
        EXPECT_EQ(folder.read(std::string(c.fileName) + ".bad"), text) << "kept at once";

        for (const auto& [what, save] : c.saves) {
            SCOPED_TRACE(what);
            const std::int64_t newId = save();
            if (newId != 0) {
                EXPECT_EQ(newId, 10) << "above the damaged entry's id, which the file's nextId is not";
            }
            const std::string saved = folder.read(c.fileName);
            EXPECT_NE(saved.find(c.damaged), std::string::npos) << saved;
            const Json list = decodeJson(saved).at(c.listKey);
            EXPECT_EQ(std::count(list.begin(), list.end(), decodeJson(c.damaged)), 1) << saved;
            const auto again = c.unread();
            ASSERT_EQ(again.size(), 1u) << saved;
            EXPECT_EQ(again[0].text, c.damaged);
        }
        EXPECT_EQ(folder.read(std::string(c.fileName) + ".bad"), text) << "the first copy stays as it was";
        EXPECT_FALSE(folder.exists(std::string(c.fileName) + "-2.bad")) << "the entry is kept once, not per save";
    }
}

} // namespace
} // namespace sonvarex
