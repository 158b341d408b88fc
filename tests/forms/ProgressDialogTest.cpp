#include "forms/ProgressDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "forms/FormsFixtures.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::findByText;
using sonvarex::testing::onNextModal;
using sonvarex::testing::RecordingPage;
using sonvarex::testing::waitUntil;

// A job of a number of slices that stops early once cancelled; it may throw at one slice.
struct FakeJob {
    int slices = 5;
    int throwAt = -1;   // the slice that throws, -1 none
    bool endless = false;
    double progressValue = 0.0;
    int done = 0;
    bool cancelRequested = false;

    ProgressJob job(std::shared_ptr<FakeJob> self) const
    {
        return ProgressJob{
            "Exporting",
            [self] {
                if (self->done == self->throwAt)
                    throw std::runtime_error("Disk full");
                ++self->done;
                if (self->cancelRequested)
                    return false;
                return self->endless || self->done < self->slices;
            },
            [self] { return self->progressValue; },
            [self] { self->cancelRequested = true; },
            {},
        };
    }
};

class ProgressDialogRun : public ::testing::Test {
protected:
    std::shared_ptr<FakeJob> fake = std::make_shared<FakeJob>();
    std::vector<bool> answers;

    std::unique_ptr<ProgressDialog> makeView(const AppLocalizations& localizations = AppLocalizations::english())
    {
        return std::make_unique<ProgressDialog>(
            fake->job(fake), [this](bool answer) { answers.push_back(answer); }, localizations);
    }
};

TEST_F(ProgressDialogRun, StartsWhenShownAndAnswersTrueAtANormalEnd)
{
    auto view = makeView();
    QApplication::processEvents();
    EXPECT_FALSE(view->running());
    EXPECT_EQ(fake->done, 0);

    view->show();
    EXPECT_TRUE(view->running());
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(fake->done, 5);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(view->running());
    EXPECT_FALSE(view->failed());

    // Shown again, it does not run the job a second time.
    view->hide();
    view->show();
    sonvarex::testing::processEventsFor(50);
    EXPECT_EQ(fake->done, 5);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ProgressDialogRun, ShowsTheWholePercentOfTheProgress)
{
    struct Case {
        double progress;
        const char* percent;
    };
    const Case cases[] = {{0.257, "25%"}, {1.0, "100%"}, {0.999, "99%"}};
    fake->endless = true;
    auto view = makeView();
    view->show();
    EXPECT_EQ(view->percentText(), "0%");
    for (const auto& c : cases) {
        fake->progressValue = c.progress;
        EXPECT_TRUE(waitUntil([&] { return view->shownProgress() == c.progress; })) << c.percent;
        EXPECT_EQ(view->percentText(), c.percent);
        EXPECT_NE(findByText(view.get(), c.percent), nullptr) << c.percent;
    }
    view->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
}

TEST_F(ProgressDialogRun, CancelShowsCancellingDisablesTheButtonAndAnswersFalse)
{
    struct Case {
        const AppLocalizations& localizations;
        const char* cancel;
        const char* cancelling;
    };
    const Case cases[] = {{AppLocalizations::english(), "Cancel", "Cancelling"},
                          {AppLocalizations::chinese(), "取消", "正在取消"}};
    for (const auto& c : cases) {
        fake = std::make_shared<FakeJob>();
        fake->endless = true;
        answers.clear();
        auto view = makeView(c.localizations);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return fake->done >= 3; }));
        EXPECT_EQ(view->messageText(), "Exporting");
        EXPECT_EQ(view->cancelButton()->text(), QString::fromUtf8(c.cancel));

        view->cancelButton()->click();
        EXPECT_TRUE(fake->cancelRequested);
        EXPECT_TRUE(view->cancelled());
        EXPECT_EQ(view->messageText(), QString::fromUtf8(c.cancelling));
        EXPECT_NE(findByText(view.get(), QString::fromUtf8(c.cancelling)), nullptr);
        EXPECT_FALSE(view->cancelButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers, std::vector<bool>{false}) << c.cancelling;
    }
}

TEST_F(ProgressDialogRun, ThrowingSliceEndsTheJobAsFailedWithItsText)
{
    fake->throwAt = 2;
    auto view = makeView();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(view->failed());
    EXPECT_EQ(view->failureText(), "Disk full");
    EXPECT_FALSE(view->running());
    EXPECT_FALSE(view->cancelled());
}

TEST_F(ProgressDialogRun, ShowsTheJobsOwnStatusAsItChangesUntilACancel)
{
    fake->endless = true;
    auto status = std::make_shared<QString>(QStringLiteral("Loading..."));
    ProgressJob job = fake->job(fake);
    job.status = [status] { return *status; };
    ProgressDialog view(
        std::move(job), [this](bool answer) { answers.push_back(answer); }, AppLocalizations::english());
    EXPECT_EQ(view.messageText(), "Loading...") << "before the first poll";
    view.show();
    *status = QStringLiteral("Loading... 2/5");
    EXPECT_TRUE(waitUntil([&] { return findByText(&view, "Loading... 2/5") != nullptr; }));
    EXPECT_EQ(findByText(&view, "Exporting"), nullptr);
    view.cancelButton()->click();
    *status = QStringLiteral("Loading... 3/5");
    EXPECT_EQ(view.messageText(), "Cancelling");
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(view.messageText(), "Cancelling");
}

TEST_F(ProgressDialogRun, HidingStopsThePollAndShowsNoProgress)
{
    fake->endless = true;
    fake->progressValue = 0.5;
    auto view = makeView();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->shownProgress() == 0.5; }));
    view->hide();
    EXPECT_EQ(view->shownProgress(), 0.0);
    sonvarex::testing::processEventsFor(300); // three poll periods
    EXPECT_EQ(view->shownProgress(), 0.0);
    view->show();
    EXPECT_TRUE(waitUntil([&] { return view->shownProgress() == 0.5; }));
    view->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
}

class ProgressDialogModal : public ::testing::Test {
protected:
    std::shared_ptr<FakeJob> fake = std::make_shared<FakeJob>();
    RecordingPage page;
};

TEST_F(ProgressDialogModal, AnswersTheJobsEndAndClosesItself)
{
    EXPECT_TRUE(runProgressDialog(&page, page, "Export", fake->job(fake)));
    EXPECT_EQ(fake->done, 5);
    EXPECT_TRUE(page.shown.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressDialogModal, StaysOpenAgainstEscapeAndAnswersFalseAfterCancel)
{
    fake->endless = true;
    bool openAfterEscape = false;
    QString title;
    onNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        openAfterEscape = dialog->isVisible();
        sonvarex::testing::clickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(runProgressDialog(&page, page, "Export", fake->job(fake)));
    EXPECT_EQ(title, "Export");
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(fake->cancelRequested);
    EXPECT_TRUE(page.shown.empty());
}

TEST_F(ProgressDialogModal, ReportsAFailedJobOnThePageAndAnswersFalse)
{
    fake->throwAt = 1;
    EXPECT_FALSE(runProgressDialog(&page, page, "Export", fake->job(fake)));
    EXPECT_EQ(page.shown, std::vector<std::string>{"Disk full"});
}

} // namespace
} // namespace sonvarex::ui
