/*
 * Checks the analysis settings from their defaults to their file form: the copy a run takes, which
 * values and bands are shown, how triggers are linked, and reading and writing as JSON. The
 * reading tests start from the eleven required keys or from a full user file, change or remove
 * keys, and read the result, often with a ReadLog that tells whether anything was passed over.
 * They then compare single fields or the whole JSON written again. Triggers are mostly compared by
 * pointer, because the current trigger and the conditions must share the list's object and not
 * hold an equal one.
 */
#include "model/AnalysisSettings.h"

#include <gtest/gtest.h>

#include "model/NumberText.h"

namespace sonvarex {
namespace {

// Each value differs from its default, so a key that is not read shows up. The text has no braces,
// so more keys can follow it; BufferSizingFieldsStopAtTheirLimits even names one of these keys a
// second time.
const std::string requiredKeys =
    R"("calLen":0.25,"scopeLen":2.0,"avgMode":2,"avgNum":4,"freq":8000,"lines":4096,"calcu":3,"fftwin":4,)"
    R"("fftSpec":1,"fftSpecUnit":3,"fftMaxBack":12.5)";

// The JSON of one slope trigger, as it stands in the list, in a condition or as the current
// trigger. The name goes in without escaping, so it must hold no quote or backslash.
std::string slopeJson(int id, double threshold = 0.5, const char* name = "")
{
    return R"({"type":2,"id":)" + std::to_string(id) + R"(,"slope":0,"threshold":)" + realText(threshold)
           + R"(,"hysteresis":0.2,"delay":0,"holding":1000,"name":")" + name + R"("})";
}

// Takes further keys as bare text without a leading comma. The comma is added only when there is
// something to add, since the JSON would not parse with one before the closing brace.
Json settingsJson(const std::string& more)
{
    return decodeJson("{" + requiredKeys + (more.empty() ? "" : "," + more) + "}");
}

// Gives null for a null trigger and for one of another kind, so a test that cannot be sure of the
// kind asserts the result before it uses it.
SlopeTriggerPtr slopeOf(const TriggerPtr& trigger)
{
    return std::dynamic_pointer_cast<SlopeTrigger>(trigger);
}

// Covers the same eleven fields as requiredKeys. It is kept apart from expectLaterDefaults so that
// a test which reads those keys can still check that all the later fields took their defaults.
void expectFftDefaults(const AnalysisSettings& s)
{
    EXPECT_EQ(s.calLen, 0.5);
    EXPECT_EQ(s.scopeLen, 1.0);
    EXPECT_EQ(s.avgMode, AverageMode::Exp);
    EXPECT_EQ(s.avgNum, 10);
    EXPECT_EQ(s.freq, 0);
    EXPECT_EQ(s.lines, 32768);
    EXPECT_EQ(s.calcu, CalculusType::none);
    EXPECT_EQ(s.fftwin, WindowType::hanning);
    EXPECT_EQ(s.fftSpec, SpectrumType::fourier);
    EXPECT_EQ(s.fftSpecUnit, SpectrumUnit::amplitude);
    EXPECT_EQ(s.fftMaxBack, 6.0);
}

// The fields whose keys a file may lack without a note in the log. The transfer and survey
// defaults are checked by the tests that remove those keys.
void expectLaterDefaults(const AnalysisSettings& s)
{
    EXPECT_EQ(s.cpbStart, "20");
    EXPECT_EQ(s.cpbEnd, "20k");
    EXPECT_EQ(s.cpbAvg, CPBAverageMode::Fast);
    EXPECT_EQ(s.cpbWeight, AcousticWeightingMode::N);
    EXPECT_EQ(s.cpbSpec, SpectrumUnit::power);
    EXPECT_EQ(s.calStableTime, 6.0);
    EXPECT_EQ(s.calStableAmp, -40.0);
    EXPECT_EQ(s.calStableFreq, 20.0);
    EXPECT_EQ(s.fftCalHp, HighPassFilter::tenHz);
    EXPECT_EQ(s.cpbMode, CPBMode::cpb13);
    // A value without an entry is shown, so a value that is hidden by default needs an explicit
    // false here. An empty map, as for cpbValues, hides nothing.
    const std::map<AnalysisValueType, bool> defaultFlags{{AnalysisValueType::VibrationLevel, false},
                                                         {AnalysisValueType::MainAmplitude, false}};
    EXPECT_EQ(s.fftValues, defaultFlags);
    EXPECT_TRUE(s.cpbValues.empty());
    const std::map<SoundLevelReadout, bool> meterFlags{{SoundLevelReadout::LS, false},
                                                       {SoundLevelReadout::LSmax, false}};
    EXPECT_EQ(s.slmValues, meterFlags);
    EXPECT_TRUE(s.fftCursors.empty());
    EXPECT_TRUE(s.cpbCursors.empty());
    EXPECT_EQ(s.recStartVib->kind(), RecordStartConditionType::startByUser);
    EXPECT_EQ(s.recStopVib->kind(), RecordStopConditionType::stopByUser);
    EXPECT_EQ(s.recStartAc->kind(), RecordStartConditionType::startByUser);
    EXPECT_EQ(s.recStopAc->kind(), RecordStopConditionType::stopByUser);
    EXPECT_FALSE(s.valuePeakPeak);
    EXPECT_EQ(s.spectrogramSpan, 10.0);
    EXPECT_EQ(s.spectrogramTop, std::nullopt) << "the top follows the levels shown";
    EXPECT_EQ(s.spectrogramRange, 80.0);
}

// Compares the trigger and the conditions as pointers and not only by kind: two free-run triggers
// of equal content would be a failure, as would one start condition shared by both screens.
TEST(AnalysisSettings, NewSettingsHaveEveryDefault)
{
    const AnalysisSettings s;
    expectFftDefaults(s);
    expectLaterDefaults(s);
    ASSERT_EQ(s.triggers.builtIn.size(), 1u);
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front()) << "the current trigger is the list's free-run object";
    EXPECT_EQ(s.trigger->kind(), TriggerType::freeRun);
    EXPECT_TRUE(s.triggers.triggers.empty());
    EXPECT_EQ(s.triggers.nextId, 1);
    EXPECT_NE(s.recStartVib, s.recStartAc) << "each screen has its own condition";
    EXPECT_FALSE(s.loaded);
}

// Copying splits the settings in two. The analysis fields, the current trigger and the record
// conditions go over; the trigger list, value flags, cursors and spectrogram view stay the
// target's. The source differs from the defaults in each field it sets, so a field that is missed
// or wrongly taken shows in the target.
TEST(AnalysisSettings, CopyTakesTheAnalysisFieldsAndKeepsTheTargetsOwnLists)
{
    AnalysisSettings source;
    source.calLen = 1.0;
    source.scopeLen = 8.0;
    source.avgMode = AverageMode::Linear;
    source.avgNum = 50;
    source.freq = 16000;
    source.lines = 1024;
    source.calcu = CalculusType::doubleintegral;
    source.fftwin = WindowType::flatTop;
    source.fftSpec = SpectrumType::autoSpectrum;
    source.fftSpecUnit = SpectrumUnit::psd;
    source.fftMaxBack = 3.0;
    auto three = std::make_shared<SlopeTrigger>(3);
    three->threshold = 2.0;
    // State from a running detection, set here so that the check on the copy can show that it
    // starts out unarmed.
    three->armed = true;
    source.triggers.triggers.push_back(three);
    source.trigger = three;
    source.cpbStart = "25";
    source.cpbEnd = "10k";
    source.cpbAvg = CPBAverageMode::Slow;
    source.cpbWeight = AcousticWeightingMode::A;
    source.cpbSpec = SpectrumUnit::rms;
    source.calStableTime = 10.0;
    source.calStableAmp = -20.0;
    source.calStableFreq = 0.5;
    source.fftCalHp = HighPassFilter::fiftyHz;
    source.cpbMode = CPBMode::cpb11;
    // The default flags have no entry for Peak, so a count of 0 in the target proves that the
    // source's map was not taken over.
    source.fftValues[AnalysisValueType::Peak] = true;
    source.cpbValues[AnalysisValueType::RMS] = false;
    source.fftCursors.push_back({100.0, "a", 3});
    auto startByTrigger = std::make_shared<TriggerStartCondition>();
    startByTrigger->trigger = three;
    startByTrigger->refInput = 1;
    source.recStartVib = startByTrigger;
    auto length = std::make_shared<LengthStopCondition>();
    length->len = 45;
    source.recStopAc = length;
    source.valuePeakPeak = true;
    source.spectrogramSpan = 30.0;
    source.spectrogramTop = 100.0;
    source.spectrogramRange = 40.0;

    AnalysisSettings target;
    // The target gets a span and a cursor of its own. Against a target full of defaults, a copy
    // that cleared these fields could not be told from one that left them alone.
    target.spectrogramSpan = 5.0;
    target.cpbCursors.push_back({8.0, "", -1});
    // Held on to so that the end of the test can tell that the list still has this very object and
    // not an equal new one.
    const auto targetList = target.triggers.builtIn.front();
    copyAnalysisSettings(target, source);

    EXPECT_EQ(target.calLen, 1.0);
    EXPECT_EQ(target.scopeLen, 8.0);
    EXPECT_EQ(target.avgMode, AverageMode::Linear);
    EXPECT_EQ(target.avgNum, 50);
    EXPECT_EQ(target.freq, 16000);
    EXPECT_EQ(target.lines, 1024);
    EXPECT_EQ(target.calcu, CalculusType::doubleintegral);
    EXPECT_EQ(target.fftwin, WindowType::flatTop);
    EXPECT_EQ(target.fftSpec, SpectrumType::autoSpectrum);
    EXPECT_EQ(target.fftSpecUnit, SpectrumUnit::psd);
    EXPECT_EQ(target.fftMaxBack, 3.0);
    EXPECT_EQ(target.cpbStart, "25");
    EXPECT_EQ(target.cpbEnd, "10k");
    EXPECT_EQ(target.cpbAvg, CPBAverageMode::Slow);
    EXPECT_EQ(target.cpbWeight, AcousticWeightingMode::A);
    EXPECT_EQ(target.cpbSpec, SpectrumUnit::rms);
    EXPECT_EQ(target.calStableTime, 10.0);
    EXPECT_EQ(target.calStableAmp, -20.0);
    EXPECT_EQ(target.calStableFreq, 0.5);
    EXPECT_EQ(target.fftCalHp, HighPassFilter::fiftyHz);
    EXPECT_EQ(target.cpbMode, CPBMode::cpb11);
    EXPECT_TRUE(target.valuePeakPeak);

    // The current trigger is cloned, while the copied start condition below goes on pointing to
    // the stored trigger. The threshold of 2.0 shows that the clone took the source's settings.
    const auto current = slopeOf(target.trigger);
    ASSERT_TRUE(current);
    EXPECT_NE(current, three) << "the analysis detects with its own trigger";
    EXPECT_EQ(current->threshold, 2.0);
    EXPECT_FALSE(current->armed);

    const auto startCopy = std::dynamic_pointer_cast<TriggerStartCondition>(target.recStartVib);
    ASSERT_TRUE(startCopy);
    EXPECT_NE(startCopy, startByTrigger) << "a condition of its own";
    EXPECT_EQ(startCopy->trigger, three) << "sharing the stored trigger";
    EXPECT_EQ(startCopy->refInput, 1);
    const auto lengthCopy = std::dynamic_pointer_cast<LengthStopCondition>(target.recStopAc);
    ASSERT_TRUE(lengthCopy);
    EXPECT_NE(lengthCopy, length);
    EXPECT_EQ(lengthCopy->len, 45);
    // Conditions the source left at their defaults are objects of the target's own as well, so
    // changing one side later cannot reach the other.
    EXPECT_NE(target.recStopVib, source.recStopVib);
    EXPECT_NE(target.recStartAc, source.recStartAc);

    EXPECT_TRUE(target.triggers.triggers.empty());
    EXPECT_EQ(target.triggers.builtIn.front(), targetList);
    EXPECT_EQ(target.fftValues.count(AnalysisValueType::Peak), 0u);
    EXPECT_TRUE(target.cpbValues.empty());
    EXPECT_TRUE(target.fftCursors.empty());
    ASSERT_EQ(target.cpbCursors.size(), 1u);
    EXPECT_EQ(target.cpbCursors.front().x, 8.0);
    EXPECT_EQ(target.spectrogramSpan, 5.0) << "the view's settings are the page's, not the analysis's";
    EXPECT_EQ(target.spectrogramTop, std::nullopt);
    EXPECT_EQ(target.spectrogramRange, 80.0);
}

// A value is hidden only by an entry of false in the map of its own group. The table has entries
// of true and false as well as values with none.
TEST(AnalysisSettings, AValueWithoutAnEntryIsShown)
{
    AnalysisSettings s;
    // This entry is for the CPB group alone: the table expects the same value to be hidden there
    // and shown in the FFT group.
    s.cpbValues[AnalysisValueType::SoundLevel] = false;
    s.cpbValues[AnalysisValueType::RMS] = true;
    struct Case {
        AnalyzerGroupType group;
        AnalysisValueType value;
        bool shown;
    };
    const Case cases[] = {
        {AnalyzerGroupType::FFT, AnalysisValueType::VibrationLevel, false},
        {AnalyzerGroupType::FFT, AnalysisValueType::MainAmplitude, false},
        {AnalyzerGroupType::FFT, AnalysisValueType::Peak, true},
        {AnalyzerGroupType::FFT, AnalysisValueType::SoundLevel, true},
        {AnalyzerGroupType::CPB, AnalysisValueType::SoundLevel, false},
        {AnalyzerGroupType::CPB, AnalysisValueType::RMS, true},
        {AnalyzerGroupType::CPB, AnalysisValueType::VibrationLevel, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValueShown(s, c.group, c.value), c.shown)
            << enumText(c.group) << " " << enumText(c.value);
}

// Thirds step ten to a decade, so from 8 Hz to 20 kHz there are 35 of them. Octaves double from 8
// Hz, which gives 12, and the last is 16k because the next would lie past 20k.
TEST(AnalysisSettings, SelectableBandsRunFromEightHertzToTheEnd)
{
    AnalysisSettings s;
    const auto third = selectableBandLabels(s);
    ASSERT_EQ(third.size(), 35u);
    EXPECT_EQ(third.front(), "8");
    EXPECT_EQ(third.back(), "20k");
    s.cpbMode = CPBMode::cpb11;
    const auto octave = selectableBandLabels(s);
    ASSERT_EQ(octave.size(), 12u);
    EXPECT_EQ(octave.front(), "8");
    EXPECT_EQ(octave.back(), "16k");
}

// Both ends are included, so equal labels give one band. An end before the start, or a label that
// cannot be selected in the current mode, gives an empty list and not a fallback to some nearby
// band.
TEST(AnalysisSettings, EnabledBandsRunFromStartToEnd)
{
    struct Case {
        CPBMode mode;
        const char* start;
        const char* end;
        std::vector<double> hz;
    };
    const Case cases[] = {
        {CPBMode::cpb13, "20", "40", {20.0, 25.0, 31.5, 40.0}},
        {CPBMode::cpb13, "20", "8", {}},
        {CPBMode::cpb13, "1k", "1k", {1000.0}},
        {CPBMode::cpb13, "16k", "20k", {16000.0, 20000.0}},
        {CPBMode::cpb11, "8", "63", {8.0, 16.0, 31.5, 63.0}},
        {CPBMode::cpb13, "4", "20", {}},       // in the full table, not selectable
        {CPBMode::cpb11, "20", "1k", {}},      // a 1/3-octave label in 1/1 mode
        {CPBMode::cpb13, "20", "nonsense", {}},
    };
    for (const auto& c : cases) {
        AnalysisSettings s;
        s.cpbMode = c.mode;
        s.cpbStart = c.start;
        s.cpbEnd = c.end;
        EXPECT_EQ(enabledBandFrequencies(s), c.hz) << c.start << " to " << c.end;
    }
    // Counted like the selectable bands, but starting at 20 Hz: the four thirds 8, 10, 12.5 and 16
    // fall away from the 35.
    AnalysisSettings defaults;
    EXPECT_EQ(enabledBandFrequencies(defaults).size(), 31u) << "20 Hz to 20 kHz in thirds";
}

// Slope triggers are matched by id and the free-run trigger by its kind; the other fields of the
// trigger that was read do not count. A condition is changed in place, so the pointers held by the
// test see the result.
TEST(AnalysisSettingsTriggerNormalisation, LinksTheCurrentTriggerAndConditionsToTheListsObjects)
{
    AnalysisSettings s;
    auto three = std::make_shared<SlopeTrigger>(3);
    three->threshold = 1.5;
    three->name = "stored";
    s.triggers.triggers.push_back(three);

    // It has the stored trigger's id but another threshold and name. The condition must end up
    // with the stored threshold of 1.5, not with this 9.0.
    auto readThree = std::make_shared<SlopeTrigger>(3);
    readThree->threshold = 9.0;
    readThree->name = "read";
    auto start = std::make_shared<TriggerStartCondition>();
    start->trigger = readThree;
    s.recStartVib = start;
    auto stop = std::make_shared<TriggerStopCondition>();
    // Id 9 is not in the list, so this condition loses its trigger but keeps its reference input.
    stop->trigger = std::make_shared<SlopeTrigger>(9);
    stop->refInput = 1;
    s.recStopVib = stop;
    auto acStart = std::make_shared<TriggerStartCondition>();
    // A free-run trigger made on the spot, equal to the built-in one but not the same object.
    // Linking must swap it for the list's own.
    acStart->trigger = std::make_shared<FreeRunTrigger>();
    s.recStartAc = acStart;
    s.trigger = std::make_shared<FreeRunTrigger>();

    normalizeTriggers(s);
    EXPECT_EQ(start->trigger, three) << "the condition's trigger is the list's object";
    EXPECT_EQ(slopeOf(start->trigger)->threshold, 1.5);
    EXPECT_EQ(s.recStopVib, stop) << "still the same condition";
    EXPECT_EQ(stop->trigger, nullptr) << "id 9 is not in the list";
    EXPECT_EQ(stop->refInput, 1);
    EXPECT_EQ(acStart->trigger, s.triggers.builtIn.front());
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front());

    // The current trigger and a condition's trigger differ here: a condition with an unknown id is
    // left with null, while the current trigger stays set, so the settings do not end up without
    // one.
    auto missing = std::make_shared<SlopeTrigger>(4);
    s.trigger = missing;
    normalizeTriggers(s);
    EXPECT_EQ(s.trigger, missing) << "a current trigger that is not found stays";
}

// Enums are stored by their index: avgMode 2 reads as PeakHold, calcu 3 as integral, fftwin 4 as
// flatTop and fftSpecUnit 3 as psd. No log is passed, which the reader allows.
TEST(AnalysisSettingsReading, TheElevenRequiredKeysAloneGiveDefaultsForTheRest)
{
    AnalysisSettings s;
    readAnalysisSettingsJson(s, settingsJson(""));
    EXPECT_EQ(s.calLen, 0.25);
    EXPECT_EQ(s.scopeLen, 2.0);
    EXPECT_EQ(s.avgMode, AverageMode::PeakHold);
    EXPECT_EQ(s.avgNum, 4);
    EXPECT_EQ(s.freq, 8000);
    EXPECT_EQ(s.lines, 4096);
    EXPECT_EQ(s.calcu, CalculusType::integral);
    EXPECT_EQ(s.fftwin, WindowType::flatTop);
    EXPECT_EQ(s.fftSpec, SpectrumType::autoSpectrum);
    EXPECT_EQ(s.fftSpecUnit, SpectrumUnit::psd);
    EXPECT_EQ(s.fftMaxBack, 12.5);
    expectLaterDefaults(s);
    EXPECT_EQ(s.trigger, s.triggers.builtIn.front());
}

// The transfer function's keys, none at its default.
const std::string transferKeys =
    R"("tfReference":1,"tfResponse":0,"tfLines":65536,"tfWindow":0,"tfOverlap":75,"tfAvgMode":1,"tfAvgNum":8,)"
    R"("tfEstimator":1,"tfForm":2,"tfResponseDir":-1,"tfReferenceDir":2,"tfMagDb":true,"tfExcitation":1,)"
    R"("tfHitThreshold":25.0,"tfPreTrigger":-20.0,"tfForceWidth":3.5,"tfForceTaper":0.25,"tfExpEnd":0.05,)"
    R"("tfHits":8,"tfAcceptAll":true,"tfDoubleHit":0.2)";

// The sound level meter's survey keys, none at its default.
const std::string surveyKeys =
    R"("slmInterval":600,"slmPercentiles":[5,50,95,1,99],"slmSurveyValues":{"0":true,"2":true})";

// A file in which every key holds something other than its default, so that a key that is lost shows.
std::string userFile()
{
    // Trigger 5 stands at index 0 and trigger 3 at index 1, and the tests below rely on that
    // order. The current trigger and recStopVib use trigger 3 while recStartAc uses trigger 5, so
    // dropping either one shows which users lose it. The next id is 8, above the 6 that would
    // follow from the stored ids, so it is seen to be read and not worked out.
    return "{" + requiredKeys + R"(,"triggers":{"nextId":8,"triggers":[)" + slopeJson(5, 0.25, "five") + ","
           + slopeJson(3, 1.5, "three") + R"(]},"trigger":)" + slopeJson(3, 1.5, "three")
           + R"(,"cpbStart":"31.5","cpbEnd":"10k","cpbAvg":1,"cpbWeight":2,"cpbSpec":1,)"
             R"("fftValues":{"0":true},"cpbValues":{"2":false},"slmValues":{"1":true,"6":false},)"
             R"("fftCursors":[{"x":100.0},{"x":2.5}],)"
             R"("cpbCursors":[{"x":1000.0}],"calStableTime":3.0,"calStableFreq":1.0,"calStableAmp":-10.0,)"
             R"("fftCalHp":1,"cpbMode":1,"recStartVib":{"type":2,"delay":2},"recStopVib":{"type":2,"trigger":)"
           + slopeJson(3, 1.5, "three") + R"(,"refInput":1},"recStartAc":{"type":1,"trigger":)"
           + slopeJson(5, 0.25, "five") + R"(,"refInput":1},"recStopAc":{"type":1,"len":10},"valuePeakPeak":true,)"
             R"("specSpan":30.0,"specTop":95.5,"specRange":60.0,)" + surveyKeys + "," + transferKeys + "}";
}

// One bad key costs only itself: it takes its default (a buffer size past its limit takes the limit), is noted,
// and every other key, the user's triggers, cursors and conditions included, reads as written.
TEST(AnalysisSettingsReading, ABadKeyKeepsItsDefaultAndEveryOtherKey)
{
    // Each case changes one place in the full file and states the places that may then differ. The
    // expectation is the JSON of the unharmed read with just those places replaced, so an
    // unintended change to another written key fails as well.
    const Json written = decodeJson(userFile());
    Json asRead;
    {
        AnalysisSettings s;
        ReadLog log;
        readAnalysisSettingsJson(s, written, &log);
        // The unharmed file must read whole first, or the baseline would already hold fallbacks.
        // The message is built only when the assertion fails, so front() is not called on an empty
        // list.
        ASSERT_FALSE(log.lossy()) << log.skipped.front();
        asRead = analysisSettingsToJson(s);
    }
    AnalysisSettings fresh;
    // Source of the expected value for a place that falls back to its default. It is taken from
    // new settings, so the table need not repeat the default values.
    const Json defaults = analysisSettingsToJson(fresh);

    // A place that must differ from the unharmed read. A value has to be given where new settings
    // have no such place, as with the trigger or reference input of a stop condition.
    struct Expect {
        const char* pointer;
        std::optional<Json> value; // none: the default at that place
    };
    // The pointer names the place to damage, which can lie inside a list or a condition. The
    // expected list can hold several places, because one lost trigger also affects those that
    // refer to it.
    struct Case {
        const char* what;
        const char* pointer;
        std::optional<Json> bad; // none: the key removed
        std::vector<Expect> expected;
    };
    const Json slopeThree = decodeJson(slopeJson(3, 1.5, "three"));
    const Json slopeFive = decodeJson(slopeJson(5, 0.25, "five"));
    // What the current trigger is written as once its own trigger is gone: the reader falls back
    // to the built-in free-run trigger.
    const Json freeRun = Json{{"type", 1}};
    // How far the damage spreads depends on the key. A number past a buffer limit takes the limit;
    // most other bad values take the default. A bad cursor or stored trigger is dropped alone, and
    // conditions that used the trigger get null. A bad field inside a known condition takes that
    // field's default, while an unknown type replaces the condition. One bad percentile puts the
    // whole list back to its default. An unreadable next id becomes one above the highest stored
    // id, here 5 + 1 = 6.
    const Case cases[] = {
        {"a size past its limit", "/calLen", Json(1e12), {{"/calLen", Json(maxCalLen)}}},
        {"a size as an integer", "/calLen", Json(1), {{"/calLen", {}}}},
        {"a size not above 0", "/scopeLen", Json(-1.0), {{"/scopeLen", {}}}},
        {"a required key missing", "/fftMaxBack", {}, {{"/fftMaxBack", {}}}},
        {"a size past its limit", "/fftMaxBack", Json(60.001), {{"/fftMaxBack", Json(maxFftMaxBack)}}},
        {"a line count past its limit", "/lines", Json(1073741824), {{"/lines", Json(maxLines)}}},
        {"a line count past any int", "/lines", Json(std::int64_t{1} << 40), {{"/lines", Json(maxLines)}}},
        {"a line count below 0", "/lines", Json(-2), {{"/lines", {}}}},
        {"an enum index out of range", "/avgMode", Json(3), {{"/avgMode", {}}}},
        {"a negative enum index", "/fftwin", Json(-1), {{"/fftwin", {}}}},
        {"an enum index out of range", "/cpbWeight", Json(5), {{"/cpbWeight", {}}}},
        {"an enum index out of range", "/fftCalHp", Json(5), {{"/fftCalHp", {}}}},
        {"an integer as a real", "/avgNum", Json(10.0), {{"/avgNum", {}}}},
        {"an integer below its range", "/freq", Json(-1), {{"/freq", {}}}},
        {"a text as a number", "/cpbStart", Json(20), {{"/cpbStart", {}}}},
        {"a real as an integer", "/calStableAmp", Json(-40), {{"/calStableAmp", {}}}},
        {"a time not above 0", "/calStableTime", Json(0.0), {{"/calStableTime", {}}}},
        {"a bool as a number", "/valuePeakPeak", Json(1), {{"/valuePeakPeak", {}}}},
        {"flags that are not an object", "/fftValues", decodeJson("[true]"), {{"/fftValues", {}}}},
        {"meter flags that are not an object", "/slmValues", Json(true), {{"/slmValues", {}}}},
        {"cursors that are not an array", "/cpbCursors", decodeJson(R"({"x":1.0})"), {{"/cpbCursors", {}}}},
        {"a cursor whose x is an integer", "/fftCursors/0", decodeJson(R"({"x":1})"),
         {{"/fftCursors", decodeJson(R"([{"x":2.5}])")}}},
        {"a cursor that is not an object", "/fftCursors/1", Json(5), {{"/fftCursors", decodeJson(R"([{"x":100.0}])")}}},
        {"a condition of no known type", "/recStartVib/type", Json(3), {{"/recStartVib", {}}}},
        {"a condition that is not an object", "/recStopAc", Json(5), {{"/recStopAc", {}}}},
        {"a condition's delay below 0", "/recStartVib/delay", Json(-1),
         {{"/recStartVib", decodeJson(R"({"type":2,"delay":6})")}}},
        {"a condition's length as a text", "/recStopAc/len", Json("10"),
         {{"/recStopAc", decodeJson(R"({"type":1,"len":30})")}}},
        {"a condition's reference input below 0", "/recStopVib/refInput", Json(-2),
         {{"/recStopVib/refInput", Json(0)}}},
        {"a condition's trigger whose slope fields fail", "/recStartAc/trigger", decodeJson(R"({"type":2,"id":5})"),
         {{"/recStartAc/trigger", Json(nullptr)}}},
        {"the current trigger not an object", "/trigger", Json(nullptr), {{"/trigger", freeRun}}},
        {"the triggers' next id as a real", "/triggers/nextId", Json(8.0), {{"/triggers/nextId", Json(6)}}},
        {"the triggers not an object", "/triggers", Json(5),
         {{"/triggers", {}}, {"/trigger", freeRun}, {"/recStopVib/trigger", Json(nullptr)},
          {"/recStartAc/trigger", Json(nullptr)}}},
        {"a stored trigger that is not an object", "/triggers/triggers/0", Json(5),
         {{"/triggers/triggers", Json::array({slopeThree})}, {"/recStartAc/trigger", Json(nullptr)}}},
        {"a stored trigger's type as a real", "/triggers/triggers/1/type", Json(2.0),
         {{"/triggers/triggers", Json::array({slopeFive})}, {"/trigger", freeRun},
          {"/recStopVib/trigger", Json(nullptr)}}},
        {"a span past its limit", "/specSpan", Json(1e6), {{"/specSpan", Json(maxSpectrogramSpan)}}},
        {"a span not above 0", "/specSpan", Json(0.0), {{"/specSpan", {}}}},
        {"a span as a text", "/specSpan", Json("10"), {{"/specSpan", {}}}},
        {"a top as a text", "/specTop", Json("auto"), {{"/specTop", {}}}},
        {"a top as a bool", "/specTop", Json(true), {{"/specTop", {}}}},
        {"a range past its limit", "/specRange", Json(1000.0), {{"/specRange", Json(maxSpectrogramRange)}}},
        {"a range below 0", "/specRange", Json(-80.0), {{"/specRange", {}}}},
        {"an input below automatic", "/tfReference", Json(-2), {{"/tfReference", {}}}},
        {"an input past any sensor's", "/tfResponse", Json(1000), {{"/tfResponse", {}}}},
        {"a frame length not a power of two", "/tfLines", Json(3000), {{"/tfLines", {}}}},
        {"a frame length below the shortest", "/tfLines", Json(512), {{"/tfLines", {}}}},
        {"a frame length past the longest", "/tfLines", Json(maxLines * 2), {{"/tfLines", {}}}},
        {"an overlap the page does not offer", "/tfOverlap", Json(25), {{"/tfOverlap", {}}}},
        {"an averaging mode out of range", "/tfAvgMode", Json(3), {{"/tfAvgMode", {}}}},
        {"no averages", "/tfAvgNum", Json(0), {{"/tfAvgNum", {}}}},
        {"an estimator out of range", "/tfEstimator", Json(2), {{"/tfEstimator", {}}}},
        {"a form as a text", "/tfForm", Json("mobility"), {{"/tfForm", {}}}},
        {"a direction past -Z", "/tfResponseDir", Json(-4), {{"/tfResponseDir", {}}}},
        {"a window out of range", "/tfWindow", Json(5), {{"/tfWindow", {}}}},
        {"a scale as a number", "/tfMagDb", Json(1), {{"/tfMagDb", {}}}},
        {"an excitation out of range", "/tfExcitation", Json(2), {{"/tfExcitation", {}}}},
        {"a threshold of 0", "/tfHitThreshold", Json(0.0), {{"/tfHitThreshold", {}}}},
        {"a pre-trigger after the trigger", "/tfPreTrigger", Json(5.0), {{"/tfPreTrigger", {}}}},
        {"a pre-trigger past the longest", "/tfPreTrigger", Json(-maxPreTrigger - 1), {{"/tfPreTrigger", {}}}},
        {"a force window of no width", "/tfForceWidth", Json(0.0), {{"/tfForceWidth", {}}}},
        {"a taper past the width", "/tfForceTaper", Json(1.5), {{"/tfForceTaper", {}}}},
        {"an end value of 0", "/tfExpEnd", Json(0.0), {{"/tfExpEnd", {}}}},
        {"an end value above 1", "/tfExpEnd", Json(2.0), {{"/tfExpEnd", {}}}},
        {"no hits", "/tfHits", Json(0), {{"/tfHits", {}}}},
        {"a double-hit share as a text", "/tfDoubleHit", Json("10 %"), {{"/tfDoubleHit", {}}}},
        {"an interval the meter does not offer", "/slmInterval", Json(120), {{"/slmInterval", {}}}},
        {"an interval of no length", "/slmInterval", Json(0), {{"/slmInterval", {}}}},
        {"an interval as a real", "/slmInterval", Json(60.0), {{"/slmInterval", {}}}},
        {"percentiles that are not an array", "/slmPercentiles", Json(10), {{"/slmPercentiles", {}}}},
        {"more than five percentiles", "/slmPercentiles", decodeJson("[1,2,3,4,5,6]"), {{"/slmPercentiles", {}}}},
        {"a percentile of 0", "/slmPercentiles/2", Json(0), {{"/slmPercentiles", {}}}},
        {"a percentile of 100", "/slmPercentiles/0", Json(100), {{"/slmPercentiles", {}}}},
        {"a percentile as a real", "/slmPercentiles/1", Json(50.5), {{"/slmPercentiles", {}}}},
        {"a percentile as a text", "/slmPercentiles/4", Json("L90"), {{"/slmPercentiles", {}}}},
        {"a percentile named twice", "/slmPercentiles/1", Json(5), {{"/slmPercentiles", {}}}},
        {"a stored trigger's delay past the editor's limit", "/triggers/triggers/0/delay", Json(maxTriggerDelay + 1),
         {{"/triggers/triggers", Json::array({slopeThree})}, {"/recStartAc/trigger", Json(nullptr)}}},
    };
    for (const Case& c : cases) {
        // Several cases share a description or a pointer, so the trace names both to tell them
        // apart.
        SCOPED_TRACE(std::string(c.what) + " at " + c.pointer);
        Json file = written;
        // One pointer serves both kinds of damage. To remove a key, its parent is looked up and
        // the last part of the pointer erased there, which works for a key of an object; the table
        // removes no list element.
        const Json::json_pointer at(c.pointer);
        if (c.bad)
            file[at] = *c.bad;
        else
            file[at.parent_pointer()].erase(at.back());
        // Starts from what the unharmed read writes and not from the text of the file, so both
        // sides of the comparison come from the same writer.
        Json expected = asRead;
        for (const Expect& e : c.expected) {
            const Json::json_pointer place(e.pointer);
            // The default is looked up with at() on a constant value, which throws if new settings
            // have no such place. Such a mistake in the table cannot pass as a null.
            expected[place] = e.value ? *e.value : defaults.at(place);
        }
        AnalysisSettings s;
        ReadLog log;
        readAnalysisSettingsJson(s, file, &log);
        // A value that was cut to its limit counts as a loss too, not just one that was dropped.
        EXPECT_TRUE(log.lossy()) << "what did not read as written is noted";
        // Compares the whole JSON, so each case also checks the keys it did not touch.
        EXPECT_EQ(analysisSettingsToJson(s), expected);
    }
}

// The current trigger and the conditions' triggers are still the list's own objects after a bad key.
TEST(AnalysisSettingsReading, ABadKeyStillLinksTheTriggers)
{
    // The bad key has nothing to do with triggers. The test shows that a loss elsewhere does not
    // stop the reader before its last step, linking the triggers.
    Json file = decodeJson(userFile());
    file["calLen"] = 1e12;
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(s, file, &log);
    ASSERT_EQ(s.triggers.triggers.size(), 2u);
    // The file lists trigger 5 first and trigger 3 second, and both the current trigger and
    // recStopVib name 3, hence index 1 here and below.
    EXPECT_EQ(s.trigger, s.triggers.triggers[1]);
    const auto stop = std::dynamic_pointer_cast<TriggerStopCondition>(s.recStopVib);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trigger, s.triggers.triggers[1]);
    ASSERT_EQ(log.skipped.size(), 1u);
    // The exact wording is pinned: the key, the value as JSON writes it, and the limit that was
    // used in its place.
    EXPECT_EQ(log.skipped[0], "calLen: 1000000000000.0 is above 10.0, which stands for it");
}

// An array at the top throws, while an empty object reads with notes. The same settings serve for
// both reads, so the check in between shows that the throw came before any of the eleven fields
// was changed.
TEST(AnalysisSettingsReading, OnlyAFileThatIsNotAnObjectFails)
{
    AnalysisSettings s;
    EXPECT_THROW(readAnalysisSettingsJson(s, decodeJson("[1]")), JsonReadError);
    expectFftDefaults(s);
    ReadLog log;
    readAnalysisSettingsJson(s, decodeJson("{}"), &log);
    // Only the keys in requiredKeys are noted when they are missing. The later keys may be absent
    // from older files and give no note.
    EXPECT_EQ(log.skipped.size(), 11u) << "each key that is always written is noted missing";
    expectFftDefaults(s);
    expectLaterDefaults(s);
}

// The fields that size a buffer at run time take values up to their limit; one past it takes the limit.
TEST(AnalysisSettingsReading, BufferSizingFieldsStopAtTheirLimits)
{
    using Field = double (*)(const AnalysisSettings&);
    // Lambdas without captures convert to plain function pointers, so the table can pair each key
    // with the field it fills.
    const Field calLen = [](const AnalysisSettings& s) { return s.calLen; };
    const Field scopeLen = [](const AnalysisSettings& s) { return s.scopeLen; };
    // The cast lets line counts share the table with the real-valued fields. Counts of this size
    // convert to double exactly, so comparing for equality is sound.
    const Field lines = [](const AnalysisSettings& s) { return double(s.lines); };
    const Field fftMaxBack = [](const AnalysisSettings& s) { return s.fftMaxBack; };
    const Field span = [](const AnalysisSettings& s) { return s.spectrogramSpan; };
    struct Case {
        const char* key;
        Field field;
        const char* value;
        double expected;
    };
    // Each limit is tried at the value itself, which is accepted, and just above it, which is cut:
    // 10.0 stays 10.0, while 10.001 becomes maxCalLen. A line count of 0 is accepted as written.
    const Case cases[] = {
        {"calLen", calLen, "1.0", 1.0},
        {"calLen", calLen, "10.0", 10.0},
        {"calLen", calLen, "10.001", maxCalLen},
        {"calLen", calLen, "1e9", maxCalLen},
        {"scopeLen", scopeLen, "0.25", 0.25},
        {"scopeLen", scopeLen, "64.0", 64.0},
        {"scopeLen", scopeLen, "64.001", maxScopeLen},
        {"scopeLen", scopeLen, "1e300", maxScopeLen},
        {"lines", lines, "0", 0},
        {"lines", lines, "524288", 524288},
        {"lines", lines, "524289", maxLines},
        {"lines", lines, "1073741824", maxLines},
        {"fftMaxBack", fftMaxBack, "6.0", 6.0},
        {"fftMaxBack", fftMaxBack, "60.0", 60.0},
        {"fftMaxBack", fftMaxBack, "60.001", maxFftMaxBack},
        {"specSpan", span, "60.0", 60.0},
        {"specSpan", span, "60.001", maxSpectrogramSpan},
    };
    for (const auto& c : cases) {
        // For the keys already in requiredKeys this names the key a second time, and the later
        // value is the one that counts. The value is inserted as text, so its spelling as an
        // integer or a real reaches the reader unchanged.
        const std::string text = "{" + requiredKeys + ",\"" + c.key + "\":" + c.value + "}";
        AnalysisSettings s;
        ReadLog log;
        readAnalysisSettingsJson(s, decodeJson(text), &log);
        EXPECT_EQ(c.field(s), c.expected) << c.key << " " << c.value;
        // Whether a loss is expected follows from the table: "10.0" equals its expected 10.0, so
        // the log must stay empty, while "1e9" differs from the limit and must be noted.
        const bool past = c.expected != decodeJson(c.value).get<double>();
        ASSERT_EQ(log.lossy(), past) << c.key << " " << c.value;
        if (past) {
            // Finding the key at position 0 means that the note starts with it, so the cut is
            // blamed on the right key.
            EXPECT_EQ(log.skipped[0].rfind(c.key, 0), 0u) << log.skipped[0];
        }
    }
}

// The keys of the object are enum indexes written as text. An unknown index, a text that is no
// number and a value that is not a bool are each passed over, and the entries around them still
// count.
TEST(AnalysisSettingsReading, ValueFlagsTakeOnlyKnownValuesWithBools)
{
    AnalysisSettings s;
    readAnalysisSettingsJson(s, settingsJson(R"("fftValues":{"0":true,"9":true,"x":false},)"
                                             R"("cpbValues":{"4":false,"5":1,"-1":true,"2":true})"));
    // The map from the file replaces the default one and is not merged into it. The default false
    // for MainAmplitude is therefore gone, and the value becomes visible.
    const std::map<AnalysisValueType, bool> fft{{AnalysisValueType::VibrationLevel, true}};
    EXPECT_EQ(s.fftValues, fft);
    EXPECT_TRUE(isValueShown(s, AnalyzerGroupType::FFT, AnalysisValueType::MainAmplitude))
        << "no entry now, so shown";
    const std::map<AnalysisValueType, bool> cpb{{AnalysisValueType::SoundLevel, false},
                                                {AnalysisValueType::RMS, true}};
    EXPECT_EQ(s.cpbValues, cpb);
}

// Indexes 0 and 1 are known; 7 and "x" are not, and 3 holds a text. Two of the five entries are
// left, the false one included.
TEST(AnalysisSettingsReading, MeterFlagsTakeOnlyKnownReadoutsWithBools)
{
    AnalysisSettings s;
    readAnalysisSettingsJson(s, settingsJson(R"("slmValues":{"0":false,"1":true,"7":true,"3":"no","x":true})"));
    const std::map<SoundLevelReadout, bool> flags{{SoundLevelReadout::LF, false}, {SoundLevelReadout::LS, true}};
    EXPECT_EQ(s.slmValues, flags);
    EXPECT_FALSE(isReadoutShown(s, SoundLevelReadout::LF));
    EXPECT_TRUE(isReadoutShown(s, SoundLevelReadout::LS));
    // New settings hide this readout by an entry of false. The file's map has no entry for it, and
    // replacing the map lifts that default.
    EXPECT_TRUE(isReadoutShown(s, SoundLevelReadout::LSmax)) << "no entry now, so shown";
}

// A file written before the meter rows existed: their defaults, every other key as written.
TEST(AnalysisSettingsReading, AFileWithoutMeterFlagsGivesTheirDefaults)
{
    Json older = decodeJson(userFile());
    older.erase("slmValues");
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(s, older, &log);
    EXPECT_FALSE(log.lossy());
    const AnalysisSettings fresh;
    // A missing key keeps the default map with its two false entries, unlike a key that is
    // present, whose map replaces the default.
    EXPECT_EQ(s.slmValues, fresh.slmValues);
    EXPECT_FALSE(isReadoutShown(s, SoundLevelReadout::LS));
    EXPECT_FALSE(isReadoutShown(s, SoundLevelReadout::LSmax));
    for (const auto shown : {SoundLevelReadout::LF, SoundLevelReadout::LFmax, SoundLevelReadout::Leq,
                             SoundLevelReadout::LCpeak, SoundLevelReadout::elapsed})
        EXPECT_TRUE(isReadoutShown(s, shown)) << enumText(shown);
    // Two keys from the file, cpbWeight 2 and the false flag for value 2, show that the rest was
    // read as written.
    EXPECT_EQ(s.cpbWeight, AcousticWeightingMode::B);
    EXPECT_FALSE(isValueShown(s, AnalyzerGroupType::CPB, AnalysisValueType::RMS));
}

TEST(AnalysisSettingsReading, CursorsWithoutXArePassedOver)
{
    AnalysisSettings s;
    // Left from an earlier use of the settings. A list in the file must replace this cursor, not
    // add to it.
    s.fftCursors.push_back({5.0, "old", 2});
    readAnalysisSettingsJson(s, settingsJson(R"("fftCursors":[{"x":100.0},{"y":1.0},{"x":2.5,"label":"a"}],)"
                                             R"("cpbCursors":[])"));
    ASSERT_EQ(s.fftCursors.size(), 2u);
    EXPECT_EQ(s.fftCursors[0].x, 100.0);
    EXPECT_EQ(s.fftCursors[1].x, 2.5);
    // Only x is taken from a cursor. The label "a" in the file is ignored, and the index stays at
    // -1.
    for (const auto& cursor : s.fftCursors) {
        EXPECT_EQ(cursor.label, "");
        EXPECT_EQ(cursor.index, -1);
    }
    EXPECT_TRUE(s.cpbCursors.empty());
}

// The current trigger in the file serves only to find the list's trigger by id; its own fields are
// dropped. If it cannot be read or found, reading falls back to the built-in free-run trigger,
// where normalizeTriggers alone would leave an unknown trigger in place.
TEST(AnalysisSettingsReading, TheCurrentTriggerIsTheListsEqualTrigger)
{
    const std::string list = R"("triggers":{"nextId":4,"triggers":[)" + slopeJson(3, 1.5, "stored") + "]}";
    struct Case {
        const char* name;
        std::string trigger;
        int expectedId; // -1: the built-in free-run trigger
    };
    const Case cases[] = {
        {"slope 3 with other fields", slopeJson(3, 9.0, "other"), 3},
        {"an id the list lacks", slopeJson(9), -1},
        {"slope fields missing", R"({"type":2,"id":3})", -1},
        {"a type out of range", R"({"type":7,"id":3})", -1},
        {"no type", R"({"id":3})", -1},
        {"free run", R"({"type":1})", -1},
        {"plain, which the list lacks", R"({"type":0})", -1},
    };
    for (const auto& c : cases) {
        AnalysisSettings s;
        // cpbEnd stands after the trigger in the text, so its value shows that a bad trigger does
        // not end the read.
        readAnalysisSettingsJson(s, settingsJson(list + R"(,"trigger":)" + c.trigger + R"(,"cpbEnd":"10k")"));
        EXPECT_EQ(s.cpbEnd, "10k") << c.name << ": reading goes on";
        if (c.expectedId < 0) {
            EXPECT_EQ(s.trigger, s.triggers.builtIn.front()) << c.name;
        } else {
            ASSERT_EQ(s.triggers.triggers.size(), 1u);
            EXPECT_EQ(s.trigger, s.triggers.triggers.front()) << c.name;
            // The stored threshold is 1.5 and the one in the file's current trigger is 9.0, so
            // this tells which of the two objects is in use.
            EXPECT_EQ(slopeOf(s.trigger)->threshold, 1.5) << c.name;
        }
    }
}

// Three conditions, three results: a trigger found by its id is linked, an unknown id gives null,
// and a plain trigger that the list lacks gives null as well. None of them loses its type.
TEST(AnalysisSettingsReading, AConditionsTriggerBecomesTheStoredTrigger)
{
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(
        s,
        settingsJson(R"("triggers":{"nextId":2,"triggers":[{"type":5},)" + slopeJson(3, 1.5, "stored") + "]},"
                     + R"("recStartVib":{"type":1,"trigger":)" + slopeJson(3, 0.75, "old name") + R"(,"refInput":1},)"
                     + R"("recStopAc":{"type":2,"trigger":)" + slopeJson(8) + R"(,"refInput":1},)"
                     + R"("recStopVib":{"type":2,"trigger":{"type":0},"refInput":0})"),
        &log);
    EXPECT_TRUE(log.lossy()) << "the stored element of type 5 was skipped";
    // The file says 2, but trigger 3 is stored, so the next id is raised to 3 + 1 = 4. Otherwise a
    // new trigger could be given an id that is already taken.
    EXPECT_EQ(s.triggers.nextId, 4);
    ASSERT_EQ(s.triggers.triggers.size(), 1u);
    const auto start = std::dynamic_pointer_cast<TriggerStartCondition>(s.recStartVib);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->trigger, s.triggers.triggers.front()) << "this very object";
    // The condition in the file calls this trigger "old name". The name shown comes from the
    // stored trigger.
    EXPECT_EQ(triggerDisplayName(*slopeOf(start->trigger)), "stored");
    EXPECT_EQ(start->refInput, 1);
    const auto stopAc = std::dynamic_pointer_cast<TriggerStopCondition>(s.recStopAc);
    ASSERT_TRUE(stopAc);
    EXPECT_EQ(stopAc->trigger, nullptr) << "trigger 8 does not exist";
    EXPECT_EQ(stopAc->refInput, 1);
    const auto stopVib = std::dynamic_pointer_cast<TriggerStopCondition>(s.recStopVib);
    ASSERT_TRUE(stopVib);
    EXPECT_EQ(stopVib->trigger, nullptr);
}

// Writes, reads and writes again, then compares the two texts, so a field that is written but not
// read shows up. A field that is not written at all cannot, which is why pointers and cursor
// fields are checked on their own.
TEST(AnalysisSettingsJson, ChangedSettingsReadBackTheSame)
{
    AnalysisSettings s;
    s.calLen = 1.0;
    s.scopeLen = 0.25;
    s.avgMode = AverageMode::Linear;
    s.avgNum = 100000;
    s.freq = 24000;
    s.lines = 524288;
    s.calcu = CalculusType::diff;
    s.fftwin = WindowType::KaiserBessel;
    s.fftSpec = SpectrumType::autoSpectrum;
    s.fftSpecUnit = SpectrumUnit::esd;
    s.fftMaxBack = 0.1;
    auto two = std::make_shared<SlopeTrigger>(2);
    two->slope = SlopeType::Negative;
    two->threshold = -0.3;
    two->name = "Drop";
    // A plain trigger takes index 0, so the slope trigger must be found at index 1 after reading.
    // It also shows that a trigger of the plain type is kept in the list.
    s.triggers.triggers = {std::make_shared<Trigger>(), two};
    s.triggers.nextId = 3;
    s.trigger = two;
    s.cpbStart = "8";
    s.cpbEnd = "16k";
    s.cpbAvg = CPBAverageMode::Slow;
    s.cpbWeight = AcousticWeightingMode::D;
    s.cpbSpec = SpectrumUnit::amplitude;
    s.fftValues[AnalysisValueType::Average] = true;
    s.cpbValues[AnalysisValueType::MainFrequency] = false;
    s.slmValues[SoundLevelReadout::LCpeak] = false;
    s.slmValues[SoundLevelReadout::LS] = true;
    // Labels and indexes that the file form does not carry. They are set to show that they are
    // lost on purpose, while an x as small as 1e-7 comes back exactly.
    s.fftCursors = {{12.5, "x", 4}, {1e-7, "", -1}};
    s.cpbCursors = {{1000.0, "", 20}};
    s.calStableTime = 1000.0;
    s.calStableFreq = 0.0001;
    s.calStableAmp = -200.0;
    s.fftCalHp = HighPassFilter::none;
    s.cpbMode = CPBMode::cpb11;
    auto start = std::make_shared<TriggerStartCondition>();
    start->trigger = two;
    start->refInput = 1;
    s.recStartVib = start;
    auto stop = std::make_shared<TriggerStopCondition>();
    stop->trigger = two;
    stop->refInput = 1;
    s.recStopVib = stop;
    auto delayed = std::make_shared<DelayedStartCondition>();
    delayed->delay = 0;
    s.recStartAc = delayed;
    auto length = std::make_shared<LengthStopCondition>();
    length->len = 3600;
    s.recStopAc = length;
    s.valuePeakPeak = true;
    // The limit itself, which must read back without a note; only a value above it is cut.
    s.spectrogramSpan = maxSpectrogramSpan;
    s.spectrogramTop = -12.5;
    s.spectrogramRange = 0.5;

    const std::string text = encodeJson(analysisSettingsToJson(s));
    AnalysisSettings r;
    ReadLog log;
    readAnalysisSettingsJson(r, decodeJson(text), &log);
    EXPECT_FALSE(log.lossy());
    // Comparing texts needs no equality on the settings, and leaves out what is not stored, such
    // as the cursor labels.
    EXPECT_EQ(encodeJson(analysisSettingsToJson(r)), text);
    EXPECT_EQ(r.triggers.triggers.size(), 2u);
    EXPECT_EQ(r.trigger, r.triggers.triggers[1]);
    const auto readStart = std::dynamic_pointer_cast<TriggerStartCondition>(r.recStartVib);
    const auto readStop = std::dynamic_pointer_cast<TriggerStopCondition>(r.recStopVib);
    ASSERT_TRUE(readStart && readStop);
    EXPECT_EQ(readStart->trigger, r.trigger);
    EXPECT_EQ(readStop->trigger, r.trigger) << "both conditions share the list's trigger again";
    ASSERT_EQ(r.fftCursors.size(), 2u);
    EXPECT_EQ(r.fftCursors[0].label, "") << "only x is stored";
    EXPECT_EQ(r.fftCursors[0].index, -1);
    EXPECT_EQ(r.spectrogramTop, -12.5);

    s.spectrogramTop.reset();
    const Json automatic = analysisSettingsToJson(s);
    EXPECT_TRUE(automatic.at("specTop").is_null()) << "the automatic top is written as null";
    // Read into the settings that still hold -12.5 from the first round, so null has to clear the
    // value and not merely leave it unset. The same log must still show no loss.
    readAnalysisSettingsJson(r, automatic, &log);
    EXPECT_FALSE(log.lossy());
    EXPECT_EQ(r.spectrogramTop, std::nullopt);
}

// A file written before the transfer page reads exactly as it did, the page taking its defaults; the keys read
// back as written.
TEST(AnalysisSettingsReading, AFileWithoutTheTransferKeysReadsAsBefore)
{
    Json older = decodeJson(userFile());
    const Json transfer = decodeJson("{" + transferKeys + "}");
    // Walks the separate transfer object and not the one being changed, because erasing a key
    // while iterating over the same object would invalidate the iterator.
    for (const auto& [key, value] : transfer.items())
        older.erase(key);
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(s, older, &log);
    EXPECT_FALSE(log.lossy()) << "keys that were never written are no fault of the file";
    EXPECT_EQ(s.transfer.reference, -1);
    EXPECT_EQ(s.transfer.response, -1);
    EXPECT_EQ(s.transfer.lines, 32768);
    EXPECT_EQ(s.transfer.window, WindowType::hanning);
    EXPECT_EQ(s.transfer.overlap, 50);
    EXPECT_EQ(s.transfer.avgMode, TransferAverageMode::Linear);
    EXPECT_EQ(s.transfer.avgNum, 20);
    EXPECT_EQ(s.transfer.estimator, TransferEstimator::H1);
    EXPECT_EQ(s.transfer.form, TransferForm::measured);
    EXPECT_EQ(s.transfer.responseDirection, 3);
    EXPECT_EQ(s.transfer.referenceDirection, 3);
    EXPECT_FALSE(s.transfer.magnitudeDecibels);
    EXPECT_EQ(s.transfer.excitation, TransferExcitation::random);
    EXPECT_EQ(s.transfer.hitThreshold, std::nullopt);
    EXPECT_EQ(s.transfer.preTrigger, -10.0);
    EXPECT_EQ(s.transfer.forceWidth, 5.0);
    EXPECT_EQ(s.transfer.forceTaper, 0.0);
    EXPECT_EQ(s.transfer.exponentialEnd, 0.01);
    EXPECT_EQ(s.transfer.hits, 5);
    EXPECT_FALSE(s.transfer.acceptAll);
    EXPECT_EQ(s.transfer.doubleHitFraction, 0.1);
    // Takes the values for the removed keys from new settings, and only for keys in transferKeys.
    // All others must be as the older file had them, so a change to an unrelated default does not
    // matter here.
    Json expected = older;
    const Json fresh = analysisSettingsToJson(AnalysisSettings());
    for (const auto& [key, value] : fresh.items())
        if (transfer.contains(key))
            expected[key] = value;
    EXPECT_EQ(analysisSettingsToJson(s), expected) << "every other key as it was";

    // The second read goes over settings that now hold the transfer defaults, so each value
    // checked below must have come from the file.
    readAnalysisSettingsJson(s, decodeJson(userFile()), &log);
    EXPECT_FALSE(log.lossy());
    EXPECT_EQ(s.transfer.reference, 1);
    EXPECT_EQ(s.transfer.lines, 65536);
    EXPECT_EQ(s.transfer.overlap, 75);
    EXPECT_EQ(s.transfer.avgMode, TransferAverageMode::Exp);
    EXPECT_EQ(s.transfer.form, TransferForm::mobility);
    EXPECT_EQ(s.transfer.responseDirection, -1);
    AnalysisSettings copy;
    copyAnalysisSettings(copy, s);
    // The form is mobility, index 2, and the frame length 65536. Neither is a default, so new
    // settings that the copy did not reach would fail here.
    EXPECT_EQ(analysisSettingsToJson(copy).at("tfForm"), Json(2)) << "a run's copy takes the transfer fields";
    EXPECT_EQ(analysisSettingsToJson(copy).at("tfLines"), Json(65536));
}

// A file written before the spectrogram view reads exactly as it did, the view taking its defaults; so does a
// null top.
TEST(AnalysisSettingsReading, AFileWithoutTheSpectrogramKeysReadsAsBefore)
{
    // All three keys are removed at once, since a file from before the view has none of them. One
    // that is present but bad is a case of ABadKeyKeepsItsDefaultAndEveryOtherKey.
    Json older = decodeJson(userFile());
    for (const char* key : {"specSpan", "specTop", "specRange"})
        older.erase(key);
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(s, older, &log);
    EXPECT_FALSE(log.lossy()) << "keys that were never written are no fault of the file";
    Json expected = decodeJson(userFile()); // the keys in the order they are written
    expected["specSpan"] = 10.0;
    expected["specTop"] = nullptr;
    expected["specRange"] = 80.0;
    EXPECT_EQ(analysisSettingsToJson(s), expected);

    Json nullTop = decodeJson(userFile());
    nullTop["specTop"] = nullptr;
    // Set to a number first, so that the null in the file must be seen to reset it to the
    // automatic top.
    s.spectrogramTop = 90.0;
    readAnalysisSettingsJson(s, nullTop, &log);
    EXPECT_FALSE(log.lossy());
    EXPECT_EQ(s.spectrogramTop, std::nullopt);
    // The span comes from the same file, which shows that a null top does not take the other view
    // keys back to their defaults.
    EXPECT_EQ(s.spectrogramSpan, 30.0);
}

// A file written before the meter's survey reads exactly as it did, the survey taking its defaults; a run's copy
// takes the keys as written.
TEST(AnalysisSettingsReading, AFileWithoutTheSurveyKeysReadsAsBefore)
{
    Json older = decodeJson(userFile());
    older.erase("slmInterval");
    older.erase("slmPercentiles");
    AnalysisSettings s;
    ReadLog log;
    readAnalysisSettingsJson(s, older, &log);
    EXPECT_FALSE(log.lossy()) << "keys that were never written are no fault of the file";
    EXPECT_EQ(s.slmInterval, 60);
    // The default list has three levels. The file's own list has five, the most that the reader
    // accepts.
    EXPECT_EQ(s.slmPercentiles, (std::vector<int>{10, 50, 90}));
    Json expected = decodeJson(userFile());
    expected["slmInterval"] = 60;
    expected["slmPercentiles"] = Json::array({10, 50, 90});
    EXPECT_EQ(analysisSettingsToJson(s), expected) << "every other key as it was";

    readAnalysisSettingsJson(s, decodeJson(userFile()), &log);
    EXPECT_FALSE(log.lossy());
    AnalysisSettings copy;
    copyAnalysisSettings(copy, s);
    EXPECT_EQ(copy.slmInterval, 600);
    // The order of the file is kept, with 1 after 95: the list is neither sorted on reading nor on
    // copying.
    EXPECT_EQ(copy.slmPercentiles, (std::vector<int>{5, 50, 95, 1, 99}));
    // An empty list is a valid value and must not be mistaken for a missing key, which would bring
    // back 10, 50 and 90.
    Json none = decodeJson(userFile());
    none["slmPercentiles"] = Json::array();
    readAnalysisSettingsJson(s, none, &log);
    EXPECT_FALSE(log.lossy()) << "no statistical level at all is a choice";
    EXPECT_TRUE(s.slmPercentiles.empty());
}

} // namespace
} // namespace sonvarex
