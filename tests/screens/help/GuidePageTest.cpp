/*
 * Drives a guide page inside a page navigator, with fake services behind it, and checks what a
 * reader would see: text, links, pictures, buttons, snack bar and scroll bar. The tests open a
 * page through the fixture, move it with followLink or button clicks, and then read the browser's
 * document or the page's state. Two tests also walk the resource folders, so text, pictures and
 * folders must agree in English and Chinese. Web links go to a launcher that records them or
 * refuses them, so nothing leaves the test.
 */
#include "screens/help/GuidePage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <set>

#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {
namespace {

using testing::FakeServices;
using testing::processEventsFor;

// The links and pictures of the page a browser shows, as written in its text.
struct References {
    // Links and pictures may hold the same name more than once, in the order of the text; callers
    // that need distinct names put them in a set.
    std::vector<QString> links;
    std::vector<QString> pictures;
};

// Walks the document block by block and fragment by fragment, since Qt keeps link targets and
// picture names in the character format of a fragment. A link whose text changes format midway is
// found once for each fragment.
References referencesOf(const QTextDocument& document)
{
    References found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The picture test comes first, so a picture that is itself a link counts as a picture
            // and its target is not collected.
            if (format.isImageFormat())
                found.pictures.push_back(format.toImageFormat().name());
            else if (format.isAnchor() && !format.anchorHref().isEmpty())
                found.links.push_back(format.anchorHref());
        }
    return found;
}

class GuidePageTest : public ::testing::Test {
protected:
    // Puts the guide above a root page, so the navigator's depth is 2 afterwards. The events are
    // run so that showing and layout are done before a test reads sizes or text. The test does not
    // delete the page and uses the pointer only while the navigator lives.
    GuidePage* open(PageNavigator& navigator, const AppServices& services)
    {
        navigator.setRoot(new testing::TitledPage("Home"));
        navigator.resize(1366, 768);
        navigator.show();
        auto* page = new GuidePage(services);
        navigator.push(page);
        processEventsFor(20);
        return page;
    }

    // Finds a button by its object name. findChild gives null for an unknown name and the callers
    // use the result at once, so the names here must match those the page sets.
    static QPushButton* button(GuidePage* page, const char* name)
    {
        return page->findChild<QPushButton*>(QString::fromUtf8(name));
    }

    // Declared in the fixture, so it outlives the navigators and pages that each test makes as
    // locals. Within one test the launcher's list of opened links grows across both languages.
    FakeServices fakes;
};

// Every page reached from the first one, in each language: its links name pages of the guide, its pictures load
// as the page resolves them, and no page or picture of the resources is left unreached.
TEST_F(GuidePageTest, EveryLinkAndPictureOfTheGuideResolvesInBothLanguages)
{
    // Slot 0 is filled by the English pass and slot 1 by the Chinese one, following the order of
    // the loop below.
    std::set<QString> pagesOf[2];
    int index = 0;
    for (const AppLocalizations* language : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        SCOPED_TRACE(std::string(language->localeName()));
        PageNavigator navigator(*language);
        GuidePage* page = open(navigator, fakes.services);
        std::set<QString>& seen = pagesOf[index++];
        std::set<QString> pictures;
        // Pages still to visit. They are taken from the back, so the walk goes deep first; the
        // order does not matter, as only the sets of pages and pictures are compared.
        std::vector<QString> queue{QStringLiteral("index.md")};
        while (!queue.empty()) {
            const QString name = queue.back();
            queue.pop_back();
            // A page is handled once however many links lead to it. Without this, two pages that
            // link to each other would keep the walk going for ever.
            if (!seen.insert(name).second)
                continue;
            SCOPED_TRACE(name.toStdString());
            page->followLink(name);
            const QString path = toQString(page->state().currentPath());
            // Ends the whole test rather than going on, since the text and references read below
            // would not be those of the named page.
            ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
            const References references = referencesOf(*page->browser()->document());
            EXPECT_FALSE(page->browser()->toPlainText().trimmed().isEmpty());
            for (const QString& link : references.links) {
                EXPECT_FALSE(GuideState::isExternalLink(link.toStdString())) << link.toStdString();
                // With no '#' part a link is a bare file name, so it can be queued as it stands
                // and later compared with the names in the folder.
                EXPECT_FALSE(link.contains(u'#')) << "the guide's pages have no anchors: " << link.toStdString();
                queue.push_back(link);
            }
            for (const QString& picture : references.pictures) {
                // Asks the browser with the name as written in the text, so the page's own way of
                // finding a picture is tested, not just the file's presence. Bytes that do not
                // decode give a null image.
                const QVariant data = page->browser()->loadResource(QTextDocument::ImageResource, QUrl(picture));
                EXPECT_FALSE(QImage::fromData(data.toByteArray()).isNull()) << picture.toStdString();
                // Cleaned so that a path written with "." or ".." parts equals the plain
                // folder/pictures/file form looked up below.
                pictures.insert(QDir::cleanPath(toQString(page->state().resourcePath(picture.toStdString()))));
            }
        }
        const QString folder = toQString(GuideState(*language, "").folder());
        // The opposite direction: from the files in the folder back to the walk. entryList gives
        // bare names such as live.md, the same form as the links in the set.
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files))
            EXPECT_TRUE(seen.count(file)) << "no link leads to " << file.toStdString();
        for (const QString& file : QDir(folder + QStringLiteral("/pictures")).entryList(QDir::Files))
            EXPECT_TRUE(pictures.count(folder + QStringLiteral("/pictures/") + file))
                << "no page shows " << file.toStdString();
        // An empty pictures folder would let the loop above pass without a check, so at least one
        // picture must have been met.
        EXPECT_GT(pictures.size(), 0u);
    }
    EXPECT_EQ(pagesOf[0], pagesOf[1]) << "the two languages have the same pages";
}

TEST_F(GuidePageTest, BackForwardAndContentsFollowTheLinksTaken)
{
    PageNavigator navigator(AppLocalizations::english());
    GuidePage* page = open(navigator, fakes.services);
    const QString first = page->browser()->toPlainText();
    EXPECT_FALSE(button(page, "guideBack")->isEnabled());
    EXPECT_FALSE(button(page, "guideHome")->isEnabled());

    const std::vector<QString> links = referencesOf(*page->browser()->document()).links;
    // Two links are needed to build the history index.md, links[0], index.md, links[1], in which
    // the contents page stands twice.
    ASSERT_GE(links.size(), 2u);
    page->followLink(links[0]);
    const QString second = page->browser()->toPlainText();
    EXPECT_NE(second, first);
    page->followLink(QStringLiteral("index.md"));
    page->followLink(links[1]);
    EXPECT_TRUE(button(page, "guideHome")->isEnabled());

    // From links[1] the first step back meets the second visit to index.md, and the next one meets
    // links[0], whose text was kept as second.
    button(page, "guideBack")->click();
    EXPECT_EQ(page->browser()->toPlainText(), first);
    button(page, "guideBack")->click();
    EXPECT_EQ(page->browser()->toPlainText(), second);
    EXPECT_TRUE(button(page, "guideForward")->isEnabled());
    button(page, "guideForward")->click();
    // The forward step has already led from links[0] to index.md, so this click is made on the
    // contents page and must leave its text in place.
    button(page, "guideHome")->click();
    EXPECT_EQ(page->browser()->toPlainText(), first);
    EXPECT_EQ(navigator.depth(), 2) << "the guide's own controls never close it";
    EXPECT_TRUE(fakes.urlLauncher.opened.empty());
}

TEST_F(GuidePageTest, TheOnlineManualIsLinkedOnlyWhenTheBuildNamesAHost)
{
    {
        // The fakes' host is a reserved example domain, as the build's placeholder is.
        PageNavigator navigator(AppLocalizations::english());
        GuidePage* page = open(navigator, fakes.services);
        for (const QString& link : referencesOf(*page->browser()->document()).links)
            EXPECT_FALSE(GuideState::isExternalLink(link.toStdString())) << link.toStdString();
    }
    // Only the host differs in this copy; links followed through it still arrive in the fakes'
    // launcher, which is read below.
    AppServices named = fakes.services;
    named.maker.webHost = "maker.de";
    for (const AppLocalizations* language : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        PageNavigator navigator(*language);
        GuidePage* page = open(navigator, named);
        const std::vector<QString> links = referencesOf(*page->browser()->document()).links;
        const QString manual = QStringLiteral("https://maker.de/manual/sonvarex/");
        // Stops here when the link is missing, because following it by hand would then hide that
        // the first page does not show it.
        ASSERT_NE(std::find(links.begin(), links.end(), manual), links.end());
        page->followLink(manual);
        EXPECT_EQ(fakes.urlLauncher.opened.back(), manual.toStdString());
        EXPECT_EQ(page->state().current(), "index.md") << "the link leaves the guide where it was";
        // The other pages do not repeat it.
        page->followLink(QStringLiteral("live.md"));
        for (const QString& link : referencesOf(*page->browser()->document()).links)
            EXPECT_NE(link, manual);
    }
    // One launch for each language, and none from the part above with the reserved host.
    EXPECT_EQ(fakes.urlLauncher.opened.size(), 2u);
}

// No program opens web links: the page says so in its language instead of doing nothing.
TEST_F(GuidePageTest, AnOnlineManualThatCannotBeOpenedIsTold)
{
    // Reports failure by its return value alone, which is all the page has to go by when it
    // decides to show the snack bar.
    struct RefusingLauncher : UrlLauncher {
        bool openUrl(std::string_view) override { return false; }
    } refusing;
    const AppServices& f = fakes.services;
    // The values are given by position, so their order must follow the members of AppServices.
    // Only the launcher and the maker's host differ from the fakes.
    const AppServices refused{f.scheduler,         refusing,  f.wakeLock, f.permissions,
                              f.explanationDialog, f.version, f.hostInfo, MakerInfo{"maker.de", "", ""},
                              f.folderOpener};
    for (const AppLocalizations* language : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        PageNavigator navigator(*language);
        GuidePage* page = open(navigator, refused);
        page->followLink(QStringLiteral("https://maker.de/manual/sonvarex/"));
        EXPECT_EQ(navigator.snackBarText(),
                  isChinese(*language)
                      ? QStringLiteral("无法打开在线手册：此计算机上没有可打开网页链接的程序。")
                      : QStringLiteral("The online manual could not be opened: no program on this computer opens "
                                       "web links."));
    }
}

TEST_F(GuidePageTest, AChinesePageReadsTheChineseGuide)
{
    PageNavigator navigator(AppLocalizations::chinese());
    GuidePage* page = open(navigator, fakes.services);
    EXPECT_EQ(page->title(), QStringLiteral("帮助"));
    EXPECT_EQ(page->state().currentPath(), ":/guide/zh/index.md");
    EXPECT_EQ(button(page, "guideHome")->text(), QStringLiteral("目录"));
    QFile chinese(QStringLiteral(":/guide/zh/index.md"));
    ASSERT_TRUE(chinese.open(QIODevice::ReadOnly));
    // The same Markdown is rendered by a plain Qt document, so both sides are compared after the
    // marks are gone. This holds because the fakes' host yields no online manual; otherwise the
    // first page would carry an extra link.
    QTextDocument expected;
    expected.setMarkdown(QString::fromUtf8(chinese.readAll()));
    EXPECT_EQ(page->browser()->toPlainText(), expected.toPlainText());
}

// The pictures are page shots shown at their own size, so their text is as large as the pages': each is as wide
// as a window of the application (900 px or more, not a shot shrunk to fit) and fits within the guide's text at
// the window's first size on a laptop screen.
TEST_F(GuidePageTest, ThePicturesShowPagesAtTheirOwnSizeWithinTheText)
{
    for (const AppLocalizations* language : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        SCOPED_TRACE(std::string(language->localeName()));
        PageNavigator navigator(*language);
        GuidePage* page = open(navigator, fakes.services);
        // The page was opened at 1366 by 768. Events must run after the change, or the viewport
        // would still have its old width.
        navigator.resize(1024, 691);
        processEventsFor(20);
        // The document keeps its margin on both sides: a viewport of 1000 px with a margin of 4
        // leaves 992 px for the text.
        const int textWidth = page->browser()->viewport()->width() -
                              2 * qRound(page->browser()->document()->documentMargin());
        const QString folder = toQString(page->state().folder()) + QStringLiteral("/pictures");
        const QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            const QImage picture(folder + QLatin1Char('/') + file);
            ASSERT_FALSE(picture.isNull());
            EXPECT_GE(picture.width(), 900);
            EXPECT_LE(picture.width(), textWidth);
        }
    }
}

// The page's scroll bar at the top of each page and after a wheel notch: its range is the text's height past the
// view, and the value follows the text.
TEST_F(GuidePageTest, TheScrollBarStandsAtTheTopOfEachPageAndFollowsTheWheel)
{
    PageNavigator navigator(AppLocalizations::english());
    GuidePage* page = open(navigator, fakes.services);
    QTextBrowser* browser = page->browser();
    QScrollBar* bar = browser->verticalScrollBar();
    // Each page after the first is opened while the bar still stands where the wheel left it, so
    // the check for 0 proves that a new page starts at its top.
    for (const char* name : {"index.md", "live.md", "records.md"}) {
        SCOPED_TRACE(name);
        page->followLink(QString::fromUtf8(name));
        processEventsFor(20);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(bar->minimum(), 0);
        // A document 2000 px high in a view of 600 px gives a maximum of 1400, the offset at which
        // the last line touches the bottom.
        EXPECT_EQ(bar->maximum(), qRound(browser->document()->size().height()) - browser->viewport()->height());
        ASSERT_GT(bar->maximum(), 0) << "a page longer than the view";

        const QPoint at = browser->viewport()->rect().center();
        // Qt counts wheel angles in eighths of a degree, so 120 is one notch of 15 degrees; the
        // minus sign scrolls down the page.
        QWheelEvent notch(at, browser->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(browser->viewport(), &notch);
        // sendEvent delivers at once, so the value can be read straight away. With 3 lines a notch
        // and a step of 20 the bar moves to 60, or to its maximum where that is smaller.
        EXPECT_EQ(bar->value(), std::min(bar->maximum(), QApplication::wheelScrollLines() * bar->singleStep()));
    }
}

} // namespace
} // namespace sonvarex::ui
