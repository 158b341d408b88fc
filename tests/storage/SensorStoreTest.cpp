/*
 * Checks SensorStore, which keeps sensors in sensors.json as a list of JSON texts, and its ties to
 * transducers.json. Loading leaves out sensors that do not read and points linked inputs at the
 * stored transducer of the same id. Saving adds a sensor with id 0 as new and otherwise copies it
 * into the stored one. An empty list is loaded again at the next access. Many tests turn on ids,
 * since one still visible in a damaged file or embedded in a sensor must not be given out again.
 */
#include "storage/SensorStore.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "storage/DataFolder.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// The builders return Json, not finished text, so a test can spoil one field before encoding.
class SensorStoreTest : public testing::DataFolderTest {
protected:
    // One sensor as the file holds it; input 0 links to the transducer `linkedId` (none when 0) with a
    // sensitivity that the stored transducer is meant to replace.
    static Json sensorObject(std::int64_t databaseId, const std::string& sn, std::int64_t linkedId = 0)
    {
        Json vudorarov{{"count", 8388607}, {"value", 1.0}, {"unit", "V"}, {"calibrate", nullptr}};
        Json sensitivity{{"vudorarov", vudorarov}};
        if (linkedId != 0)
            sensitivity["transducer"] = Json{{"transducer", transducerObject(linkedId, "stale", 1.0)}};
        Json object{{"devId", "dev"},      {"name", ""},       {"manufacture", "ACME"},
                    {"product", "X1"},     {"sn", sn},         {"deviceType", 3},
                    {"databaseId", databaseId}, {"freqs", {48000}}};
        object["inputs"] = Json::array({Json{{"sensitivity", sensitivity}, {"enabled", true}}});
        return object;
    }

    // The store matches transducers by id; name and sensitivity are what tests look at to see
    // whether an input holds the stored one or its own saved copy ("stale", 1.0).
    static Json transducerObject(std::int64_t id, const std::string& name, double sensitivity)
    {
        return Json{{"name", name},   {"manu", "PZ"},    {"model", "A10"},   {"sn", "55"},
                    {"mark", ""},     {"sensitivity", sensitivity},          {"input", "mV"},
                    {"measure", "g"}, {"id", id},        {"calibrate", nullptr}};
    }

    static std::string sensorsFile(std::int64_t nextId, const std::vector<Json>& sensors)
    {
        // Starts as an array, not a null value, so an empty list is written as []. Each sensor is
        // encoded once by itself and again as a string of the file.
        Json texts = Json::array();
        for (const auto& sensor : sensors)
            texts.push_back(encodeJson(sensor));
        return encodeJson(Json{{"nextId", nextId}, {"sensors", texts}});
    }

    void writeSensors(std::int64_t nextId, const std::vector<Json>& sensors) const
    {
        folder.write("sensors.json", sensorsFile(nextId, sensors));
    }

    void writeTransducers(std::int64_t nextId, const std::vector<Json>& transducers) const
    {
        // Unlike sensors, transducers go into their list as plain objects.
        folder.write("transducers.json", encodeJson(Json{{"nextId", nextId}, {"transducers", transducers}}));
    }

    // The sensors of the file as a fresh store object reads them.
    std::vector<SensorPtr> storedSensors() const
    {
        SensorStore fresh;
        return fresh.getSensors();
    }

    // databaseId is not set and stays at 0, which saveSensor takes to mean a new sensor. The three
    // inputs let a test see that their number survives the file.
    static Sensor newSensor(const std::string& sn)
    {
        Sensor s;
        s.manufacture = "ACME";
        s.product = "X1";
        s.sn = sn;
        s.deviceType = DeviceType::Sensor;
        s.freqs = {48000};
        s.inputs.resize(3);
        return s;
    }
};

TEST_F(SensorStoreTest, AFreshStoreOverAMissingFileIsEmptyAndTriesAgain)
{
    SensorStore store;
    EXPECT_TRUE(store.getSensors().empty());
    EXPECT_FALSE(folder.exists("sensors.json"));
    EXPECT_FALSE(store.damagedFile.isDamaged());
    writeSensors(2, {sensorObject(1, "007")});
    ASSERT_EQ(store.getSensors().size(), 1u);
    EXPECT_EQ(store.getSensors()[0]->sn, "007");
    EXPECT_EQ(store.nextId(), 2);
}

TEST_F(SensorStoreTest, SavingANewSensorStoresACopyUnderId1)
{
    SensorStore store;
    Sensor s = newSensor("007");
    // The new id is written back into s, the caller's object, while the list gets a separate copy.
    // A second save of s therefore updates the stored sensor and does not add another.
    ASSERT_TRUE(store.saveSensor(s));
    EXPECT_EQ(s.databaseId, 1);
    EXPECT_EQ(store.nextId(), 2);
    ASSERT_EQ(store.heldSensors().size(), 1u);
    EXPECT_NE(store.heldSensors()[0].get(), &s);
    EXPECT_EQ(store.heldSensors()[0]->databaseId, 1);
    s.sn = "changed";
    EXPECT_EQ(store.heldSensors()[0]->sn, "007");

    // Each sensor is a JSON text inside the file.
    const Json file = decodeJson(folder.read("sensors.json"));
    EXPECT_EQ(file["nextId"], 2);
    ASSERT_EQ(file["sensors"].size(), 1u);
    ASSERT_TRUE(file["sensors"][0].is_string());
    Sensor read;
    readSensor(read, file["sensors"][0].get<std::string>());
    EXPECT_EQ(read.databaseId, 1);
    EXPECT_EQ(read.sn, "007");
    EXPECT_EQ(read.inputs.size(), 3u);
}

TEST_F(SensorStoreTest, AnEmptySensorsListIsLoadedAgainOnEveryCall)
{
    writeSensors(4, {});
    SensorStore store;
    EXPECT_TRUE(store.getSensors().empty());
    EXPECT_EQ(store.nextId(), 4);
    writeSensors(6, {sensorObject(5, "007")});
    ASSERT_EQ(store.getSensors().size(), 1u);
    EXPECT_EQ(store.nextId(), 6);
}

TEST_F(SensorStoreTest, KeepsTheStoreWhenTheFileNoLongerReads)
{
    writeSensors(3, {sensorObject(1, "001"), sensorObject(2, "002")});
    SensorStore store;
    ASSERT_EQ(store.getSensors().size(), 2u);
    const auto before = store.heldSensors();
    // Cutting four characters leaves text that is no JSON but still shows a nextId of 9. The list
    // in memory stays, while the counter moves up from 3 to 9.
    const std::string cut = sensorsFile(9, {sensorObject(3, "003"), sensorObject(4, "004")});
    folder.write("sensors.json", cut.substr(0, cut.size() - 4));
    EXPECT_FALSE(store.readSensors());
    EXPECT_EQ(store.heldSensors(), before);
    EXPECT_EQ(store.nextId(), 9) << "no id the unreadable file shows is handed out";
}

TEST_F(SensorStoreTest, AFileThatHoldsNoListIsNotReadAtAll)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"nextId\":"},
        {"not an object", "[]"},
        {"no nextId", R"json({"sensors":[]})json"},
        {"nextId a real", R"json({"nextId":2.0,"sensors":[]})json"},
        {"no list", R"json({"nextId":2})json"},
    };
    for (const auto& c : cases) {
        folder.write("sensors.json", c.text);
        SensorStore store;
        EXPECT_FALSE(store.readSensors()) << c.what;
        EXPECT_TRUE(store.heldSensors().empty()) << c.what;
        EXPECT_TRUE(store.unreadEntries().empty()) << c.what;
        EXPECT_FALSE(store.damagedFile.isDamaged()) << c.what << ": kept at once, nothing left to keep";
        EXPECT_EQ(folder.read("sensors.json.bad"), c.text) << c.what;
        // Frees the name for the next case; otherwise its copy would be numbered.
        std::filesystem::remove(folder.file("sensors.json.bad"));
    }
}

// Each sensor that does not read is left out with its cause; the one before it loads.
TEST_F(SensorStoreTest, LeavesOutEachSensorThatDoesNotRead)
{
    struct Case {
        const char* what;
        Json second; // as the list holds it
        const char* why;
    };
    Json badType = sensorObject(2, "002");
    badType["deviceType"] = 4;
    Json noCounts = sensorObject(2, "002");
    noCounts["inputs"][0]["sensitivity"]["vudorarov"]["count"] = 0;
    // The first case puts an object straight in the list, where a text belongs. The other three
    // are texts that fail at different depths: the JSON itself, a field of the sensor, and a count
    // deep inside an input.
    const Case cases[] = {
        {"an element that is an object", sensorObject(2, "002"), "sensors: expected a text, found object"},
        {"an element that is not JSON", "{", "FormatException"},
        {"deviceType 4", encodeJson(badType), "deviceType: index 4 is not a DeviceType"},
        {"an input count of 0", encodeJson(noCounts), "count: 0 is below 1"},
    };
    for (const auto& c : cases) {
        const std::string text = encodeJson(Json{{"nextId", 3}, {"sensors", {encodeJson(sensorObject(1, "001")), c.second}}});
        folder.write("sensors.json", text);
        SensorStore store;
        // One bad sensor does not fail the read; false is for a file that holds no list at all.
        EXPECT_TRUE(store.readSensors()) << c.what;
        ASSERT_EQ(store.heldSensors().size(), 1u) << c.what;
        EXPECT_EQ(store.heldSensors()[0]->sn, "001") << c.what;
        ASSERT_EQ(store.unreadEntries().size(), 1u) << c.what;
        EXPECT_EQ(store.unreadEntries()[0].at, 1u) << c.what;
        EXPECT_NE(store.unreadEntries()[0].why.english.find(c.why), std::string::npos) << store.unreadEntries()[0].why.english;
        // The entry is reported in its encoded form, so one that is a string comes back with its
        // quotes and escapes.
        EXPECT_EQ(store.unreadEntries()[0].text, encodeJson(c.second)) << c.what;
        EXPECT_EQ(folder.read("sensors.json.bad"), text) << c.what;
        std::filesystem::remove(folder.file("sensors.json.bad"));
    }
}

TEST_F(SensorStoreTest, AnUnreadableFileIsKeptAtOnceAndOnceWhateverReadsIt)
{
    // Sixty characters keep the counter and the start of the first sensor, but neither its end nor
    // that of the list.
    const std::string damaged = sensorsFile(4, {sensorObject(3, "003")}).substr(0, 60);
    folder.write("sensors.json", damaged);
    SensorStore store;
    EXPECT_TRUE(store.getSensors().empty());
    EXPECT_EQ(store.damagedFile.keptAs().filename(), "sensors.json.bad");
    EXPECT_EQ(folder.read("sensors.json.bad"), damaged);
    // The store tries again whenever its list is empty; the same bytes are not kept a second time.
    EXPECT_TRUE(store.getSensors().empty());
    SensorStore other;
    other.getSensors();
    EXPECT_FALSE(folder.exists("sensors.json-2.bad"));
    EXPECT_EQ(other.damagedFile.keptAs().filename(), "sensors.json.bad");

    Sensor s = newSensor("new");
    ASSERT_TRUE(store.saveSensor(s));
    ASSERT_TRUE(store.saveSensor(s));
    EXPECT_EQ(folder.read("sensors.json.bad"), damaged) << "a later save never touches the kept copy";
    EXPECT_FALSE(folder.exists("sensors.json-2.bad"));
    SensorStore fresh;
    fresh.getSensors();
    EXPECT_TRUE(fresh.damagedFile.keptAs().empty()) << "the saved file reads whole";
}

TEST_F(SensorStoreTest, AnUnreadableFileLendsNoneOfItsIdsToANewSensor)
{
    struct Case {
        const char* what;
        std::string text;
        std::int64_t newId;
    };
    const std::string whole = sensorsFile(4, {sensorObject(3, "003"), sensorObject(1, "001")});
    // Drops the closing ]} so that the text no longer reads as JSON while the ids in it stay
    // visible.
    const auto cut = [](const std::string& text) { return text.substr(0, text.size() - 2); };
    // The next id is found in the broken text. Thirty characters still hold nextId 4, which gives
    // 4. A counter of 2 is below the stored id 7, so 7 + 1 gives 8. With no number left it starts
    // at 1.
    const Case cases[] = {
        {"cut after its counter", whole.substr(0, 30), 4},
        {"a counter below a stored id", cut(sensorsFile(2, {sensorObject(7, "007")})), 8},
        {"nothing left of any id", "{\"nextId\":", 1},
    };
    for (const auto& c : cases) {
        folder.write("sensors.json", c.text);
        std::filesystem::remove(folder.file("sensors.json.bad"));
        SensorStore store;
        Sensor s = newSensor("new");
        ASSERT_TRUE(store.saveSensor(s)) << c.what;
        EXPECT_EQ(s.databaseId, c.newId) << c.what;
    }
}

TEST_F(SensorStoreTest, SavingASensorOfTheListUpdatesItInPlace)
{
    writeSensors(2, {sensorObject(1, "001")});
    SensorStore store;
    // This is the store's own object, so saving it passes the store a reference to what it already
    // holds. It must be seen as an update: no second entry, and the counter stays at 2.
    const SensorPtr stored = store.getSensors()[0];
    stored->name = "Bench";
    ASSERT_TRUE(store.saveSensor(*stored));
    ASSERT_EQ(store.heldSensors().size(), 1u);
    EXPECT_EQ(store.heldSensors()[0], stored);
    EXPECT_EQ(store.nextId(), 2);
    ASSERT_EQ(storedSensors().size(), 1u);
    EXPECT_EQ(storedSensors()[0]->name, "Bench");
}

TEST_F(SensorStoreTest, SavingAnEditedCopyCopiesItIntoTheStoredSensor)
{
    writeSensors(6, {sensorObject(1, "001"), sensorObject(5, "005")});
    SensorStore store;
    const SensorPtr stored = store.findSensor(5);
    ASSERT_TRUE(stored);
    Sensor copy;
    // Edits a separate copy and saves it under id 5. The values go into the stored object, so
    // pointers held elsewhere see the change; replacing the object would leave them with the old
    // one.
    copySensor(copy, *stored);
    copy.name = "Edited";
    copy.inputs[0].enabled = false;
    ASSERT_TRUE(store.saveSensor(copy));
    EXPECT_EQ(store.findSensor(5), stored);
    EXPECT_EQ(stored->name, "Edited");
    EXPECT_FALSE(stored->inputs[0].enabled);
    ASSERT_EQ(store.heldSensors().size(), 2u);
    EXPECT_EQ(storedSensors()[1]->name, "Edited");
}

TEST_F(SensorStoreTest, SavingAnUnknownDatabaseIdFailsAndWritesNothing)
{
    writeSensors(2, {sensorObject(1, "001")});
    const std::string before = folder.read("sensors.json");
    SensorStore store;
    Sensor s = newSensor("005");
    s.databaseId = 5;
    // An unknown id throws, unlike a failed write, which returns false. The manual try block is
    // there to compare the exact message.
    try {
        store.saveSensor(s);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not sensor source found while update");
    }
    EXPECT_EQ(folder.read("sensors.json"), before);
    EXPECT_EQ(store.heldSensors().size(), 1u);
    EXPECT_EQ(store.findSensor(1)->name, "");
}

TEST_F(SensorStoreTest, ANewSensorJoinsTheStoredOnesOfAStoreThatNeverLoaded)
{
    writeSensors(3, {sensorObject(1, "001"), sensorObject(2, "002")});
    SensorStore store;
    Sensor s = newSensor("003");
    // saveSensor has to load first. Without that it would give out id 1 and write a file with the
    // new sensor only, losing the two stored ones.
    ASSERT_TRUE(store.saveSensor(s));
    EXPECT_EQ(s.databaseId, 3);
    ASSERT_EQ(storedSensors().size(), 3u);
    EXPECT_EQ(storedSensors()[2]->sn, "003");
}

TEST_F(SensorStoreTest, NeverHandsOutAStoredDatabaseId)
{
    struct Case {
        std::int64_t fileNextId;
        std::vector<std::int64_t> ids;
        std::int64_t newId;
    };
    // The new id is the larger of the file's counter and the largest stored id plus one, and at
    // least 1. With a counter of 2 and ids 5 and 3 it is 6; with a counter of 9 it is 9; 0 and -7
    // over an empty list both give 1.
    const Case cases[] = {
        {2, {5, 3}, 6},
        {9, {5, 3}, 9},
        {0, {}, 1}, // id 0 means "not stored"
        {-7, {}, 1},
    };
    for (const auto& c : cases) {
        std::vector<Json> list;
        for (auto id : c.ids)
            list.push_back(sensorObject(id, "s"));
        writeSensors(c.fileNextId, list);
        SensorStore store;
        ASSERT_TRUE(store.readSensors());
        Sensor s = newSensor("new");
        ASSERT_TRUE(store.saveSensor(s));
        EXPECT_EQ(s.databaseId, c.newId) << c.fileNextId;
    }
}

TEST_F(SensorStoreTest, LinksEveryInputToTheStoredTransducerOfItsId)
{
    // Id 7 appears twice, and the first entry wins. Id 9 is not stored, so the third sensor's
    // input finds no match.
    writeTransducers(9, {transducerObject(7, "first", 100.0), transducerObject(7, "second", 50.0),
                         transducerObject(8, "other", 10.0)});
    writeSensors(4, {sensorObject(1, "001", 7), sensorObject(2, "002", 7), sensorObject(3, "003", 9)});
    SensorStore store;
    const auto& sensors = store.getSensors();
    ASSERT_EQ(sensors.size(), 3u);
    const auto& a = sensors[0]->inputs[0].sensitivity.transducer;
    const auto& b = sensors[1]->inputs[0].sensitivity.transducer;
    ASSERT_TRUE(a && a->transducer && b && b->transducer);
    EXPECT_EQ(a->transducer, b->transducer) << "one object of one transducer store";
    EXPECT_EQ(a->transducer->name, "first");
    EXPECT_EQ(a->transducer->sensitivity, 100.0);

    // A transducer that is no longer stored stays the one the input was saved with.
    const auto& c = sensors[2]->inputs[0].sensitivity.transducer;
    ASSERT_TRUE(c && c->transducer);
    EXPECT_EQ(c->transducer->id, 9);
    EXPECT_EQ(c->transducer->name, "stale");

    // A transducer that is no longer stored is not damage.
    EXPECT_FALSE(store.damagedFile.isDamaged());
    ASSERT_TRUE(store.saveSensor(*sensors[2]));
    EXPECT_FALSE(folder.exists("sensors.json.bad"));
}

TEST_F(SensorStoreTest, RelinkingAnInputUsesTheGivenStore)
{
    writeTransducers(3, {transducerObject(2, "stored", 100.0)});
    TransducerStore transducers;
    InputSensitivity linked;
    linked.transducer = TransducerLink{};
    linked.transducer->transducer = std::make_shared<Transducer>();
    linked.transducer->transducer->id = 2;
    // The result tells whether the linked transducer was missing from the store: false when it was
    // found or when there is nothing to look up, true when the input has to keep the one it came
    // with.
    EXPECT_FALSE(relinkInputTransducer(linked, transducers));
    EXPECT_EQ(linked.transducer->transducer, transducers.findTransducer(2));

    InputSensitivity bare;
    // A link that holds only values and no transducer object; relinking leaves it as it is.
    bare.transducer = TransducerLink{0.5, "mV", "g", nullptr};
    EXPECT_FALSE(relinkInputTransducer(bare, transducers));
    EXPECT_EQ(bare.transducer->sens, 0.5);

    InputSensitivity lacking;
    lacking.transducer = TransducerLink{};
    const auto saved = std::make_shared<Transducer>();
    saved->id = 3;
    lacking.transducer->transducer = saved;
    EXPECT_TRUE(relinkInputTransducer(lacking, transducers));
    EXPECT_EQ(lacking.transducer->transducer, saved);
}

TEST_F(SensorStoreTest, KeepsADamagedFileBeforeANewSensorIsSaved)
{
    Json noSn = sensorObject(2, "002");
    noSn.erase("sn");
    // The sensor without sn is left out on loading, so the save below writes a file without it.
    // Its text lives on in the .bad copy.
    const std::string damaged = sensorsFile(3, {sensorObject(1, "001"), noSn});
    folder.write("sensors.json", damaged);
    SensorStore store;
    Sensor s = newSensor("new");
    ASSERT_TRUE(store.saveSensor(s));
    EXPECT_EQ(folder.read("sensors.json.bad"), damaged);
    const auto stored = storedSensors();
    ASSERT_EQ(stored.size(), 2u) << "the sensor that did not read stays in the file, left out";
    EXPECT_EQ(stored[0]->sn, "001");
    EXPECT_EQ(stored[1]->sn, "new");
    ASSERT_TRUE(store.saveSensor(s));
    EXPECT_FALSE(folder.exists("sensors.json-2.bad")) << "the file is not kept again";
}

TEST_F(SensorStoreTest, ADamagedFileThatCannotBeKeptIsNotOverwritten)
{
    folder.write("sensors.json", "{");
    SensorStore store;
    store.damagedFile.keepCopy = testing::keepNoCopy;
    Sensor s = newSensor("new");
    // saveSensor loads first and meets the damaged file. As no copy could be kept, it gives up
    // without writing.
    EXPECT_FALSE(store.saveSensor(s));
    EXPECT_EQ(folder.read("sensors.json"), "{");
    EXPECT_FALSE(folder.exists("sensors.json.bad"));

    // With the real copying step back, the same store and sensor succeed: the refusal is not
    // final.
    store.damagedFile.keepCopy = keepDamagedFile;
    EXPECT_TRUE(store.saveSensor(s));
    EXPECT_EQ(folder.read("sensors.json.bad"), "{");
    ASSERT_EQ(storedSensors().size(), 1u);
}

TEST_F(SensorStoreTest, KeepsTheOriginalOfAFileWithADroppedCalibration)
{
    Json sensor = sensorObject(1, "001");
    // The sensor reads but this calibration is dropped. That alone counts as loss, so the save
    // must leave the file's former text in the .bad copy.
    sensor["inputs"][0]["sensitivity"]["vudorarov"]["calibrate"] = decodeJson(
        R"json({"time":{"Y":2023,"M":11,"D":30,"h":9,"m":41},"origin":{"v":1.0,"l":"","r":"V"},"list":[]})json");
    writeSensors(2, {sensor});
    const std::string original = folder.read("sensors.json");
    SensorStore store;
    ASSERT_EQ(store.getSensors().size(), 1u);
    EXPECT_FALSE(store.heldSensors()[0]->inputs[0].sensitivity.vudorarov.calibrate);
    ASSERT_TRUE(store.saveSensor(*store.heldSensors()[0]));
    EXPECT_EQ(folder.read("sensors.json.bad"), original);
}

TEST_F(SensorStoreTest, ADamagedTransducersFileNeverRelinksAnInputToANewTransducer)
{
    // Input 0 was saved linked to transducer 1, the 100 mV one, of a transducers.json that no longer reads.
    Json sensor = sensorObject(1, "001");
    sensor["inputs"][0]["sensitivity"]["transducer"] = Json{{"transducer", transducerObject(1, "Old", 100.0)}};
    writeSensors(2, {sensor});
    // The file breaks off before any transducer id, and its counter is 2.
    folder.write("transducers.json", "{\"nextId\":2,\"transducers\":[{\"name\":");

    TransducerStore transducers;
    auto blank = std::make_shared<Transducer>();
    blank->name = "New";
    // Were the new transducer given id 1, the sensor's input, which refers to 1, would be linked
    // to "New" and lose the sensitivity it was saved with.
    ASSERT_TRUE(transducers.addTransducer(blank));
    EXPECT_EQ(blank->id, 2) << "above the ids the sensors embed";

    SensorStore store;
    ASSERT_EQ(store.getSensors().size(), 1u);
    const auto& link = store.heldSensors()[0]->inputs[0].sensitivity.transducer;
    ASSERT_TRUE(link && link->transducer);
    EXPECT_EQ(link->transducer->name, "Old");
    EXPECT_EQ(link->transducer->sensitivity, 100.0);
    ASSERT_TRUE(store.saveSensor(*store.heldSensors()[0]));
    const auto again = storedSensors();
    EXPECT_EQ(again[0]->inputs[0].sensitivity.transducer->transducer->name, "Old");
}

TEST_F(SensorStoreTest, AMissingTransducersFileLendsNoneOfTheEmbeddedIds)
{
    // The inputs embed transducers 4 and 2, so the first new id is 5. The sensors' own ids 1 and 2
    // play no part.
    writeSensors(3, {sensorObject(1, "001", 4), sensorObject(2, "002", 2)});
    TransducerStore transducers;
    auto added = std::make_shared<Transducer>();
    ASSERT_TRUE(transducers.addTransducer(added));
    EXPECT_EQ(added->id, 5);
}

TEST_F(SensorStoreTest, SaveReportsAFailedWrite)
{
    // A folder in the place of the file makes the write fail; the result is false, not an
    // exception.
    std::filesystem::create_directories(folder.file("sensors.json"));
    SensorStore store;
    Sensor s = newSensor("007");
    EXPECT_FALSE(store.saveSensor(s));
}

TEST_F(SensorStoreTest, PassesOnAMissingDocumentsFolder)
{
    SensorStore store;
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    EXPECT_THROW(store.getSensors(), DataFolderError);
    Sensor s = newSensor("007");
    EXPECT_THROW(store.saveSensor(s), DataFolderError);
    // Still 0, so a later attempt takes s as new again, not as an unknown id.
    EXPECT_EQ(s.databaseId, 0);
}

TEST_F(SensorStoreTest, SensorsPageShowsBothFilesAsTheyAreNow)
{
    writeTransducers(2, {transducerObject(1, "a", 100.0)});
    writeSensors(2, {sensorObject(1, "001", 1)});
    SensorStore sensors;
    TransducerStore transducers;
    ASSERT_EQ(sensors.getSensors().size(), 1u);
    ASSERT_EQ(transducers.getTransducers().size(), 1u);

    // Both stores hold lists that are not empty, so their getters would go on giving the old ones.
    // loadSensorsPageData has to read both files anew.
    writeTransducers(3, {transducerObject(1, "a", 100.0), transducerObject(2, "b", 10.0)});
    writeSensors(3, {sensorObject(1, "001", 1), sensorObject(2, "002")});
    const SensorsPageData data = loadSensorsPageData(sensors, transducers);
    ASSERT_EQ(data.sensors.size(), 2u);
    ASSERT_EQ(data.transducers.size(), 2u);
    EXPECT_EQ(data.sensors, sensors.heldSensors());
    EXPECT_EQ(data.transducers, transducers.heldTransducers());
    EXPECT_EQ(data.transducers[1]->name, "b");
}

// Each device of a scan asks the store for its stored sensor: a data folder that cannot be made is one fault,
// said once, and said again once it has been reachable in between.
TEST_F(SensorStoreTest, ADataFolderThatCannotBeMadeIsSaidOnce)
{
    std::filesystem::create_directories(folder.documents());
    // The temporary stream closes at the end of the line, which leaves a plain file. A data folder
    // cannot be made below it.
    std::ofstream(folder.documents() / "blocker") << "a file where a folder should be";
    const std::filesystem::path blocked = folder.documents() / "blocker";
    const std::filesystem::path documents = folder.documents();
    SensorStore store;
    sonvarex::testing::ConsoleCapture console;
    setDocumentsLookup([blocked]() -> std::optional<std::filesystem::path> { return blocked; });
    for (int device = 0; device < 3; ++device)
        EXPECT_THROW(store.getSensors(), DataFolderError);
    // Taken here because the console text goes on growing: three failures in a row must give one
    // message.
    const std::size_t atFirst = console.count("Stored sensors not read");
    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    // A successful access ends the run of failures, so the next failure is said again, which makes
    // two in all.
    store.getSensors();
    setDocumentsLookup([blocked]() -> std::optional<std::filesystem::path> { return blocked; });
    EXPECT_THROW(store.getSensors(), DataFolderError);
    EXPECT_EQ(atFirst, 1u) << console.text();
    EXPECT_EQ(console.count("Stored sensors not read"), 2u) << console.text();
}

} // namespace
} // namespace sonvarex
