// The live analysis pages on the simulated accelerometer, with the scheduler driven by hand: opening, the
// Options round trip, the sensor unplugged while the page shows, a refused microphone, the leave guard while
// recording, the cursor dialog and the value panel.
#include "screens/measurement/AnalysisPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>

#include "charts/SpectrogramChart.h"
#include "charts/SpectrogramColorMap.h"
#include "charts/SpectrumChart.h"
#include "charts/TimeChart.h"
#include "engine/device/DevicePlugin.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "screens/measurement/MeasurementPanel.h"
#include "screens/measurement/RecordControlPanel.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "screens/measurement/LivePageFixture.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;
using testing::clickButton;
using testing::onNextModal;
using testing::processEventsFor;

// Tests on top of the live fixture. They share one cycle: set up the shared settings or the fakes,
// open a page, let simulated time pass with run(), then compare the page, the plugin and the
// stored settings.
class AnalysisPagesTest : public LivePageFixture {
protected:
    // Finishes whichever page is on top: the options or triggers page while one is open, otherwise
    // the live page itself. The events run afterwards so that the page underneath has taken over
    // again before the next check.
    void closeTop()
    {
        navigator.top()->finish();
        processEventsFor(10);
    }
};

TEST_F(AnalysisPagesTest, AVibrationPageStartsOnOpenAndShowsItsValues)
{
    auto* page = open<VibrationLivePage>();
    EXPECT_TRUE(plugin->sampling());
    EXPECT_TRUE(fakes.wakeLock.on);
    EXPECT_FALSE(page->landscape());
    EXPECT_EQ(page->messageText(), "");
    EXPECT_EQ(page->inputTabTexts(), (QStringList{"Input 1", "Input 2"}));
    EXPECT_EQ(page->headerName(), "VA3100-240517");
    run(2000ms);
    const QStringList cards = page->panel()->cardTexts();
    // An assertion that ends the test, because the lines below index the list up to card 3.
    ASSERT_EQ(cards.size(), 4);
    EXPECT_TRUE(cards[0].startsWith("RMS (g): ")) << cards[0].toStdString();
    EXPECT_FALSE(cards[0].endsWith("--"));
    EXPECT_TRUE(cards[3].startsWith("Main Frequency (Hz): 15")) << cards[3].toStdString();
    // The second tab shows input 2, whose tone is at 80 Hz.
    page->state().setSelectedTab(1);
    run(300ms);
    EXPECT_TRUE(page->panel()->cardTexts()[3].startsWith("Main Frequency (Hz): 8")) << page->panel()->cardTexts()[3].toStdString();
    // The second view is the spectrum.
    ASSERT_TRUE(page->timeChart());
    page->state().view = AnalysisView::spectrum;
    page->resize(720, 1281); // any rebuild; a view change lays the page out anew
    closeTop();
    // Closing has to undo what opening did: sampling, the wake lock and the device listeners. A
    // listener left in the monitor would outlast the page that registered it.
    EXPECT_FALSE(plugin->sampling());
    EXPECT_FALSE(fakes.wakeLock.on);
    EXPECT_TRUE(session.deviceMonitor.listeners.empty());
}

// The third view of the vibration pages: the selected input's tone is the loudest row of the spectrogram's columns,
// in the chart as in the page state; the acoustic page has no such view.
TEST_F(AnalysisPagesTest, TheSpectrogramViewShowsTheSelectedInputsFrames)
{
    // Set before the page opens, so that the measurement starts with short blocks and collects
    // many columns within a second.
    getAnalysisSettings().lines = 1024; // 48 frames a second at 48 kHz
    auto* page = open<VibrationLivePage>();
    auto* tabs = page->findChild<QTabBar*>(QStringLiteral("viewTabs"));
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), "Spectrogram");
    // A second measured in the time view: the spectrogram view shows it at once, its levels named.
    run(1000ms);
    page->showView(AnalysisView::spectrogram);
    processEventsFor(10);
    ASSERT_TRUE(page->spectrogramChart());
    EXPECT_FALSE(page->spectrumChart());
    {
        const SpectrogramChart* chart = page->spectrogramChart();
        ASSERT_TRUE(page->state().spectrogram());
        // One second at 48 kHz holds 46 whole blocks of 1024 samples, so asking for more than 30
        // leaves a margin for the start.
        EXPECT_GT(page->state().spectrogram()->columns().size(), 30u) << "collected before the view was shown";
        const bool log = page->state().spectrogram()->rows().mode == AxisMode::log;
        // cursorLines() takes a position in pixels, so the tone is converted through both axes.
        // Half a second before the upper end of the time range there is measured data. On a log
        // axis the plotted value is the exponent: log10(159.2) = 2.202.
        const QPointF tone(chart->plot()->xAxis->coordToPixel(chart->timeRange().upper - 0.5),
                           chart->plot()->yAxis->coordToPixel(log ? std::log10(159.2) : 159.2));
        const QStringList lines = chart->cursorLines(tone);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[2].endsWith(" dB re 1 um/s^2, peak")) << lines[2].toStdString();
        // The number is the first word of the line. 100 dB over 1 um/s^2 is a factor of 100000, or
        // 0.1 m/s^2, which is about 0.01 g; a cell without the tone should not reach it.
        EXPECT_GT(lines[2].split(' ').front().toDouble(), 100.0) << lines[2].toStdString();
    }
    for (const auto& [tab, hz] : std::vector<std::pair<int, double>>{{0, 159.2}, {1, 80.0}}) {
        SCOPED_TRACE(tab);
        page->state().setSelectedTab(tab);
        // The second of running after the tab change lets the newest columns come from the input
        // now selected before they are read.
        run(1000ms);
        const auto spectrogram = page->state().spectrogram();
        ASSERT_TRUE(spectrogram);
        ASSERT_GT(spectrogram->columns().size(), 30u);
        const auto& levels = spectrogram->columns().back().levels;
        // The position of the largest level in the newest column is its row number, which
        // centreOf() below turns back into hertz.
        const int loudest = static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
        // Within a line (46.875 Hz at 1024 lines) of the tone.
        EXPECT_NEAR(spectrogram->rows().centreOf(loudest), hz, 48.0);
        EXPECT_GE(spectrogram->rows().count, SpectrogramChart::leastCells);
        // The rows need not outnumber the pixels that can show them. The max() covers a chart
        // lower than leastCells pixels, where the minimum from the line above wins.
        EXPECT_LE(spectrogram->rows().count, std::max(SpectrogramChart::leastCells, page->spectrogramChart()->pixelRows()));
        const SpectrogramColorMap* map = page->spectrogramChart()->colorMap();
        EXPECT_GT(map->data()->keySize(), SpectrogramChart::leastCells - 1);
        // Were the whole map coloured again at a refresh, the two numbers would be equal.
        EXPECT_LT(map->lastColouredColumns(), map->data()->keySize()) << "a refresh colours its new columns";
    }
    page->showView(AnalysisView::time);
    processEventsFor(10);
    EXPECT_FALSE(page->spectrogramChart());
    // The columns belong to the page state and not to the chart, so they survive although the
    // chart has just gone.
    EXPECT_TRUE(page->state().spectrogram()) << "collected on in another view";
    closeTop();

    auto* acoustic = open<AcousticLivePage>();
    // The tab count is the same as on the vibration page, so it cannot show which views exist. The
    // request below does that.
    EXPECT_EQ(acoustic->findChild<QTabBar*>(QStringLiteral("viewTabs"))->count(), 3) << "time, bands and the history";
    acoustic->showView(AnalysisView::spectrogram);
    // A view the page does not offer is refused and not stored, so the state stays on the time
    // view.
    EXPECT_EQ(acoustic->state().view, AnalysisView::time);
}

TEST_F(AnalysisPagesTest, TheHeaderCutsALongNameAfterTwentyCharactersNotUtf16Units)
{
    // 19 letters and an emoji are 20 characters in 21 UTF-16 units.
    const QString name = QString(19, 'a') + QString::fromUtf8("\xF0\x9F\x94\xA7") + "bc";
    sensor->name = name.toStdString();
    auto* page = open<VibrationLivePage>();
    // The emoji is a surrogate pair, so 20 characters are the first 21 units here. A cut after 20
    // units would leave half of the pair at the end of the header.
    EXPECT_EQ(page->headerName(), name.left(21) + "...");
}

TEST_F(AnalysisPagesTest, OptionsRestartsThePageFromTheNewSettings)
{
    auto* page = open<VibrationLivePage>();
    const int layouts = page->layoutCount();
    // Plays the user's edits on the options page: one in the analysis settings and one in the
    // preferences, because the two are saved in different files.
    duringOptions = [](PreferencesStore& preferences, AnalysisSettings& settings) {
        settings.lines = 8192;
        preferences.showChsSeparately = false;
    };
    page->openAnalysisOptions();
    processEventsFor(10);
    EXPECT_EQ(optionsOpened, 1);
    EXPECT_FALSE(samplingWhenAway);
    // A second tap while away opens nothing more.
    page->openAnalysisOptions();
    EXPECT_EQ(optionsOpened, 1);
    closeTop();
    EXPECT_TRUE(plugin->sampling());
    // A higher count proves that the page was built anew. The change from separate to joint inputs
    // needs that, since it removes the input tabs.
    EXPECT_GT(page->layoutCount(), layouts);
    EXPECT_EQ(page->state().liveAnalysis()->settings.lines, 8192);
    // The running analysis could have the new value from memory alone, so the files are read as
    // well.
    EXPECT_NE(folder.read("analysis.json").find("8192"), std::string::npos);
    EXPECT_NE(folder.read("preference.json").find("\"showChsSeparately\":false"), std::string::npos)
        << folder.read("preference.json");
    // All inputs together: no input tabs, and each card holds both inputs.
    EXPECT_TRUE(page->inputTabTexts().isEmpty());
    run(1500ms);
    EXPECT_TRUE(page->panel()->cardTexts()[0].startsWith("RMS (g, g): "));
    // The preferences are shared and outlast this page, so the value is put back to separate
    // inputs.
    getPreferences().showChsSeparately = true;
}

// Options and triggers edits that cannot be saved are told and leave the shared settings as they were: the page
// runs again on the stored values.
TEST_F(AnalysisPagesTest, SettingsEditsThatCannotBeSavedLeaveTheSharedSettings)
{
    getAnalysisSettings().fftCursors = {ChartCursor{250.0, "", -1}};
    auto* page = open<VibrationLivePage>();
    // Writes fail from here on, after the page has opened normally, so the failures met below
    // belong to the edits.
    testing::makeStoreWritesFail(folder);
    const QString notSaved = QStringLiteral("The settings could not be saved: ");
    // Says whether the last edit was reported. It reads the snack bar first and then overwrites
    // the text, so an old message cannot satisfy the next call.
    const auto told = [&] {
        processEventsFor(10);
        const QString text = navigator.snackBarText();
        navigator.showSnackBar("-", 1ms); // so that the next check sees only its own message
        return text.startsWith(notSaved);
    };

    // A cursor added or removed, and the spectrogram's view, each on their own.
    page->state().addCursor("500");
    EXPECT_TRUE(told());
    ASSERT_EQ(getAnalysisSettings().fftCursors.size(), 1u);
    EXPECT_NEAR(getAnalysisSettings().fftCursors[0].x, 250.0, 1.0);
    run(1500ms);
    // Four value cards and one for the cursor. The cursor's card therefore has index 4, and
    // removeCursorAt() below takes this card index, not the cursor's place in fftCursors.
    ASSERT_EQ(page->panel()->cardTexts().size(), 5);
    // The answer is prepared before the call that opens the dialog, because a modal dialog holds
    // that call until it is closed.
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
    page->panel()->removeCursorAt(4);
    EXPECT_TRUE(told());
    EXPECT_EQ(getAnalysisSettings().fftCursors.size(), 1u);
    EXPECT_EQ(page->panel()->cardTexts().size(), 5);
    const double span = getAnalysisSettings().spectrogramSpan;
    // Adding 10 to the stored span makes the request differ from it whatever its value, so there
    // is a real change to refuse.
    EXPECT_FALSE(page->state().setSpectrogramView(span + 10.0, -20.0, 60.0));
    EXPECT_TRUE(told());
    EXPECT_EQ(getAnalysisSettings().spectrogramSpan, span);
    // No part of the refused view may remain, so the limit that had no value before still has
    // none.
    EXPECT_FALSE(getAnalysisSettings().spectrogramTop);

    duringOptions = [](PreferencesStore& preferences, AnalysisSettings& settings) {
        settings.lines = 8192;
        preferences.setDigits(7);
    };
    page->openAnalysisOptions();
    processEventsFor(10);
    closeTop();
    EXPECT_TRUE(navigator.snackBarText().startsWith("The settings could not be saved: "))
        << navigator.snackBarText().toStdString();
    EXPECT_EQ(getAnalysisSettings().lines, 32768);
    // The shared settings and the restarted analysis are both checked, since a page running on the
    // refused 8192 lines would disagree with what is stored.
    EXPECT_EQ(page->state().liveAnalysis()->settings.lines, 32768);
    EXPECT_EQ(getPreferences().digits, 4);

    // The trigger list takes its own way back from its page, so it gets the same check as the
    // options.
    duringTriggers = [](TriggerList& triggers) { triggers.triggers.push_back(std::make_shared<SlopeTrigger>(1)); };
    page->openTriggers();
    processEventsFor(10);
    closeTop();
    EXPECT_TRUE(navigator.snackBarText().startsWith("The settings could not be saved: "));
    EXPECT_TRUE(getAnalysisSettings().triggers.triggers.empty());
    // None of the edits above may leave a file behind, not even an incomplete one.
    EXPECT_FALSE(std::filesystem::exists(analysisSettingsPath()));
}

TEST_F(AnalysisPagesTest, TheAcousticPageStopsBeforeItOpensOptionsAndStartsAgainAfter)
{
    auto* page = open<AcousticLivePage>();
    EXPECT_TRUE(plugin->sampling());
    page->openAnalysisOptions();
    processEventsFor(10);
    EXPECT_FALSE(samplingWhenAway);
    closeTop();
    EXPECT_TRUE(plugin->sampling());
    run(1000ms);
    // value(0) gives an empty string when there is no card, so this check then fails without
    // reading past the end of the list.
    EXPECT_TRUE(page->panel()->cardTexts().value(0).startsWith("Overall Level (dB): "));
    EXPECT_FALSE(page->panel()->cardTexts().value(0).endsWith("--"));
}

TEST_F(AnalysisPagesTest, OptionsWhileRecordingAsksAndCancelKeepsEverything)
{
    auto* page = open<VibrationLivePage>();
    // Setting the flag is enough for the question to appear; no recording has to be started for
    // it.
    page->state().recorder()->isRecording = true;
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "Cancel")); });
    page->openAnalysisOptions();
    EXPECT_EQ(optionsOpened, 0);
    EXPECT_TRUE(plugin->sampling());
    // Cleared again because leaving the page asks a question as long as the flag is set.
    page->state().recorder()->isRecording = false;
}

TEST_F(AnalysisPagesTest, AnUnpluggedSensorStopsThePageWhichStaysOpen)
{
    auto* page = open<VibrationLivePage>();
    run(500ms);
    ASSERT_TRUE(plugin->removeDevice("sim-accelerometer-240517"));
    // The 200 ms beyond that second leave time for the loss to reach the page.
    run(1200ms); // the monitor looks again a second after the plug event
    EXPECT_EQ(page->messageText(), "Sensor lost");
    EXPECT_FALSE(page->state().liveAnalysis()->running);
    EXPECT_EQ(navigator.top(), page);
    // Options and back start again; the line still says what happened.
    page->openAnalysisOptions();
    processEventsFor(10);
    closeTop();
    EXPECT_EQ(page->messageText(), "Sensor lost");
}

TEST_F(AnalysisPagesTest, ARefusedMicrophoneBlocksThePageAndBackClosesItAtOnce)
{
    // Set before the page opens, because the refusal has to be met on opening.
    fakes.permissions.microphone = PermissionStatus::denied;
    auto* page = open<AcousticLivePage>();
    EXPECT_EQ(page->messageText(), "Data can't be acquired for microphone permission is not granted.");
    EXPECT_FALSE(plugin->sampling());
    EXPECT_TRUE(page->panel()->cardTexts().isEmpty());
    ASSERT_TRUE(page->recordPanel());
    EXPECT_FALSE(page->recordPanel()->button()->isEnabled());
    // No answer to a dialog is prepared here: with nothing measured or recorded, back() must close
    // the page without asking.
    EXPECT_TRUE(navigator.back());
    processEventsFor(10);
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(AnalysisPagesTest, LeavingWhileRecordingAsksFirst)
{
    auto* page = open<VibrationLivePage>();
    page->state().recorder()->isRecording = true;
    onNextModal([](QWidget* dialog) {
        EXPECT_NE(testing::findByText(dialog, "Stop recording and exit?"), nullptr);
        EXPECT_TRUE(clickButton(dialog, "Cancel"));
    });
    // back() returns false when the user declines, and the measurement has to go on untouched.
    EXPECT_FALSE(navigator.back());
    EXPECT_EQ(navigator.top(), page);
    EXPECT_TRUE(plugin->sampling());
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
    // The same page is asked a second time, which shows that the refusal before did not use up the
    // guard.
    EXPECT_TRUE(navigator.back());
    processEventsFor(10);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(plugin->sampling());
}

TEST_F(AnalysisPagesTest, AddCursorAddsARowAndTheRowRemovesItsCursor)
{
    // The cursor list is shared between pages. Emptying it makes the entry found below the one
    // this dialog added.
    getAnalysisSettings().fftCursors.clear();
    auto* page = open<VibrationLivePage>();
    onNextModal([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>("cursorX");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "100.0");
        field->setText("250");
        EXPECT_TRUE(clickButton(dialog, "OK"));
    });
    page->addCursor();
    ASSERT_EQ(getAnalysisSettings().fftCursors.size(), 1u);
    EXPECT_EQ(getAnalysisSettings().fftCursors[0].index, 171); // 250 / 1.46484375 = 170.67
    run(1500ms);
    const QStringList cards = page->panel()->cardTexts();
    ASSERT_EQ(cards.size(), 5);
    // Line 171 stands at 250.488 Hz: to a hundredth of the 1.46 Hz line spacing.
    EXPECT_TRUE(cards[4].startsWith("@250.49 Hz (g): ")) << cards[4].toStdString();
    // Compact cards ask before a cursor goes.
    testing::dismissNextModal();
    // The dismissed dialog counts as a no: the call returns false and the cursor keeps its card,
    // so index 4 is still right for the second try.
    EXPECT_FALSE(page->panel()->removeCursorAt(4));
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
    EXPECT_TRUE(page->panel()->removeCursorAt(4));
    EXPECT_TRUE(getAnalysisSettings().fftCursors.empty());
    processEventsFor(10);
    EXPECT_EQ(page->panel()->cardTexts().size(), 4);
}

TEST_F(AnalysisPagesTest, TheConditionDialogHandsTheStoredConditionToTheRecorder)
{
    auto* page = open<AcousticLivePage>();
    ASSERT_TRUE(page->recordPanel());
    QAbstractButton* start = page->recordPanel()->startSummaryButton();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->text(), "Start by User");
    // Stored after the page has opened, so the recorder does not have it yet and must get it
    // through the dialog call below.
    getAnalysisSettings().recStartAc = newStartCondition(RecordStartConditionType::startAfterSeconds);
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "Cancel")); });
    page->recordPanel()->editStartCondition();
    // Cancel ends the dialog without an edit, yet the recorder is given the condition in the
    // settings and the button text follows it.
    EXPECT_EQ(page->state().recorder()->startCondition, getAnalysisSettings().recStartAc);
    EXPECT_EQ(start->text(), "Delay: 6 s");
}

TEST_F(AnalysisPagesTest, ARecordingStartedAndStoppedFromThePanelBecomesARecordInTheStore)
{
    auto* page = open<VibrationLivePage>();
    RecordControlPanel* panel = page->recordPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->button()->isEnabled());
    EXPECT_EQ(panel->statusText(), "Ready");
    run(300ms);
    panel->button()->click();
    EXPECT_TRUE(page->state().recorder()->isRecording);
    // The start condition is locked while recording and is released again by the stop below.
    EXPECT_FALSE(panel->startSummaryButton()->isEnabled());
    run(2000ms);
    EXPECT_EQ(panel->statusText(), "Recording");
    EXPECT_EQ(panel->button()->mark(), RecordButtonLook::Mark::recording);
    // Either text is right after 2000 ms, because the display shows whole seconds and its last
    // refresh may come just before the second one is full.
    EXPECT_TRUE(panel->elapsedText() == "00:00:01" || panel->elapsedText() == "00:00:02")
        << panel->elapsedText().toStdString();
    panel->button()->click();
    EXPECT_FALSE(page->state().recorder()->isRecording);
    EXPECT_EQ(panel->statusText(), "Ready");
    EXPECT_TRUE(panel->startSummaryButton()->isEnabled());
    // An empty search text matches the records in the store, so the size below shows that one
    // recording makes exactly one record.
    const auto records = session.recordStore.searchRecords("");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->chs, 2);
    EXPECT_EQ(records[0]->freq, 48000);
    EXPECT_TRUE(folder.exists("records.json"));
    // The elapsed text keeps the finished recording's length.
    EXPECT_NE(panel->elapsedText(), "00:00:00");
}

TEST_F(AnalysisPagesTest, LandscapeHasTheClockAndKeepsTheActionsAndInputTabsOfThePortraitLayout)
{
    // Turned before the page opens, so that its first layout is already the landscape one.
    navigator.resize(1280, 720);
    auto* page = open<VibrationLivePage>();
    EXPECT_TRUE(page->landscape());
    // Triggers and Options in the title bar, the input tabs above the panel: input 2 is in reach.
    EXPECT_EQ(page->titleActions().size(), 2);
    EXPECT_EQ(page->inputTabTexts(), (QStringList{"Input 1", "Input 2"}));
    auto* tabs = page->findChild<QTabBar*>(QStringLiteral("inputTabs"));
    ASSERT_TRUE(tabs);
    // Emitting the signal does not move the tab bar's own current tab. The new selection must
    // therefore come from the page's reaction to the click.
    emit tabs->tabBarClicked(1);
    EXPECT_EQ(page->state().selectedInputIndex(), 1);
    ASSERT_TRUE(page->clock());
    // No time has been run since opening, so the clock is there but has nothing to show yet.
    EXPECT_EQ(page->clock()->text(), "");
    navigator.resize(720, 1280);
    processEventsFor(10);
    EXPECT_FALSE(page->landscape());
    EXPECT_EQ(page->titleActions().size(), 2);
    EXPECT_FALSE(page->clock());
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

// A replay that plays when told; the record analysis of the record screens stands behind this seam.
class FakePlayback : public PlaybackAnalysis {
public:
    // Makes as many chains as channelCount() reports; the two numbers must stay equal, as there is
    // one chain per channel.
    explicit FakePlayback(ChainKind kind)
    {
        for (int i = 0; i < 2; ++i)
            list.push_back(makeProcessingChain(kind));
    }
    const ChainList& chains() const override { return list; }
    std::string recordName() const override { return "Record 7"; }
    int channelCount() const override { return 2; }
    bool running() const override { return playing; }
    // The assignment is also the result, so a start succeeds here every time and a test can read
    // the flag afterwards.
    bool startPlayback() override { return playing = true; }
    void stopPlayback() override { playing = false; }
    void configure() override { ++configured; }

    ChainList list;
    bool playing = false;
    int configured = 0;
};

// Needs no device or scheduler: the pages get a FakePlayback, and the tests set its flags directly
// to stand for a record that plays or has stopped.
class PlaybackPagesTest : public testing::DataFolderTest {
protected:
    PlaybackPagesTest()
    {
        links.optionsPage = [](PreferencesStore&, AnalysisSettings&) -> Page* { return new testing::TitledPage(QStringLiteral("stand-in")); };
        links.triggersPage = [](TriggerList&) -> Page* { return new testing::TitledPage(QStringLiteral("stand-in")); };
        navigator.setRoot(new testing::TitledPage(QStringLiteral("root")));
        navigator.resize(720, 1280);
        navigator.show();
    }
    // The pages above the root are closed while the members still exist. links is declared last
    // and so destroyed first, before the navigator, although the pages were built with it.
    ~PlaybackPagesTest() override
    {
        navigator.hide();
        while (navigator.depth() > 1)
            navigator.close(navigator.top());
        processEventsFor(5);
    }
    // P needs a constructor that takes the services, the links and the playback. The test keeps
    // its own share of the playback, so it can read the flags after the page has closed.
    template <class P>
    P* open(const std::shared_ptr<FakePlayback>& playback)
    {
        auto* page = new P(fakes.services, links, playback);
        navigator.push(page);
        processEventsFor(10);
        return page;
    }
    void closeTop()
    {
        navigator.top()->finish();
        processEventsFor(10);
    }

    testing::FakeServices fakes;
    PageNavigator navigator{AppLocalizations::english()};
    AnalysisPageLinks links;
};

TEST_F(PlaybackPagesTest, OptionsPlaysTheAcousticRecordAgainAndLeavesTheVibrationRecordStopped)
{
    struct Case {
        const char* name;
        bool acoustic;
        bool playsAfterOptions;
    };
    for (const auto& c : std::vector<Case>{{"acoustic", true, true}, {"vibration", false, false}}) {
        SCOPED_TRACE(c.name);
        auto playback = std::make_shared<FakePlayback>(c.acoustic ? ChainKind::Acoustic : ChainKind::Vibration);
        // The cast gives both branches of the conditional a common type; two unrelated page
        // pointers would not compile.
        AnalysisPage* page = c.acoustic ? static_cast<AnalysisPage*>(open<AcousticPlaybackPage>(playback))
                                        : open<VibrationPlaybackPage>(playback);
        // Opening sets the playback up exactly once but does not start it.
        EXPECT_EQ(playback->configured, 1);
        EXPECT_FALSE(playback->playing); // the playback bar starts it
        EXPECT_EQ(page->headerName(), "Record 7");
        EXPECT_FALSE(page->recordPanel());
        EXPECT_FALSE(page->state().valueList.empty());
        playback->playing = true;
        // Options while it plays asks first.
        onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
        page->openAnalysisOptions();
        processEventsFor(10);
        EXPECT_FALSE(playback->playing);
        closeTop();
        // The difference between the two kinds: the acoustic page starts its playback again by
        // itself, the vibration page waits for the user.
        EXPECT_EQ(playback->playing, c.playsAfterOptions);
        // Leaving while it plays asks the playback question.
        playback->playing = true;
        // The flag was set again just before because the vibration record is stopped at this
        // point, and a stopped one would bring no question.
        onNextModal([](QWidget* dialog) {
            EXPECT_NE(testing::findByText(dialog, "Stop analysis and exit?"), nullptr);
            EXPECT_TRUE(clickButton(dialog, "OK"));
        });
        EXPECT_TRUE(navigator.back());
        processEventsFor(10);
        EXPECT_FALSE(playback->playing);
        EXPECT_EQ(navigator.depth(), 1);
    }
}

// The acoustic pages' app bar holds "Reset", which starts every input's sound level meter again; the vibration
// pages have none.
TEST_F(PlaybackPagesTest, ResetInTheAppBarRestartsTheSoundLevelMeters)
{
    auto playback = std::make_shared<FakePlayback>(ChainKind::Acoustic);
    AnalysisSettings settings;
    const PreferencesStore preferences;
    for (const auto& chain : playback->list) {
        auto& meter = static_cast<AcousticChain&>(*chain).levelMeter;
        // The meter is configured before samples arrive. The 4800 samples pushed next are 0.1 s at
        // 48000 Hz, and the frame count confirms them, so the zero after the reset is a real
        // change.
        meter.configure(SignalInfo{48000, "Pa"}, settings, preferences);
        meter.push(std::make_shared<const std::vector<double>>(4800, 0.5), 4800, {});
        ASSERT_EQ(meter.frames, 4800);
    }
    AnalysisPage* page = open<AcousticPlaybackPage>(playback);
    QAction* reset = nullptr;
    for (QAction* action : page->titleActions())
        if (action->text() == "Reset")
            reset = action;
    // Ends the test if the loop found no such action, since the next line uses the pointer.
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    processEventsFor(10);
    for (const auto& chain : playback->list) {
        // The loop goes over both chains, so a reset that reached the selected input alone would
        // fail here.
        EXPECT_EQ(static_cast<AcousticChain&>(*chain).levelMeter.frames, 0);
        EXPECT_FALSE(static_cast<AcousticChain&>(*chain).levelMeter.valid);
    }
    closeTop();

    AnalysisPage* vibration = open<VibrationPlaybackPage>(std::make_shared<FakePlayback>(ChainKind::Vibration));
    for (QAction* action : vibration->titleActions())
        EXPECT_NE(action->text(), "Reset");
}

} // namespace
} // namespace sonvarex::ui
