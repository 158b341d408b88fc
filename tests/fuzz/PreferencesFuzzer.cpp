// preference.json as the preferences read it: key by key, keeping what read before a bad value.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "StoreChecks.h"
#include "storage/PreferencesStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto bytes = fuzz::inputText(data, size);
        fuzz::startInput();
        fuzz::writeDataFile("preference.json", bytes);

        PreferencesStore store;
        fuzz::check(readPreferences(store), "preferences in a reachable data folder did not read");
        fuzz::check(store.numberFormat == "%." + std::to_string(store.digits) + "G",
                    "the number format does not follow the digits", store.numberFormat);
        // The format is built from stored digits and handed to printf.
        store.formatValue(1.0);
        const std::string loaded = encodeJson(store.toJson());
        const bool lossy = store.damagedFile.isDamaged();
        fuzz::check(savePreferences(store), "the preferences read do not save");
        fuzz::checkKeptOriginal(lossy, "preference.json", bytes);

        // What was saved passes every check of the reader.
        PreferencesStore direct;
        direct.readJson(decodeJson(*fuzz::readDataFile("preference.json")));

        PreferencesStore again;
        fuzz::check(readPreferences(again), "the saved preferences do not read");
        fuzz::check(!again.damagedFile.isDamaged(), "the saved preferences read in part");
        fuzz::check(encodeJson(again.toJson()) == loaded, "the saved preferences read back otherwise", loaded);
    });
}
