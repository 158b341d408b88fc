/*
 * Runs the reading of all stored files at program start against a temporary data folder and checks
 * what it reports and what it repairs. Each test first puts the files in place, through the stores
 * or as raw text, then passes a fresh SensorStore to readCatalogueAtStart. The returned list has
 * one entry for each file that did not read whole, with its copy, its causes and the entries left
 * out. Results are read back through new stores, so they show what is on disk and not what an
 * earlier object remembers. Where a test loops over cases, the data folder is emptied for each
 * one, and the shared preferences and analysis settings are reset where their files take part,
 * since they outlive the folder.
 */
#include "storage/CatalogueAtStart.h"

#include <fstream>
#include <gtest/gtest.h>

#include "storage/AnalysisSettingsStore.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"
#include "storage/TransducerStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

class CatalogueAtStartTest : public testing::DataFolderTest {
protected:
    // A conditioner whose inputs link to the given stored transducers, saved with them.
    static void storeConditioner(const std::vector<TransducerPtr>& linked)
    {
        Sensor conditioner;
        conditioner.manufacture = "ACME";
        conditioner.product = "C4";
        conditioner.sn = "0042";
        conditioner.deviceType = DeviceType::Conditioner;
        // Makes one input for each pointer passed, in order. The same transducer may be passed
        // more than once, and each input then gets its own link to it.
        for (const TransducerPtr& transducer : linked) {
            InputChannel input;
            input.sensitivity.transducer = TransducerLink{1.0, "V", "V", transducer};
            conditioner.inputs.push_back(std::move(input));
        }
        SensorStore sensors;
        ASSERT_TRUE(sensors.saveSensor(conditioner));
    }

    // Adds the transducer through a short-lived store and returns the same object, whose id the
    // tests use afterwards to find it. The result is checked with EXPECT because a fatal ASSERT
    // can be used only in a function that returns void.
    static TransducerPtr storedTransducer(const std::string& name, double sensitivity)
    {
        auto transducer = std::make_shared<Transducer>();
        transducer->name = name;
        transducer->manu = "PZ";
        transducer->model = "A10";
        transducer->sensitivity = sensitivity;
        transducer->input = "mV";
        transducer->measure = "g";
        TransducerStore store;
        EXPECT_TRUE(store.addTransducer(transducer));
        return transducer;
    }
};

// transducers.json damaged (or gone) while sensors.json still embeds the transducers its inputs use: each
// comes back under its own id with its own values, and the inputs link to the stored objects again.
TEST_F(CatalogueAtStartTest, TransducersTheSensorsStillUseAreStoredAgain)
{
    // The told flag says whether the start must report the file. A damaged file is reported, while
    // a file that is simply not there is not, though the transducers are recovered in both cases.
    struct Case {
        const char* what;
        std::function<void()> lose;
        bool told;
    };
    const Case cases[] = {
        {"damaged", [this] { folder.write("transducers.json", "{\"nextId\":"); }, true},
        {"removed", [this] { std::filesystem::remove(folder.file("transducers.json")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.data());
        const TransducerPtr first = storedTransducer("First", 98.5);
        // Stored but linked to no input, so sensors.json holds nothing from which it could be
        // restored. It shows how far the recovery reaches: its id must not be found afterwards.
        const TransducerPtr unused = storedTransducer("Unused", 10.0);
        const TransducerPtr second = storedTransducer("Second", 101.25);
        // The first transducer is linked twice, yet the check further down expects two stored
        // transducers and not three. The recovery must take each one once, however many inputs use
        // it.
        storeConditioner({first, second, first});
        c.lose();

        SensorStore sensors;
        const auto unread = readCatalogueAtStart(sensors);
        EXPECT_EQ(unread.size(), c.told ? 1u : 0u);

        TransducerStore reread;
        ASSERT_EQ(reread.getTransducers().size(), 2u);
        for (const TransducerPtr& original : {first, second}) {
            const TransducerPtr stored = reread.findTransducer(original->id);
            ASSERT_TRUE(stored) << original->name;
            // The objects differ, because the store has read its own from the file. Comparing
            // their JSON covers the values that are stored, the id included.
            EXPECT_EQ(encodeJson(transducerToJson(*stored)), encodeJson(transducerToJson(*original)));
        }
        EXPECT_EQ(reread.findTransducer(unused->id), nullptr);
        // A new transducer never takes the id of one the sensors use.
        auto added = std::make_shared<Transducer>();
        ASSERT_TRUE(reread.addTransducer(added));
        // The new id must lie above the highest one recovered. Merely avoiding the ids in use
        // would not be enough, as the id of the lost transducer, added between the other two,
        // would then be free to be given again.
        EXPECT_GT(added->id, second->id);

        // The session's sensors link to the stored objects, as a load after the adoption would.
        TransducerStore linkedTo;
        const SensorPtr conditioner = sensors.getSensors().at(0);
        EXPECT_FALSE(relinkTransducers(*conditioner, linkedTo));
        if (c.told) {
            EXPECT_EQ(folder.read("transducers.json.bad"), "{\"nextId\":");
        }
    }
}

// Recovery must not touch a file that reads well. The write time is compared as well as the text,
// because a rewrite with the same content would go unnoticed by the text alone.
TEST_F(CatalogueAtStartTest, AnIntactTransducerFileIsNotRewritten)
{
    const TransducerPtr used = storedTransducer("Used", 98.5);
    storeConditioner({used});
    const std::string before = folder.read("transducers.json");
    const auto written = std::filesystem::last_write_time(folder.file("transducers.json"));
    SensorStore sensors;
    EXPECT_TRUE(readCatalogueAtStart(sensors).empty());
    EXPECT_EQ(folder.read("transducers.json"), before);
    EXPECT_EQ(std::filesystem::last_write_time(folder.file("transducers.json")), written);
}

// A transducer the user deleted from a file that reads stays deleted, though a sensor still embeds it.
TEST_F(CatalogueAtStartTest, ATransducerDeletedFromAReadableFileDoesNotComeBack)
{
    const TransducerPtr used = storedTransducer("Used", 98.5);
    storeConditioner({used});
    {
        TransducerStore store;
        ASSERT_TRUE(store.deleteTransducer(store.findTransducer(used->id)));
        // The temporary store reads the file anew, which proves that the deletion has reached the
        // disk before the start is played through. Otherwise the last check could not tell a
        // restored transducer from one that was not deleted.
        ASSERT_EQ(TransducerStore().findTransducer(used->id), nullptr);
    }
    SensorStore sensors;
    EXPECT_TRUE(readCatalogueAtStart(sensors).empty());
    TransducerStore reread;
    EXPECT_EQ(reread.findTransducer(used->id), nullptr);
}

// The preferences and the analysis settings are told at start as the catalogues are, each kept as it was; the
// schedules say whether the built-in ones stand in for the user's.
TEST_F(CatalogueAtStartTest, TellsEveryFileThatDidNotReadWholeAndKeepsIt)
{
    // The two cases differ in how much of the schedules could be read. Text that is not JSON gives
    // nothing, so the built-in schedules stand in; a schedule with a faulty item counts as read in
    // part, and they do not.
    struct Case {
        const char* what;
        std::string schedules;
        bool schedulesInPart;
    };
    const Case cases[] = {
        {"schedules not JSON", "{\"nextId\":", false},
        {"a schedule item without its amplitude",
         R"({"nextId":2,"schedules":[{"id":1,"name":"Mine","items":[{"freq":80.0}]}]})", true},
    };
    const std::string preferences = R"({"digits":40,"wakelock":false})";
    const std::string analysis = R"({"calLen":1e12,"scopeLen":4.0,"avgMode":0,"avgNum":3,"freq":0,"lines":2048,)"
                                 R"("calcu":0,"fftwin":0,"fftSpec":0,"fftSpecUnit":0,"fftMaxBack":6.0})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.data());
        // The shared objects stay in memory when the folder is emptied. Without both resets the
        // second case would find them loaded and would not read the files written for it.
        resetSharedPreferences();
        resetSharedAnalysisSettings();
        folder.write("schedules.json", c.schedules);
        folder.write("preference.json", preferences);
        folder.write("analysis.json", analysis);

        SensorStore sensors;
        const auto unread = readCatalogueAtStart(sensors);
        ASSERT_EQ(unread.size(), 3u);
        // The order counts, since the entries are compared by index: schedules, then preferences,
        // then analysis settings. The sensor and transducer files do not exist here and so are not
        // reported.
        const struct {
            const char* fileName;
            bool inPart;
            bool builtInsStandIn;
            std::string text;
        } expected[] = {{"schedules.json", c.schedulesInPart, !c.schedulesInPart, c.schedules},
                        {"preference.json", true, false, preferences},
                        {"analysis.json", true, false, analysis}};
        for (std::size_t i = 0; i < unread.size(); ++i) {
            SCOPED_TRACE(expected[i].fileName);
            EXPECT_EQ(unread[i].fileName, expected[i].fileName);
            // The copy takes the full file name with .bad added, as in schedules.json.bad. Its
            // content is compared with the text written above, so the user's file is kept
            // unchanged.
            EXPECT_EQ(unread[i].keptAs, folder.file(std::string(expected[i].fileName) + ".bad"));
            EXPECT_EQ(unread[i].readInPart, expected[i].inPart);
            EXPECT_EQ(unread[i].builtInsStandIn, expected[i].builtInsStandIn);
            EXPECT_EQ(folder.read(std::string(expected[i].fileName) + ".bad"), expected[i].text);
        }
        // The digits value of 40 is what keeps this file from reading whole, but wakelock comes
        // after it and is still taken from the file.
        EXPECT_FALSE(getPreferences().wakelock) << "the keys after the bad one are read";
        EXPECT_EQ(getAnalysisSettings().calLen, maxCalLen);
        EXPECT_EQ(getAnalysisSettings().lines, 2048);
    }
}

// An entry of a catalogue that did not read is told at start by its place, its name and its cause; the file is
// told read in part, with its copy.
TEST_F(CatalogueAtStartTest, TellsEachEntryLeftOutByItsPlaceNameAndCause)
{
    // Each sensor is stored as a string that itself contains JSON, which explains the escaped
    // quotes. This one has a name but no devId, so it is left out and can still be reported by its
    // name.
    folder.write("sensors.json", R"({"nextId":2,"sensors":["{\"name\":\"Accelerometer\",\"databaseId\":1}"]})");
    folder.write("transducers.json",
                 R"({"nextId":2,"transducers":[{"name":"Probe","manu":"PZ","model":"A10","sn":"55","mark":"",)"
                 R"("sensitivity":10.2,"input":"mV","measure":"g","id":1,"calibrate":null},{"name":7}]})");
    folder.write("schedules.json", R"({"nextId":5,"schedules":[{"name":"Shaker","specU":6}]})");
    SensorStore sensors;
    const auto unread = readCatalogueAtStart(sensors);
    // The position counts from 0 within the file's own list: the good Probe is entry 0, so the
    // faulty transducer is reported at 1. Its name is a number and not a text, so the report has
    // an empty name and the cause explains why.
    const struct {
        const char* fileName;
        std::size_t at;
        const char* name;
        ReadCause why;
    } expected[] = {{"sensors.json", 0, "Accelerometer", {"missing key devId", "缺少键 devId"}},
                    {"transducers.json", 1, "", {"name: expected a text, found number", "name：应为文本，实为数字"}},
                    {"schedules.json", 0, "Shaker",
                     {"specU: index 6 is not a SpectrumUnit", "specU：索引 6 不对应任何取值"}}};
    ASSERT_EQ(unread.size(), 3u);
    for (std::size_t i = 0; i < unread.size(); ++i) {
        SCOPED_TRACE(expected[i].fileName);
        EXPECT_EQ(unread[i].fileName, expected[i].fileName);
        EXPECT_TRUE(unread[i].readInPart);
        EXPECT_FALSE(unread[i].builtInsStandIn);
        EXPECT_EQ(unread[i].keptAs, folder.file(std::string(expected[i].fileName) + ".bad"));
        ASSERT_EQ(unread[i].leftOut.size(), 1u);
        EXPECT_EQ(unread[i].leftOut[0].at, expected[i].at);
        EXPECT_EQ(unread[i].leftOut[0].name, expected[i].name);
        EXPECT_EQ(unread[i].leftOut[0].why, expected[i].why);
        EXPECT_EQ(unread[i].causes, std::vector<ReadCause>()) << "an entry left out is told once, by itself";
    }
    // Leaving out one entry does not cost the others: Probe was read and is in the store the
    // sensors link to.
    EXPECT_EQ(sensors.linkedTransducers()->getTransducers().size(), 1u);
}

// A file read key by key, or not at all, is told at start with why, in both languages: what each key that did not
// read was, or why the file read nothing.
TEST_F(CatalogueAtStartTest, TellsWhyEachFileDidNotReadWhole)
{
    // Leaves out calLen so that a case can put its own value first, and leaves off the braces so
    // that further keys can follow.
    const std::string analysisKeys = R"("scopeLen":4.0,"avgMode":0,"avgNum":3,"freq":0,"lines":2048,)"
                                     R"("calcu":0,"fftwin":0,"fftSpec":0,"fftSpecUnit":0,"fftMaxBack":6.0)";
    struct Case {
        const char* file;
        std::string text;
        std::vector<ReadCause> causes;
    };
    // Each case names one file, its text and the causes expected in both languages. In the one
    // with two bad keys both must be reported, levelRefs before digits, so reading goes on after
    // the first. For a nested value the cause gives the path to it, as in levelRefs: acc.
    const Case cases[] = {
        {"preference.json", R"({"wavExportFormat":5,"digits":4})",
         {{"wavExportFormat: expected a text, found number", "wavExportFormat：应为文本，实为数字"}}},
        {"preference.json",
         R"({"levelRefs":{"acc":{"v":0.0,"u":"g"},"vel":{"v":1.0,"u":"mm/s"},"dis":{"v":1.0,"u":"um"},)"
         R"("pre":{"v":2.0E-5,"u":"Pa"}},"digits":"4"})",
         {{"levelRefs: acc: the reference must be above 0", "levelRefs：acc：参考值必须大于 0"},
          {"digits: expected an integer, found string", "digits：应为整数，实为文本"}}},
        {"analysis.json", R"({"calLen":0.0,)" + analysisKeys + "}",
         {{"calLen: 0.0 is not above 0", "calLen：0.0 不大于 0"}}},
        {"analysis.json", R"({"calLen":1.0,)" + analysisKeys + R"(,"valuePeakPeak":null})",
         {{"valuePeakPeak: expected a bool, found null", "valuePeakPeak：应为布尔值，实为空值"}}},
        {"sensors.json", "[]", {{"sensors.json: expected an object, found array", "sensors.json：应为对象，实为数组"}}},
        {"sensors.json", R"({"nextId":"2","sensors":[]})",
         {{"nextId: expected an integer, found string", "nextId：应为整数，实为文本"}}},
        {"schedules.json", R"({"nextId":2,"schedules":[{"id":1,"name":"Mine","items":[{"freq":80.0}]}]})",
         {{"schedule \"Mine\": an item without freq or amp", "校准方案“Mine”：有一项缺少 freq 或 amp"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove_all(folder.data());
        resetSharedPreferences();
        resetSharedAnalysisSettings();
        folder.write(c.file, c.text);
        SensorStore sensors;
        const auto unread = readCatalogueAtStart(sensors);
        // Only the file under test exists in the folder, so exactly one entry shows that the
        // absent files are not reported as unread.
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].fileName, c.file);
        EXPECT_EQ(unread[0].causes, c.causes);
    }
    // Text that is not JSON: the parser's detail after a frame of each language.
    std::filesystem::remove_all(folder.data());
    resetSharedPreferences();
    folder.write("preference.json", "{\"digits\":");
    SensorStore sensors;
    const auto unread = readCatalogueAtStart(sensors);
    ASSERT_EQ(unread.size(), 1u);
    ASSERT_EQ(unread[0].causes.size(), 1u);
    const ReadCause& cause = unread[0].causes[0];
    const std::string english = "FormatException: ";
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The words after it come from the JSON parser and are left open.
    ASSERT_EQ(cause.english.rfind(english + "[json.exception.parse_error.101]", 0), 0u) << cause.english;
    EXPECT_EQ(cause.chinese, "JSON 格式错误：第 1 行第 11 列无法解析") << cause.english;
}

TEST_F(CatalogueAtStartTest, AnUnwritableDataFolderComesWithItsCause)
{
    EXPECT_FALSE(unwritableDataFolder()) << "a folder that can be written";
    // A file where the folder belongs: it cannot be made, whoever runs the test.
    std::filesystem::remove_all(folder.data());
    // The temporary stream creates an ordinary file under the folder's name and closes it at the
    // end of the statement. Removing write permission would be a weaker way to block the folder,
    // as it does not stop an administrator.
    std::ofstream(folder.data()) << "not a folder";
    const auto blocked = unwritableDataFolder();
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->folder, folder.data());
    // The cause must carry the error number of the system and not just say that something failed.
    EXPECT_NE(blocked->cause.errorNumber(), 0) << blocked->cause.what();

    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    const auto none = unwritableDataFolder();
    ASSERT_TRUE(none);
    // With no documents folder there is no path to name, so the result is still set but its folder
    // is empty. A caller has to tell this apart from a folder that exists but is blocked.
    EXPECT_TRUE(none->folder.empty());
}

} // namespace
} // namespace sonvarex
