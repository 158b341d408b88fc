#include "ui/PageNavigator.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/gui/GuiTestSupport.h"
#include "ui/Icons.h"

namespace sonvarex::ui {
namespace {

using testing::processEventsFor;
using testing::waitUntil;

// Writes its life into a shared log.
class LoggingPage : public Page {
public:
    LoggingPage(std::string name, std::vector<std::string>& log, bool leave = true)
        : name(std::move(name)), log(log), leave(leave)
    {
    }
    QString title() const override { return QString::fromStdString(name); }
    bool mayLeave() override
    {
        log.push_back(name + " asked");
        return leave;
    }
    void started() override { log.push_back(name + " started"); }
    void closing() override { log.push_back(name + " closing"); }

    std::string name;
    std::vector<std::string>& log;
    bool leave;
};

class PageNavigatorTest : public ::testing::Test {
protected:
    PageNavigatorTest() { navigator.setRoot(new LoggingPage("home", log)); }

    PageNavigator::ResultHandler recordResult(std::string name)
    {
        return [this, name](std::any result) {
            const auto* text = std::any_cast<std::string>(&result);
            log.push_back(name + " result " + (text ? *text : "none"));
        };
    }

    std::vector<std::string> log;
    PageNavigator navigator{AppLocalizations::english()};
};

// A page whose title action carries a white icon, as the analysis pages' Triggers and Options do.
class ActionPage : public Page {
public:
    explicit ActionPage(QAction* action) : action(action) {}
    QString title() const override { return QStringLiteral("actions"); }
    QList<QAction*> titleActions() override { return {action}; }
    QAction* action;
};

TEST_F(PageNavigatorTest, ATitleActionKeepsItsPictureUnderThePointer)
{
    QAction action;
    action.setIcon(QIcon(svgPixmap(QStringLiteral(":/images/trigger.svg"), QSize(24, 24), Qt::white)));
    navigator.push(new ActionPage(&action));
    navigator.resize(400, 300);
    navigator.show();
    processEventsFor(10);
    QToolButton* button = nullptr;
    for (auto* candidate : navigator.findChildren<QToolButton*>())
        if (candidate->defaultAction() == &action)
            button = candidate;
    ASSERT_NE(button, nullptr);
    auto* bar = navigator.findChild<QWidget*>(QStringLiteral("titleBar"));
    ASSERT_NE(bar, nullptr);
    // The white picture on the hover shade: both its white strokes and a darker ground show.
    button->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    const QImage image = bar->grab().toImage();
    const QRect area(button->mapTo(bar, QPoint(0, 0)), button->size());
    int white = 0;
    int ground = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            white += gray > 240;
            ground += gray < 200;
        }
    const int pixels = area.width() * area.height();
    EXPECT_GT(white, 20);
    EXPECT_GT(ground, pixels / 2);
}

TEST_F(PageNavigatorTest, APageStartsOnceAfterThePushAndHandsItsResultToTheOpener)
{
    auto* page = new LoggingPage("a", log);
    navigator.push(page, recordResult("a"));
    EXPECT_EQ(log, std::vector<std::string>{}); // nothing of the page runs inside push
    processEventsFor(5);
    EXPECT_EQ(navigator.top(), page);
    page->finish(std::string("done"));
    EXPECT_EQ(log, (std::vector<std::string>{"home started", "a started", "a closing", "a result done"}));
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(PageNavigatorTest, TheBackGuardKeepsThePageAndTheRootNeverCloses)
{
    auto* stubborn = new LoggingPage("a", log, false);
    navigator.push(stubborn, recordResult("a"));
    processEventsFor(5);
    log.clear();
    EXPECT_FALSE(navigator.back());
    EXPECT_EQ(navigator.top(), stubborn);
    stubborn->leave = true;
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(log, (std::vector<std::string>{"a asked", "a asked", "a closing", "a result none"}));
    EXPECT_FALSE(navigator.back());
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(PageNavigatorTest, ClosingALowerPageClosesThoseAboveItFirstWithoutAResult)
{
    auto* lower = new LoggingPage("a", log);
    navigator.push(lower, recordResult("a"));
    navigator.push(new LoggingPage("b", log), recordResult("b"));
    processEventsFor(5);
    log.clear();
    lower->finish(std::string("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"b closing", "b result none", "a closing", "a result x"}));
}

TEST_F(PageNavigatorTest, APageClosedBeforeItShowedNeverStarts)
{
    auto* page = new LoggingPage("a", log);
    navigator.push(page, recordResult("a"));
    page->finish();
    processEventsFor(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a closing", "a result none", "home started"}));
}

TEST_F(PageNavigatorTest, TheSnackBarShowsTheMessageForItsTime)
{
    navigator.resize(400, 300);
    navigator.show();
    showMessage(navigator, "Sensor lost");
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Sensor lost"));
    navigator.showSnackBar("short", std::chrono::milliseconds(20));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("short"));
    EXPECT_TRUE(waitUntil([&] { return navigator.snackBarText().isEmpty(); }));
}

TEST_F(PageNavigatorTest, APageGuardShowsWhatAnActionRaisesAndSaysWhetherItRanThrough)
{
    Page* page = navigator.top();
    EXPECT_TRUE(page->guard([] {}));
    EXPECT_EQ(navigator.snackBarText(), QString());
    EXPECT_FALSE(page->guard([] { throw std::runtime_error("disk full"); }));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("disk full"));

    // Off the navigator there is no snack bar; the failure still stops at the guard.
    LoggingPage loose("loose", log);
    EXPECT_FALSE(loose.guard([] { throw std::invalid_argument("bad"); }));
}

} // namespace
} // namespace sonvarex::ui
