#include "storage/TransducerStore.h"

#include <gtest/gtest.h>

#include <limits>

#include "storage/DataFolder.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

class TransducerStoreTest : public testing::DataFolderTest {
protected:
    static Json transducer(std::int64_t id, const std::string& name, double sensitivity = 100.0)
    {
        return Json{{"name", name},         {"manu", "PZ"},      {"model", "A10"},  {"sn", "55"},
                    {"mark", ""},           {"sensitivity", sensitivity},           {"input", "mV"},
                    {"measure", "g"},       {"id", id},          {"calibrate", nullptr}};
    }

    void writeFile(std::int64_t nextId, const std::vector<Json>& transducers) const
    {
        folder.write("transducers.json", encodeJson(Json{{"nextId", nextId}, {"transducers", transducers}}));
    }

    Json fileJson() const { return decodeJson(folder.read("transducers.json")); }
};

TEST_F(TransducerStoreTest, AddingToAFreshStoreGivesId1AndCreatesTheFile)
{
    TransducerStore store;
    auto t = std::make_shared<Transducer>();
    t->model = "A10";
    t->sn = "55";
    t->sensitivity = 10.2;
    t->measure = "m/s^2";
    ASSERT_TRUE(store.addTransducer(t));
    EXPECT_EQ(t->id, 1);
    EXPECT_EQ(store.nextId(), 2);
    ASSERT_EQ(store.heldTransducers().size(), 1u);
    EXPECT_EQ(store.heldTransducers()[0], t);
    EXPECT_EQ(folder.read("transducers.json"),
              R"json({"nextId":2,"transducers":[{"name":"","manu":"","model":"A10","sn":"55","mark":"",)json"
              R"json("sensitivity":10.2,"input":"mV","measure":"m/s^2","id":1,"calibrate":null}]})json");
}

TEST_F(TransducerStoreTest, LoadsOncePerStoreObjectUntilReloaded)
{
    TransducerStore store;
    EXPECT_TRUE(store.getTransducers().empty());
    EXPECT_TRUE(store.loaded());
    writeFile(2, {transducer(1, "Probe")});
    EXPECT_TRUE(store.getTransducers().empty());
    EXPECT_FALSE(store.findTransducer(1));
    EXPECT_TRUE(store.reloadTransducers());
    ASSERT_EQ(store.getTransducers().size(), 1u);
    EXPECT_EQ(store.findTransducer(1)->name, "Probe");
}

TEST_F(TransducerStoreTest, KeepsWhatItHadWhenAReadFails)
{
    writeFile(3, {transducer(1, "a"), transducer(2, "b")});
    TransducerStore store;
    ASSERT_EQ(store.getTransducers().size(), 2u);
    const auto before = store.heldTransducers();
    const std::string whole = encodeJson(Json{{"nextId", 9}, {"transducers", {transducer(1, "a"), transducer(3, "c")}}});
    folder.write("transducers.json", whole.substr(0, whole.size() - 3));
    EXPECT_FALSE(store.readTransducers());
    EXPECT_EQ(store.heldTransducers(), before);
    EXPECT_EQ(store.nextId(), 9) << "no id the unreadable file shows is handed out";
}

TEST_F(TransducerStoreTest, AFileThatHoldsNoListIsNotReadAtAll)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"nextId\":3,"},
        {"not an object", "[]"},
        {"no nextId", R"json({"transducers":[]})json"},
        {"nextId a real", R"json({"nextId":3.0,"transducers":[]})json"},
        {"no list", R"json({"nextId":3})json"},
        {"list an object", R"json({"nextId":3,"transducers":{}})json"},
    };
    for (const auto& c : cases) {
        folder.write("transducers.json", c.text);
        std::filesystem::remove(folder.file("transducers.json.bad"));
        TransducerStore store;
        EXPECT_FALSE(store.readTransducers()) << c.what;
        EXPECT_TRUE(store.heldTransducers().empty()) << c.what;
        EXPECT_TRUE(store.unreadEntries().empty()) << c.what;
        EXPECT_EQ(folder.read("transducers.json.bad"), c.text) << c.what << ": kept at once";
        EXPECT_FALSE(store.damagedFile.isDamaged()) << c.what;
    }
}

// Each transducer that does not read is left out with its cause; the one before it loads.
TEST_F(TransducerStoreTest, LeavesOutEachTransducerThatDoesNotRead)
{
    struct Case {
        const char* what;
        Json second;
        const char* why;
    };
    Json noId = transducer(2, "b");
    noId.erase("id");
    Json badCalibration = transducer(2, "b");
    badCalibration["calibrate"] = "none";
    const Case cases[] = {
        {"an element not an object", "a", "transducer: expected an object, found string"},
        {"a transducer without id", noId, "missing key id"},
        {"a calibration that is a text", badCalibration, "calibrate"},
        // The next id would stand at the top of the range, and adding one overflowed it.
        {"an id just below the top", transducer(std::numeric_limits<std::int64_t>::max() - 1, "b"),
         "leaves no next id"},
    };
    for (const auto& c : cases) {
        const std::string text = encodeJson(Json{{"nextId", 3}, {"transducers", {transducer(1, "a"), c.second}}});
        folder.write("transducers.json", text);
        std::filesystem::remove(folder.file("transducers.json.bad"));
        TransducerStore store;
        EXPECT_TRUE(store.readTransducers()) << c.what;
        ASSERT_EQ(store.heldTransducers().size(), 1u) << c.what;
        EXPECT_EQ(store.heldTransducers()[0]->name, "a") << c.what;
        ASSERT_EQ(store.unreadEntries().size(), 1u) << c.what;
        EXPECT_EQ(store.unreadEntries()[0].at, 1u) << c.what;
        EXPECT_NE(store.unreadEntries()[0].why.english.find(c.why), std::string::npos) << store.unreadEntries()[0].why.english;
        EXPECT_EQ(store.unreadEntries()[0].text, encodeJson(c.second)) << c.what;
        EXPECT_EQ(folder.read("transducers.json.bad"), text) << c.what << ": kept at once";
        EXPECT_LT(store.nextId(), std::numeric_limits<std::int64_t>::max()) << c.what;
    }
}

TEST_F(TransducerStoreTest, AMissingFileIsNotDamaged)
{
    TransducerStore store;
    EXPECT_FALSE(store.readTransducers());
    EXPECT_FALSE(store.damagedFile.isDamaged());
}

TEST_F(TransducerStoreTest, AFailedLoadLeavesAnEmptyListThatStaysEmpty)
{
    folder.write("transducers.json", "not json");
    TransducerStore store;
    EXPECT_TRUE(store.getTransducers().empty());
    writeFile(2, {transducer(1, "a")});
    EXPECT_TRUE(store.getTransducers().empty());
    EXPECT_FALSE(store.findTransducer(1));
}

TEST_F(TransducerStoreTest, TheFirstOfTwoTransducersWithOneIdIsFoundAndNextIdPassesBoth)
{
    writeFile(1, {transducer(4, "first"), transducer(4, "second")});
    TransducerStore store;
    ASSERT_TRUE(store.findTransducer(4));
    EXPECT_EQ(store.findTransducer(4)->name, "first");
    EXPECT_EQ(store.nextId(), 5);
}

TEST_F(TransducerStoreTest, NeverHandsOutAStoredId)
{
    struct Case {
        std::int64_t fileNextId;
        std::vector<std::int64_t> ids;
        std::int64_t newId;
    };
    const Case cases[] = {
        {2, {9, 3}, 10},
        {12, {9, 3}, 12},
        {0, {}, 1}, // id 0 means "not added"
        {-4, {}, 1},
    };
    for (const auto& c : cases) {
        std::vector<Json> list;
        for (auto id : c.ids)
            list.push_back(transducer(id, "t"));
        writeFile(c.fileNextId, list);
        TransducerStore store;
        auto t = std::make_shared<Transducer>();
        ASSERT_TRUE(store.addTransducer(t));
        EXPECT_EQ(t->id, c.newId) << c.fileNextId;
    }
}

TEST_F(TransducerStoreTest, DeletesOnlyThisVeryObjectAndRewritesEitherWay)
{
    folder.write("transducers.json", R"json({ "nextId": 3, "transducers": [ )json" + encodeJson(transducer(1, "a"))
                                         + ", " + encodeJson(transducer(2, "b")) + " ] }");
    TransducerStore store;
    TransducerStore other;
    ASSERT_EQ(store.getTransducers().size(), 2u);
    const TransducerPtr foreign = other.findTransducer(1);
    ASSERT_TRUE(foreign);

    ASSERT_TRUE(store.deleteTransducer(foreign));
    EXPECT_EQ(store.heldTransducers().size(), 2u);
    EXPECT_EQ(folder.read("transducers.json"),
              encodeJson(Json{{"nextId", 3}, {"transducers", {transducer(1, "a"), transducer(2, "b")}}}))
        << "rewritten in the compact form";

    ASSERT_TRUE(store.deleteTransducer(store.findTransducer(1)));
    ASSERT_EQ(store.heldTransducers().size(), 1u);
    EXPECT_EQ(store.heldTransducers()[0]->name, "b");
    EXPECT_EQ(fileJson()["transducers"].size(), 1u);
    EXPECT_EQ(fileJson()["nextId"], 3) << "deleting never lowers nextId";
}

TEST_F(TransducerStoreTest, AnEditedCopyIsWrittenAndItsValuesGoToTheStoredObject)
{
    writeFile(2, {transducer(1, "a")});
    TransducerStore store;
    const TransducerPtr stored = store.findTransducer(1);
    Transducer edited = *stored;
    edited.sensitivity = 9.81;
    ASSERT_TRUE(store.saveTransducer(edited));
    EXPECT_EQ(store.findTransducer(1), stored) << "links to it keep their object";
    EXPECT_EQ(stored->sensitivity, 9.81);
    TransducerStore fresh;
    EXPECT_EQ(fresh.findTransducer(1)->sensitivity, 9.81);
}

TEST_F(TransducerStoreTest, KeepsADamagedFileBeforeRewritingIt)
{
    const std::string damaged = R"json({"nextId":3,"transducers":[{"name":"a"}]})json";
    folder.write("transducers.json", damaged);
    TransducerStore store;
    ASSERT_TRUE(store.addTransducer(std::make_shared<Transducer>()));
    EXPECT_EQ(folder.read("transducers.json.bad"), damaged);
    ASSERT_EQ(fileJson()["transducers"].size(), 2u);
    EXPECT_EQ(fileJson()["transducers"][0], Json({{"name", "a"}})) << "the entry that did not read stays";
    EXPECT_EQ(fileJson()["transducers"][1]["id"], 3) << "the unreadable file's ids are not handed out again";
    ASSERT_TRUE(store.writeTransducers());
    EXPECT_FALSE(folder.exists("transducers.json-2.bad"));
}

TEST_F(TransducerStoreTest, KeepsTheOriginalOfAFileWithADroppedCalibration)
{
    Json withCalibration = transducer(1, "a");
    withCalibration["calibrate"] = decodeJson(
        R"json({"time":{"Y":2023,"M":11,"D":30,"h":9,"m":41},"origin":{"v":100.0,"l":"mV","r":"g"},"list":[]})json");
    writeFile(2, {withCalibration, transducer(2, "b")});
    const std::string original = folder.read("transducers.json");
    TransducerStore store;
    ASSERT_EQ(store.getTransducers().size(), 2u);
    EXPECT_FALSE(store.findTransducer(1)->calibrate);
    ASSERT_TRUE(store.writeTransducers());
    EXPECT_EQ(folder.read("transducers.json.bad"), original);
}

TEST_F(TransducerStoreTest, ReportsAFailedWrite)
{
    std::filesystem::create_directories(folder.file("transducers.json"));
    TransducerStore store;
    EXPECT_FALSE(store.addTransducer(std::make_shared<Transducer>()));
    EXPECT_FALSE(store.writeTransducers());
}

TEST_F(TransducerStoreTest, PassesOnAMissingDocumentsFolderAndLoadsOnTheNextCall)
{
    writeFile(2, {transducer(1, "a")});
    TransducerStore store;
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    EXPECT_THROW(store.getTransducers(), DataFolderError);
    EXPECT_THROW(store.addTransducer(std::make_shared<Transducer>()), DataFolderError);
    const std::filesystem::path documents = folder.documents();
    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    // A store that never reached its file must not later write a list without the stored transducers.
    ASSERT_EQ(store.getTransducers().size(), 1u);
    EXPECT_EQ(store.heldTransducers()[0]->name, "a");
}

} // namespace
} // namespace sonvarex
