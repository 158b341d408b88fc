// analysis.json as the analysis settings read it: key by key, triggers relinked into their list.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/AnalysisSettingsStore.h"

namespace sonvarex {
namespace {

// Whether the bytes read as a whole, without an exception or a skipped entry.
bool readsWhole(std::string_view bytes)
{
    try {
        AnalysisSettings settings;
        ReadLog log;
        readAnalysisSettingsJson(settings, decodeJson(toValidUtf8(bytes)), &log);
        return !log.lossy();
    } catch (const JsonReadError&) {
        return false;
    }
}

template <class Condition, class Pointer>
void checkConditionTrigger(const AnalysisSettings& settings, const Pointer& condition, std::string_view what)
{
    const auto* byTrigger = dynamic_cast<const Condition*>(condition.get());
    if (!byTrigger || !byTrigger->trigger)
        return;
    fuzz::check(findTrigger(settings.triggers, *byTrigger->trigger) == byTrigger->trigger,
                "a condition's trigger is not the list's object", what);
}

// After a save the current trigger and the conditions' triggers are the list's own objects.
void checkLinks(const AnalysisSettings& settings)
{
    fuzz::check(settings.trigger && findTrigger(settings.triggers, *settings.trigger) == settings.trigger,
                "the current trigger is not the list's object");
    checkConditionTrigger<TriggerStartCondition>(settings, settings.recStartVib, "recStartVib");
    checkConditionTrigger<TriggerStopCondition>(settings, settings.recStopVib, "recStopVib");
    checkConditionTrigger<TriggerStartCondition>(settings, settings.recStartAc, "recStartAc");
    checkConditionTrigger<TriggerStopCondition>(settings, settings.recStopAc, "recStopAc");
}

const fuzz::StoreFile<AnalysisSettings> settingsFile{
    "analysis.json",
    "settings",
    readAnalysisSettings,
    saveAnalysisSettings,
    [](const AnalysisSettings& settings) { return encodeJson(analysisSettingsToJson(settings)); },
    nullptr,
    true,
};

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("analysis.json", bytes);

        AnalysisSettings settings;
        fuzz::check(settingsFile.read(settings), "settings in a reachable data folder did not read");
        fuzz::checkSaveReadsBack(settingsFile, settings, bytes, !readsWhole(bytes), [&] {
            checkLinks(settings);
            // What was saved passes every check of the reader.
            const auto written = fuzz::readDataFile("analysis.json");
            fuzz::check(written && readsWhole(*written), "the saved settings do not read whole");
        });
    });
}
