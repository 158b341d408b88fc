// The application window: its title follows the page, its icon, Ctrl+Q through the pages' leave questions, and
// the size and place it keeps from one run to the next.
#include "app/RootApp.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/DefaultScreenFactory.h"
#include "app/WindowPlacement.h"
#include "forms/ChoiceDialog.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::processEventsFor;

// A page with the title an analysis page has, whose leave question the test answers (the answers outlive it).
struct LeaveAnswers {
    bool leaves = false;
    int asked = 0;
    std::function<void()> whileAsked; // runs while the page is asked, as a user's second request would
};

class GuardedPage : public Page {
public:
    GuardedPage(QString text, LeaveAnswers& answers) : text(std::move(text)), answers(answers) {}
    QString title() const override { return text; }
    bool mayLeave() override
    {
        ++answers.asked;
        if (answers.whileAsked)
            answers.whileAsked();
        return answers.leaves;
    }

private:
    QString text;
    LeaveAnswers& answers;
};

class RootAppTest : public sonvarex::testing::DataFolderTest {
protected:
    RootAppTest() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path()); }

    QTemporaryDir settingsFolder;
    sonvarex::testing::FakeServices fakes;
};

TEST_F(RootAppTest, TheTitleNamesThePageAndCtrlQLeavesThroughItsQuestion)
{
    struct Case {
        const AppLocalizations* localizations;
        QString page;
        QString home;
        QString shown;
    };
    const Case cases[] = {
        {&AppLocalizations::english(), QStringLiteral("Vibration"), QStringLiteral("Sonvarex"),
         QStringLiteral("Sonvarex - Vibration")},
        {&AppLocalizations::chinese(), QStringLiteral("振动分析"), QStringLiteral("Quorvix"),
         QStringLiteral("Quorvix - 振动分析")},
    };
    for (const auto& c : cases) {
        RootApp window(*c.localizations, fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_FALSE(window.windowIcon().isNull());
        EXPECT_EQ(window.windowTitle(), c.home);
        LeaveAnswers answers;
        window.navigator().push(new GuardedPage(c.page, answers));
        processEventsFor(10);
        EXPECT_EQ(window.windowTitle(), c.shown);

        // Kept: the page said no, the window stays.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        processEventsFor(10);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_TRUE(window.isVisible());
        answers.leaves = true;
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        processEventsFor(10);
        EXPECT_EQ(answers.asked, 2);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), c.home);
    }
}

// A close request while a dialog of ours is open (Ctrl+Q pressed in the dialog, or a close sent to the window)
// dismisses the dialog and then leaves through the pages' questions.
TEST_F(RootAppTest, ACloseRequestDismissesAnOpenDialogThenLeavesThroughThePages)
{
    struct Case {
        const char* name;
        std::function<void(RootApp&, QWidget& dialog)> request;
    };
    const Case cases[] = {
        {"Ctrl+Q in the dialog",
         [](RootApp&, QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier); }},
        {"a close sent to the window",
         [](RootApp& window, QWidget&) { QCoreApplication::postEvent(&window, new QCloseEvent); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        LeaveAnswers answers{.leaves = true, .asked = 0, .whileAsked = {}};
        window.navigator().push(new GuardedPage(QStringLiteral("Vibration"), answers));
        processEventsFor(10);

        bool openAfterRequest = false;
        int askedWhileOpen = -1;
        sonvarex::testing::onNextModal([&](QWidget* dialog) {
            c.request(window, *dialog);
            processEventsFor(20);
            openAfterRequest = dialog->isVisible();
            askedWhileOpen = answers.asked;
            // Let a failing run end rather than wait on the dialog forever.
            if (openAfterRequest)
                static_cast<QDialog*>(dialog)->reject();
        });
        const auto chosen = showChoiceDialog(window.navigator().top(), QStringLiteral("Please select a sensor: "),
                                             {QStringLiteral("A"), QStringLiteral("B")}, {});
        processEventsFor(20);
        EXPECT_FALSE(openAfterRequest) << "the dialog goes at the request";
        EXPECT_EQ(chosen, std::nullopt);
        EXPECT_EQ(askedWhileOpen, 0) << "no page goes while its dialog's loop still runs";
        EXPECT_EQ(answers.asked, 1) << "the page had its say";
        EXPECT_FALSE(window.isVisible());
    }
}

// A second request (Ctrl+Q, or the desktop's close button that Qt held back behind the question) while the
// pages are still asked waits for their answer: it neither asks again nor takes the window from under them.
TEST_F(RootAppTest, ASecondCloseRequestWhileThePagesAreAskedWaitsForTheirAnswer)
{
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the page lets go" : "the page stays");
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        LeaveAnswers answers{.leaves = leaves, .asked = 0, .whileAsked = {}};
        answers.whileAsked = [&] {
            if (answers.asked == 1)
                window.requestClose();
        };
        window.navigator().push(new GuardedPage(QStringLiteral("Vibration"), answers));
        processEventsFor(10);

        QCoreApplication::postEvent(&window, new QCloseEvent);
        processEventsFor(20);
        EXPECT_EQ(answers.asked, 1);
        EXPECT_EQ(window.navigator().depth(), leaves ? 1 : 2);
        if (!leaves) {
            EXPECT_TRUE(window.isVisible());
        }
    }
}

TEST_F(RootAppTest, OpensAtTheFirstSizeThenWhereItWasClosed)
{
    QRect left;
    {
        RootApp window(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
        const QRect available = window.screen()->availableGeometry();
        EXPECT_EQ(window.geometry(), firstWindowGeometry(available));
        window.show();
        window.setGeometry(QRect(available.topLeft() + QPoint(30, 40), QSize(500, 420)));
        processEventsFor(10);
        left = window.geometry();
        window.close();
    }
    RootApp again(AppLocalizations::english(), fakes.services, defaultScreenFactory(fakes.services));
    EXPECT_EQ(again.geometry(), left);
    // Kept among the desktop's settings, not in the data folder.
    EXPECT_TRUE(QFile::exists(settingsFolder.filePath(QStringLiteral("Sonvarex/Sonvarex.conf"))));
    EXPECT_FALSE(folder.exists("Sonvarex.conf"));
}

} // namespace
} // namespace sonvarex::ui
