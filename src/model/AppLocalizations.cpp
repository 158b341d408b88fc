/*
 * Picks between two constant text tables, each built on first request and kept until the program
 * ends, by looking at the start of a locale name such as the environment supplies.
 */
#include "model/AppLocalizations.h"

#include <cstdlib>

namespace sonvarex {

const AppLocalizations& AppLocalizations::english()
{
    static const AppLocalizationsEn table;
    return table;
}

const AppLocalizations& AppLocalizations::chinese()
{
    static const AppLocalizationsZh table;
    return table;
}

std::string_view systemLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "";
}

const AppLocalizations& localizationsForLocale(std::string_view localeName)
{
    // A third character must be a separator, so "zh_TW" matches while a longer language code such
    // as "zha" falls to English.
    const bool chinese = localeName.size() >= 2 && (localeName[0] == 'z' || localeName[0] == 'Z')
                         && (localeName[1] == 'h' || localeName[1] == 'H')
                         && (localeName.size() == 2 || localeName[2] == '_' || localeName[2] == '-'
                             || localeName[2] == '.' || localeName[2] == '@');
    return chinese ? AppLocalizations::chinese() : AppLocalizations::english();
}

} // namespace sonvarex
