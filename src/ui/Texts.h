#pragma once
// Texts of the Qt side: the page's English or Chinese string of a pair, and the conversions between the
// core's UTF-8 strings and Qt's.

#include <QString>
#include <string>
#include <string_view>

#include "model/AppLocalizations.h"

namespace sonvarex::ui {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

// The Chinese string for the Chinese table, else the English one; both UTF-8.
inline QString localizedText(const AppLocalizations& localizations, std::string_view english,
                             std::string_view chinese)
{
    return toQString(localized(localizations, english, chinese));
}

} // namespace sonvarex::ui
