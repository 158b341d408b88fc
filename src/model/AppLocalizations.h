#pragma once
// The text table of the active locale. It holds no strings: which subclass it is tells the language,
// and each caller picks the English or the Chinese string of its own pair.

#include <string_view>

namespace sonvarex {

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    virtual std::string_view localeName() const = 0; // "en" or "zh"

    static const AppLocalizations& english();
    static const AppLocalizations& chinese();
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    std::string_view localeName() const override { return "en"; }
};

class AppLocalizationsZh final : public AppLocalizations {
public:
    std::string_view localeName() const override { return "zh"; }
};

inline bool isChinese(const AppLocalizations& localizations)
{
    return dynamic_cast<const AppLocalizationsZh*>(&localizations) != nullptr;
}

// The Chinese string when the table is the Chinese one, else the English string.
inline std::string_view localized(const AppLocalizations& localizations, std::string_view english,
                                  std::string_view chinese)
{
    return isChinese(localizations) ? chinese : english;
}

// The system locale name from LC_ALL, LC_MESSAGES, then LANG (the first that is set and not empty).
std::string_view systemLocaleName();

// The Chinese table for a Chinese locale name ("zh", "zh_CN.UTF-8", "zh-TW"...), else the English one.
const AppLocalizations& localizationsForLocale(std::string_view localeName);

} // namespace sonvarex
