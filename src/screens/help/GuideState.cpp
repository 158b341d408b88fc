/*
 * Keeps the reader's place in the guide and builds its resource paths and added text, without
 * opening files or widgets. The history is a list of pages with a position: open cuts off what
 * lies after the position and appends, while back and forward only move it. The language decides
 * the folder and not the history, so a switch of language keeps the place.
 */
#include "screens/help/GuideState.h"

#include <algorithm>
#include <array>

#include "model/AppLocalizations.h"
#include "model/TextUtilities.h"

namespace sonvarex::ui {

bool namesWebHost(std::string_view host)
{
    // Case and closing dots do not count: "TEST." is compared as "test".
    std::string name = lowerAscii(host);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty())
        return false;
    // Names reserved for documentation and tests never serve a manual.
    static constexpr std::array<std::string_view, 7> reserved{"example.com", "example.net", "example.org", "example",
                                                              "test",        "invalid",     "localhost"};
    // A longer name has to have a dot before the reserved part: "a.test" is refused, "latest" is
    // not. The size test comes first and keeps the index within the name.
    return std::none_of(reserved.begin(), reserved.end(), [&name](std::string_view domain) {
        return name == domain ||
               (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.');
    });
}

std::string onlineManualUrl(std::string_view host)
{
    if (!namesWebHost(host))
        return {};
    return "https://" + std::string(host) + "/manual/sonvarex/";
}

// Only the address of the localizations is kept, so they must outlive the state or be replaced
// through setLanguage.
GuideState::GuideState(const AppLocalizations& localizations, std::string onlineManual)
    : localizations_(&localizations), onlineManual_(std::move(onlineManual))
{}

void GuideState::setLanguage(const AppLocalizations& localizations)
{
    localizations_ = &localizations;
}

std::string_view GuideState::language() const
{
    return isChinese(*localizations_) ? "zh" : "en";
}

std::string GuideState::folder() const
{
    return ":/guide/" + std::string(language());
}

std::string GuideState::resourcePath(std::string_view relative) const
{
    return folder() + "/" + std::string(relative);
}

bool GuideState::isExternalLink(std::string_view href)
{
    const auto colon = href.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view scheme = href.substr(0, colon);
    // A slash is not allowed before the colon, so "pages/a:b" stays a guide link while "mailto:x"
    // is external.
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    });
}

void GuideState::open(std::string_view page)
{
    // Opening the page already shown adds no entry and keeps the pages ahead.
    if (page == current())
        return;
    // With a, b, c and position 1, this drops c; opening d then gives a, b, d at position 2.
    history.resize(position + 1);
    history.emplace_back(page);
    position = history.size() - 1;
}

void GuideState::back()
{
    if (canGoBack())
        --position;
}

void GuideState::forward()
{
    if (canGoForward())
        ++position;
}

std::string GuideState::pageMarkdown(std::string_view fileText) const
{
    std::string text(fileText);
    if (current() != homePage || onlineManual_.empty())
        return text;
    // The blank line starts a new paragraph even when the file ends without a line break.
    text += "\n\n";
    text += localized(*localizations_,
                      "The maker's online manual, where there is a network: ", "有网络时，可阅读制造商的在线手册：");
    text += "[" + onlineManual_ + "](" + onlineManual_ + ")\n";
    return text;
}

} // namespace sonvarex::ui
