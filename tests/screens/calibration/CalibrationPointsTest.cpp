// What the points table and the toggle's bar show of a tracker, without widgets.
#include "screens/calibration/CalibrationPoints.h"

#include <chrono>
#include <gtest/gtest.h>

#include "engine/ManualScheduler.h"
#include "support/TestSupport.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;

// Builds points tables from a CalibrationAnalysis and checks their texts, the tracked mark and the
// progress value. The fixture sets up one sensor input of 1000 counts per g and a schedule of two
// points, then gives both to the analysis with a clock that reads a member. Tests either write a
// measured value straight into the tracker's schedule or feed it peaks and move the clock forward.
// Those that need other points or another unit change the fixture's data first and then build an
// analysis of their own.
class CalibrationPointsTest : public testing::DataFolderTest {
protected:
    CalibrationPointsTest()
    {
        sensor->deviceType = DeviceType::Sensor;
        sensor->inputs.resize(1);
        sensor->inputs[0].sensitivity.vudorarov = {1000, 1.0, "g", nullptr};
        schedule.unit = "g";
        schedule.items = {{159.2, 1.0, 0.0}, {300.0, 2.0, 0.0}};
        analysis = std::make_unique<CalibrationAnalysis>(sensor, schedule, scheduler);
        // The lambda reads the member at each call, so a test moves time by adding to now and
        // nothing has to sleep.
        analysis->setClock([this] { return now; });
    }

    SensorPtr sensor = std::make_shared<Sensor>();
    CalibrationSchedule schedule;
    ManualScheduler scheduler;
    // Declared after the scheduler it was built with, so it is destroyed first.
    std::unique_ptr<CalibrationAnalysis> analysis;
    StabilityTracker::TimePoint now = std::chrono::system_clock::now();
};

TEST_F(CalibrationPointsTest, BeforeThePreferencesTheNumbersArePlainTexts)
{
    // The null pointer stands for preferences not yet loaded: the reference is then written "1.0",
    // where the preferences at four digits give "1".
    const PointsTable table = buildPointsTable(AppLocalizations::english(), *analysis, 0, nullptr, "/1 g");
    EXPECT_EQ(table.header,
              (std::vector<std::string>{"Frequency\n(Hz)", "Reference\n(g)", "Measured\n(g)", "Sensitivity\n(/1 g)"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].frequency, "159.2");
    EXPECT_EQ(table.rows[0].reference, "1.0");
    // Not measured yet: no value, as the sensitivity beside it says.
    EXPECT_EQ(table.rows[0].measured, "--");
    EXPECT_EQ(table.rows[0].sensitivity, "--");

    // Only the second point gets a value. The first keeps 0.0, which counts as not measured and
    // must still read "--" once there are preferences.
    analysis->tracker(0).schedule->items[1].measured = 2.2;
    PreferencesStore preferences;
    const PointsTable formatted = buildPointsTable(AppLocalizations::english(), *analysis, 0, &preferences, "/1 g");
    EXPECT_EQ(formatted.rows[0].measured, "--");
    EXPECT_EQ(formatted.rows[0].sensitivity, "--");
    EXPECT_EQ(formatted.rows[1].frequency, "300");
    EXPECT_EQ(formatted.rows[1].measured, "2.2");
    // The new sensitivity is the old count times measured over reference: 1000 * 2.2 / 2.0 = 1100.
    EXPECT_EQ(formatted.rows[1].sensitivity, "1100");
}

// A point's frequency is written as every frequency beside a chart is, at the preferences' digits: never in the
// exponent form of the other cells ("2E+04").
TEST_F(CalibrationPointsTest, FrequenciesAreWrittenAsTheChartsWriteThem)
{
    schedule.items = {{20000.0, 1.0, 0.0}, {159.2, 1.0, 0.0}, {18750.0, 1.0, 0.0}, {0.5, 1.0, 0.0}};
    // The fixture's analysis was made from the first two points, so the changed schedule needs a
    // new one.
    CalibrationAnalysis points(sensor, schedule, scheduler);
    PreferencesStore preferences;
    preferences.setDigits(4);
    const PointsTable table = buildPointsTable(AppLocalizations::english(), points, 0, &preferences, "/1 g");
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].frequency, "20K");
    EXPECT_EQ(table.rows[1].frequency, "159.2");
    EXPECT_EQ(table.rows[2].frequency, "18.75K");
    EXPECT_EQ(table.rows[3].frequency, "0.5");
    EXPECT_EQ(table.rows[0].reference, "1");
}

// A schedule in dB holds levels: its reference and measured cells are written as every level is, plain decimals
// at the preferences' digits.
TEST_F(CalibrationPointsTest, LevelsOfADecibelScheduleAreWrittenAsLevels)
{
    sensor->inputs[0].sensitivity.vudorarov = {8388607, 1.0, "Pa", nullptr};
    schedule.unit = "dB";
    schedule.items = {{1000.0, 94.0, 0.0}, {250.0, 0.5, 0.0}, {500.0, 114.0, 0.0}};
    CalibrationAnalysis levels(sensor, schedule, scheduler);
    levels.tracker(0).schedule->items[0].measured = 87.98123;
    levels.tracker(0).schedule->items[1].measured = -0.4351;
    PreferencesStore preferences;
    preferences.setDigits(4);
    const PointsTable table = buildPointsTable(AppLocalizations::english(), levels, 0, &preferences, "/1 Pa");
    EXPECT_EQ(table.header[2], "Measured\n(dB)");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].reference, "94");
    EXPECT_EQ(table.rows[0].measured, "87.98");
    EXPECT_EQ(table.rows[1].reference, "0.5");
    EXPECT_EQ(table.rows[1].measured, "-0.4351"); // never -435.1m
    EXPECT_EQ(table.rows[2].measured, "--");
}

TEST_F(CalibrationPointsTest, AnInputWithoutAChainShowsTheHeaderOnly)
{
    // Input 5 does not exist on this one-input sensor. With no tracker to ask there is no unit
    // either, which leaves empty brackets in the header.
    const PointsTable table = buildPointsTable(AppLocalizations::english(), *analysis, 5, nullptr, "");
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.header[1], "Reference\n()");
    EXPECT_DOUBLE_EQ(calibrationProgress(*analysis, 5), 0.0);
}

TEST_F(CalibrationPointsTest, ThePointBeingTimedIsMarkedAndProgressesOnlyWhileCalibrating)
{
    StabilityTracker& tracker = analysis->tracker(0);
    tracker.stableTime = 4;
    tracker.armed = true;
    // 300.5 Hz is near enough to the 300 Hz point to select index 1, and this first peak starts
    // the timing.
    tracker.onPeak(300.5, "Hz", 2.0, "g");
    ASSERT_EQ(tracker.itemIndex, 1);
    now += 2500ms;
    EXPECT_FALSE(isTrackedItem(*analysis, 0, 1)) << "not calibrating";
    EXPECT_DOUBLE_EQ(calibrationProgress(*analysis, 0), 0.0);

    // Starting keeps the timing already begun: the 2.5 s since the peak count as 2 whole seconds
    // at once.
    analysis->startCalibration();
    EXPECT_TRUE(isTrackedItem(*analysis, 0, 1));
    EXPECT_FALSE(isTrackedItem(*analysis, 0, 0));
    EXPECT_DOUBLE_EQ(calibrationProgress(*analysis, 0), 0.5) << "whole seconds: 2 of 4";
    const PointsTable table = buildPointsTable(AppLocalizations::english(), *analysis, 0, nullptr, "");
    EXPECT_FALSE(table.rows[0].tracked);
    EXPECT_TRUE(table.rows[1].tracked);

    // Once measured, the mark leaves the point.
    now += 2000ms;
    // 4.5 s have now passed since the first peak, more than the stable time of 4 s, so this second
    // peak stores the amplitude. Moving the clock alone would store nothing.
    tracker.onPeak(300.5, "Hz", 2.0, "g");
    EXPECT_EQ(tracker.schedule->items[1].measured, 2.0);
    EXPECT_FALSE(isTrackedItem(*analysis, 0, 1));
    EXPECT_DOUBLE_EQ(calibrationProgress(*analysis, 0), 0.0);
}

} // namespace
} // namespace sonvarex::ui
