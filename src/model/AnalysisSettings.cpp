#include "model/AnalysisSettings.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "model/BandTables.h"
#include "model/Console.h"
#include "model/NumberText.h"

namespace sonvarex {

namespace {

Json valueFlagsJson(const std::map<AnalysisValueType, bool>& flags)
{
    Json object = Json::object();
    for (const auto& [value, shown] : flags)
        object[std::to_string(enumIndex(value))] = shown;
    return object;
}

std::optional<AnalysisValueType> valueTypeOfKey(std::string_view key)
{
    std::int64_t index = 0;
    const char* end = key.data() + key.size();
    const auto [stop, error] = std::from_chars(key.data(), end, index);
    if (key.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return enumFromIndex<AnalysisValueType>(index);
}

// Entries that are not a known value with a bool are passed over silently.
void readValueFlags(std::map<AnalysisValueType, bool>& flags, const Json& value, std::string_view what)
{
    const Json& object = jsonObject(value, what);
    flags.clear();
    for (const auto& [key, shown] : object.items()) {
        const auto type = valueTypeOfKey(key);
        if (type && shown.is_boolean())
            flags[*type] = shown.get<bool>();
    }
}

Json cursorsJson(const std::vector<ChartCursor>& cursors)
{
    Json array = Json::array();
    for (const auto& cursor : cursors)
        array.push_back(Json{{"x", cursor.x}});
    return array;
}

void readCursors(std::vector<ChartCursor>& cursors, const Json& value, std::string_view what)
{
    const Json& array = jsonArray(value, what);
    cursors.clear();
    for (const auto& element : array) {
        jsonObject(element, what);
        if (hasKey(element, "x"))
            cursors.push_back(ChartCursor{readReal(element, "x"), "", -1});
    }
}

// Step 4 of the reading: only a "trigger" that is not an object, or a "type" that is not an integer,
// fails the whole reading; anything else wrong with it is logged and the current trigger stays.
void readCurrentTrigger(AnalysisSettings& settings, const Json& value)
{
    const Json& object = jsonObject(value, "trigger");
    if (!hasKey(object, "type"))
        return;
    const auto kind = enumFromIndex<TriggerType>(readInt64(object, "type"));
    if (!kind)
        return;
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

template <class Condition>
void relink(AnalysisSettings& settings, Condition* condition)
{
    if (condition && condition->trigger)
        condition->trigger = findTrigger(settings.triggers, *condition->trigger);
}

} // namespace

AnalysisSettings::AnalysisSettings()
    : recStartVib(newStartCondition(RecordStartConditionType::startByUser)),
      recStopVib(newStopCondition(RecordStopConditionType::stopByUser)),
      recStartAc(newStartCondition(RecordStartConditionType::startByUser)),
      recStopAc(newStopCondition(RecordStopConditionType::stopByUser))
{
    // Declared before the list, so set once the list exists.
    trigger = triggers.builtIn.front();
}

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
    target.recStartVib = source.recStartVib ? copyStartCondition(*source.recStartVib) : nullptr;
    target.recStopVib = source.recStopVib ? copyStopCondition(*source.recStopVib) : nullptr;
    target.recStartAc = source.recStartAc ? copyStartCondition(*source.recStartAc) : nullptr;
    target.recStopAc = source.recStopAc ? copyStopCondition(*source.recStopAc) : nullptr;
    target.valuePeakPeak = source.valuePeakPeak;
}

bool isValueShown(const AnalysisSettings& settings, AnalyzerGroupType group, AnalysisValueType value)
{
    const auto& flags = group == AnalyzerGroupType::FFT ? settings.fftValues : settings.cpbValues;
    const auto it = flags.find(value);
    return it == flags.end() || it->second;
}

std::vector<std::string> selectableBandLabels(const AnalysisSettings& settings)
{
    const auto& labels = cpbBandLabels(settings.cpbMode);
    const auto first = std::find(labels.begin(), labels.end(), "8");
    return {first, labels.end()};
}

std::vector<double> enabledBandFrequencies(const AnalysisSettings& settings)
{
    const auto labels = selectableBandLabels(settings);
    const auto first = std::find(labels.begin(), labels.end(), settings.cpbStart);
    const auto last = std::find(labels.begin(), labels.end(), settings.cpbEnd);
    std::vector<double> frequencies;
    if (first == labels.end() || last == labels.end() || last < first)
        return frequencies;
    for (auto it = first; it <= last; ++it)
        frequencies.push_back(parseBandFrequency(*it));
    return frequencies;
}

void normalizeTriggers(AnalysisSettings& settings)
{
    if (settings.trigger) {
        auto found = findTrigger(settings.triggers, *settings.trigger);
        if (found && found != settings.trigger)
            settings.trigger = std::move(found);
    }
    relink(settings, dynamic_cast<TriggerStartCondition*>(settings.recStartVib.get()));
    relink(settings, dynamic_cast<TriggerStopCondition*>(settings.recStopVib.get()));
    relink(settings, dynamic_cast<TriggerStartCondition*>(settings.recStartAc.get()));
    relink(settings, dynamic_cast<TriggerStopCondition*>(settings.recStopAc.get()));
}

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
    o["fftCursors"] = cursorsJson(s.fftCursors);
    o["cpbCursors"] = cursorsJson(s.cpbCursors);
    o["calStableTime"] = s.calStableTime;
    o["calStableFreq"] = s.calStableFreq;
    o["calStableAmp"] = s.calStableAmp;
    o["fftCalHp"] = indexJson(s.fftCalHp);
    o["cpbMode"] = indexJson(s.cpbMode);
    const auto start = [](const RecordStartConditionPtr& c) { return c ? startConditionToJson(*c) : Json(nullptr); };
    const auto stop = [](const RecordStopConditionPtr& c) { return c ? stopConditionToJson(*c) : Json(nullptr); };
    o["recStartVib"] = start(s.recStartVib);
    o["recStopVib"] = stop(s.recStopVib);
    o["recStartAc"] = start(s.recStartAc);
    o["recStopAc"] = stop(s.recStopAc);
    o["valuePeakPeak"] = s.valuePeakPeak;
    return o;
}

void readAnalysisSettingsJson(AnalysisSettings& s, const Json& o, ReadLog* log)
{
    jsonObject(o, "analysis.json");
    s.calLen = readPositiveReal(o, "calLen", maxCalLen);
    s.scopeLen = readPositiveReal(o, "scopeLen", maxScopeLen);
    s.avgMode = readIndex<AverageMode>(o, "avgMode");
    s.avgNum = readIntInRange(o, "avgNum", 1, std::numeric_limits<int>::max());
    s.freq = readIntInRange(o, "freq", 0, std::numeric_limits<int>::max());
    s.lines = readIntInRange(o, "lines", 0, maxLines);
    s.calcu = readIndex<CalculusType>(o, "calcu");
    s.fftwin = readIndex<WindowType>(o, "fftwin");
    s.fftSpec = readIndex<SpectrumType>(o, "fftSpec");
    s.fftSpecUnit = readIndex<SpectrumUnit>(o, "fftSpecUnit");
    s.fftMaxBack = readPositiveReal(o, "fftMaxBack", maxFftMaxBack);

    if (hasKey(o, "triggers"))
        readTriggerList(s.triggers, o.at("triggers"), log);
    if (hasKey(o, "trigger"))
        readCurrentTrigger(s, o.at("trigger"));

    if (hasKey(o, "cpbStart"))
        s.cpbStart = readText(o, "cpbStart");
    if (hasKey(o, "cpbEnd"))
        s.cpbEnd = readText(o, "cpbEnd");
    if (hasKey(o, "cpbAvg"))
        s.cpbAvg = readIndex<CPBAverageMode>(o, "cpbAvg");
    if (hasKey(o, "cpbWeight"))
        s.cpbWeight = readIndex<AcousticWeightingMode>(o, "cpbWeight");
    if (hasKey(o, "cpbSpec"))
        s.cpbSpec = readIndex<SpectrumUnit>(o, "cpbSpec");

    if (hasKey(o, "fftValues"))
        readValueFlags(s.fftValues, o.at("fftValues"), "fftValues");
    if (hasKey(o, "cpbValues"))
        readValueFlags(s.cpbValues, o.at("cpbValues"), "cpbValues");
    if (hasKey(o, "fftCursors"))
        readCursors(s.fftCursors, o.at("fftCursors"), "fftCursors");
    if (hasKey(o, "cpbCursors"))
        readCursors(s.cpbCursors, o.at("cpbCursors"), "cpbCursors");

    if (hasKey(o, "calStableTime"))
        s.calStableTime = readPositiveReal(o, "calStableTime");
    if (hasKey(o, "calStableFreq"))
        s.calStableFreq = readReal(o, "calStableFreq");
    if (hasKey(o, "calStableAmp"))
        s.calStableAmp = readReal(o, "calStableAmp");
    if (hasKey(o, "fftCalHp"))
        s.fftCalHp = readIndex<HighPassFilter>(o, "fftCalHp");
    if (hasKey(o, "cpbMode"))
        s.cpbMode = readIndex<CPBMode>(o, "cpbMode");

    if (hasKey(o, "recStartVib"))
        s.recStartVib = readStartCondition(o.at("recStartVib"));
    if (hasKey(o, "recStopVib"))
        s.recStopVib = readStopCondition(o.at("recStopVib"));
    if (hasKey(o, "recStartAc"))
        s.recStartAc = readStartCondition(o.at("recStartAc"));
    if (hasKey(o, "recStopAc"))
        s.recStopAc = readStopCondition(o.at("recStopAc"));

    if (hasKey(o, "valuePeakPeak"))
        s.valuePeakPeak = readBool(o, "valuePeakPeak");

    normalizeTriggers(s);
}

} // namespace sonvarex
