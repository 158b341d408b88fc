/*
 * Holds the application's settings in one shared object, created on first use, and carries them to
 * and from JSON. Loading goes through getPreferences, which has readPreferences decode the file
 * and readJson fill the fields one by one, so a bad entry costs only itself. Saving goes the other
 * way: a PreferencesEdit copies the shared store, the caller changes the copy, and commit writes
 * it through savePreferences before the shared store takes it over. The store's damagedFile guard
 * travels along both paths, so that a file not read whole is kept before a rewrite replaces it.
 */
#include "storage/PreferencesStore.h"

#include <algorithm>
#include <memory>

#include "model/Console.h"
#include "model/NumberText.h"
#include "model/SampleRates.h"
#include "storage/DataFolder.h"

namespace sonvarex {

namespace {

// A function-local static, so the pointer exists from the first call on, whichever function asks
// first. It stays null until getPreferences fills it, and becomes null again after a reset.
std::unique_ptr<PreferencesStore>& sharedStore()
{
    static std::unique_ptr<PreferencesStore> store;
    return store;
}

Json levelReferenceJson(const LevelReference& reference)
{
    return Json{{"v", reference.v}, {"u", reference.u}};
}

// Raises before the caller's assignment takes place, so a rejected entry leaves the previous value
// and unit together. The test is written as a negated comparison so that NaN fails it too, along
// with 0 and negative values.
LevelReference readLevelReference(const Json& levelRefs, std::string_view key)
{
    const Json& object = requireKey(levelRefs, key);
    LevelReference reference{readReal(object, "v"), readText(object, "u")};
    // Levels divide by the reference and take its logarithm.
    if (!(reference.v > 0))
        throw JsonReadError(readCauseIn(key, {"the reference must be above 0", "参考值必须大于 0"}));
    return reference;
}

Json axisJson(const AxisSettings& axis)
{
    Json object{{"min", axis.min}, {"max", axis.max}, {"mode", indexJson(axis.mode)}, {"auto", axis.autoScale}};
    if (!axis.quantity.empty())
        object["quantity"] = axis.quantity;
    return object;
}

void readAxis(AxisSettings& axis, const Json& object, ReadLog& log, std::string_view where)
{
    jsonObject(object, where);
    const auto field = [&](auto step) { readOrKeep(log, where, step); };
    field([&] { axis.min = readReal(object, "min"); });
    field([&] { axis.max = readReal(object, "max"); });
    field([&] { axis.mode = readIndex<AxisMode>(object, "mode"); });
    field([&] { axis.autoScale = readBool(object, "auto"); });
    // axisJson leaves the key out for an empty quantity, so a missing key has to mean empty here
    // and not the quantity the axis had before. The other fields keep their value when they cannot
    // be read.
    axis.quantity.clear();
    if (hasKey(object, "quantity"))
        field([&] { axis.quantity = readText(object, "quantity"); });
}

} // namespace

std::string PreferencesStore::formatValue(double x) const
{
    return formatReal(numberFormat, x);
}

std::string PreferencesStore::displayUnitFor(std::string_view quantity) const
{
    if (quantity == "acceleration")
        return unitShown.acc;
    if (quantity == "velocity")
        return unitShown.vel;
    if (quantity == "displacement")
        return unitShown.dis;
    if (quantity == "pressure")
        return unitShown.pre;
    if (quantity == "force")
        return unitShown.force;
    if (quantity == "voltage")
        return unitShown.volt;
    return "";
}

// The only place that sets both fields, which must change together: 6 gives "%.6G". The range is
// not checked here; readJson checks it before calling.
void PreferencesStore::setDigits(int value)
{
    digits = value;
    numberFormat = "%." + std::to_string(value) + "G";
}

Json PreferencesStore::toJson() const
{
    // Every stored setting must be listed here and in readJson. PreferencesEdit::commit also
    // compares these objects to detect a change, so a field left out is neither saved nor noticed
    // as edited. numberFormat is left out because setDigits rebuilds it from digits.
    Json object;
    object["levelRefs"] = Json{{"acc", levelReferenceJson(levelRefs.acc)},
                               {"vel", levelReferenceJson(levelRefs.vel)},
                               {"dis", levelReferenceJson(levelRefs.dis)},
                               {"pre", levelReferenceJson(levelRefs.pre)}};
    object["digits"] = digits;
    object["unitShown"] = Json{{"acc", unitShown.acc}, {"vel", unitShown.vel},     {"dis", unitShown.dis},
                               {"force", unitShown.force}, {"pre", unitShown.pre}, {"volt", unitShown.volt}};
    object["defSampleFreq"] = defSampleFreq;
    object["defSampleFormat"] = indexJson(defSampleFormat);
    object["showChsSeparately"] = showChsSeparately;
    object["wakelock"] = wakelock;
    object["firstRun"] = firstRun;
    object["fftAxisX"] = axisJson(fftAxisX);
    object["fftAxisY"] = axisJson(fftAxisY);
    object["showValuesSmall"] = showValuesSmall;
    object["supportReported"] = supportReported;
    object["wavExportFormat"] = wavExportFormat;
    return object;
}

void PreferencesStore::readJson(const Json& object, ReadLog* log)
{
    jsonObject(object, "preference.json");
    ReadLog unlogged;
    // Callers without a log still need somewhere for the skipped entries to go, so the steps below
    // can log unconditionally.
    ReadLog& skipped = log ? *log : unlogged;
    // A key that is absent keeps the field's value without a log entry, so a file lacking some
    // keys does not count as damaged.
    const auto optional = [&](std::string_view key, auto step) {
        if (hasKey(object, key))
            readOrKeep(skipped, "", step);
    };
    optional("levelRefs", [&] {
        const Json& refs = jsonObject(object.at("levelRefs"), "levelRefs");
        // Each reference on its own, its value and unit together: a value is only meant in its unit.
        const auto reference = [&](const char* key, LevelReference& kept) {
            readOrKeep(skipped, "levelRefs", [&] { kept = readLevelReference(refs, key); });
        };
        reference("acc", levelRefs.acc);
        reference("vel", levelRefs.vel);
        reference("dis", levelRefs.dis);
        reference("pre", levelRefs.pre);
    });
    // Unlike the other keys, missing digits go back to the default 4 even on a store that held
    // another number. A stored 9 is above maxDigits, so it is logged and the current digits and
    // format stay.
    if (hasKey(object, "digits"))
        readOrKeep(skipped, "", [&] { setDigits(readIntInRange(object, "digits", minDigits, maxDigits)); });
    else
        setDigits(defaultDigits);
    optional("unitShown", [&] {
        const Json& units = jsonObject(object.at("unitShown"), "unitShown");
        const auto unit = [&](const char* key, std::string& shown) {
            readOrKeep(skipped, "unitShown", [&] { shown = readText(units, key); });
        };
        unit("acc", unitShown.acc);
        unit("vel", unitShown.vel);
        unit("dis", unitShown.dis);
        unit("force", unitShown.force);
        unit("pre", unitShown.pre);
        // Pressure samples are shown in a linear unit: decibels give no number for a negative pressure.
        if (unitShown.pre == "dB")
            unitShown.pre = "Pa";
        // Only this unit is looked up before it is read, so its absence is not treated as a loss.
        if (hasKey(units, "volt"))
            unit("volt", unitShown.volt);
    });
    optional("defSampleFreq", [&] {
        // A whole number that is not a supported rate is swapped for the first one in the list
        // without a log entry, so it does not mark the file damaged.
        const int rate = readInt(object, "defSampleFreq");
        const bool supported = std::find(supportedSampleRates.begin(), supportedSampleRates.end(), rate)
                               != supportedSampleRates.end();
        defSampleFreq = supported ? rate : supportedSampleRates.front();
    });
    optional("defSampleFormat", [&] { defSampleFormat = readIndex<SampleFormat>(object, "defSampleFormat"); });
    optional("showChsSeparately", [&] { showChsSeparately = readBool(object, "showChsSeparately"); });
    optional("wakelock", [&] { wakelock = readBool(object, "wakelock"); });
    optional("firstRun", [&] { firstRun = readBool(object, "firstRun"); });
    optional("fftAxisX", [&] { readAxis(fftAxisX, object.at("fftAxisX"), skipped, "fftAxisX"); });
    optional("fftAxisY", [&] { readAxis(fftAxisY, object.at("fftAxisY"), skipped, "fftAxisY"); });
    optional("showValuesSmall", [&] { showValuesSmall = readBool(object, "showValuesSmall"); });
    optional("supportReported", [&] { supportReported = readBool(object, "supportReported"); });
    optional("wavExportFormat", [&] { wavExportFormat = readText(object, "wavExportFormat"); });
}

PreferencesStore& getPreferences()
{
    auto& store = sharedStore();
    if (!store)
        store = std::make_unique<PreferencesStore>();
    // Once per start: a folder that cannot be reached is not asked again at every use (a chart asks many
    // times a second). Its file, should it turn up, is kept before a save replaces it.
    if (!store->loaded) {
        store->loaded = true;
        if (!readPreferences(*store))
            store->damagedFile.markDamaged();
    }
    return *store;
}

// References handed out by getPreferences earlier are invalid after this.
void resetSharedPreferences()
{
    sharedStore().reset();
}

bool readPreferences(PreferencesStore& store)
{
    std::filesystem::path path;
    try {
        path = preferencesPath();
    } catch (const std::exception& e) {
        consoleLine(std::string("preference.json not read: ") + e.what());
        return false;
    }
    std::error_code ec;
    // With no file yet the store's defaults stand; the result is true because the folder itself
    // was reached.
    if (!std::filesystem::exists(path, ec))
        return true;
    ReadLog log;
    try {
        store.readJson(decodeJson(readTextFile(path)), &log);
    } catch (const std::exception& e) {
        // Still true: the guard now records the failure, and false is reserved for an unreachable
        // folder, where getPreferences has to set the mark itself.
        store.damagedFile.readFailed(path, "preference.json", "not read", e);
        return true;
    }
    if (log.lossy())
        store.damagedFile.readInPart(path, log, "preference.json");
    else
        store.damagedFile.readWhole();
    return true;
}

WriteOutcome savePreferences(PreferencesStore& store)
{
    return rewriteJsonFile(preferencesPath(), store.toJson(), store.damagedFile);
}

// candidate_ is declared before written in the class and so is built first; swapping the two
// members would make toJson run on an unbuilt copy.
PreferencesEdit::PreferencesEdit() : candidate_(getPreferences()), written(candidate_.toJson()) {}

WriteOutcome PreferencesEdit::commit()
{
    try {
        Json values = candidate_.toJson();
        if (values == written)
            return {};
        PreferencesStore& shared = getPreferences();
        // What is known of the file now, not when the edit began: whether it is still to be kept first.
        candidate_.damagedFile = shared.damagedFile;
        WriteOutcome outcome = savePreferences(candidate_);
        if (!outcome)
            return outcome;
        // Assigns into the existing object, so references to the shared store stay valid and see
        // the new values. The guard comes back with it, in the state the rewrite left it.
        shared = candidate_;
        // Makes the saved values the new baseline, so a second commit without further changes
        // writes nothing.
        written = std::move(values);
        return outcome;
    } catch (const std::exception& e) {
        consoleLine(std::string("preference.json not written: ") + e.what());
        return WriteOutcome::of(e);
    }
}

WriteOutcome saveFftAxes(const AxisSettings& x, const AxisSettings& y)
{
    // Going through an edit means that axes equal to the stored ones cause no write.
    PreferencesEdit edit;
    edit.candidate().fftAxisX = copyAxisSettings(x);
    edit.candidate().fftAxisY = copyAxisSettings(y);
    return edit.commit();
}

} // namespace sonvarex
