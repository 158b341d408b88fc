#pragma once
// The guide's navigation without a window: the pages visited with back and forward, the language whose
// folder of the resources they are read from, and the maker's online manual when the build names a web host.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarex {
class AppLocalizations;
}

namespace sonvarex::ui {

// Whether a build's web host is a real one: empty and the reserved example and test domains (the build's
// placeholder among them) are not.
bool namesWebHost(std::string_view host);
// "https://HOST/manual/sonvarex/", or "" when the host is not named.
std::string onlineManualUrl(std::string_view host);

class GuideState {
public:
    static constexpr std::string_view homePage = "index.md";

    GuideState(const AppLocalizations& localizations, std::string onlineManual);

    // The pages keep their names in both languages, so a change of language keeps the history.
    void setLanguage(const AppLocalizations& localizations);
    const AppLocalizations& localizations() const { return *localizations_; }
    // "en" or "zh".
    std::string_view language() const;

    // The resource folder of the language, which relative links and pictures resolve in: ":/guide/en".
    std::string folder() const;
    // A page or picture named relative to the folder: ":/guide/en/calibration.md".
    std::string resourcePath(std::string_view relative) const;

    const std::string& current() const { return history[position]; }
    std::string currentPath() const { return resourcePath(current()); }

    // A link with a scheme leaves the guide (the online manual); others name a page of it.
    static bool isExternalLink(std::string_view href);

    // Opens a page after the current one and forgets the pages ahead; the current page again changes nothing.
    void open(std::string_view page);
    bool canGoBack() const { return position > 0; }
    bool canGoForward() const { return position + 1 < history.size(); }
    void back();
    void forward();
    // The first page, as a visit of its own.
    void home() { open(homePage); }

    // The markdown a page shows: its file's text, with the online manual's link on the first page when there is one.
    std::string pageMarkdown(std::string_view fileText) const;
    const std::string& onlineManual() const { return onlineManual_; }

private:
    const AppLocalizations* localizations_;
    std::string onlineManual_;
    std::vector<std::string> history{std::string(homePage)};
    std::size_t position = 0;
};

} // namespace sonvarex::ui
