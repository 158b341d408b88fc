// The noise survey on the acoustic pages, over the simulated measurement microphone with the scheduler driven by
// hand: the level log the page keeps while it measures, its failures on the message line.
#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>

#include "charts/ChartSeries.h"
#include "charts/LevelHistoryChart.h"
#include "engine/analysis/Chains.h"
#include "model/EnumerationLabels.h"
#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/LivePageFixture.h"
#include "screens/measurement/ValueLists.h"
#include "screens/options/OptionsPageState.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/RecordingMessages.h"
#include "support/ToneRecords.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::processEventsFor;

// 1 kHz at 94 dB on a microphone not yet calibrated, whose full scale stands for 2 Pa: 0.708786 of full scale peak,
// -6.0 dBFS(A) as A weighs 1 kHz by 0 dB.
inline const char* const simulatedMicrophoneSet = R"({"devices": [{
  "id": "sim-microphone-m0001", "name": "USB Measurement Microphone", "manu": "Simulated Audio", "prod": "SM-1",
  "sn": "M0001", "type": 0, "descriptors": [], "freqs": [48000], "formats": [1, 2], "chs": 1,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 1000.0, "amplitude": 0.708786, "phase": 0.0}]}]}]})";
constexpr double toneLevel = -6.0; // dBFS(A)

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SurveyPageTest : public LivePageFixture {
protected:
    SurveyPageTest() : LivePageFixture(simulatedMicrophoneSet)
    {
        AnalysisSettings& settings = getAnalysisSettings();
        settings.slmInterval = 1;
        settings.cpbWeight = AcousticWeightingMode::A;
    }
    static const NoiseSurvey& surveyOf(AnalysisPageState& state)
    {
        return dynamic_cast<const AcousticChain&>(*state.chains().front()).levelMeter.survey;
    }
    // The log's header and a row for each interval the survey finished, from its first, up to the count given.
    static std::string expectedLog(const NoiseSurvey& survey, std::size_t rows)
    {
        std::string text = surveyLogHeader(survey);
        for (std::size_t i = 0; i < rows && i < survey.intervals().size(); ++i)
            text += surveyLogRow(survey.intervals()[i]);
        return text;
    }
    // The log holds the header and the rows of the survey's first intervals, all but at most the last finished,
    // which may have finished since the last follow.
    static void expectLogged(const fs::path& path, const NoiseSurvey& survey)
    {
        const std::string text = fileText(path);
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++lines;
        ASSERT_GE(lines, 1u);
        const std::int64_t rows = static_cast<std::int64_t>(lines) - 1;
        EXPECT_GE(rows, survey.finishedCount() - 1);
        EXPECT_EQ(text, expectedLog(survey, static_cast<std::size_t>(rows)));
    }
    fs::path logs() const { return folder.data() / "logs"; }
};

// Each interval's row reaches the file within the follow's period, while the page goes on measuring; Reset begins
// another file and leaves the first as it was.
TEST_F(SurveyPageTest, TheLiveAcousticPageLogsEachFinishedIntervalAndResetBeginsAnotherFile)
{
    auto* page = open<AcousticLivePage>();
    AnalysisPageState& state = page->state();
    run(3600ms);
    const NoiseSurvey& survey = surveyOf(state);
    ASSERT_GE(survey.finishedCount(), 3);
    ASSERT_EQ(state.surveyLogPaths().size(), 1u);
    const fs::path first = state.surveyLogPaths().front();
    EXPECT_EQ(first.parent_path(), logs());
    EXPECT_EQ(first.filename().string(), surveyLogFileName(survey.runStart()));
    expectLogged(first, survey);
    EXPECT_NEAR(survey.intervals()[1].equivalentLevel, toneLevel, 0.1);
    EXPECT_EQ(survey.label(), "dBFS(A)");
    const std::string firstRun = fileText(first);

    run(1s); // the next second apart, so the next file's name is another
    ASSERT_TRUE(state.isAnalysisRunning());
    auto* reset = page->findChild<QAction*>(QStringLiteral("resetSoundLevelMeters"));
    ASSERT_TRUE(reset);
    reset->trigger();
    run(2600ms);
    const fs::path second = state.surveyLogPaths().front();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), logs());
    expectLogged(second, survey);
    EXPECT_EQ(survey.finishedCount(), 2);
    EXPECT_EQ(fileText(first).substr(0, firstRun.size()), firstRun);
    EXPECT_TRUE(state.surveyLogText.empty());
}

// A file where the logs folder belongs: the message line says so in the page's language while the meter goes on,
// and once the way is free the log catches up with every interval and the message goes.
TEST_F(SurveyPageTest, ALogThatCannotBeWrittenIsToldWithItsCauseAndTheMeasurementGoesOn)
{
    struct Case {
        const AppLocalizations* texts;
        std::string message;
    };
    const std::vector<Case> cases{
        {&AppLocalizations::english(), "The level log could not be written: a file stands where a folder belongs."},
        {&AppLocalizations::chinese(), "声级日志无法写入：应为文件夹的位置是一个文件。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(logs());
        fs::create_directories(folder.data());
        std::ofstream(logs()) << "x";
        AnalysisPageState state(AnalysisKind::acoustic,
                                PageEnvironment{fakes.scheduler, fakes.wakeLock, fakes.permissions}, sensor,
                                session.deviceMonitor, nullptr);
        testing::RecordingMessages messages(*c.texts);
        state.setContext(&messages);
        int changes = 0;
        state.changed = [&] { ++changes; };
        state.open();
        run(2600ms);
        EXPECT_EQ(state.pageMessage(), c.message);
        EXPECT_EQ(state.surveyLogText, c.message);
        const NoiseSurvey& survey = surveyOf(state);
        EXPECT_GE(survey.finishedCount(), 2) << "the measurement goes on";
        EXPECT_TRUE(state.isAnalysisRunning());
        const int told = changes;
        run(1s);
        EXPECT_EQ(changes, told) << "the same failure again changes nothing shown";

        fs::remove(logs());
        run(500ms);
        EXPECT_EQ(state.pageMessage(), "");
        ASSERT_EQ(state.surveyLogPaths().size(), 1u);
        expectLogged(state.surveyLogPaths().front(), survey);
        EXPECT_GE(survey.finishedCount(), 3);
        state.close();
    }
}

// The acoustic page offers the history beside the time and band views, the vibration page does not; chosen, it
// shows the selected input's survey as it measures.
TEST_F(SurveyPageTest, TheAcousticPageOffersTheHistoryViewAndItShowsTheSurvey)
{
    auto* page = open<AcousticLivePage>();
    auto* tabs = page->findChild<QTabBar*>(QStringLiteral("viewTabs"));
    ASSERT_TRUE(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.push_back(tabs->tabText(i));
    EXPECT_EQ(titles, (QStringList{"Time", "CPB", "History"}));
    EXPECT_FALSE(page->historyChart());

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    processEventsFor(10);
    ASSERT_EQ(page->state().view, AnalysisView::history);
    LevelHistoryChart* chart = page->historyChart();
    ASSERT_TRUE(chart);
    EXPECT_FALSE(page->timeChart());
    run(2600ms);
    const NoiseSurvey& survey = surveyOf(page->state());
    ASSERT_GE(survey.finishedCount(), 2);
    chart->refresh();
    EXPECT_EQ(chart->view().fast.points.size(), survey.history().size());
    EXPECT_EQ(chart->view().equivalent.points.size(), 2 * survey.intervals().size());
    EXPECT_NEAR(chart->view().equivalent.points.front().y, toneLevel, 0.1);
    EXPECT_EQ(chart->titleText(), QStringLiteral("History (dBFS(A))"));

    AnalysisPageState vibration(AnalysisKind::vibration,
                                PageEnvironment{fakes.scheduler, fakes.wakeLock, fakes.permissions}, sensor,
                                session.deviceMonitor, nullptr);
    EXPECT_FALSE(vibration.hasView(AnalysisView::history));
}

// A replay keeps its log as the live page does, up to its last interval, which finishes with the record's end:
// the page's timer writes it after the replay stopped.
TEST_F(SurveyPageTest, AReplayRunToItsEndLogsEveryIntervalOfTheRecord)
{
    testing::ToneRecordSpec spec;
    spec.pieces = {{1000.0, 1.0, 2.0}, {1000.0, 0.1, 1.0}}; // 94 dB, then 74 dB
    spec.fadeInSeconds = 0.05;
    const RecordInfoPtr record = testing::writeToneRecord(spec);
    auto replay = std::make_shared<RecordPlayback>(record, 0, -1, AnalysisKind::acoustic, fakes.scheduler);
    // The replay's pace on the scheduler's time.
    auto clock = std::chrono::steady_clock::now();
    replay->recordAnalysis()->clock = [&clock] { return clock; };
    AnalysisPageState state(AnalysisKind::acoustic, PageEnvironment{fakes.scheduler, fakes.wakeLock, fakes.permissions},
                            replay);
    state.open();
    state.startAnalysis();
    for (int tick = 0; tick < 200 && state.isAnalysisRunning(); ++tick) {
        clock += 50ms;
        run(50ms);
    }
    ASSERT_FALSE(state.isAnalysisRunning()) << "the replay ended";
    run(300ms);
    const NoiseSurvey& survey = surveyOf(state);
    ASSERT_EQ(survey.finishedCount(), 3);
    ASSERT_EQ(state.surveyLogPaths().size(), 1u);
    EXPECT_EQ(fileText(state.surveyLogPaths().front()), expectedLog(survey, 3));
    EXPECT_NEAR(survey.intervals()[2].equivalentLevel, 74.0, 0.2);
    EXPECT_EQ(state.surveyLogPaths().front().filename().string(), surveyLogFileName(survey.runStart()));
    EXPECT_EQ(survey.runStart().hour, 10) << "the record's time, not the clock's";
    state.close();
}

std::vector<std::string> labelsOf(const ValueList& list)
{
    std::vector<std::string> labels;
    for (const ValueItem& item : list)
        labels.push_back(item.label);
    return labels;
}

std::pair<std::string, std::string> shown(const ValueLabel& label)
{
    return {label.value, label.unit};
}

const ValueItem& rowOf(const ValueList& list, const std::string& label)
{
    for (const ValueItem& item : list)
        if (item.label == label)
            return item;
    throw std::invalid_argument("no row " + label);
}

// A 1 kHz tone (0 dB of A weighting) at a level in dB re 20 uPa, a tenth of a second at a time, in phase.
void playTone(AcousticChain& chain, double level, double seconds, std::int64_t& phase)
{
    constexpr int rate = 48000;
    const double amplitude = std::sqrt(2.0) * 2e-5 * std::pow(10.0, level / 20.0);
    for (int block = 0; block < static_cast<int>(std::lround(seconds * 10)); ++block) {
        std::vector<double> values(rate / 10);
        for (auto& v : values)
            v = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase++) / rate);
        chain.push(std::make_shared<const std::vector<double>>(std::move(values)), rate / 10,
                   LocalDateTime{2026, 3, 5, 7, 8, 9, 0, 0});
    }
}

// The survey's rows are named by the weighting and the interval the same in both languages, and the statistical
// levels by the settings' percentiles; the Options switches, under the meter's, show and hide them.
TEST(SurveyRows, TheOptionsSwitchesShowAndNameTheSurveyRows)
{
    const AppLocalizations& en = AppLocalizations::english();
    const AppLocalizations& zh = AppLocalizations::chinese();
    struct Case {
        const AppLocalizations* texts;
        AcousticWeightingMode weighting;
        int interval;
        std::vector<int> percentiles;
        std::vector<std::string> rows; // after the meter's
        std::string statisticalSwitch;
    };
    const Case cases[] = {
        {&en, AcousticWeightingMode::A, 1, {10, 50, 90}, {"LAeq,1 s", "LAE", "L10", "L50", "L90"}, "Statistical Levels"},
        {&zh, AcousticWeightingMode::C, 60, {5, 95}, {"LCeq,1 min", "LCE", "L5", "L95"}, "统计声级"},
        {&en, AcousticWeightingMode::N, 900, {1}, {"LZeq,15 min", "LZE", "L1"}, "Statistical Levels"},
        {&zh, AcousticWeightingMode::A, 3600, {}, {"LAeq,1 h", "LAE"}, "统计声级"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front());
        PreferencesStore preferences;
        AnalysisSettings settings;
        settings.cpbValues[AnalysisValueType::SoundLevel] = false;
        settings.cpbWeight = c.weighting;
        settings.slmInterval = c.interval;
        settings.slmPercentiles = c.percentiles;
        settings.cpbCursors = {ChartCursor{1000.0, "", -1}};
        const ValueListSource source{*c.texts, preferences, settings, {}};
        const std::vector<std::string> meterRows = labelsOf(buildCpbValueList(source));
        ASSERT_EQ(meterRows.back(), "@1K Hz");
        EXPECT_EQ(meterRows.size(), 6u) << "the survey's rows start hidden";

        OptionsPageState options(preferences, settings, *c.texts);
        const std::pair<OptionRowId, std::string> switches[] = {
            {OptionRowId::slmIntervalLevel, c.rows[0]},
            {OptionRowId::slmExposureLevel, c.rows[1]},
            {OptionRowId::slmStatisticalLevels, c.statisticalSwitch},
        };
        for (const auto& [id, label] : switches) {
            EXPECT_EQ(options.entry(id).kind, OptionEntryKind::switchRow);
            EXPECT_EQ(options.entry(id).label, label);
            EXPECT_FALSE(options.entry(id).switchState);
            ASSERT_TRUE(options.setSwitch(id, true));
        }
        std::vector<std::string> all = meterRows;
        all.insert(all.end() - 1, c.rows.begin(), c.rows.end());
        EXPECT_EQ(labelsOf(buildCpbValueList(source)), all) << "after the meter's rows, before the cursors";

        // Each switch hides its own rows and only them.
        const std::size_t statistical = c.percentiles.size();
        const std::pair<OptionRowId, std::vector<std::string>> hides[] = {
            {OptionRowId::slmIntervalLevel, {c.rows[0]}},
            {OptionRowId::slmExposureLevel, {c.rows[1]}},
            {OptionRowId::slmStatisticalLevels, {c.rows.end() - static_cast<std::ptrdiff_t>(statistical), c.rows.end()}},
        };
        for (const auto& [id, hidden] : hides) {
            ASSERT_TRUE(options.setSwitch(id, false));
            std::vector<std::string> shown;
            for (const std::string& label : all)
                if (std::find(hidden.begin(), hidden.end(), label) == hidden.end())
                    shown.push_back(label);
            EXPECT_EQ(labelsOf(buildCpbValueList(source)), shown);
            ASSERT_TRUE(options.setSwitch(id, true));
        }
        const Json stored = analysisSettingsToJson(settings).at("slmSurveyValues");
        EXPECT_EQ(stored, decodeJson(R"({"0":true,"1":true,"2":true})"));
        AnalysisSettings reread;
        readAnalysisSettingsJson(reread, analysisSettingsToJson(settings));
        EXPECT_EQ(reread.slmSurveyValues, settings.slmSurveyValues);
        Json older = analysisSettingsToJson(settings);
        older.erase("slmSurveyValues");
        AnalysisSettings before;
        readAnalysisSettingsJson(before, older);
        for (const SurveyReadout readout : enumValues<SurveyReadout>())
            EXPECT_FALSE(isReadoutShown(before, readout)) << "a file from before the rows: hidden";
    }
}

// Two seconds at 94 dB and one at 74 dB in intervals of a second: the interval's row reads the last interval, LAE
// the whole run's exposure 10 log10(2 x 10^9.4 + 10^7.4) = 97.03 dB, the statistical levels the run's, each as the
// engine has it at the page's digits; "--" before the survey has them.
TEST(SurveyRows, TheSurveyRowsReadTheEnginesLevels)
{
    for (const AppLocalizations* texts : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
        PreferencesStore preferences;
        AnalysisSettings settings;
        settings.cpbWeight = AcousticWeightingMode::A;
        settings.slmInterval = 1;
        settings.slmPercentiles = {10, 50, 90};
        for (const SurveyReadout readout : enumValues<SurveyReadout>())
            settings.slmSurveyValues[readout] = true;
        AcousticChain chain;
        chain.configure(SignalInfo{48000, "Pa"}, settings, preferences);
        const ValueList list = buildCpbValueList(ValueListSource{*texts, preferences, settings, {}});
        const char* rows[] = {"LAeq,1 s", "LAE", "L10", "L50", "L90"};
        for (const char* label : rows) {
            EXPECT_EQ(shown(rowOf(list, label).valueFunction(chain)), shown({"--", "dB(A)"})) << label;
            EXPECT_EQ(rowOf(list, label).valueFunction(VibrationChain{}).value, "--") << label;
        }
        std::int64_t phase = 0;
        playTone(chain, 94.0, 2.0, phase);
        playTone(chain, 74.0, 1.0, phase);
        const NoiseSurvey& survey = chain.levelMeter.survey;
        ASSERT_EQ(survey.finishedCount(), 3);
        const auto text = [&](const char* label) { return rowOf(list, label).valueFunction(chain); };
        const std::pair<const char*, double> engine[] = {
            {"LAeq,1 s", survey.intervals().back().equivalentLevel},
            {"LAE", survey.exposureLevel()},
            {"L10", survey.percentileLevel(0)},
            {"L50", survey.percentileLevel(1)},
            {"L90", survey.percentileLevel(2)},
        };
        for (const auto& [label, level] : engine)
            EXPECT_EQ(shown(text(label)), shown({levelNumber(level, &preferences), "dB(A)"})) << label;
        EXPECT_NEAR(survey.intervals().back().equivalentLevel, 74.0, 0.1);
        EXPECT_NEAR(survey.exposureLevel(), 97.03, 0.05);
        EXPECT_NEAR(survey.percentileLevel(0), 94.0, 0.2);
        EXPECT_LT(survey.percentileLevel(2), 80.0);
    }
}

} // namespace
} // namespace sonvarex::ui
