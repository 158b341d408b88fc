/*
 * Measures a steady tone through an acoustic chain, lets a survey log follow the finished
 * intervals into a CSV file and reads that file back against the survey's own values. Each
 * simulated second pushes ten blocks and then calls follow once, which writes the intervals the
 * file still lacks. Around that path the tests change the locale, restart the meter, kill the
 * process, block the folder and cap the file size, and check that rows stay whole and no finished
 * interval is lost. The last test checks the time text and the file name alone.
 */
#include "engine/analysis/SurveyLog.h"

#include <charconv>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/analysis/Chains.h"
#include "model/NumberText.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path)
{
    // Binary, so the CRLF line ends arrive as written. A file that cannot be opened gives an empty
    // text and so no rows.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of a CSV text, each split at its commas; a last row without its CRLF is kept as it is, marked cut.
struct CsvText {
    std::vector<std::vector<std::string>> rows;
    bool cut = false;
};

CsvText parseCsv(const std::string& text)
{
    CsvText csv;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Splits at every comma, with no quoting; empty fields are kept, so "a,,b" gives three.
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
            fields.push_back(line.substr(from, comma - from));
        fields.push_back(line.substr(from));
        csv.rows.push_back(std::move(fields));
        if (end == std::string::npos) {
            csv.cut = true;
            break;
        }
        // Text that ends in CRLF leaves at equal to its size, so the loop stops without adding an
        // empty last row.
        at = end + 2;
    }
    return csv;
}

double numberOf(const std::string& field)
{
    if (field == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    // from_chars expects a decimal point whatever the locale and leaves x alone when it fails, so
    // unreadable text stays NaN, which equals nothing and fails the check.
    double x = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(field.data(), field.data() + field.size(), x);
    return x;
}

// An acoustic chain on a calibrated microphone, A-weighted, intervals of a second, fed a 1 kHz tone a second at a
// time with the log following it: as a page measures.
struct LoggedChain {
    explicit LoggedChain(fs::path folder) : log(std::move(folder))
    {
        settings.cpbWeight = AcousticWeightingMode::A;
        settings.cpbStart = "250";
        settings.cpbEnd = "4k";
        settings.slmInterval = 1;
        chain.configure(SignalInfo{rate, "Pa"}, settings, preferences);
    }
    // One second at the level; what the log's follow came to.
    WriteOutcome second(double level)
    {
        // The level is an RMS over 20 µPa and a sine's peak is √2 times its RMS: 94 dB is about
        // 1.002 Pa RMS and 1.418 Pa peak. A-weighting is 0 dB at 1 kHz, so the LAeq comes out at
        // the given level.
        const double amplitude = std::sqrt(2.0) * 2e-5 * std::pow(10.0, level / 20.0);
        for (int block = 0; block < 10; ++block) {
            std::vector<double> values(rate / 10);
            // phase runs on across blocks and calls, so the tone has no jump at a boundary that
            // would spread energy into other bands.
            for (auto& v : values)
                v = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase++) / rate);
            // Taken before values is moved into the shared buffer.
            const auto n = static_cast<std::int64_t>(values.size());
            chain.push(std::make_shared<const std::vector<double>>(std::move(values)), n, time);
        }
        return log.follow(survey());
    }
    const NoiseSurvey& survey() const { return chain.levelMeter.survey; }
    std::vector<std::string> expectedRows() const
    {
        std::vector<std::string> rows;
        for (const SurveyInterval& i : survey().intervals())
            rows.push_back(surveyLogRow(i));
        return rows;
    }

    static constexpr int rate = 48000;
    // Pushed unchanged with every block. It marks the end of the first 4800 samples, 100 ms after
    // the start, which puts the run's start at 07:08:09.000.
    LocalDateTime time{2026, 3, 5, 7, 8, 9, 100, 0};
    AnalysisSettings settings;
    PreferencesStore preferences;
    AcousticChain chain;
    SurveyLog log;
    std::int64_t phase = 0;
};

class SurveyLogTest : public testing::DataFolderTest {
protected:
    fs::path logs() const { return folder.data() / "logs"; }
};

// The file is named after the run's start; its header names each column with its unit; each row holds an
// interval's readings as written, whatever the locale's decimal sign.
TEST_F(SurveyLogTest, RowsHoldTheIntervalsReadings)
{
    // Copied, since a later setlocale may overwrite the text it returns.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    LoggedChain run(logs());
    for (const double level : {94.0, 94.0, 74.0})
        ASSERT_TRUE(run.second(level));
    std::setlocale(LC_NUMERIC, before.c_str());

    EXPECT_EQ(run.log.path(), logs() / "20260305T070809.csv") << "the run starts a block before its first time";
    const CsvText csv = parseCsv(fileText(run.log.path()));
    EXPECT_FALSE(csv.cut);
    ASSERT_EQ(csv.rows.size(), 4u);
    const std::vector<std::string> header(csv.rows[0].begin(), csv.rows[0].begin() + 8);
    EXPECT_EQ(header, (std::vector<std::string>{"Start", "LAeq (dB)", "LAFmax (dB)", "LAFmin (dB)", "LAE (dB)",
                                                "L10 (dB(A))", "L50 (dB(A))", "L90 (dB(A))"}));
    const std::vector<std::string> bands(csv.rows[0].begin() + 8, csv.rows[0].end());
    ASSERT_EQ(bands.size(), 13u) << "250 Hz to 4 kHz in thirds of an octave";
    EXPECT_EQ(bands.front(), "250 Hz (dB(A))");
    // From 250 Hz to 1 kHz is two octaves, six thirds, hence index 6.
    EXPECT_EQ(bands[6], "1 kHz (dB(A))");
    EXPECT_EQ(bands.back(), "4 kHz (dB(A))");

    const auto& intervals = run.survey().intervals();
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    for (std::size_t r = 1; r < csv.rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const std::vector<std::string>& row = csv.rows[r];
        const SurveyInterval& i = intervals[r - 1];
        ASSERT_EQ(row.size(), csv.rows[0].size());
        EXPECT_TRUE(std::regex_match(row[0], iso)) << row[0];
        EXPECT_EQ(row[0].substr(0, 23), cformat("2026-03-05T07:08:%02d.000", 9 + static_cast<int>(r - 1)));
        // Must list the readings in column order. They are compared exactly, so the text has to
        // carry enough digits to give back the same double.
        std::vector<double> expected{i.equivalentLevel, i.fastMax, i.fastMin, i.exposureLevel};
        expected.insert(expected.end(), i.percentileLevels.begin(), i.percentileLevels.end());
        expected.insert(expected.end(), i.bandLevels.begin(), i.bandLevels.end());
        for (std::size_t c = 1; c < row.size(); ++c)
            EXPECT_EQ(numberOf(row[c]), expected[c - 1]) << csv.rows[0][c];
    }
    EXPECT_NEAR(numberOf(csv.rows[2][1]), 94.0, 0.1);
    EXPECT_NEAR(numberOf(csv.rows[2][8 + 6]), 94.0, 0.2) << "the 1 kHz band";
    EXPECT_NEAR(numberOf(csv.rows[3][1]), 74.0, 0.1);
    // Comes last, so the checks above have run either way; the skip only tells that no decimal
    // comma was in force.
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup generates it): written under the C locale";
}

// A restart (the user's Reset) starts a new file; the last one keeps its rows.
TEST_F(SurveyLogTest, ARestartStartsANewFile)
{
    LoggedChain run(logs());
    ASSERT_TRUE(run.second(94.0));
    ASSERT_TRUE(run.second(94.0));
    const fs::path first = run.log.path();
    run.chain.levelMeter.restart();
    // The log is not told of the restart and finds the new run on this call. As the chain's time
    // never moves, that run starts in the same second as the first, and its name needs the suffix.
    ASSERT_TRUE(run.second(74.0));
    EXPECT_NE(run.log.path(), first);
    EXPECT_EQ(run.log.path(), logs() / "20260305T070809-2.csv") << "a name of the same second is not taken twice";
    EXPECT_EQ(parseCsv(fileText(first)).rows.size(), 3u);
    const CsvText second = parseCsv(fileText(run.log.path()));
    ASSERT_EQ(second.rows.size(), 2u);
    EXPECT_NEAR(numberOf(second.rows[1][1]), 74.0, 0.1);
}

// A child that measures and logs is killed (SIGKILL) after its fifth interval: the file holds every interval
// it finished, each row whole and as the same measurement gives it.
TEST_F(SurveyLogTest, AKilledMeasurementKeepsEveryFinishedInterval)
{
    const fs::path folder = logs();
    const int ticks = testing::killChildAfterTicks(5, [&](const std::function<void()>& tick) {
        LoggedChain run(folder);
        for (int s = 0; s < 60; ++s) {
            if (!run.second(s % 2 == 0 ? 94.0 : 80.0))
                return;
            // Reached once follow has returned, so the row of a counted second must already be in
            // the file when the kill comes.
            tick();
        }
    });
    ASSERT_EQ(ticks, 5);
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    const fs::path path = fs::directory_iterator(folder)->path();
    const std::string text = fileText(path);
    const CsvText csv = parseCsv(text);
    EXPECT_FALSE(csv.cut) << "no row is cut short";
    // At least six, since the child may finish more intervals between its fifth tick and the kill.
    ASSERT_GE(csv.rows.size(), 6u) << "the header and the five intervals finished before the kill";

    LoggedChain again(logs() / "again");
    std::vector<std::string> expected;
    // Replays as many seconds as the file has data rows, with the child's alternating levels; the
    // same tone and start time make the two texts equal byte for byte.
    for (std::size_t s = 0; s + 1 < csv.rows.size(); ++s)
        again.second(s % 2 == 0 ? 94.0 : 80.0);
    std::string rows;
    for (const std::string& row : again.expectedRows())
        rows += row;
    EXPECT_EQ(text, surveyLogHeader(again.survey()) + rows);
}

// A file where the logs folder belongs: the failure tells its cause in both languages, the measurement goes on,
// and once the way is free the log catches up with every interval.
TEST_F(SurveyLogTest, AFailureIsToldWithItsCauseAndLosesNoInterval)
{
    fs::create_directories(folder.data());
    std::ofstream(folder.data() / "blocker") << "x";
    // Leads through a plain file, so creating the folder fails with ENOTDIR.
    const fs::path blocked = folder.data() / "blocker" / "logs";
    LoggedChain run(blocked);
    const WriteOutcome failed = run.second(94.0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().errorNumber(), ENOTDIR);
    EXPECT_EQ(surveyLogFailureText(AppLocalizations::english(), failed.failure()),
              "The level log could not be written: a file stands where a folder belongs.");
    EXPECT_EQ(surveyLogFailureText(AppLocalizations::chinese(), failed.failure()),
              "声级日志无法写入：应为文件夹的位置是一个文件。");
    EXPECT_FALSE(run.second(80.0));
    EXPECT_EQ(run.survey().finishedCount(), 2) << "the measurement goes on";

    fs::remove(folder.data() / "blocker");
    // This one call writes three rows: the two held back and the new one. Row 2 is the 80 dB
    // second that failed.
    ASSERT_TRUE(run.second(94.0));
    const CsvText csv = parseCsv(fileText(run.log.path()));
    ASSERT_EQ(csv.rows.size(), 4u);
    EXPECT_NEAR(numberOf(csv.rows[2][1]), 80.0, 0.1);
}

// A write that stops part way (the file may grow no further, as on a full disk) takes back the part of the row it
// wrote: the rows before stay whole and the failed one is written whole once the disk takes it again.
TEST_F(SurveyLogTest, ARowCutShortByTheDiskIsTakenBack)
{
    const fs::path folder = logs();
    // The size limit and the signal setting stay in the child. It reports through bits of its exit
    // status, as a failed expectation there would not reach the parent's result.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Growing past the limit raises SIGXFSZ, which ends the process by default; ignored, it
        // lets the write fail with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        LoggedChain run(folder);
        int status = 0;
        for (int s = 0; s < 3; ++s)
            status |= run.second(94.0) ? 0 : 1;
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit open = limit;
        // 40 bytes are less than a row, whose time alone takes 29 with 20 more fields behind it,
        // so the write stops part way. Only the soft limit is lowered, which the process may raise
        // again.
        limit.rlim_cur = static_cast<rlim_t>(fs::file_size(run.log.path()) + 40);
        setrlimit(RLIMIT_FSIZE, &limit);
        const WriteOutcome cut = run.second(80.0);
        if (cut || cut.failure().errorNumber() != EFBIG)
            status |= 2;
        if (surveyLogFailureText(AppLocalizations::english(), cut.failure()) !=
            "The level log could not be written: the file is too large.")
            status |= 4;
        setrlimit(RLIMIT_FSIZE, &open);
        // Writes two rows, the one taken back and its own.
        status |= run.second(94.0) ? 0 : 8;
        // Ends the child without returning into the test, whose fixture and report belong to the
        // parent.
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a write failed, 2: no EFBIG, 4: its text, 8: the write after";
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    const CsvText csv = parseCsv(fileText(fs::directory_iterator(folder)->path()));
    EXPECT_FALSE(csv.cut);
    ASSERT_EQ(csv.rows.size(), 6u) << "the header and five intervals, each once";
    for (const auto& row : csv.rows)
        EXPECT_EQ(row.size(), csv.rows[0].size());
    const double levels[] = {94.0, 94.0, 94.0, 80.0, 94.0};
    for (std::size_t r = 1; r < csv.rows.size(); ++r)
        EXPECT_NEAR(numberOf(csv.rows[r][1]), levels[r - 1], 0.1) << "row " << r;
}

TEST(SurveyLogText, TimesCarryTheirOffsetAndNamesHoldNoColon)
{
    const LocalDateTime t{2026, 3, 5, 7, 8, 9, 250, 0};
    const std::string text = isoLocalTimeText(t);
    EXPECT_EQ(text.substr(0, 23), "2026-03-05T07:08:09.250");
    EXPECT_TRUE(std::regex_match(text.substr(23), std::regex(R"([+-]\d\d:\d\d)"))) << text;
    EXPECT_EQ(surveyLogFileName(t), "20260305T070809.csv");
    const char* zone = std::getenv("TZ");
    // Copied, as the pointer from getenv may not survive the setenv below.
    const std::string kept = zone ? zone : "";
    // POSIX counts offsets west of Greenwich as positive, so UTC-5:30 lies to the east and reads
    // +05:30. tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC-5:30", 1);
    tzset();
    EXPECT_EQ(isoLocalTimeText(t), "2026-03-05T07:08:09.250+05:30");
    // Summer time begins on the second Sunday in March, the 8th in 2026, so 5 March is still at
    // -05:00 while July is at -04:00.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    EXPECT_EQ(isoLocalTimeText(t), "2026-03-05T07:08:09.250-05:00");
    EXPECT_EQ(isoLocalTimeText({2026, 7, 5, 7, 8, 9, 0, 0}), "2026-07-05T07:08:09.000-04:00") << "summer time";
    // Put back as it was found, set or absent, since later tests in this process share the
    // environment.
    if (zone)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace sonvarex
