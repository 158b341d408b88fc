/*
 * Exercises the about page's hidden debug switch, version text and links, first on the bare state
 * object and then on a page pushed to a navigator. The fixture owns fake services and a navigator
 * with a root page; its helpers push the about page, let events run and click the version button,
 * found by object name. Results are read back from the page's state and widgets, from the
 * navigator's top page and snack bar, and from the links recorded by the fake launcher.
 */
#include "screens/about/AboutPage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "screens/about/DebugInfoPage.h"
#include "ui/PageNavigator.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using testing::FakeServices;
using testing::processEventsFor;

TEST(AboutPageState, SixthVersionTapEntersDebugModeOnceAndForAll)
{
    AboutPageState state;
    // Indexed by tap - 1, so the single true at index 5 belongs to tap 6. Later taps return false,
    // which keeps the announcement from being repeated.
    const bool announced[] = {false, false, false, false, false, true, false, false, false};
    for (int tap = 1; tap <= 9; ++tap) {
        EXPECT_EQ(state.onVersionTap(), announced[tap - 1]) << "tap " << tap;
        EXPECT_EQ(state.debugMode, tap >= 6) << "tap " << tap;
    }
    EXPECT_EQ(state.versionTapCount, 6) << "taps in debug mode are not counted";
}

TEST(AboutPageState, VersionTextIsThePlusAloneUntilRead)
{
    AboutPageState state;
    // With both parts of the version still empty, only the separator is left. Once set, "1.2.3"
    // and "45" are joined around it.
    EXPECT_EQ(state.versionText(), "+");
    state.setVersionInfo({"1.2.3", "45"});
    EXPECT_EQ(state.versionText(), "1.2.3+45");
}

class AboutPageTest : public ::testing::Test {
protected:
    // The locale is a parameter so that a derived fixture can run the same helpers in another
    // language.
    explicit AboutPageTest(const AppLocalizations& localizations = AppLocalizations::english())
        : navigator(localizations)
    {
        navigator.setRoot(new testing::TitledPage("Home"));
        navigator.resize(480, 800);
        navigator.show();
    }

    // The version is read after the push, not in the constructor, so events must run before the
    // page shows it. The page belongs to the navigator from the push on.
    AboutPage* open()
    {
        auto* page = new AboutPage(fakes.services);
        navigator.push(page);
        processEventsFor(20);
        return page;
    }

    static QPushButton* versionButton(AboutPage* page)
    {
        return page->findChild<QPushButton*>(QStringLiteral("versionButton"));
    }
    // isVisibleTo asks whether the row would show if the page did, so the answer does not depend
    // on the window. A missing row counts as not shown.
    static bool debugRowShown(AboutPage* page)
    {
        auto* row = page->findChild<QPushButton*>(QStringLiteral("debugRow"));
        return row && row->isVisibleTo(page);
    }
    static void tap(AboutPage* page, int times)
    {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(versionButton(page), Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the navigator and its pages go before the
    // services they were built with.
    FakeServices fakes;
    PageNavigator navigator;
};

TEST_F(AboutPageTest, ShowsTheVersionReadAtStart)
{
    auto* page = new AboutPage(fakes.services);
    EXPECT_EQ(versionButton(page)->text(), "+");
    navigator.push(page);
    processEventsFor(20);
    EXPECT_EQ(versionButton(page)->text(), "1.2.3+45");
    EXPECT_EQ(page->title(), "About");
}

TEST_F(AboutPageTest, SixTapsOnTheVersionShowTheDebugEntry)
{
    AboutPage* page = open();
    tap(page, 5);
    EXPECT_FALSE(debugRowShown(page));
    EXPECT_EQ(navigator.snackBarText(), "");
    tap(page, 1);
    EXPECT_TRUE(debugRowShown(page));
    EXPECT_EQ(navigator.snackBarText(), "Enter debug mode");
    // Further taps must neither hide the row again nor move the count past 6.
    tap(page, 3);
    EXPECT_TRUE(debugRowShown(page));
    EXPECT_EQ(page->state().versionTapCount, 6);
}

TEST_F(AboutPageTest, ReopenedPageStartsWithoutDebugMode)
{
    tap(open(), 6);
    ASSERT_TRUE(navigator.back());
    processEventsFor(20);
    AboutPage* again = open();
    EXPECT_FALSE(debugRowShown(again));
    EXPECT_EQ(again->state().versionTapCount, 0);
    // Five taps would be enough if anything of the first page's count had survived its closing.
    tap(again, 5);
    EXPECT_FALSE(debugRowShown(again)) << "the count starts over";
}

TEST_F(AboutPageTest, DebugEntryOpensTheDebugInformationPage)
{
    AboutPage* page = open();
    tap(page, 6);
    ASSERT_TRUE(testing::clickButton(page, "Debug Information"));
    processEventsFor(20);
    // The cast gives null for a page of another type, so this also catches a click that left the
    // about page on top.
    auto* debug = qobject_cast<DebugInfoPage*>(navigator.top());
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->title(), "Debug Information");
}

TEST_F(AboutPageTest, ContactRowsAndAgreementsOpenTheirLinks)
{
    struct Case {
        QString button;
        std::string link;
    };
    const Case cases[] = {
        {"+1 555 0100", "tel:+1 555 0100"},
        {"maker.example.org", "https://maker.example.org"},
        {"mail@maker.example.org", "mailto:mail@maker.example.org"},
        {"Privacy Agreement", "https://maker.example.org/app-data/sonvarex/privacy_agreement.html"},
        {"EULA", "https://maker.example.org/app-data/sonvarex/user_agreement.html"},
    };
    AboutPage* page = open();
    for (const Case& c : cases) {
        // Cleared for each row, so the one-element comparison shows that a click opens exactly one
        // link.
        fakes.urlLauncher.opened.clear();
        ASSERT_TRUE(testing::clickButton(page, c.button)) << c.button.toStdString();
        EXPECT_EQ(fakes.urlLauncher.opened, std::vector<std::string>{c.link}) << c.button.toStdString();
    }
    EXPECT_EQ(navigator.top(), page) << "a link opens no page";
}

TEST_F(AboutPageTest, LauncherFailureIsShownNotThrown)
{
    struct ThrowingLauncher : UrlLauncher {
        bool openUrl(std::string_view) override { throw std::runtime_error("no browser"); }
    } launcher;
    AppServices services = fakes.services;
    // The services are passed by position; the throwing launcher takes the second place and the
    // rest come from the fakes.
    auto page = new AboutPage(AppServices{services.scheduler, launcher, services.wakeLock, services.permissions,
                                          services.explanationDialog, services.version, services.hostInfo,
                                          services.maker, services.folderOpener});
    navigator.push(page);
    processEventsFor(20);
    ASSERT_TRUE(testing::clickButton(page, "EULA"));
    EXPECT_EQ(navigator.snackBarText(), "no browser");
}

class ChineseAboutPageTest : public AboutPageTest {
protected:
    ChineseAboutPageTest() : AboutPageTest(AppLocalizations::chinese()) {}
};

TEST_F(ChineseAboutPageTest, TextsFollowTheLocaleButDebugTextsStayEnglish)
{
    AboutPage* page = open();
    EXPECT_EQ(page->title(), "关于");
    EXPECT_NE(testing::findByText(page, "Quorvix"), nullptr);
    ASSERT_TRUE(testing::clickButton(page, "隐私协议"));
    ASSERT_TRUE(testing::clickButton(page, "用户协议"));
    // The list is not cleared between the two clicks, so it holds one link from each.
    EXPECT_EQ(fakes.urlLauncher.opened.size(), 2u);
    tap(page, 6);
    EXPECT_EQ(navigator.snackBarText(), "Enter debug mode");
    EXPECT_NE(testing::findByText(page, "Debug Information"), nullptr);
}

} // namespace
} // namespace sonvarex::ui
