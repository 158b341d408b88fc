/*
 * Checks a link's text against four schemes and passes it to the desktop only when it qualifies.
 * openableUrl() takes the decision and signals refusal with an invalid QUrl. isOpenableUrl() and
 * openUrl() both rely on it, so the check and the launch cannot disagree.
 */
#include "qt/DesktopUrlLauncher.h"

#include <QDesktopServices>
#include <QString>
#include <string>

#include "model/Console.h"

namespace sonvarex::ui {

namespace {

bool startsWithNoCase(const QString& text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QUrl openableUrl(std::string_view text)
{
    QString link = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Telephone numbers are written with blanks between groups ("+1 555 0100"); they are no part of the
    // number and a strict parser refuses them.
    if (startsWithNoCase(link, QLatin1String("tel:")))
        link.remove(QLatin1Char(' '));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme(); // QUrl lowers it
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    const bool target = scheme == QLatin1String("tel") || scheme == QLatin1String("mailto");
    if (web && !url.host().isEmpty())
        return url;
    // "tel:+1 555 0100" arrives here with the path "+15550100"; a bare "mailto:" has an empty path
    // and is refused.
    if (target && !url.path().isEmpty())
        return url;
    // Other schemes, such as file, and text without a scheme end here.
    return {};
}

bool isOpenableUrl(std::string_view text)
{
    return openableUrl(text).isValid();
}

bool DesktopUrlLauncher::openUrl(std::string_view url)
{
    const QUrl link = openableUrl(url);
    if (!link.isValid()) {
        consoleLine("Link refused: " + std::string(url));
        return false;
    }
    if (!QDesktopServices::openUrl(link)) {
        consoleLine("No handler opened the link: " + std::string(url));
        return false;
    }
    return true;
}

} // namespace sonvarex::ui
