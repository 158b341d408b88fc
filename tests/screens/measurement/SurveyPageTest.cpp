// The noise survey on the acoustic pages, over the simulated measurement microphone with the scheduler driven by
// hand: the level log the page keeps while it measures, its failures on the message line.
#include <QAction>
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "screens/measurement/AnalysisPages.h"
#include "screens/measurement/LivePageFixture.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/RecordingMessages.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

} // namespace
} // namespace sonvarex::ui
