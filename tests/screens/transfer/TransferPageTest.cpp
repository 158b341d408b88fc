// The transfer page on a simulated sensor whose second input reads exactly twice its first: its state's rules
// without a window (inputs, settings written before use, refusals, averages), and the page in a navigator (its
// texts and its exports).
#include <QApplication>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

#include "charts/TransferChart.h"
#include "screens/transfer/TransferPageFixture.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/FileIo.h"
#include "support/RecordingMessages.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Measures simulated signals whose transfer function is known and checks the curves, messages and
// stored settings against it. Most tests work on a bare TransferPageState from liveState(): open()
// starts the sampling, run() advances the signal time that fills the average, and close() stops
// the sampling. A setting is written to analysis.json before the analysis uses it, so a refusal or
// a failed write has to leave the shared settings and the running analysis as they were. One test
// puts a whole TransferPage in a navigator for its texts and exports, and the last two use the
// hammer fixture.
TEST_F(TransferPageTest, ALivePageMeasuresTheResponseOfTheSecondInputToTheFirst)
{
    auto state = liveState();
    state->open();
    EXPECT_TRUE(plugin->sampling());
    EXPECT_EQ(state->refusalText(), "");
    // Twenty half-overlapped averages need 4096 + 19 * 2048 = 43008 samples, 0.9 s at 48000 Hz, so
    // 3 s is ample.
    run(3000ms);
    const TransferCurvePtr curve = state->curve();
    ASSERT_GE(curve->averages, 20) << "4096 lines at 50 %: an average every 43 ms";
    // A frame of 4096 real samples gives 4096 / 2 + 1 lines, from 0 Hz to half the rate.
    ASSERT_EQ(curve->h.size(), 2049u);
    for (std::size_t k = 1; k < curve->h.size(); k += 97) {
        EXPECT_NEAR(transferMagnitude(curve->h[k]), 2.0, 1e-3) << k;
        EXPECT_NEAR(transferPhaseDegrees(curve->h[k]), 0.0, 0.05) << k;
        EXPECT_NEAR(curve->coherence[k], 1.0, 1e-4) << k;
    }
    ASSERT_TRUE(state->chosenInputs());
    EXPECT_EQ(state->chosenInputs()->reference, 0u);
    EXPECT_EQ(state->chosenInputs()->response, 1u);
    const auto rows = state->valueRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].title, "Averages");
    EXPECT_EQ(rows[0].value, "20 / 20") << "a linear average stops at its count";
    EXPECT_EQ(rows[1].title, "Peak 1");
    const std::vector<std::string> readout = state->readoutAt(100);
    ASSERT_EQ(readout.size(), 4u);
    EXPECT_EQ(readout[0], "1171.88 Hz");
    EXPECT_EQ(readout[3].substr(0, 4), "1.00");

    state->resetAverages();
    EXPECT_EQ(state->curve()->averages, 0);
    EXPECT_EQ(state->valueRows()[0].value, "0 / 20");
    run(500ms);
    EXPECT_GT(state->curve()->averages, 0) << "the averages fill again";
    state->close();
    EXPECT_FALSE(plugin->sampling());
}

TEST_F(TransferPageTest, ASensorWithOneEnabledInputIsToldAndNotSampled)
{
    // Switched off before the state is made, so it starts with a single usable input; open() then
    // gives a reason instead of starting the device.
    sensor->inputs[1].enabled = false;
    auto state = liveState();
    state->open();
    EXPECT_FALSE(plugin->sampling());
    EXPECT_EQ(state->refusalText(), "The transfer function needs two inputs");
    EXPECT_TRUE(state->inputChoices().size() == 1u);
    state->close();
}

TEST_F(TransferPageTest, SettingsAreWrittenBeforeUseAndARefusedOrUnwrittenChangeChangesNothing)
{
    auto state = liveState();
    state->open();
    run(1000ms);
    ASSERT_GT(state->curve()->averages, 0);

    EXPECT_FALSE(state->setInputs(1, 1));
    EXPECT_EQ(lastMessage(), "The reference and the response must be different inputs");
    // -1 is what is stored while no input has been chosen; a refused pair must not replace it.
    EXPECT_EQ(getAnalysisSettings().transfer.reference, -1);

    ASSERT_TRUE(state->setLines(8192));
    EXPECT_EQ(decodeJson(folder.read("analysis.json")).at("tfLines"), Json(8192));
    EXPECT_EQ(state->curve()->averages, 0) << "another frame starts the averages again";
    run(1000ms);
    EXPECT_EQ(state->curve()->h.size(), 4097u);

    // No signal time passes between here and the comparison, so an equal count means that nothing
    // restarted; a restart would show 0, as after setLines.
    const std::int64_t taken = state->curve()->averages;
    ASSERT_TRUE(state->setEstimator(TransferEstimator::H2));
    ASSERT_TRUE(state->setForm(TransferForm::mobility));
    EXPECT_EQ(state->curve()->averages, taken) << "the estimator and form keep the average";
    EXPECT_EQ(state->curve()->unit, "(g*s)/g") << "an acceleration shown in g keeps g's family";
    EXPECT_FALSE(state->setLines(3000)) << "not a frame the page offers";

    ASSERT_TRUE(state->setInputs(1, 0));
    run(1000ms);
    EXPECT_NEAR(transferMagnitude(state->curve()->h[200]) * 2.0 * std::numbers::pi * state->curve()->frequency[200],
                0.5, 1e-3)
        << "the first input as the response of the second: a mobility of a half over jw";

    // Kept for the end of the test, as the settings above had to be written for their checks to
    // hold.
    testing::makeStoreWritesFail(folder);
    EXPECT_FALSE(state->setLines(16384));
    EXPECT_NE(lastMessage().find("could not be saved"), std::string::npos) << lastMessage();
    EXPECT_EQ(getAnalysisSettings().transfer.lines, 8192) << "the shared settings keep what is stored";
    EXPECT_EQ(state->analyzer().frameLength(), 8192) << "and the analysis goes on with it";
    state->close();
}

TEST_F(TransferPageTest, ThePageShowsItsInputsAndExportsWhatItShows)
{
    navigator.setRoot(new testing::TitledPage(QStringLiteral("root")));
    navigator.resize(1366, 768);
    navigator.show();
    auto* page = new TransferPage(fakes.services, session.deviceMonitor, sensor);
    navigator.push(page);
    testing::processEventsFor(10);
    run(2000ms);
    EXPECT_EQ(page->title(), QStringLiteral("Transfer Function"));
    EXPECT_TRUE(page->landscape());
    const QStringList settings = page->settingTexts();
    EXPECT_TRUE(settings.contains(QStringLiteral("Reference (excitation): Input 1 (g)"))) << settings.join('|').toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("Response: Input 2 (g)")));
    EXPECT_TRUE(settings.contains(QStringLiteral("FFT lines: 4096")));
    EXPECT_EQ(page->valueTexts().front(), QStringLiteral("Averages: 20 / 20"));
    EXPECT_EQ(page->messageText(), QString());

    const fs::path csv = folder.documents() / "frf.csv";
    // exportTo returns the path it wrote, or an empty one when it fails, as further down with a
    // folder that does not exist.
    EXPECT_EQ(page->exportTo(csv), csv);
    EXPECT_TRUE(navigator.snackBarText().startsWith(QStringLiteral("Export success: ")));
    const std::string text = readTextFile(csv);
    EXPECT_EQ(text.substr(0, text.find('\n')), "frequency (Hz),|H| (g/g),phase (deg),real (g/g),imaginary (g/g),coherence");
    // One header and 2049 spectral lines, each ended by a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2050);

    const fs::path uff = folder.documents() / "frf.uff";
    EXPECT_EQ(page->exportTo(uff), uff);
    EXPECT_NE(readTextFile(uff).find("    58"), std::string::npos);

    EXPECT_EQ(page->exportTo(folder.documents() / "gone" / "frf.csv"), fs::path());
    EXPECT_TRUE(navigator.snackBarText().startsWith(QStringLiteral("Export failed: "))) << navigator.snackBarText().toStdString();

    // The chooser: a dismissed dialog writes nothing.
    int asked = 0;
    // Takes the place of the file dialog, so exportCurve() runs without one; the empty string
    // returned stands for a dismissed dialog.
    page->setExportPathChooser([&](QWidget*, const QString&, const QString& start) {
        ++asked;
        EXPECT_TRUE(start.endsWith(QStringLiteral("records/VA3100-240517-transfer.uff"))) << start.toStdString();
        EXPECT_TRUE(fs::is_directory(fs::path(start.toStdString()).parent_path()))
            << "a dialog whose folder is missing opens in the working folder";
        return QString();
    });
    page->exportCurve();
    EXPECT_EQ(asked, 1);
}

TEST_F(ImpactPageTest, HitsOfTheHammerAreDecidedOneByOneAndFiveGiveTheModesWithTheirDamping)
{
    auto state = liveState();
    state->open();
    ASSERT_TRUE(state->setExcitation(TransferExcitation::impact));
    EXPECT_EQ(decodeJson(folder.read("analysis.json")).at("tfExcitation"), Json(1));
    EXPECT_NEAR(state->analyzer().hitThreshold(), 0.1, 1e-5)
        << "a tenth of the conditioner's full scale of 1 V: 50 N of the hammer's 2 mV/N";

    run(1500ms);
    ASSERT_TRUE(state->hitWaiting()) << "the hit at 0.5 s, its frame of 0.68 s ended";
    EXPECT_EQ(state->lastHit()->problems, std::vector<HitProblem>{});
    EXPECT_EQ(state->hitStatusText(), "Accept or reject the hit");
    EXPECT_EQ(state->valueRows()[0].value, "0 / 5");
    state->acceptHit();
    EXPECT_EQ(state->hitsText(), "1 / 5");
    // The pointer itself is compared after the reject, so not even an equal curve may be put in
    // its place.
    const TransferCurvePtr one = state->curve();

    run(2000ms);
    ASSERT_TRUE(state->hitWaiting());
    state->rejectHit();
    EXPECT_EQ(state->curve(), one) << "a rejected hit leaves the average";
    EXPECT_EQ(state->hitsText(), "1 / 5");

    ASSERT_TRUE(state->setAcceptAll(true));
    // Time runs from 3.5 s to 12 s. The frame of the strike at 10.5 s ends near 11.17 s, and the
    // seventh, doubled strike comes at 12.5 s, so it plays no part in the average.
    run(8500ms);
    EXPECT_EQ(state->hitsText(), "5 / 5") << "the hits at 4.5, 6.5, 8.5 and 10.5 s taken without asking";
    // Six positions for five hits: the rejected one at 2.5 s stays in the list.
    EXPECT_EQ(state->analyzer().hitPositions().size(), 6u);
    EXPECT_EQ(state->hitStatusText(), "All hits taken: Reset starts another test");

    const std::vector<TransferPeak>& peaks = state->peaks();
    ASSERT_GE(peaks.size(), 2u);
    const double line = 48000.0 / 32768.0;
    // In the order of peaks(), the 470 Hz mode first: at resonance the acceleration per force is
    // about 1 / (2 * damping * mass), 50 for 1 % against 25 for 2 %.
    const std::pair<double, double> modes[] = {{470.0, 0.01}, {120.0, 0.02}};
    for (std::size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(modes[j].first);
        EXPECT_NEAR(peaks[j].frequency, modes[j].first, line);
        const std::optional<double> damping = state->shownDamping(peaks[j]);
        ASSERT_TRUE(damping);
        EXPECT_NEAR(*damping, modes[j].second, 0.1 * modes[j].second);
    }
    const auto rows = state->valueRows();
    EXPECT_EQ(rows[0].title, "Hits");
    EXPECT_EQ(rows.back().title, "Exponential window");
    // The window falls to 0.01 over the frame of 682.7 ms, so its time constant is 682.7 / ln(100)
    // = 682.7 / 4.605 = 148.2 ms.
    EXPECT_EQ(rows.back().value, "τ 148.2 ms\nits damping taken out");
    // Row 0 is the hit count, so row 2 belongs to peaks[1], the 120 Hz mode; the damping is a
    // ratio, shown in percent.
    EXPECT_NE(rows[2].value.find(cformat("damping %.2f %%", *state->shownDamping(peaks[1]) * 100.0)),
              std::string::npos)
        << rows[2].value;
    EXPECT_NE(state->uffDescription().settings.find("impact, 5 hits"), std::string::npos);

    // Goes on to 14.5 s, past the strike at 12.5 s and the end of the frame it would have had.
    run(2500ms);
    EXPECT_EQ(state->analyzer().hitPositions().size(), 6u) << "a complete test takes no more hits";
    state->resetAverages();
    EXPECT_EQ(state->hitsText(), "0 / 5");
    state->close();
}

TEST_F(ImpactPageTest, AnImpactSettingOutOfItsRangeIsToldAndChangesNothing)
{
    auto state = liveState();
    state->open();
    ASSERT_TRUE(state->setExcitation(TransferExcitation::impact));
    // Read after the excitation is set, because that change itself writes the file.
    const std::string stored = folder.read("analysis.json");
    using Edit = std::function<void(TransferPageState::ImpactSettings&)>;
    // Each edit spoils one field. NaN has its own case because it compares false with either
    // bound, so a check for too low or too high would let it through.
    const std::vector<std::pair<Edit, std::string>> cases = {
        {[](auto& s) { s.threshold = 0.0; }, "The threshold must be above 0"},
        {[](auto& s) { s.preTrigger = 5.0; }, "The pre-trigger must be from -1000 to 0 ms"},
        {[](auto& s) { s.forceWidth = 0.0; }, "The force window must be above 0 and at most 1000 ms"},
        {[](auto& s) { s.forceTaper = 1.5; }, "The taper must be from 0 to 1"},
        {[](auto& s) { s.exponentialEnd = 0.0; }, "The end value must be above 0 and at most 1"},
        {[](auto& s) { s.exponentialEnd = std::nan(""); }, "The end value must be above 0 and at most 1"},
        {[](auto& s) { s.hits = 0; }, "The hits must be from 1 to 1000"},
        {[](auto& s) { s.doubleHitFraction = 0.0; }, "The double-hit share must be above 0 and at most 1"},
    };
    for (const auto& [edit, told] : cases) {
        SCOPED_TRACE(told);
        // A fresh copy per case, so a bad value from an earlier one cannot bring up its message
        // again.
        TransferPageState::ImpactSettings impact = state->impactSettings();
        edit(impact);
        EXPECT_FALSE(state->setImpactSettings(impact));
        EXPECT_EQ(lastMessage(), told);
        EXPECT_EQ(folder.read("analysis.json"), stored);
    }
    testing::RecordingMessages chinese(AppLocalizations::chinese());
    state->setContext(&chinese);
    TransferPageState::ImpactSettings impact = state->impactSettings();
    impact.hits = 0;
    EXPECT_FALSE(state->setImpactSettings(impact));
    ASSERT_FALSE(chinese.shown.empty());
    EXPECT_EQ(chinese.shown.back(), "锤击次数必须在 1 到 1000 之间");
    // Declared after state, chinese is destroyed before it, so the state must not be left pointing
    // at it.
    state->setContext(&context);

    // Taken anew, since the copy above still holds the refused 0 hits. Both new values go in with
    // one call.
    impact = state->impactSettings();
    impact.threshold = 0.15;
    impact.exponentialEnd = 0.05;
    ASSERT_TRUE(state->setImpactSettings(impact));
    const Json written = decodeJson(folder.read("analysis.json"));
    EXPECT_EQ(written.at("tfHitThreshold"), Json(0.15));
    EXPECT_EQ(written.at("tfExpEnd"), Json(0.05));
    EXPECT_DOUBLE_EQ(state->analyzer().hitThreshold(), 0.15) << "the running test took the new threshold";
    state->close();
}

} // namespace
} // namespace sonvarex::ui
