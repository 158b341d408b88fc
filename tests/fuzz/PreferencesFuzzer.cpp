// preference.json as the preferences read it: key by key, a bad value keeping its default.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {
namespace {

const fuzz::StoreFile<PreferencesStore> preferencesFile{
    "preference.json",
    "preferences",
    readPreferences,
    savePreferences,
    [](const PreferencesStore& store) { return encodeJson(store.toJson()); },
    [](const PreferencesStore& store) { return &store.damagedFile; },
};

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("preference.json", bytes);

        PreferencesStore store;
        fuzz::check(preferencesFile.read(store), "preferences in a reachable data folder did not read");
        fuzz::check(store.numberFormat == "%." + std::to_string(store.digits) + "G",
                    "the number format does not follow the digits", store.numberFormat);
        // The format is built from stored digits and handed to printf.
        store.formatValue(1.0);
        fuzz::checkSaveReadsBack(preferencesFile, store, bytes, fuzz::readInPart(store.damagedFile), [] {
            // What was saved passes every check of the reader.
            PreferencesStore direct;
            ReadLog log;
            direct.readJson(decodeJson(*fuzz::readDataFile("preference.json")), &log);
            fuzz::check(!log.lossy(), "the saved preferences do not read whole");
        });
    });
}
