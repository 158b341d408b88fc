/*
 * Checks the guide's logic without any window: which page is current, where its file lies, which
 * links lead outside and when the online manual is offered. A state is made from a language and a
 * manual address, then moved by open, back, forward and home, and the tests read the current name
 * or path after each move. The address comes from a host name through a function of its own, and
 * an empty one means there is no manual.
 */
#include "screens/help/GuideState.h"

#include <gtest/gtest.h>

#include "model/AppLocalizations.h"

namespace sonvarex::ui {
namespace {

TEST(GuideState, BackForwardAndHomeWalkTheVisitedPages)
{
    GuideState state(AppLocalizations::english(), "");
    EXPECT_EQ(state.current(), "index.md");
    EXPECT_FALSE(state.canGoBack());
    EXPECT_FALSE(state.canGoForward());

    // After these three calls the history is index.md, live.md, records.md; a second entry for
    // live.md would make the first step back seem to do nothing.
    state.open("live.md");
    state.open("live.md"); // the same page again is no visit of its own
    state.open("records.md");
    state.back();
    EXPECT_EQ(state.current(), "live.md");
    state.back();
    EXPECT_EQ(state.current(), "index.md");
    state.back(); // nothing before the first page
    EXPECT_EQ(state.current(), "index.md");
    state.forward();
    state.forward();
    EXPECT_EQ(state.current(), "records.md");
    state.forward();
    EXPECT_EQ(state.current(), "records.md");
    EXPECT_FALSE(state.canGoForward());

    // A new page from the middle of the history forgets the pages ahead of it.
    state.back();
    // The step back stood on live.md, so the history becomes index.md, live.md, calibration.md and
    // records.md is gone.
    state.open("calibration.md");
    EXPECT_FALSE(state.canGoForward());
    state.back();
    EXPECT_EQ(state.current(), "live.md");

    // Home is a visit: back returns to where it was called.
    state.forward();
    // Home adds index.md after calibration.md instead of jumping to the first entry, which is why
    // one step back finds calibration.md.
    state.home();
    EXPECT_EQ(state.current(), "index.md");
    state.back();
    EXPECT_EQ(state.current(), "calibration.md");
}

TEST(GuideState, TheLanguageChoosesTheFolderAndKeepsTheHistory)
{
    GuideState state(AppLocalizations::english(), "");
    state.open("options.md");
    EXPECT_EQ(state.currentPath(), ":/guide/en/options.md");
    EXPECT_EQ(state.resourcePath("pictures/options.png"), ":/guide/en/pictures/options.png");
    // Pages visited in English are found in the Chinese folder afterwards, even those reached by
    // going back, so the folder is chosen when a path is asked for, not when a page is opened.
    state.setLanguage(AppLocalizations::chinese());
    EXPECT_EQ(state.currentPath(), ":/guide/zh/options.md");
    state.back();
    EXPECT_EQ(state.currentPath(), ":/guide/zh/index.md");
}

// A '#' part, a slash or a leading colon does not make a link external; the resource path has a
// colon but no scheme name before it.
TEST(GuideState, OnlyLinksWithASchemeLeaveTheGuide)
{
    const struct {
        const char* href;
        bool external;
    } cases[] = {
        {"https://maker.de/manual/sonvarex/", true},
        {"mailto:someone@maker.de", true},
        {"calibration.md", false},
        {"records.md#export", false},
        {"pictures/home.png", false},
        {":/guide/en/index.md", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuideState::isExternalLink(c.href), c.external) << c.href;
}

// Reserved names are matched without regard to case or a final dot, and by whole labels:
// Maker.EXAMPLE.net. falls under example.net, while myexample.org merely ends in the same letters
// as example.org.
TEST(GuideState, OnlyANamedWebHostHasAnOnlineManual)
{
    const struct {
        const char* host;
        const char* manual;
    } cases[] = {
        {"maker.de", "https://maker.de/manual/sonvarex/"},
        {"www.sonvarex.com", "https://www.sonvarex.com/manual/sonvarex/"},
        {"sonvarex.example.org", ""}, // the build's placeholder
        {"example.com", ""},
        {"Maker.EXAMPLE.net.", ""},
        {"docs.test", ""},
        {"localhost", ""},
        {"", ""},
        {"myexample.org", "https://myexample.org/manual/sonvarex/"}, // a domain of its own, not a reserved one
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlineManualUrl(c.host), c.manual) << c.host;
}

TEST(GuideState, TheFirstPageAloneLinksTheOnlineManualWhenThereIsOne)
{
    const std::string url = "https://maker.de/manual/sonvarex/";
    GuideState english(AppLocalizations::english(), url);
    // The current page decides whether the link is added, not the Markdown passed in, so the state
    // must stand on index.md here.
    const std::string first = english.pageMarkdown("# Guide\n");
    EXPECT_NE(first.find("](" + url + ")"), std::string::npos) << first;
    EXPECT_NE(first.find("online manual"), std::string::npos);
    english.open("live.md");
    EXPECT_EQ(english.pageMarkdown("# Live\n"), "# Live\n");

    GuideState chinese(AppLocalizations::chinese(), url);
    EXPECT_NE(chinese.pageMarkdown("# 指南\n").find("在线手册"), std::string::npos);

    GuideState offline(AppLocalizations::english(), "");
    EXPECT_EQ(offline.pageMarkdown("# Guide\n"), "# Guide\n");
}

} // namespace
} // namespace sonvarex::ui
