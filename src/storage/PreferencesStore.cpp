#include "storage/PreferencesStore.h"

#include <algorithm>
#include <memory>

#include "model/Console.h"
#include "model/NumberText.h"
#include "model/SampleRates.h"
#include "storage/DataFolder.h"

namespace sonvarex {

namespace {

std::unique_ptr<PreferencesStore>& sharedStore()
{
    static std::unique_ptr<PreferencesStore> store;
    return store;
}

Json levelReferenceJson(const LevelReference& reference)
{
    return Json{{"v", reference.v}, {"u", reference.u}};
}

LevelReference readLevelReference(const Json& levelRefs, std::string_view key)
{
    const Json& object = requireKey(levelRefs, key);
    LevelReference reference{readReal(object, "v"), readText(object, "u")};
    // Levels divide by the reference and take its logarithm.
    if (!(reference.v > 0))
        throw JsonReadError("levelRefs." + std::string(key) + ": the reference must be above 0");
    return reference;
}

Json axisJson(const AxisSettings& axis)
{
    Json object{{"min", axis.min}, {"max", axis.max}, {"mode", indexJson(axis.mode)}, {"auto", axis.autoScale}};
    if (!axis.quantity.empty())
        object["quantity"] = axis.quantity;
    return object;
}

void readAxis(AxisSettings& axis, const Json& object)
{
    axis.min = readReal(object, "min");
    axis.max = readReal(object, "max");
    axis.mode = readIndex<AxisMode>(object, "mode");
    axis.autoScale = readBool(object, "auto");
    axis.quantity = hasKey(object, "quantity") ? readText(object, "quantity") : std::string();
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

void PreferencesStore::setDigits(int value)
{
    digits = value;
    numberFormat = "%." + std::to_string(value) + "G";
}

Json PreferencesStore::toJson() const
{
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

void PreferencesStore::readJson(const Json& object)
{
    jsonObject(object, "preference.json");
    if (hasKey(object, "levelRefs")) {
        const Json& refs = object.at("levelRefs");
        // Each reference replaces the old one as soon as it is read.
        levelRefs.acc = readLevelReference(refs, "acc");
        levelRefs.vel = readLevelReference(refs, "vel");
        levelRefs.dis = readLevelReference(refs, "dis");
        levelRefs.pre = readLevelReference(refs, "pre");
    }
    if (hasKey(object, "digits")) {
        setDigits(readIntInRange(object, "digits", minDigits, maxDigits));
    } else {
        setDigits(4);
    }
    if (hasKey(object, "unitShown")) {
        const Json& units = object.at("unitShown");
        unitShown.acc = readText(units, "acc");
        unitShown.vel = readText(units, "vel");
        unitShown.dis = readText(units, "dis");
        unitShown.force = readText(units, "force");
        unitShown.pre = readText(units, "pre");
        // Pressure samples are shown in a linear unit: decibels give no number for a negative pressure.
        if (unitShown.pre == "dB")
            unitShown.pre = "Pa";
        if (hasKey(units, "volt"))
            unitShown.volt = readText(units, "volt");
    }
    if (hasKey(object, "defSampleFreq")) {
        const int rate = readInt(object, "defSampleFreq");
        const bool supported = std::find(supportedSampleRates.begin(), supportedSampleRates.end(), rate)
                               != supportedSampleRates.end();
        defSampleFreq = supported ? rate : supportedSampleRates.front();
    }
    if (hasKey(object, "defSampleFormat"))
        defSampleFormat = readIndex<SampleFormat>(object, "defSampleFormat");
    if (hasKey(object, "showChsSeparately"))
        showChsSeparately = readBool(object, "showChsSeparately");
    if (hasKey(object, "wakelock"))
        wakelock = readBool(object, "wakelock");
    if (hasKey(object, "firstRun"))
        firstRun = readBool(object, "firstRun");
    if (hasKey(object, "fftAxisX"))
        readAxis(fftAxisX, object.at("fftAxisX"));
    if (hasKey(object, "fftAxisY"))
        readAxis(fftAxisY, object.at("fftAxisY"));
    if (hasKey(object, "showValuesSmall"))
        showValuesSmall = readBool(object, "showValuesSmall");
    if (hasKey(object, "supportReported"))
        supportReported = readBool(object, "supportReported");
    if (hasKey(object, "wavExportFormat"))
        wavExportFormat = readText(object, "wavExportFormat");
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
    if (!std::filesystem::exists(path, ec))
        return true;
    try {
        store.readJson(decodeJson(readTextFile(path)));
        store.damagedFile.readWhole();
    } catch (const std::exception& e) {
        store.damagedFile.readFailed(path, "preference.json", "read only in part", e.what());
    }
    return true;
}

WriteOutcome savePreferences(PreferencesStore& store)
{
    return rewriteJsonFile(preferencesPath(), store.toJson(), store.damagedFile);
}

WriteOutcome saveFftAxes(const AxisSettings& x, const AxisSettings& y)
{
    auto& store = getPreferences();
    store.fftAxisX = copyAxisSettings(x);
    store.fftAxisY = copyAxisSettings(y);
    return savePreferences(store);
}

} // namespace sonvarex
