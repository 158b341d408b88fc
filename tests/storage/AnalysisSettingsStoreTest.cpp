/*
 * Checks how the analysis settings travel between the shared object in memory and analysis.json in
 * a temporary data folder. Most tests write a file or change the shared settings, save, reset the
 * shared object and get it again, since the reset is what makes the next access read the file.
 * Triggers are compared by pointer, because the current trigger and the recording conditions must
 * refer to the very objects in the trigger list. Other tests damage the file or make writing fail,
 * and check what is still read, whether a .bad copy is kept and that the shared settings stay
 * unchanged. The last ones cover edits made on a candidate and a missing documents folder.
 */
#include "storage/AnalysisSettingsStore.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

#include "storage/DataFolder.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// Runs during static initialisation, ahead of every test. The comma expression drops the result of
// the call and gives the variable its value. Tests here count on settings that are not loaded yet,
// as they write their file first and expect the first access to read it.
[[maybe_unused]] const bool sharedSettingsReset =
    (testing::registerSharedStateReset(&resetSharedAnalysisSettings), true);

class AnalysisSettingsStoreTest : public testing::DataFolderTest {};

// Worked out from the defaults and the key order of the file.
constexpr const char* defaultAnalysisJson =
    R"({"calLen":0.5,"scopeLen":1.0,"avgMode":1,"avgNum":10,"freq":0,"lines":32768,"calcu":0,"fftwin":1,)"
    R"("fftSpec":0,"fftSpecUnit":2,"fftMaxBack":6.0,"triggers":{"nextId":1,"triggers":[]},"trigger":{"type":1},)"
    R"("cpbStart":"20","cpbEnd":"20k","cpbAvg":0,"cpbWeight":0,"cpbSpec":0,"fftValues":{"0":false,"6":false},)"
    R"("cpbValues":{},"slmValues":{"1":false,"3":false},"fftCursors":[],"cpbCursors":[],"calStableTime":6.0,)"
    R"("calStableFreq":20.0,)"
    R"("calStableAmp":-40.0,"fftCalHp":2,"cpbMode":1,"recStartVib":{"type":0},"recStopVib":{"type":0},)"
    R"("recStartAc":{"type":0},"recStopAc":{"type":0},"valuePeakPeak":false,)"
    R"("specSpan":10.0,"specTop":null,"specRange":80.0,"slmInterval":60,"slmPercentiles":[10,50,90],)"
    R"("slmSurveyValues":{"0":false,"1":false,"2":false},)"
    R"("tfReference":-1,"tfResponse":-1,"tfLines":32768,)"
    R"("tfWindow":1,"tfOverlap":50,"tfAvgMode":0,"tfAvgNum":20,"tfEstimator":0,"tfForm":0,"tfResponseDir":3,)"
    R"("tfReferenceDir":3,"tfMagDb":false,"tfExcitation":0,"tfHitThreshold":null,"tfPreTrigger":-10.0,)"
    R"("tfForceWidth":5.0,"tfForceTaper":0.0,"tfExpEnd":0.01,"tfHits":5,"tfAcceptAll":false,"tfDoubleHit":0.1})";

const std::string requiredKeys =
    R"("calLen":1.0,"scopeLen":4.0,"avgMode":0,"avgNum":3,"freq":0,"lines":2048,"calcu":0,"fftwin":0,)"
    R"("fftSpec":0,"fftSpecUnit":0,"fftMaxBack":6.0)";

// Used both as an entry of the trigger list and as the trigger written inside a recording
// condition. The id 7 is what links the two when they are read.
const std::string slopeSeven =
    R"({"type":2,"id":7,"slope":0,"threshold":0.5,"hysteresis":0.2,"delay":0,"holding":1000,"name":""})";

// Compares the text and not the parsed JSON, so the order of the keys and the form of the numbers,
// such as 6.0 and not 6, are part of what is kept. A new or moved key has to be entered in the
// expected text as well.
TEST_F(AnalysisSettingsStoreTest, WritesFreshDefaultsByteForByte)
{
    ASSERT_TRUE(saveAnalysisSettings(getAnalysisSettings()));
    EXPECT_EQ(folder.read("analysis.json"), defaultAnalysisJson);
    EXPECT_FALSE(folder.exists("analysis.json.bad"));
}

TEST_F(AnalysisSettingsStoreTest, WithoutAFileTheSharedSettingsAreTheDefaults)
{
    auto& s = getAnalysisSettings();
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.calLen, 0.5);
    // Compares pointers: the current trigger is the built-in object itself and not merely an equal
    // one.
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front());
    EXPECT_EQ(&getAnalysisSettings(), &s) << "one shared instance";
    EXPECT_FALSE(folder.exists("analysis.json")) << "nothing is written until a save";
    EXPECT_EQ(analysisSettingsPath(), folder.file("analysis.json"));
}

TEST_F(AnalysisSettingsStoreTest, AFreeRunCurrentTriggerSurvivesSavingAndReading)
{
    auto& s = getAnalysisSettings();
    s.triggers.triggers.push_back(std::make_shared<SlopeTrigger>(1));
    s.triggers.nextId = 2;
    s.trigger = std::make_shared<FreeRunTrigger>(); // equal to, but not, the built-in object
    ASSERT_TRUE(saveAnalysisSettings(s));
    // Saving changes the settings it is given. The separate free-run trigger is replaced by the
    // built-in one in memory too, so memory and a later read agree.
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front()) << "saving normalised it";

    resetSharedAnalysisSettings();
    auto& read = getAnalysisSettings();
    EXPECT_EQ(read.trigger, read.triggers.builtIn.front()) << "found as the built-in trigger";
    EXPECT_EQ(read.triggers.triggers.size(), 1u);
}

// One trigger is used in three places: as the current trigger, in a start condition and in a stop
// condition. After reading, all three must again point to the single object in the list, or an
// edit of the listed trigger would not reach the others.
TEST_F(AnalysisSettingsStoreTest, SavedTriggersAndConditionsReadBackLinked)
{
    auto& s = getAnalysisSettings();
    auto five = std::make_shared<SlopeTrigger>(5);
    five->name = "Knock";
    five->threshold = 2.0;
    s.triggers.triggers.push_back(five);
    s.triggers.nextId = 6;
    s.trigger = five;
    auto start = std::make_shared<TriggerStartCondition>();
    start->trigger = five;
    start->refInput = 1;
    s.recStartAc = start;
    auto stop = std::make_shared<TriggerStopCondition>();
    stop->trigger = five;
    s.recStopAc = stop;
    s.fftValues[AnalysisValueType::MainAmplitude] = true;
    s.cpbCursors.push_back({315.0, "", -1});
    ASSERT_TRUE(saveAnalysisSettings(s));

    // Without this reset the next call would return the object still in memory, and the file would
    // not be tested at all.
    resetSharedAnalysisSettings();
    auto& read = getAnalysisSettings();
    ASSERT_EQ(read.triggers.triggers.size(), 1u);
    const auto stored = read.triggers.triggers.front();
    EXPECT_EQ(read.trigger, stored);
    EXPECT_EQ(triggerDisplayName(static_cast<const SlopeTrigger&>(*stored)), "Knock");
    EXPECT_EQ(read.triggers.nextId, 6);
    const auto readStart = std::dynamic_pointer_cast<TriggerStartCondition>(read.recStartAc);
    const auto readStop = std::dynamic_pointer_cast<TriggerStopCondition>(read.recStopAc);
    ASSERT_TRUE(readStart && readStop);
    EXPECT_EQ(readStart->trigger, stored);
    EXPECT_EQ(readStart->refInput, 1);
    EXPECT_EQ(readStop->trigger, stored);
    EXPECT_TRUE(isValueShown(read, AnalyzerGroupType::FFT, AnalysisValueType::MainAmplitude));
    EXPECT_FALSE(isValueShown(read, AnalyzerGroupType::FFT, AnalysisValueType::VibrationLevel));
    ASSERT_EQ(read.cpbCursors.size(), 1u);
    EXPECT_EQ(read.cpbCursors.front().x, 315.0);
}

// Trigger 9 is not in the list when the settings are saved. The current trigger falls back to the
// built-in free-run one, while the condition stays and only loses its trigger, which is written as
// null beside its refInput of 1.
TEST_F(AnalysisSettingsStoreTest, SavingFallsBackToFreeRunAndDropsVanishedTriggers)
{
    auto& s = getAnalysisSettings();
    s.trigger = std::make_shared<SlopeTrigger>(9); // deleted from the list, say
    auto stop = std::make_shared<TriggerStopCondition>();
    stop->trigger = std::make_shared<SlopeTrigger>(9);
    stop->refInput = 1;
    s.recStopVib = stop;
    ASSERT_TRUE(saveAnalysisSettings(s));
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front());
    EXPECT_EQ(stop->trigger, nullptr);
    const Json file = decodeJson(folder.read("analysis.json"));
    EXPECT_EQ(encodeJson(file.at("trigger")), R"({"type":1})");
    EXPECT_EQ(encodeJson(file.at("recStopVib")), R"({"type":2,"trigger":null,"refInput":1})");
}

struct DamagedCase {
    const char* name;
    std::string text;
    bool keptAsBad;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of DamagedCase. A failing case is then reported by its name.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnalysisSettingsStoreDamage : public ::testing::TestWithParam<DamagedCase> {
protected:
    testing::TempDataFolder folder;
};

TEST_P(AnalysisSettingsStoreDamage, KeepsAnIncompletelyReadFileBeforeTheRewrite)
{
    const auto& c = GetParam();
    folder.write("analysis.json", c.text);
    auto& s = getAnalysisSettings();
    ASSERT_TRUE(saveAnalysisSettings(s));
    EXPECT_EQ(folder.exists("analysis.json.bad"), c.keptAsBad);
    if (c.keptAsBad) {
        EXPECT_EQ(folder.read("analysis.json.bad"), c.text);
    }
    EXPECT_NO_THROW(decodeJson(folder.read("analysis.json")));

    ASSERT_TRUE(saveAnalysisSettings(s));
    EXPECT_FALSE(folder.exists("analysis.json-2.bad")) << "kept once";
}

// The flag in each case tells which losses call for a copy. A stored trigger that was skipped or a
// condition that is out of range does; value flags, cursors or a current trigger that match
// nothing do not. The lambda turns each name into part of the test name, so names may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, AnalysisSettingsStoreDamage,
    ::testing::Values(
        DamagedCase{"WholeNumberCalLen", R"({"calLen":1,"scopeLen":1.0})", true},
        DamagedCase{"NotJson", "{\"calLen\":0.5,", true},
        DamagedCase{"EmptyFile", "", true},
        DamagedCase{"ConditionOutOfRange", "{" + requiredKeys + R"(,"recStartVib":{"type":9}})", true},
        DamagedCase{"SkippedStoredTrigger",
                    "{" + requiredKeys + R"(,"triggers":{"nextId":8,"triggers":[{"type":4},)" + slopeSeven + "]}}",
                    true},
        DamagedCase{"SkippedValueFlagsAndCursors",
                    "{" + requiredKeys + R"(,"fftValues":{"9":true,"x":false},"fftCursors":[{"y":1.0}]})", false},
        DamagedCase{"UnknownCurrentTrigger", "{" + requiredKeys + R"(,"trigger":{"type":2,"id":3}})", false},
        DamagedCase{"Complete", "{" + requiredKeys + "}", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The start-up case of the issue: a size far past its limit no longer takes the triggers and conditions with it.
TEST_F(AnalysisSettingsStoreTest, ASizePastItsLimitKeepsTheOtherKeysAndTheFile)
{
    std::string text = "{" + requiredKeys + R"(,"triggers":{"nextId":8,"triggers":[)" + slopeSeven +
                       R"(]},"recStartVib":{"type":1,"trigger":)" + slopeSeven + R"(,"refInput":1}})";
    // The 12 is the length of the text being replaced: 8 characters for the quoted key, 1 for the
    // colon and 3 for 1.0. It relies on requiredKeys writing calLen exactly so; otherwise find
    // gives npos and replace throws.
    text.replace(text.find("\"calLen\":1.0"), 12, "\"calLen\":1e12");
    folder.write("analysis.json", text);
    const auto& s = getAnalysisSettings();
    // The 1e12 is cut down to the limit and not replaced by the default of 0.5.
    EXPECT_EQ(s.calLen, maxCalLen);
    EXPECT_EQ(s.scopeLen, 4.0);
    ASSERT_EQ(s.triggers.triggers.size(), 1u);
    const auto start = std::dynamic_pointer_cast<TriggerStartCondition>(s.recStartVib);
    ASSERT_TRUE(start);
    // The file holds trigger 7 twice, in the list and in the condition, yet the condition ends up
    // with the object from the list.
    EXPECT_EQ(start->trigger, s.triggers.triggers.front());
    EXPECT_EQ(analysisSettingsFileGuard().keptAs().filename(), "analysis.json.bad");
    EXPECT_TRUE(analysisSettingsFileGuard().readInPart());
    // The copy already exists after reading, as nothing was saved in this test.
    EXPECT_EQ(folder.read("analysis.json.bad"), text);
}

TEST_F(AnalysisSettingsStoreTest, ABadFileKeepsEveryKeyButTheBadOne)
{
    // Three things are wrong or absent here: a trigger of type 4, a cpbMode of 7 and the nextId of
    // the list. The keys after them must still be read.
    folder.write("analysis.json", "{" + requiredKeys + R"(,"triggers":{"triggers":[{"type":4},)" + slopeSeven
                                      + R"(]},"cpbStart":"25","cpbMode":7,"valuePeakPeak":true})");
    const auto& s = getAnalysisSettings();
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.calLen, 1.0);
    EXPECT_EQ(s.lines, 2048);
    ASSERT_EQ(s.triggers.triggers.size(), 1u);
    // With no nextId in the file it is worked out from the highest stored id, 7 + 1 = 8, so that a
    // new trigger cannot share an id with a stored one.
    EXPECT_EQ(s.triggers.nextId, 8) << "above the stored id 7";
    EXPECT_EQ(s.cpbStart, "25");
    EXPECT_EQ(s.cpbMode, CPBMode::cpb13);
    EXPECT_TRUE(s.valuePeakPeak);
}

TEST_F(AnalysisSettingsStoreTest, AFailedWriteReportsFalseAndLeavesTheFile)
{
    auto& s = getAnalysisSettings();
    ASSERT_TRUE(saveAnalysisSettings(s));
    const std::string before = folder.read("analysis.json");

    auto trigger = std::make_shared<SlopeTrigger>(1);
    // JSON has no way to write NaN, so the save fails on the content. The check after it shows
    // that the earlier file was not touched by the attempt.
    trigger->threshold = std::numeric_limits<double>::quiet_NaN();
    s.triggers.triggers.push_back(trigger);
    EXPECT_FALSE(saveAnalysisSettings(s));
    EXPECT_EQ(folder.read("analysis.json"), before);

    s.triggers.triggers.clear();
    std::filesystem::remove(folder.file("analysis.json"));
    std::filesystem::create_directory(folder.file("analysis.json"));
    EXPECT_FALSE(saveAnalysisSettings(s)) << "a directory stands where the file goes";
}

// A page edits a candidate: a failed write leaves the shared settings and the file as they were, so that a later
// save of another value writes nothing of the edit; a written one gives the shared settings its values, its
// triggers and conditions linked as before.
TEST_F(AnalysisSettingsStoreTest, AnEditReachesTheSharedSettingsOnlyOnceItIsWritten)
{
    AnalysisSettings& shared = getAnalysisSettings();
    ASSERT_TRUE(saveAnalysisSettings(shared));
    const std::string stored = folder.read("analysis.json");
    // Noted before the writes are made to fail, because the documents lookup is pointed back to
    // this place further down.
    const auto documents = folder.documents();
    testing::makeStoreWritesFail(folder);
    {
        // The block ends the life of the failed edit, so its candidate is gone before the next
        // save.
        AnalysisSettingsEdit edit;
        edit.candidate().triggers.triggers.push_back(std::make_shared<SlopeTrigger>(1));
        edit.candidate().triggers.nextId = 2;
        edit.candidate().scopeLen = 4.0;
        EXPECT_TRUE(shared.triggers.triggers.empty()) << "only the candidate changes";
        EXPECT_FALSE(edit.commit());
        EXPECT_TRUE(shared.triggers.triggers.empty());
        EXPECT_EQ(shared.triggers.nextId, 1);
        EXPECT_EQ(shared.scopeLen, 1.0);
        EXPECT_EQ(readTextFile(analysisSettingsPath()), stored);
    }

    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    shared.scopeLen = 2.0;
    ASSERT_TRUE(saveAnalysisSettings(shared));
    Json expected = decodeJson(stored);
    // Apart from scopeLen, the expected file equals the one from before the failed edit. A trigger
    // or a nextId of 2 in it would mean that the edit had leaked into the shared settings.
    expected["scopeLen"] = 2.0;
    EXPECT_EQ(decodeJson(folder.read("analysis.json")), expected) << folder.read("analysis.json");

    AnalysisSettingsEdit edit;
    auto knock = std::make_shared<SlopeTrigger>(1);
    knock->name = "Knock";
    edit.candidate().triggers.triggers.push_back(knock);
    edit.candidate().triggers.nextId = 2;
    edit.candidate().trigger = knock;
    auto start = std::make_shared<TriggerStartCondition>();
    start->trigger = knock;
    edit.candidate().recStartVib = start;
    ASSERT_TRUE(edit.commit());
    // A commit fills the existing shared object and does not put a new one in its place, so
    // references such as shared stay valid across it.
    EXPECT_EQ(&getAnalysisSettings(), &shared);
    ASSERT_EQ(shared.triggers.triggers.size(), 1u);
    const TriggerPtr& taken = shared.triggers.triggers.front();
    EXPECT_EQ(triggerDisplayName(static_cast<const SlopeTrigger&>(*taken)), "Knock");
    EXPECT_EQ(shared.triggers.nextId, 2);
    EXPECT_EQ(shared.trigger, taken);
    const auto* linked = dynamic_cast<const TriggerStartCondition*>(shared.recStartVib.get());
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->trigger, taken);
    EXPECT_EQ(decodeJson(folder.read("analysis.json")), analysisSettingsToJson(shared));
}

// A commit without changes reports success but leaves even an unreadable file exactly as it is.
// Opening and closing a page therefore cannot replace the file with defaults.
TEST_F(AnalysisSettingsStoreTest, AnUntouchedEditWritesNothing)
{
    folder.write("analysis.json", "{not json");
    AnalysisSettingsEdit edit;
    EXPECT_TRUE(edit.commit());
    EXPECT_EQ(folder.read("analysis.json"), "{not json");
}

TEST_F(AnalysisSettingsStoreTest, AMissingDocumentsFolderNeverFailsAndIsTriedOncePerStart)
{
    folder.write("analysis.json", R"({"calLen":1.0,"scopeLen":2.0,"avgMode":0,"avgNum":3,"freq":0,"lines":1024,)"
                                  R"("calcu":0,"fftwin":0,"fftSpec":0,"fftSpecUnit":0,"fftMaxBack":6.0})");
    const auto documents = folder.documents();
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    EXPECT_EQ(getAnalysisSettings().calLen, 0.5) << "the defaults, without an error";
    AnalysisSettings s;
    EXPECT_FALSE(saveAnalysisSettings(s));
    EXPECT_FALSE(readAnalysisSettings(s));

    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    // The file holds a calLen of 1.0, so getting 0.5 shows that the first, failed lookup is
    // remembered and the file is not read later in the same run.
    EXPECT_EQ(getAnalysisSettings().calLen, 0.5) << "not asked again before the next start";
    const std::string original = folder.read("analysis.json");
    // Saving does work once the folder is back. As the file was not read before, its text is first
    // set aside as the .bad copy, and the defaults are written in its place.
    ASSERT_TRUE(saveAnalysisSettings(getAnalysisSettings()));
    EXPECT_EQ(folder.read("analysis.json.bad"), original) << "the file it never read is kept";
    EXPECT_TRUE(readAnalysisSettings(s));
    EXPECT_EQ(s.calLen, 0.5);
}

} // namespace
} // namespace sonvarex
