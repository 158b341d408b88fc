/*
 * Reduces a locale name to its bare language code and picks one of two built-in text tables by it.
 * isSupported and load both go through languageCode, so they read a name the same way. resolve
 * asks isSupported first and falls back to the first supported language, so a foreign system
 * language does not end in load's exception.
 */
#include "ui/AppLocalizationsDelegate.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace sonvarex::ui {

std::string languageCode(std::string_view localeName)
{
    const auto end = localeName.find_first_of("_-.@");
    // Without a separator end is npos and the whole name is kept; "zh_CN.UTF-8" is cut at index 2,
    // giving "zh".
    std::string code(localeName.substr(0, end));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code;
}

bool AppLocalizationsDelegate::isSupported(std::string_view localeName)
{
    const std::string code = languageCode(localeName);
    return std::find(std::begin(supportedLanguages), std::end(supportedLanguages), code) != std::end(supportedLanguages);
}

const AppLocalizations& AppLocalizationsDelegate::load(std::string_view localeName)
{
    const std::string code = languageCode(localeName);
    // A language added to supportedLanguages needs its branch here too, or resolve would throw for
    // it.
    if (code == "en")
        return AppLocalizations::english();
    if (code == "zh")
        return AppLocalizations::chinese();
    throw std::runtime_error("AppLocalizations.delegate failed to load unsupported locale \"" + std::string(localeName) +
                             "\". The text tables were generated without this "
                             "locale, which is a fault of the text-table generator.");
}

const AppLocalizations& AppLocalizationsDelegate::resolve(std::string_view systemLocaleName)
{
    return isSupported(systemLocaleName) ? load(systemLocaleName) : load(supportedLanguages[0]);
}

QString appTitle(const AppLocalizations& localizations)
{
    return isChinese(localizations) ? QStringLiteral("Quorvix") : QStringLiteral("Sonvarex");
}

} // namespace sonvarex::ui
