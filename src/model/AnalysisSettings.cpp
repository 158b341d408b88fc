/*
 * Saves the analysis settings as a flat JSON object and reads them back key by key, so one bad
 * entry does not cost the rest. Reading writes over an existing settings object: what is missing
 * or unreadable keeps its present value. Triggers are held by shared pointer, and the current
 * trigger and the recording conditions should point at the entries of the trigger list, which is
 * why reading ends by relinking them. The remaining functions copy settings between objects and
 * answer which values are shown and which bands are enabled.
 */
#include "model/AnalysisSettings.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

#include "model/BandTables.h"
#include "model/Console.h"
#include "model/NumberText.h"

namespace sonvarex {

namespace {

// JSON object keys are text, so the enum index is written as a decimal string: a value with index
// 2 that is hidden becomes "2": false. valueOfKey is the reverse, so the enum indexes are part of
// the file format and must not be renumbered.
template <class Value>
Json valueFlagsJson(const std::map<Value, bool>& flags)
{
    Json object = Json::object();
    for (const auto& [value, shown] : flags)
        object[std::to_string(enumIndex(value))] = shown;
    return object;
}

// Turns a key such as "12" back into the enum value with that index. The whole key has to be a
// number: for "12a" the parse yields 12 but stops before the "a", so stop differs from end and
// nothing is returned. An index without a matching value gives nothing as well.
template <class Value>
std::optional<Value> valueOfKey(std::string_view key)
{
    std::int64_t index = 0;
    const char* end = key.data() + key.size();
    const auto [stop, error] = std::from_chars(key.data(), end, index);
    if (key.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return enumFromIndex<Value>(index);
}

// Entries that are not a known value with a bool are passed over silently.
template <class Value>
void readValueFlags(std::map<Value, bool>& flags, const Json& value, std::string_view what)
{
    // The type check comes before clear(), so a value that is not an object leaves the old flags
    // standing. Once it passes, the map is replaced and not merged; a value the file does not
    // mention then has no entry, which the isValueShown and isReadoutShown functions treat as
    // shown.
    const Json& object = jsonObject(value, what);
    flags.clear();
    for (const auto& [key, shown] : object.items()) {
        const auto type = valueOfKey<Value>(key);
        if (type && shown.is_boolean())
            flags[*type] = shown.template get<bool>();
    }
}

// Writes just the x of a cursor. The other two members are not saved; readCursors fills them with
// an empty text and -1.
Json cursorsJson(const std::vector<ChartCursor>& cursors)
{
    Json array = Json::array();
    for (const auto& cursor : cursors)
        array.push_back(Json{{"x", cursor.x}});
    return array;
}

// A cursor that is not an object or whose x does not read is skipped (and noted); one without x is passed over.
void readCursors(std::vector<ChartCursor>& cursors, const Json& value, std::string_view what, ReadLog& log)
{
    // As with the flags, the list is cleared only after the value has proved to be an array.
    const Json& array = jsonArray(value, what);
    cursors.clear();
    for (std::size_t i = 0; i < array.size(); ++i) {
        const Json& element = array[i];
        // The name passed to the log is the key and the zero-based position, so a fault in the
        // third FFT cursor is noted under "fftCursors 2". Wrapping one element at a time lets the
        // cursors after a bad one still be read.
        readOrKeep(log, std::string(what) + " " + std::to_string(i), [&] {
            jsonObject(element, "cursor");
            if (hasKey(element, "x"))
                cursors.push_back(ChartCursor{readReal(element, "x"), "", -1});
        });
    }
}

// Only a "trigger" that is not an object, or a "type" that is not an integer, is a bad key; anything else wrong
// with it is said on the console and the current trigger stays.
void readCurrentTrigger(AnalysisSettings& settings, const Json& value)
{
    const Json& object = jsonObject(value, "trigger");
    if (!hasKey(object, "type"))
        return;
    // An index that names no TriggerType returns here and leaves the current trigger as it is.
    const auto kind = enumFromIndex<TriggerType>(readInt64(object, "type"));
    if (!kind)
        return;
    // The trigger built here serves only as a pattern for the search. What gets stored is the
    // matching entry of settings.triggers, so the current trigger shares its object with the list.
    // This is why the list has to be read first, and why a trigger without a match leaves the
    // present one in place.
    try {
        auto trigger = makeTrigger(*kind);
        if (*kind == TriggerType::slope)
            readSlopeTrigger(static_cast<SlopeTrigger&>(*trigger), object);
        if (auto found = findTrigger(settings.triggers, *trigger))
            settings.trigger = std::move(found);
    } catch (const std::exception& e) {
        consoleLine(std::string("analysis.json: current trigger not read: ") + e.what());
    }
}

// Past these a hand-edited file would only name an input no sensor has or wait for ever for its averages.
constexpr int maxTransferInputs = 64;
constexpr int maxTransferAverages = 100000;

// A frame length the FFT takes: a power of two from the page's shortest to the FFT's longest.
int readTransferLines(const Json& o)
{
    const int lines = readIntInRange(o, "tfLines", minTransferLines, maxLines);
    // A power of two has a single bit set, so subtracting 1 clears it and sets those below: 1024 &
    // 1023 is 0, while 1000 & 999 is 992 and is refused. Zero would pass this test too, so the
    // lower bound above must stay positive.
    if ((lines & (lines - 1)) != 0)
        throw JsonReadError(readCauseIn("tfLines", {"not a power of two", "不是 2 的幂"}));
    return lines;
}

int readTransferOverlap(const Json& o)
{
    // The range check refuses far-off numbers first; a number inside it that transferOverlaps does
    // not contain, such as 60, is refused by the search that follows.
    const int overlap = readIntInRange(o, "tfOverlap", 0, 75);
    if (std::find(std::begin(transferOverlaps), std::end(transferOverlaps), overlap) == std::end(transferOverlaps))
        throw JsonReadError(readCauseIn("tfOverlap", {"not 0, 50 or 75", "不是 0、50 或 75"}));
    return overlap;
}

int readSurveyInterval(const Json& o)
{
    const int seconds = readIntInRange(o, "slmInterval", 1, 3600);
    // Being between 1 and 3600 is not enough: the number must also be one of slmIntervals, so a
    // new interval has to be added to that table before a file may name it.
    if (std::find(std::begin(slmIntervals), std::end(slmIntervals), seconds) == std::end(slmIntervals))
        throw JsonReadError(readCauseIn("slmInterval", {"not an interval the meter offers", "不是声级计提供的间隔"}));
    return seconds;
}

// A list is taken whole or not at all: one bad entry would shift the columns of the log.
std::vector<int> readSurveyPercentiles(const Json& o)
{
    const Json& array = jsonArray(o.at("slmPercentiles"), "slmPercentiles");
    // The length is checked before any entry is read, so an overlong list fails at once.
    if (array.size() > maxSlmPercentiles)
        throw JsonReadError(readCauseIn("slmPercentiles", {"more than five levels", "超过五个统计声级"}));
    std::vector<int> percentiles;
    for (std::size_t i = 0; i < array.size(); ++i) {
        // readIntInRange looks a value up by key, so the bare array entry is wrapped in a one-key
        // object. Using the list's own key also makes the error name slmPercentiles.
        const Json entry{{"slmPercentiles", array[i]}};
        const int n = readIntInRange(entry, "slmPercentiles", 1, 99);
        // For [10, 50, 10] the third entry is found among those already taken and the whole list
        // is refused. The order of the file is kept otherwise; nothing is sorted.
        if (std::find(percentiles.begin(), percentiles.end(), n) != percentiles.end())
            throw JsonReadError(readCauseIn("slmPercentiles", {"a level named twice", "统计声级重复"}));
        percentiles.push_back(n);
    }
    return percentiles;
}

// Points a condition's trigger at the matching entry of the list. The condition may be null, which
// is what the casts in normalizeTriggers yield for a condition of another kind. The search result
// is stored as it comes, so a trigger without a match is not kept here, unlike the current
// trigger.
template <class Condition>
void relink(AnalysisSettings& settings, Condition* condition)
{
    if (condition && condition->trigger)
        condition->trigger = findTrigger(settings.triggers, *condition->trigger);
}

} // namespace

// Recording starts and stops by the user until something else is chosen. The current trigger
// shares the first built-in entry, so the built-in list must not be empty: front() on an empty
// container is undefined.
AnalysisSettings::AnalysisSettings()
    : recStartVib(newStartCondition(RecordStartConditionType::startByUser)),
      recStopVib(newStopCondition(RecordStopConditionType::stopByUser)),
      recStartAc(newStartCondition(RecordStartConditionType::startByUser)),
      recStopAc(newStopCondition(RecordStopConditionType::stopByUser))
{
    // Declared before the list, so set once the list exists.
    trigger = triggers.builtIn.front();
}

// Copies the measuring setup but not everything: the trigger list, the value and readout flags,
// the cursors and the spectrogram's span, top and range stay the target's own. A new member has to
// be added here by hand if it should travel with the copy. The trigger comes from copyTrigger and
// not from the target's list; normalizeTriggers can link it to a matching entry there.
void copyAnalysisSettings(AnalysisSettings& target, const AnalysisSettings& source)
{
    target.calLen = source.calLen;
    target.scopeLen = source.scopeLen;
    target.avgMode = source.avgMode;
    target.avgNum = source.avgNum;
    target.freq = source.freq;
    target.lines = source.lines;
    target.calcu = source.calcu;
    target.fftwin = source.fftwin;
    target.fftSpec = source.fftSpec;
    target.fftSpecUnit = source.fftSpecUnit;
    target.fftMaxBack = source.fftMaxBack;
    target.trigger = copyTrigger(source.trigger);
    target.cpbStart = source.cpbStart;
    target.cpbEnd = source.cpbEnd;
    target.cpbAvg = source.cpbAvg;
    target.cpbWeight = source.cpbWeight;
    target.cpbSpec = source.cpbSpec;
    target.calStableTime = source.calStableTime;
    target.calStableAmp = source.calStableAmp;
    target.calStableFreq = source.calStableFreq;
    target.fftCalHp = source.fftCalHp;
    target.cpbMode = source.cpbMode;
    // The conditions are copied through their pointers, so a null one must be tested before it is
    // dereferenced; it then makes the target's condition null too.
    target.recStartVib = source.recStartVib ? copyStartCondition(*source.recStartVib) : nullptr;
    target.recStopVib = source.recStopVib ? copyStopCondition(*source.recStopVib) : nullptr;
    target.recStartAc = source.recStartAc ? copyStartCondition(*source.recStartAc) : nullptr;
    target.recStopAc = source.recStopAc ? copyStopCondition(*source.recStopAc) : nullptr;
    target.valuePeakPeak = source.valuePeakPeak;
    target.transfer = source.transfer;
    target.slmInterval = source.slmInterval;
    target.slmPercentiles = source.slmPercentiles;
}

// Groups other than FFT all use the CPB flags. A value without an entry counts as shown, so an
// empty map shows everything and a value is hidden only by an explicit false.
bool isValueShown(const AnalysisSettings& settings, AnalyzerGroupType group, AnalysisValueType value)
{
    const auto& flags = group == AnalyzerGroupType::FFT ? settings.fftValues : settings.cpbValues;
    const auto it = flags.find(value);
    return it == flags.end() || it->second;
}

bool isReadoutShown(const AnalysisSettings& settings, SoundLevelReadout readout)
{
    const auto it = settings.slmValues.find(readout);
    return it == settings.slmValues.end() || it->second;
}

bool isReadoutShown(const AnalysisSettings& settings, SurveyReadout readout)
{
    const auto it = settings.slmSurveyValues.find(readout);
    return it == settings.slmSurveyValues.end() || it->second;
}

// Offers the labels of the current CPB mode from "8" to the end of the table. If the table had no
// "8", the search would stop at its end and the result would be empty.
std::vector<std::string> selectableBandLabels(const AnalysisSettings& settings)
{
    const auto& labels = cpbBandLabels(settings.cpbMode);
    const auto first = std::find(labels.begin(), labels.end(), "8");
    return {first, labels.end()};
}

// Turns the chosen first and last band labels into the frequencies between them, both ends
// included. With labels 8, 16, 31.5 and 63, a start of "16" and an end of "63" give three
// frequencies.
std::vector<double> enabledBandFrequencies(const AnalysisSettings& settings)
{
    const auto labels = selectableBandLabels(settings);
    const auto first = std::find(labels.begin(), labels.end(), settings.cpbStart);
    const auto last = std::find(labels.begin(), labels.end(), settings.cpbEnd);
    std::vector<double> frequencies;
    // The labels come from the file as plain text and may not belong to the current mode. An
    // unknown label or an end before the start gives an empty list. This test also keeps the loop
    // below valid, since it reads the element at last.
    if (first == labels.end() || last == labels.end() || last < first)
        return frequencies;
    for (auto it = first; it <= last; ++it)
        frequencies.push_back(parseBandFrequency(*it));
    return frequencies;
}

// Makes equal triggers one object again, so that the current trigger and the conditions refer to
// the list's own entries. It has to run after the list or any of these pointers has been replaced.
void normalizeTriggers(AnalysisSettings& settings)
{
    if (settings.trigger) {
        auto found = findTrigger(settings.triggers, *settings.trigger);
        // A current trigger that the list does not contain is kept, so this step never leaves the
        // settings without one they had.
        if (found && found != settings.trigger)
            settings.trigger = std::move(found);
    }
    // The cast gives null for a condition that does not start or stop on a trigger, and relink
    // passes over null.
    relink(settings, dynamic_cast<TriggerStartCondition*>(settings.recStartVib.get()));
    relink(settings, dynamic_cast<TriggerStopCondition*>(settings.recStopVib.get()));
    relink(settings, dynamic_cast<TriggerStartCondition*>(settings.recStartAc.get()));
    relink(settings, dynamic_cast<TriggerStopCondition*>(settings.recStopAc.get()));
}

// The keys must match those in readAnalysisSettingsJson letter for letter. Several differ from the
// member names, such as "specSpan" for spectrogramSpan and the "tf" keys for the transfer
// settings, so renaming a member must leave its key alone or saved files lose that setting.
Json analysisSettingsToJson(const AnalysisSettings& s)
{
    Json o;
    o["calLen"] = s.calLen;
    o["scopeLen"] = s.scopeLen;
    o["avgMode"] = indexJson(s.avgMode);
    o["avgNum"] = s.avgNum;
    o["freq"] = s.freq;
    o["lines"] = s.lines;
    o["calcu"] = indexJson(s.calcu);
    o["fftwin"] = indexJson(s.fftwin);
    o["fftSpec"] = indexJson(s.fftSpec);
    o["fftSpecUnit"] = indexJson(s.fftSpecUnit);
    o["fftMaxBack"] = s.fftMaxBack;
    o["triggers"] = triggerListToJson(s.triggers);
    o["trigger"] = s.trigger ? triggerToJson(*s.trigger) : Json(nullptr);
    o["cpbStart"] = s.cpbStart;
    o["cpbEnd"] = s.cpbEnd;
    o["cpbAvg"] = indexJson(s.cpbAvg);
    o["cpbWeight"] = indexJson(s.cpbWeight);
    o["cpbSpec"] = indexJson(s.cpbSpec);
    o["fftValues"] = valueFlagsJson(s.fftValues);
    o["cpbValues"] = valueFlagsJson(s.cpbValues);
    o["slmValues"] = valueFlagsJson(s.slmValues);
    o["fftCursors"] = cursorsJson(s.fftCursors);
    o["cpbCursors"] = cursorsJson(s.cpbCursors);
    o["calStableTime"] = s.calStableTime;
    o["calStableFreq"] = s.calStableFreq;
    o["calStableAmp"] = s.calStableAmp;
    o["fftCalHp"] = indexJson(s.fftCalHp);
    o["cpbMode"] = indexJson(s.cpbMode);
    // Both helpers write a missing condition as null, so the key is present either way.
    const auto start = [](const RecordStartConditionPtr& c) { return c ? startConditionToJson(*c) : Json(nullptr); };
    const auto stop = [](const RecordStopConditionPtr& c) { return c ? stopConditionToJson(*c) : Json(nullptr); };
    o["recStartVib"] = start(s.recStartVib);
    o["recStopVib"] = stop(s.recStopVib);
    o["recStartAc"] = start(s.recStartAc);
    o["recStopAc"] = stop(s.recStopAc);
    o["valuePeakPeak"] = s.valuePeakPeak;
    o["specSpan"] = s.spectrogramSpan;
    // An empty optional is written as null instead of being left out: reading a missing key keeps
    // the present value, while null sets the automatic top again.
    o["specTop"] = s.spectrogramTop ? Json(*s.spectrogramTop) : Json(nullptr);
    o["specRange"] = s.spectrogramRange;
    o["slmInterval"] = s.slmInterval;
    o["slmPercentiles"] = s.slmPercentiles;
    o["slmSurveyValues"] = valueFlagsJson(s.slmSurveyValues);
    const TransferSettings& t = s.transfer;
    o["tfReference"] = t.reference;
    o["tfResponse"] = t.response;
    o["tfLines"] = t.lines;
    o["tfWindow"] = indexJson(t.window);
    o["tfOverlap"] = t.overlap;
    o["tfAvgMode"] = indexJson(t.avgMode);
    o["tfAvgNum"] = t.avgNum;
    o["tfEstimator"] = indexJson(t.estimator);
    o["tfForm"] = indexJson(t.form);
    o["tfResponseDir"] = t.responseDirection;
    o["tfReferenceDir"] = t.referenceDirection;
    o["tfMagDb"] = t.magnitudeDecibels;
    o["tfExcitation"] = indexJson(t.excitation);
    o["tfHitThreshold"] = t.hitThreshold ? Json(*t.hitThreshold) : Json(nullptr);
    o["tfPreTrigger"] = t.preTrigger;
    o["tfForceWidth"] = t.forceWidth;
    o["tfForceTaper"] = t.forceTaper;
    o["tfExpEnd"] = t.exponentialEnd;
    o["tfHits"] = t.hits;
    o["tfAcceptAll"] = t.acceptAll;
    o["tfDoubleHit"] = t.doubleHitFraction;
    return o;
}

// Lays the file over s one key at a time. A step assigns only after its reader has returned, so a
// reader that throws leaves that setting unchanged, and the fault goes to the log while the next
// key is read. To add a setting, use an optional step, since older files will not have its key.
void readAnalysisSettingsJson(AnalysisSettings& s, const Json& o, ReadLog* log)
{
    // This check stands outside the guarded steps, so a document that is not an object fails the
    // whole call before any setting is touched.
    jsonObject(o, "analysis.json");
    ReadLog unlogged;
    ReadLog& skipped = log ? *log : unlogged;
    // The first eleven keys have always been written: a missing one is a fault of the file, noted as a bad one.
    const auto required = [&](auto step) { readOrKeep(skipped, "", step); };
    // Tests for the key before entering the guarded step, so an absent key is not noted as a
    // fault.
    const auto optional = [&](std::string_view key, auto step) {
        if (hasKey(o, key))
            readOrKeep(skipped, "", step);
    };
    required([&] { s.calLen = readBoundedReal(o, "calLen", maxCalLen, skipped); });
    required([&] { s.scopeLen = readBoundedReal(o, "scopeLen", maxScopeLen, skipped); });
    required([&] { s.avgMode = readIndex<AverageMode>(o, "avgMode"); });
    // An average needs at least one spectrum, so 0 is refused here, whereas freq below may be 0.
    required([&] { s.avgNum = readIntInRange(o, "avgNum", 1, std::numeric_limits<int>::max()); });
    required([&] { s.freq = readIntInRange(o, "freq", 0, std::numeric_limits<int>::max()); });
    required([&] { s.lines = readBoundedInt(o, "lines", 0, maxLines, skipped); });
    required([&] { s.calcu = readIndex<CalculusType>(o, "calcu"); });
    required([&] { s.fftwin = readIndex<WindowType>(o, "fftwin"); });
    required([&] { s.fftSpec = readIndex<SpectrumType>(o, "fftSpec"); });
    required([&] { s.fftSpecUnit = readIndex<SpectrumUnit>(o, "fftSpecUnit"); });
    required([&] { s.fftMaxBack = readBoundedReal(o, "fftMaxBack", maxFftMaxBack, skipped); });

    // The list has to be read before "trigger", because readCurrentTrigger searches it for the
    // entry to select. With the two swapped, the search would run over the old list.
    optional("triggers", [&] { readTriggerList(s.triggers, o.at("triggers"), &skipped); });
    optional("trigger", [&] { readCurrentTrigger(s, o.at("trigger")); });

    // The two band labels are taken as any text, without a look at the band table.
    // enabledBandFrequencies deals with a label the mode does not have.
    optional("cpbStart", [&] { s.cpbStart = readText(o, "cpbStart"); });
    optional("cpbEnd", [&] { s.cpbEnd = readText(o, "cpbEnd"); });
    optional("cpbAvg", [&] { s.cpbAvg = readIndex<CPBAverageMode>(o, "cpbAvg"); });
    optional("cpbWeight", [&] { s.cpbWeight = readIndex<AcousticWeightingMode>(o, "cpbWeight"); });
    optional("cpbSpec", [&] { s.cpbSpec = readIndex<SpectrumUnit>(o, "cpbSpec"); });

    optional("fftValues", [&] { readValueFlags(s.fftValues, o.at("fftValues"), "fftValues"); });
    optional("cpbValues", [&] { readValueFlags(s.cpbValues, o.at("cpbValues"), "cpbValues"); });
    optional("slmValues", [&] { readValueFlags(s.slmValues, o.at("slmValues"), "slmValues"); });
    optional("fftCursors", [&] { readCursors(s.fftCursors, o.at("fftCursors"), "fftCursors", skipped); });
    optional("cpbCursors", [&] { readCursors(s.cpbCursors, o.at("cpbCursors"), "cpbCursors", skipped); });

    optional("calStableTime", [&] { s.calStableTime = readPositiveReal(o, "calStableTime"); });
    optional("calStableFreq", [&] { s.calStableFreq = readReal(o, "calStableFreq"); });
    optional("calStableAmp", [&] { s.calStableAmp = readReal(o, "calStableAmp"); });
    optional("fftCalHp", [&] { s.fftCalHp = readIndex<HighPassFilter>(o, "fftCalHp"); });
    optional("cpbMode", [&] { s.cpbMode = readIndex<CPBMode>(o, "cpbMode"); });

    // A condition is replaced only once it could be made; its own bad fields keep their defaults.
    const auto condition = [&](const char* key, auto& target, auto read) {
        // Faults inside a condition are collected in a log of their own and then passed on under
        // the condition's key, so the reader can tell which of the four they belong to. If read
        // throws, neither the assignment nor skipAll is reached and the old condition stays.
        optional(key, [&] {
            ReadLog fields;
            target = read(o.at(key), fields);
            skipped.skipAll(fields, key);
        });
    };
    condition("recStartVib", s.recStartVib, readStartCondition);
    condition("recStopVib", s.recStopVib, readStopCondition);
    condition("recStartAc", s.recStartAc, readStartCondition);
    condition("recStopAc", s.recStopAc, readStopCondition);

    optional("valuePeakPeak", [&] { s.valuePeakPeak = readBool(o, "valuePeakPeak"); });
    optional("specSpan", [&] { s.spectrogramSpan = readBoundedReal(o, "specSpan", maxSpectrogramSpan, skipped); });
    // Null is the automatic top.
    optional("specTop", [&] {
        s.spectrogramTop = o.at("specTop").is_null() ? std::nullopt : std::optional(readReal(o, "specTop"));
    });
    optional("specRange",
             [&] { s.spectrogramRange = readBoundedReal(o, "specRange", maxSpectrogramRange, skipped); });

    TransferSettings& t = s.transfer;
    // With 64 inputs the highest index is 63, so both channels accept -1 to 63.
    optional("tfReference", [&] { t.reference = readIntInRange(o, "tfReference", -1, maxTransferInputs - 1); });
    optional("tfResponse", [&] { t.response = readIntInRange(o, "tfResponse", -1, maxTransferInputs - 1); });
    optional("tfLines", [&] { t.lines = readTransferLines(o); });
    optional("tfWindow", [&] { t.window = readIndex<WindowType>(o, "tfWindow"); });
    optional("tfOverlap", [&] { t.overlap = readTransferOverlap(o); });
    optional("tfAvgMode", [&] { t.avgMode = readIndex<TransferAverageMode>(o, "tfAvgMode"); });
    optional("tfAvgNum", [&] { t.avgNum = readIntInRange(o, "tfAvgNum", 1, maxTransferAverages); });
    optional("tfEstimator", [&] { t.estimator = readIndex<TransferEstimator>(o, "tfEstimator"); });
    optional("tfForm", [&] { t.form = readIndex<TransferForm>(o, "tfForm"); });
    optional("tfResponseDir", [&] { t.responseDirection = readIntInRange(o, "tfResponseDir", -3, 3); });
    optional("tfReferenceDir", [&] { t.referenceDirection = readIntInRange(o, "tfReferenceDir", -3, 3); });
    optional("tfMagDb", [&] { t.magnitudeDecibels = readBool(o, "tfMagDb"); });
    optional("tfExcitation", [&] { t.excitation = readIndex<TransferExcitation>(o, "tfExcitation"); });
    // Null is a tenth of the reference's full scale.
    optional("tfHitThreshold", [&] {
        t.hitThreshold = o.at("tfHitThreshold").is_null() ? std::nullopt
                                                           : std::optional(readPositiveReal(o, "tfHitThreshold"));
    });
    // The pre-trigger is stored as zero or a negative number, hence the upper limit of 0 and the
    // negated maximum as the lower one.
    optional("tfPreTrigger", [&] { t.preTrigger = readRealInRange(o, "tfPreTrigger", -maxPreTrigger, 0.0); });
    optional("tfForceWidth", [&] { t.forceWidth = readPositiveReal(o, "tfForceWidth", maxForceWidth); });
    optional("tfForceTaper", [&] { t.forceTaper = readRealInRange(o, "tfForceTaper", 0.0, 1.0); });
    optional("tfExpEnd", [&] { t.exponentialEnd = readPositiveReal(o, "tfExpEnd", 1.0); });
    optional("tfHits", [&] { t.hits = readIntInRange(o, "tfHits", 1, maxHits); });
    optional("tfAcceptAll", [&] { t.acceptAll = readBool(o, "tfAcceptAll"); });
    optional("tfDoubleHit", [&] { t.doubleHitFraction = readPositiveReal(o, "tfDoubleHit", 1.0); });
    // Both survey readers build and check their result before returning it, so a refused interval
    // or list leaves the present one whole.
    optional("slmInterval", [&] { s.slmInterval = readSurveyInterval(o); });
    optional("slmPercentiles", [&] { s.slmPercentiles = readSurveyPercentiles(o); });
    optional("slmSurveyValues",
             [&] { readValueFlags(s.slmSurveyValues, o.at("slmSurveyValues"), "slmSurveyValues"); });

    // This comes last because the steps above may have replaced the list, the current trigger and
    // the conditions, and the conditions' triggers have not been matched with the list until now.
    normalizeTriggers(s);
}

} // namespace sonvarex
