// A catalogue file is read entry by entry: an entry that does not read is left out and told, the others load,
// and every later save writes that entry's text back as the file held it.

#include "storage/CatalogueFile.h"

#include <functional>
#include <optional>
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
        EXPECT_NE(unread[0].why.english.find(c.why), std::string::npos) << unread[0].why.english;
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

// Where each element of the list stands in the file's text, however it is spaced or what its texts hold.
TEST(CatalogueFileText, FindsEachElementOfTheListAsTheTextHoldsIt)
{
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::vector<std::string>> elements;
    };
    const Case cases[] = {
        {"compact", R"({"nextId":2,"list":[{"a":1},"b",3]})", {{R"({"a":1})", R"("b")", "3"}}},
        {"spaced", "{ \"list\" :\n [ {\"a\" : [1, 2] } ,\t-1.5e3 ] , \"nextId\":2 }",
         {{R"({"a" : [1, 2] })", "-1.5e3"}}},
        {"brackets and quotes in texts", R"({"list":["]}\",[","{\"x\":\"}\"}"],"x":"\"list\":[9]"})",
         {{R"("]}\",[")", R"("{\"x\":\"}\"}")"}}},
        {"the key nested deeper is not the list", R"({"a":{"list":[1]},"list":[2]})", {{"2"}}},
        {"the last of two keys, as the decoder takes it", R"({"list":[1],"list":[2,3]})", {{"2", "3"}}},
        {"a byte order mark", "\xEF\xBB\xBF{\"list\":[null,true]}", {{"null", "true"}}},
        {"an empty list", R"({"list":[ ]})", {{}}},
        {"no list", R"({"nextId":2})", std::nullopt},
        {"a list that is an object", R"({"list":{}})", std::nullopt},
        {"not an object", R"([1])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = listElementTexts(c.text, "list");
        ASSERT_EQ(found.has_value(), c.elements.has_value());
        if (found) {
            EXPECT_EQ(std::vector<std::string>(found->begin(), found->end()), *c.elements);
        }
    }
}

// The entries that did not read go back to their places in the list, as far as it reaches, else after it; a
// text that would not hold one of them as it was is refused.
TEST(CatalogueFileText, PutsEachUnreadEntryBackAtItsPlaceOrRefuses)
{
    const Json document{{"nextId", 7}, {"list", {Json{{"n", 1}}, Json{{"n", 2}}}}};
    const auto unread = [](std::vector<std::pair<std::size_t, std::string>> entries) {
        std::vector<UnreadEntry> list;
        for (auto& [at, text] : entries)
            list.push_back({at, "", {}, std::move(text)});
        return list;
    };
    EXPECT_EQ(catalogueTextKeeping(document, "list", unread({{0, "{ \"x\" : 1 }"}, {2, "7"}})),
              R"({"nextId":7,"list":[{ "x" : 1 },{"n":1},7,{"n":2}]})");
    EXPECT_EQ(catalogueTextKeeping(document, "list", unread({{1, "[ 1 ]"}, {9, "\"late\""}})),
              R"({"nextId":7,"list":[{"n":1},[ 1 ],{"n":2},"late"]})");
    EXPECT_THROW(catalogueTextKeeping(document, "list", unread({{0, "{"}})), FileError);
    EXPECT_THROW(catalogueTextKeeping(document, "list", unread({{0, "1,2"}})), FileError);
}

} // namespace
} // namespace sonvarex
