#pragma once
// Which text table serves a locale: English or Chinese by the language code alone, English for any other
// system language; and the application title that follows from it.

#include <QString>
#include <string>
#include <string_view>

#include "model/AppLocalizations.h"

namespace sonvarex::ui {

class AppLocalizationsDelegate {
public:
    // The languages, in the order a system locale is resolved against.
    static constexpr std::string_view supportedLanguages[] = {"en", "zh"};

    // Yes for the language codes "en" and "zh", whatever the country or script.
    static bool isSupported(std::string_view localeName);
    // The table of a supported locale; raises std::runtime_error for any other.
    static const AppLocalizations& load(std::string_view localeName);
    static bool shouldReload() { return false; }
    // The system locale resolved against the supported languages: English when it is neither.
    static const AppLocalizations& resolve(std::string_view systemLocaleName);
};

// The language code of a locale name: "zh" of "zh_CN.UTF-8", "en" of "en-GB"; lower case.
std::string languageCode(std::string_view localeName);

// "Quorvix" for the Chinese table, else "Sonvarex".
QString appTitle(const AppLocalizations& localizations);

} // namespace sonvarex::ui
