// The record control panel of a live page on the simulated accelerometer: the stored conditions it shows
// from the start, and what it tells when the recorder stops on its own or cannot start.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "engine/device/DevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "engine/record/RecordPaths.h"
#include "forms/TappableRow.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/LivePageFixture.h"
#include "screens/measurement/RecordControlPanel.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::processEventsFor;

// Types text into the number dialog a row of the condition dialog opens, and confirms it.
void enterNumber(QWidget* dialog, const char* row, const char* text)
{
    auto* caption = testing::findByText(dialog, QString::fromUtf8(row));
    ASSERT_TRUE(caption) << row;
    testing::onNextModal([text](QWidget* number) {
        number->findChild<QLineEdit*>()->setText(QString::fromUtf8(text));
        EXPECT_TRUE(testing::clickButton(number, QStringLiteral("OK")));
    });
    qobject_cast<TappableRow*>(caption->parentWidget())->activate();
    QApplication::processEvents();
}

class RecordControlPanelTest : public LivePageFixture {
protected:
    VibrationLivePage* openPage() { return open<VibrationLivePage>(); }
};

TEST_F(RecordControlPanelTest, ShowsTheStoredConditionsFromTheStartAndAfterEveryChange)
{
    AnalysisSettings& settings = getAnalysisSettings();
    settings.recStartVib = newStartCondition(RecordStartConditionType::startAfterSeconds);
    auto length = std::make_shared<LengthStopCondition>();
    length->len = 5;
    settings.recStopVib = length;
    auto* page = openPage();
    RecordControlPanel* panel = page->recordPanel();
    ASSERT_TRUE(panel);
    const Recorder* recorder = page->state().recorder();
    ASSERT_TRUE(recorder && recorder->startCondition && recorder->stopCondition);
    EXPECT_EQ(recorder->startCondition->kind(), RecordStartConditionType::startAfterSeconds);
    EXPECT_EQ(panel->startSummaryButton()->text(), "Delay: 6 s");
    EXPECT_EQ(recorder->stopCondition->kind(), RecordStopConditionType::fixedLength);
    EXPECT_EQ(panel->stopSummaryButton()->text(), "Fix Length: 5 s");

    // Options may change the stored conditions; the recorder and the panel follow.
    duringOptions = [](PreferencesStore&, AnalysisSettings& settings) {
        settings.recStopVib = newStopCondition(RecordStopConditionType::stopByUser);
    };
    page->openAnalysisOptions();
    processEventsFor(10);
    navigator.top()->finish();
    processEventsFor(10);
    panel = page->recordPanel();
    EXPECT_EQ(page->state().recorder()->stopCondition->kind(), RecordStopConditionType::stopByUser);
    EXPECT_EQ(panel->stopSummaryButton()->text(), "Stop by User");
    EXPECT_EQ(panel->startSummaryButton()->text(), "Delay: 6 s");
}

// The layout of every first window: the rail shows what starts and stops the recording, and the state.
TEST_F(RecordControlPanelTest, LandscapeShowsTheStateAndTheConditionsBesideTheButton)
{
    AnalysisSettings& settings = getAnalysisSettings();
    auto trigger = std::make_shared<SlopeTrigger>(1);
    settings.triggers.triggers.push_back(trigger);
    auto start = std::make_shared<TriggerStartCondition>();
    start->trigger = trigger;
    settings.recStartVib = start;
    auto length = std::make_shared<LengthStopCondition>();
    length->len = 5;
    settings.recStopVib = length;
    navigator.resize(1024, 720);
    auto* page = openPage();
    ASSERT_TRUE(page->landscape());
    RecordControlPanel* panel = page->recordPanel();
    ASSERT_TRUE(panel);
    QPushButton* startSummary = panel->startSummaryButton();
    QPushButton* stopSummary = panel->stopSummaryButton();
    ASSERT_TRUE(startSummary && stopSummary);
    for (QWidget* shown : {static_cast<QWidget*>(startSummary), static_cast<QWidget*>(stopSummary),
                           static_cast<QWidget*>(panel->button())})
        EXPECT_TRUE(shown->isVisibleTo(page)) << shown->objectName().toStdString();
    EXPECT_EQ(panel->statusText(), "Ready");
    // Whole in the tooltip, the type over the detail on the button.
    EXPECT_EQ(startSummary->toolTip(), "Start by Trigger: Trigger 1, 1");
    EXPECT_EQ(startSummary->text(), "Start by Trigger:\nTrigger 1, 1");
    EXPECT_EQ(stopSummary->toolTip(), "Fix Length: 5 s");
    EXPECT_EQ(stopSummary->text(), "Fix Length:\n5 s");
    // All of it in the rail beside the chart, under the button.
    const QRect rail = panel->geometry();
    for (QWidget* part : {static_cast<QWidget*>(startSummary), static_cast<QWidget*>(stopSummary)}) {
        EXPECT_TRUE(panel->rect().contains(part->geometry())) << part->objectName().toStdString();
        EXPECT_GT(part->geometry().top(), panel->button()->geometry().bottom());
    }
    EXPECT_LE(rail.width(), RecordControlPanel::railWidth);
    QWidget* chart = page->findChild<QWidget*>(QStringLiteral("chart"));
    ASSERT_TRUE(chart);
    EXPECT_GE(chart->mapTo(page, QPoint(0, 0)).x(), panel->mapTo(page, QPoint(rail.width(), 0)).x());

    // A tap on a summary opens its editor, as in portrait; while recording they are disabled.
    bool asked = false;
    testing::onNextModal([&](QWidget* dialog) {
        asked = true;
        EXPECT_EQ(dialog->windowTitle(), "Stop Condition");
        EXPECT_TRUE(testing::clickButton(dialog, "Cancel"));
    });
    stopSummary->click();
    EXPECT_TRUE(asked);
    run(300ms);
    panel->button()->click();
    ASSERT_TRUE(page->state().recorder()->isRecording);
    EXPECT_EQ(panel->statusText(), "Waiting for trigger");
    EXPECT_FALSE(startSummary->isEnabled());
    EXPECT_FALSE(stopSummary->isEnabled());
}

TEST_F(RecordControlPanelTest, EitherConditionDialogStoresTheEditOnOkAndTheRecorderTakesTheStoredCondition)
{
    struct Case {
        const char* title;
        const char* numberRow;
        const char* answer;
        const char* summary;
    };
    const Case cases[] = {
        {"Start Condition", "Delay (s)", "OK", "Delay: 7 s"},
        {"Start Condition", "Delay (s)", "Cancel", "Delay: 6 s"},
        {"Stop Condition", "Time Length(s)", "OK", "Fix Length: 7 s"},
        {"Stop Condition", "Time Length(s)", "Cancel", "Fix Length: 5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.answer);
        AnalysisSettings& settings = getAnalysisSettings();
        settings.recStartVib = newStartCondition(RecordStartConditionType::startAfterSeconds);
        auto length = std::make_shared<LengthStopCondition>();
        length->len = 5;
        settings.recStopVib = length;
        const bool start = std::string(c.title) == "Start Condition";
        const std::shared_ptr<void> before =
            start ? std::shared_ptr<void>(settings.recStartVib) : std::shared_ptr<void>(settings.recStopVib);
        auto* page = openPage();
        RecordControlPanel* panel = page->recordPanel();
        ASSERT_TRUE(panel);
        // Whatever the recorder held before, the dialog hands it the stored condition.
        page->state().recorder()->startCondition = nullptr;
        page->state().recorder()->stopCondition = nullptr;
        bool asked = false;
        testing::onNextModal([&](QWidget* dialog) {
            asked = true;
            EXPECT_EQ(dialog->windowTitle(), c.title);
            // The number changed to 7 in its own dialog, then the condition's dialog answered.
            enterNumber(dialog, c.numberRow, "7");
            EXPECT_TRUE(testing::clickButton(dialog, c.answer));
        });
        if (start)
            panel->editStartCondition();
        else
            panel->editStopCondition();
        EXPECT_TRUE(asked);
        const std::shared_ptr<void> stored =
            start ? std::shared_ptr<void>(settings.recStartVib) : std::shared_ptr<void>(settings.recStopVib);
        // OK stores the working copy, a condition of its own; Cancel keeps the stored one.
        EXPECT_EQ(stored == before, std::string(c.answer) == "Cancel");
        const Recorder* recorder = page->state().recorder();
        if (start)
            EXPECT_EQ(recorder->startCondition, settings.recStartVib);
        else
            EXPECT_EQ(recorder->stopCondition, settings.recStopVib);
        EXPECT_EQ((start ? panel->startSummaryButton() : panel->stopSummaryButton())->text(), c.summary);
        navigator.close(page);
        processEventsFor(5);
    }
}

// A condition changed while the data folder cannot be written is told, and the stored one stays in the settings,
// the file and the recorder.
TEST_F(RecordControlPanelTest, AConditionThatCannotBeSavedLeavesTheStoredOneInUse)
{
    AnalysisSettings& settings = getAnalysisSettings();
    settings.recStartVib = newStartCondition(RecordStartConditionType::startAfterSeconds);
    ASSERT_TRUE(saveAnalysisSettings(settings));
    const RecordStartConditionPtr before = settings.recStartVib;
    const std::string stored = folder.read("analysis.json");
    auto* page = openPage();
    RecordControlPanel* panel = page->recordPanel();
    ASSERT_TRUE(panel);
    testing::makeStoreWritesFail(folder);
    testing::onNextModal([](QWidget* dialog) {
        enterNumber(dialog, "Delay (s)", "7");
        EXPECT_TRUE(testing::clickButton(dialog, QStringLiteral("OK")));
    });
    panel->editStartCondition();
    processEventsFor(5);
    EXPECT_TRUE(navigator.snackBarText().startsWith(QStringLiteral("The condition could not be saved: ")))
        << navigator.snackBarText().toStdString();
    EXPECT_EQ(settings.recStartVib, before);
    EXPECT_EQ(panel->startSummaryButton()->text(), "Delay: 6 s");
    EXPECT_EQ(page->state().recorder()->startCondition, before);
    EXPECT_EQ(readTextFile(analysisSettingsPath()), stored);
}

TEST_F(RecordControlPanelTest, TellsASelfStopAndAFailedStartAndTheButtonDoesWhatItShows)
{
    auto* page = openPage();
    RecordControlPanel* panel = page->recordPanel();
    ASSERT_TRUE(panel);
    Recorder* recorder = page->state().recorder();
    run(300ms);
    panel->button()->click();
    ASSERT_TRUE(recorder->isRecording);
    run(1000ms);
    const fs::path file = recorder->tempPath();
    ASSERT_FALSE(file.empty());

    // A file size limit just past what the file holds, as a full disk would be.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = static_cast<rlim_t>(fs::file_size(file) + 1000);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    run(1000ms);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(recorder->isRecording);
    EXPECT_EQ(panel->statusText(), "Ready");
    EXPECT_EQ(panel->button()->mark(), RecordButtonLook::Mark::idle);
    EXPECT_FALSE(panel->state().refreshing());
    const QString told = navigator.snackBarText();
    EXPECT_TRUE(told.startsWith("The recording stopped because its file could not be written: ")) << told.toStdString();
    EXPECT_TRUE(told.endsWith(" It was stored as \"Record 1\".")) << told.toStdString();
    EXPECT_EQ(panel->noticeText(), told);
    ASSERT_EQ(session.recordStore.searchRecords("").size(), 1u);

    // A start that fails says so and leaves the panel ready: a file stands where the records folder goes.
    const fs::path folder = recordsFolder();
    fs::rename(folder, folder.string() + ".aside");
    { std::ofstream(folder) << "in the way"; }
    panel->button()->click();
    EXPECT_FALSE(recorder->isRecording);
    EXPECT_EQ(panel->statusText(), "Ready");
    EXPECT_TRUE(navigator.snackBarText().startsWith("The recording could not start: "))
        << navigator.snackBarText().toStdString();

    // The button shows start, and a press starts.
    fs::remove(folder);
    fs::rename(folder.string() + ".aside", folder);
    panel->button()->click();
    EXPECT_TRUE(recorder->isRecording);
    run(500ms);
    panel->button()->click();
    EXPECT_FALSE(recorder->isRecording);
    EXPECT_EQ(session.recordStore.searchRecords("").size(), 2u);
}

// The recording dot blinks while it shows and only then: a hidden one held its animation running, which woke
// the event loop of every live page sixty times a second.
TEST(BlinkingDot, BlinksOnlyWhileItShows)
{
    QWidget window;
    auto* dot = new BlinkingDot(&window);
    EXPECT_FALSE(dot->blinking()) << "before the window shows";
    window.show();
    EXPECT_TRUE(dot->blinking()) << "in a shown window";
    dot->hide();
    EXPECT_FALSE(dot->blinking()) << "hidden itself";
    dot->show();
    EXPECT_TRUE(dot->blinking()) << "shown again";
    window.hide();
    EXPECT_FALSE(dot->blinking()) << "in a hidden window";
    window.show();
    EXPECT_TRUE(dot->blinking()) << "in the window shown again";
}

} // namespace
} // namespace sonvarex::ui
