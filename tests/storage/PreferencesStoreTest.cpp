/*
 * Checks how the preferences are read, shared, edited and saved. getPreferences() reads
 * preference.json on its first call and then hands out the same object, so a test has to write its
 * file before that call and use resetSharedPreferences() to have it read again. Values that cannot
 * be used fall back to their defaults one by one, and a file with damaged content is kept as a
 * .bad copy before a save replaces it. A page changes a candidate in a PreferencesEdit, which
 * reaches the shared object only when commit() has written it.
 */
#include "storage/PreferencesStore.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "storage/DataFolder.h"
#include "support/ConsoleCapture.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using PreferencesStoreTest = testing::DataFolderTest;

// The exact text of a first save, so key order and number style are part of the check: 0.000001 is
// written out, while 1e-9 keeps its exponent. An axis without a quantity has no key for it. Other
// tests use the same text as the state before an edit.
constexpr const char* defaultPreferencesJson =
    R"({"levelRefs":{"acc":{"v":0.000001,"u":"m/s^2"},"vel":{"v":1e-9,"u":"m/s"},"dis":{"v":1e-12,"u":"m"},)"
    R"("pre":{"v":0.00002,"u":"Pa"}},"digits":4,)"
    R"("unitShown":{"acc":"g","vel":"mm/s","dis":"mm","force":"N","pre":"Pa","volt":"V"},)"
    R"("defSampleFreq":48000,"defSampleFormat":2,"showChsSeparately":true,"wakelock":true,"firstRun":true,)"
    R"("fftAxisX":{"min":1.0,"max":1000.0,"mode":1,"auto":true},)"
    R"("fftAxisY":{"min":1.0,"max":1000.0,"mode":1,"auto":true},)"
    R"("showValuesSmall":true,"supportReported":false,"wavExportFormat":"csv"})";

TEST_F(PreferencesStoreTest, PreferencesWithoutAFileAreTheDefaultsAndTheFolderExists)
{
    const auto& p = getPreferences();
    // Asking for the preferences creates the folder, although the file waits for a save.
    EXPECT_TRUE(std::filesystem::is_directory(folder.data()));
    EXPECT_EQ(p.digits, 4);
    EXPECT_EQ(p.numberFormat, "%.4G");
    EXPECT_EQ(p.defSampleFreq, 48000);
    // This is the 2 in the JSON text above.
    EXPECT_EQ(p.defSampleFormat, SampleFormat::PCM24);
    EXPECT_EQ(p.levelRefs.pre.v, 2e-5);
    EXPECT_EQ(p.unitShown.vel, "mm/s");
    EXPECT_FALSE(folder.exists("preference.json")) << "nothing is written until a save";
    EXPECT_EQ(&getPreferences(), &p) << "one shared instance";
}

TEST_F(PreferencesStoreTest, DefaultPreferencesAreWrittenByteForByte)
{
    ASSERT_TRUE(savePreferences(getPreferences()));
    EXPECT_EQ(folder.read("preference.json"), defaultPreferencesJson);
}

TEST_F(PreferencesStoreTest, SavedPreferencesReadBack)
{
    // The shared object is changed directly here, without an edit. Each value set differs from its
    // default, so none of the later checks can pass merely because a key was not read.
    auto& p = getPreferences();
    p.levelRefs.acc = {1e-5, "m/s^2"};
    // Set through the method because the number format has to follow the digits: 6 gives "%.6G".
    p.setDigits(6);
    p.unitShown.pre = "uPa";
    p.defSampleFreq = 44100;
    p.defSampleFormat = SampleFormat::PCM16;
    p.wakelock = false;
    p.fftAxisY = {-20.5, 3.0, AxisMode::linear, false, "Fourier Spectrum RMS (mm/s)"};
    p.wavExportFormat = "uff";
    ASSERT_TRUE(savePreferences(p));

    // Without the reset the next call would return the object just edited, and the file would not
    // be tested at all.
    resetSharedPreferences();
    const auto& q = getPreferences();
    EXPECT_EQ(q.levelRefs.acc.v, 1e-5);
    EXPECT_EQ(q.digits, 6);
    EXPECT_EQ(q.numberFormat, "%.6G");
    // Six significant digits, not six decimals: 3.14159265 becomes 3.14159.
    EXPECT_EQ(q.formatValue(3.14159265), "3.14159");
    EXPECT_EQ(q.unitShown.pre, "uPa");
    EXPECT_EQ(q.defSampleFreq, 44100);
    EXPECT_EQ(q.defSampleFormat, SampleFormat::PCM16);
    EXPECT_FALSE(q.wakelock);
    EXPECT_EQ(q.fftAxisY.min, -20.5);
    EXPECT_EQ(q.fftAxisY.mode, AxisMode::linear);
    EXPECT_FALSE(q.fftAxisY.autoScale);
    EXPECT_EQ(q.fftAxisY.quantity, "Fourier Spectrum RMS (mm/s)"); // a manual range knows what it was set for
    EXPECT_EQ(q.fftAxisX.quantity, "");
    EXPECT_EQ(q.wavExportFormat, "uff");
}

// One file content with the values expected from it. The check is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct PartialReadCase {
    const char* name;
    const char* json;
    void (*check)(const PreferencesStore&);
    bool damaged = false; // kept as preference.json.bad
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes a failure show the name of the case and not the raw bytes of the struct.
void PrintTo(const PartialReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferencesStoreReading : public ::testing::TestWithParam<PartialReadCase> {
protected:
    // GoogleTest builds a new fixture for each case, so every row gets its own folder object.
    testing::TempDataFolder folder;
};

// A bad value costs only itself: it keeps its default, the other keys are read, and the file is kept.
TEST_P(PreferencesStoreReading, ABadValueKeepsItsDefaultAndTheOtherKeys)
{
    // The file has to be in place before the first getPreferences(), which is the call that reads
    // it.
    folder.write("preference.json", GetParam().json);
    GetParam().check(getPreferences());
    // keptAs() is empty when no copy was made, so the undamaged rows compare with an empty path.
    EXPECT_EQ(getPreferences().damagedFile.keptAs().filename(),
              GetParam().damaged ? "preference.json.bad" : std::filesystem::path());
    if (GetParam().damaged) {
        // The copy holds the bytes as they were, including the bad value.
        EXPECT_EQ(folder.read("preference.json.bad"), GetParam().json);
    }
}

// The last argument turns each name into part of the test name, so the names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesStoreReading,
    ::testing::Values(
        PartialReadCase{"UnsupportedRateFallsBack", R"({"defSampleFreq":12345,"wakelock":false})",
                        [](const PreferencesStore& p) {
                            // A rate that is not offered gives the default, yet the file does not
                            // count as damaged and no copy is made. A sample format out of range,
                            // further down, does count.
                            EXPECT_EQ(p.defSampleFreq, 48000);
                            EXPECT_FALSE(p.wakelock);
                        }},
        PartialReadCase{"SupportedRateStays", R"({"defSampleFreq":44100})",
                        [](const PreferencesStore& p) { EXPECT_EQ(p.defSampleFreq, 44100); }},
        PartialReadCase{"SixDigits", R"({"digits":6})",
                        [](const PreferencesStore& p) {
                            EXPECT_EQ(p.numberFormat, "%.6G");
                            // The format takes significant digits, so a third prints six threes
                            // here and four in the next case.
                            EXPECT_EQ(p.formatValue(1.0 / 3.0), "0.333333");
                        }},
        PartialReadCase{"NoDigitsMeansFour", R"({"wakelock":true})",
                        [](const PreferencesStore& p) {
                            EXPECT_EQ(p.digits, 4);
                            EXPECT_EQ(p.formatValue(1.0 / 3.0), "0.3333");
                        }},
        PartialReadCase{"VoltIsOptional",
                        R"({"unitShown":{"acc":"m/s^2","vel":"m/s","dis":"um","force":"kgf","pre":"dB"},"firstRun":false})",
                        [](const PreferencesStore& p) {
                            EXPECT_EQ(p.unitShown.acc, "m/s^2");
                            EXPECT_EQ(p.unitShown.pre, "Pa"); // a stored "dB" reads as "Pa"
                            // The file has no volt entry. That alone is not damage, so this row
                            // expects no copy.
                            EXPECT_EQ(p.unitShown.volt, "V");
                            EXPECT_FALSE(p.firstRun);
                        }},
        PartialReadCase{"FormatOutOfRangeKeepsItsDefault",
                        R"({"digits":5,"defSampleFormat":7,"showChsSeparately":false,"wavExportFormat":"uff"})",
                        [](const PreferencesStore& p) {
                            // Good keys stand before and after the bad format, which shows that
                            // reading goes on past it.
                            EXPECT_EQ(p.digits, 5);
                            EXPECT_EQ(p.defSampleFormat, SampleFormat::PCM24);
                            EXPECT_FALSE(p.showChsSeparately);
                            EXPECT_EQ(p.wavExportFormat, "uff");
                        },
                        true},
        PartialReadCase{"WholeNumberAxisBoundIsAWrongType",
                        R"({"wakelock":false,"fftAxisX":{"min":1,"max":10.0,"mode":0,"auto":false},"showValuesSmall":false})",
                        [](const PreferencesStore& p) {
                            EXPECT_FALSE(p.wakelock);
                            // The file says 1 where a number with a decimal point is required. The
                            // default is 1.0 as well, so the value cannot show the refusal; only
                            // the kept copy does. The other members of the same axis are still
                            // taken.
                            EXPECT_EQ(p.fftAxisX.min, 1.0);
                            EXPECT_EQ(p.fftAxisX.max, 10.0);
                            EXPECT_EQ(p.fftAxisX.mode, AxisMode::linear);
                            EXPECT_FALSE(p.fftAxisX.autoScale);
                            EXPECT_FALSE(p.showValuesSmall);
                        },
                        true},
        PartialReadCase{"AxisThatIsNotAnObject", R"({"fftAxisY":[1.0],"wakelock":false})",
                        [](const PreferencesStore& p) {
                            // An array in place of the axis object leaves the whole axis at its
                            // defaults.
                            EXPECT_EQ(p.fftAxisY.max, 1000.0);
                            EXPECT_FALSE(p.wakelock);
                        },
                        true},
        PartialReadCase{"DigitsOutsideTheOfferedRangeKeepTheirDefault", R"({"digits":40,"wakelock":false})",
                        [](const PreferencesStore& p) {
                            // The 40 is refused and not cut down to the nearest allowed number, so
                            // the format stays at four digits.
                            EXPECT_EQ(p.numberFormat, "%.4G");
                            EXPECT_FALSE(p.wakelock);
                        },
                        true},
        PartialReadCase{"ZeroLevelReferenceKeepsItsDefault",
                        R"({"levelRefs":{"acc":{"v":0.0,"u":"m/s^2"},"vel":{"v":1e-8,"u":"m/s"},"dis":{"v":1e-12,"u":"m"},"pre":{"v":2e-5,"u":"Pa"}},"digits":6})",
                        [](const PreferencesStore& p) {
                            // A level is the logarithm of a value divided by its reference, so
                            // zero cannot serve as one. Only this reference falls back; the
                            // velocity beside it is read as 1e-8.
                            EXPECT_EQ(p.levelRefs.acc.v, 1e-6);
                            EXPECT_EQ(p.levelRefs.vel.v, 1e-8);
                            EXPECT_EQ(p.digits, 6);
                        },
                        true},
        PartialReadCase{"AMissingLevelReferenceKeepsItsDefault",
                        R"({"levelRefs":{"acc":{"v":1e-5,"u":"m/s^2"}},"digits":6})",
                        [](const PreferencesStore& p) {
                            EXPECT_EQ(p.levelRefs.acc.v, 1e-5);
                            // A levelRefs object that lacks an entry counts as damaged, unlike a
                            // unitShown object without volt, though both fall back to the default.
                            EXPECT_EQ(p.levelRefs.vel.v, 1e-9);
                            EXPECT_EQ(p.digits, 6);
                        },
                        true},
        PartialReadCase{"AReferenceWithABadUnitKeepsItsValueAndUnitTogether",
                        R"({"levelRefs":{"acc":{"v":1e-5,"u":3},"vel":{"v":1e-8,"u":"m/s"},"dis":{"v":1e-12,"u":"m"},"pre":{"v":2e-5,"u":"Pa"}}})",
                        [](const PreferencesStore& p) {
                            // The value 1e-5 is valid on its own, but it belongs to a unit that
                            // could not be read. Joining it to the default unit could change its
                            // meaning, so the pair falls back as a whole.
                            EXPECT_EQ(p.levelRefs.acc.v, 1e-6);
                            EXPECT_EQ(p.levelRefs.acc.u, "m/s^2");
                            EXPECT_EQ(p.levelRefs.vel.v, 1e-8);
                        },
                        true},
        PartialReadCase{"AUnitOfTheWrongTypeKeepsItsDefault",
                        R"({"unitShown":{"acc":5,"vel":"m/s","dis":"um","force":"kgf","pre":"Pa"},"firstRun":false})",
                        [](const PreferencesStore& p) {
                            // Display units stand alone, so a bad one falls back by itself and its
                            // neighbours are read.
                            EXPECT_EQ(p.unitShown.acc, "g");
                            EXPECT_EQ(p.unitShown.vel, "m/s");
                            EXPECT_EQ(p.unitShown.force, "kgf");
                            EXPECT_FALSE(p.firstRun);
                        },
                        true},
        PartialReadCase{"ABoolAsANumberKeepsItsDefault", R"({"wakelock":0,"supportReported":true})",
                        [](const PreferencesStore& p) {
                            // The number 0 is not taken for false, so the default true stays.
                            EXPECT_TRUE(p.wakelock);
                            EXPECT_TRUE(p.supportReported);
                        },
                        true},
        PartialReadCase{"NotJson", "{digits:6", [](const PreferencesStore& p) { EXPECT_EQ(p.digits, 4); }, true},
        PartialReadCase{"NotAnObject", "[1,2]", [](const PreferencesStore& p) { EXPECT_EQ(p.digits, 4); }, true}),
    [](const ::testing::TestParamInfo<PartialReadCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesStoreTest, DamagedPreferencesAreKeptBeforeTheyAreOverwritten)
{
    // Only the sample format is bad. The digits must survive into the rewritten file, while the
    // whole original goes to the copy.
    const char* damaged = R"({"digits":6,"defSampleFormat":7,"wakelock":false})";
    folder.write("preference.json", damaged);
    // The argument is evaluated first, so the damaged file is read before the save replaces it.
    ASSERT_TRUE(savePreferences(getPreferences()));
    EXPECT_EQ(folder.read("preference.json.bad"), damaged);
    EXPECT_NE(folder.read("preference.json").find("\"digits\":6"), std::string::npos);
    // The file on disk is now the good one and the mark is gone, so a second save copies nothing.
    ASSERT_TRUE(savePreferences(getPreferences()));
    EXPECT_FALSE(folder.exists("preference.json-2.bad")) << "a good file is not kept again";
}

TEST_F(PreferencesStoreTest, PreferencesSaveReportsAFailedWrite)
{
    // Read before the folder takes the file's place, so the only failure under test is the one in
    // the save.
    auto& p = getPreferences();
    // A folder stands where the file should go, and a file cannot replace it. The failure comes
    // back as a false result and not as an exception.
    std::filesystem::create_directories(folder.file("preference.json"));
    EXPECT_FALSE(savePreferences(p));
}

TEST_F(PreferencesStoreTest, PreferencesSavePassesOnAMissingDocumentsFolder)
{
    // The lookup still works at this point; it is taken away only for the save.
    auto& p = getPreferences();
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    // Having no documents folder at all is passed on as an exception, unlike a write that fails,
    // which is reported in the result.
    EXPECT_THROW(savePreferences(p), DataFolderError);
}

// A chart asks for the preferences many times a second: an unreachable folder is tried once, and said once.
TEST_F(PreferencesStoreTest, PreferencesAreTriedOncePerStartAndAFileFoundLaterIsKeptBeforeASave)
{
    folder.write("preference.json", R"({"digits":7})");
    const auto documents = folder.documents();
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    sonvarex::testing::ConsoleCapture console;
    for (int tick = 0; tick < 16; ++tick)
        EXPECT_EQ(getPreferences().digits, 4) << "the read swallows the error and keeps the defaults";
    // One line for sixteen calls: the failed attempt is remembered and not repeated.
    EXPECT_EQ(console.text(), "preference.json not read: Unable to get application documents directory\n");

    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    EXPECT_EQ(getPreferences().digits, 4) << "not read again before the next start";
    // The object still holds defaults, so saving it would wipe out the 7 in a file that it has not
    // read. The failed read has to count as damage for the file to be kept first.
    getPreferences().setDigits(5);
    ASSERT_TRUE(savePreferences(getPreferences()));
    EXPECT_EQ(folder.read("preference.json.bad"), R"({"digits":7})") << "the file it never read is kept";
    resetSharedPreferences();
    // After a reset the file is read normally and gives the 5 just saved, not the 7 in the copy.
    EXPECT_EQ(getPreferences().digits, 5);
}

// A page edits a copy: a failed write leaves the shared preferences and the file as they were, so that a later
// save of another value writes nothing of the edit; a written one is the shared store's.
TEST_F(PreferencesStoreTest, AnEditReachesTheSharedPreferencesOnlyOnceItIsWritten)
{
    PreferencesStore& shared = getPreferences();
    // Puts the default text on disk, which is the state the failed edit must leave untouched.
    ASSERT_TRUE(savePreferences(shared));
    // Remembered so that the lookup can be set to the same folder again after the failing writes.
    const auto documents = folder.documents();
    testing::makeStoreWritesFail(folder);
    {
        PreferencesEdit edit;
        // The candidate is a separate copy, so setting 7 here must leave the shared object at 4.
        edit.candidate().setDigits(7);
        EXPECT_EQ(shared.digits, 4) << "only the candidate changes";
        EXPECT_FALSE(edit.commit());
        EXPECT_EQ(shared.digits, 4);
        // The number format is checked along with the digits, since both would have to be rolled
        // back if the edit had leaked.
        EXPECT_EQ(shared.formatValue(1.0 / 3.0), "0.3333");
        // Read through preferencesPath(), so this is the file at the path the store itself uses at
        // this moment.
        EXPECT_EQ(readTextFile(preferencesPath()), defaultPreferencesJson);
    }

    setDocumentsLookup([documents]() -> std::optional<std::filesystem::path> { return documents; });
    shared.showValuesSmall = false;
    ASSERT_TRUE(savePreferences(shared));
    // The defaults with a single key changed. If the refused 7 had slipped into the shared object,
    // this save would write it and the comparison would fail.
    Json expected = decodeJson(defaultPreferencesJson);
    expected["showValuesSmall"] = false;
    EXPECT_EQ(decodeJson(folder.read("preference.json")), expected) << folder.read("preference.json");

    PreferencesEdit edit;
    edit.candidate().setDigits(6);
    ASSERT_TRUE(edit.commit());
    // A commit changes the shared object in place, so references taken before it, such as shared,
    // still show the new values.
    EXPECT_EQ(&getPreferences(), &shared);
    EXPECT_EQ(shared.formatValue(1.0 / 3.0), "0.333333");
    EXPECT_NE(folder.read("preference.json").find("\"digits\":6"), std::string::npos);

    // Broken text serves as a marker: any write would replace it with valid JSON. An edit without
    // changes therefore reports success without touching the file.
    folder.write("preference.json", "{not json");
    EXPECT_TRUE(PreferencesEdit().commit()) << "an untouched edit writes nothing";
    EXPECT_EQ(folder.read("preference.json"), "{not json");
}

TEST_F(PreferencesStoreTest, FftAxesAreSavedIntoTheSharedPreferences)
{
    // The horizontal axis comes first. The two differ in range and mode, so swapping them would be
    // noticed below.
    ASSERT_TRUE(saveFftAxes({2.0, 20000.0, AxisMode::log, false}, {-100.0, 0.0, AxisMode::linear, true}));
    resetSharedPreferences();
    EXPECT_EQ(getPreferences().fftAxisX.max, 20000.0);
    EXPECT_EQ(getPreferences().fftAxisY.min, -100.0);

    // Axes that cannot be written leave the stored ones, in the store and in the file.
    const std::string stored = folder.read("preference.json");
    testing::makeStoreWritesFail(folder);
    // Both the object and the file must keep the earlier axes, 20000.0 and -100.0, so the new ones
    // may be taken over only after the write.
    EXPECT_FALSE(saveFftAxes({5.0, 500.0, AxisMode::linear, false}, {-50.0, 10.0, AxisMode::linear, false}));
    EXPECT_EQ(getPreferences().fftAxisX.max, 20000.0);
    EXPECT_EQ(getPreferences().fftAxisY.min, -100.0);
    EXPECT_EQ(readTextFile(preferencesPath()), stored);
}

TEST(PreferencesStore, DisplayUnitForEachQuantity)
{
    // A store made on its own holds the default units and needs no data folder.
    PreferencesStore p;
    struct Case {
        const char* quantity;
        const char* unit;
    };
    // The comparison minds upper and lower case, so "Pressure" is as unknown as an empty name, and
    // both give an empty unit.
    const Case cases[] = {{"acceleration", "g"}, {"velocity", "mm/s"}, {"displacement", "mm"}, {"pressure", "Pa"},
                          {"force", "N"},        {"voltage", "V"},     {"", ""},                {"Pressure", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(p.displayUnitFor(c.quantity), c.unit) << c.quantity;
}

TEST(PreferencesStoreLevelReference, IsShownWithItsUnit)
{
    // The numbers look as they do in the saved file: 2e-5 is written out, while 1e-9 keeps a short
    // exponent without a padding zero.
    EXPECT_EQ(valueWithUnit({2e-5, "Pa"}), "0.00002 Pa");
    EXPECT_EQ(valueWithUnit({1e-9, "m/s"}), "1e-9 m/s");
}

} // namespace
} // namespace sonvarex
