// A calibration of the shipped accelerometer through the simulated device, the real chains and the real
// numerics library.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/CalibrationAnalysis.h"
#include "engine/ShippedDevicesTest.h"
#include "model/SampleRates.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

class CalibrationEndToEndTest : public testing::ShippedDevicesTest {
protected:
    static CalibrationSchedulePtr shippedSchedule(const char* name)
    {
        ScheduleStore store;
        store.defaultSchedules();
        const auto found = std::find_if(store.heldSchedules().begin(), store.heldSchedules().end(),
                                        [name](const CalibrationSchedulePtr& s) { return s->name == name; });
        return found == store.heldSchedules().end() ? nullptr : *found;
    }

    // The shipped set with the accelerometer's 1 g tone of input 1 at another frequency.
    static std::string setWithToneAt(double frequency)
    {
        std::string text(defaultDeviceSetText());
        const std::string shipped = "\"frequency\": 159.2,";
        const auto at = text.find(shipped);
        if (at != std::string::npos)
            text.replace(at, shipped.size(), "\"frequency\": " + std::to_string(frequency) + ",");
        return text;
    }

    // A run of input 1 until its first point is measured, at most 12 s of signal; whether acquisition started.
    bool calibrate(CalibrationAnalysis& analysis)
    {
        analysis.setClock([this] { return time; });
        if (!analysis.startAcquisition())
            return false;
        analysis.startCalibration();
        const StabilityTracker& tracker = analysis.tracker(0);
        // The blocks carry their own time: the tracker's clock moves with the signal.
        for (int block = 0; block < 120 && tracker.schedule->items[0].measured == 0; ++block) {
            plugin->produceBlocks(1);
            scheduler.runDue();
            time += plugin->blockDuration();
        }
        analysis.stopCalibration();
        analysis.stopAcquisition();
        return true;
    }

    StabilityTracker::TimePoint time = std::chrono::system_clock::now();
};

// The run's spectrum, and the search for its main peak, end at its span, lines x df = rate / 2.56: a point
// there is measurable, one above it is not, although it lies below half the rate.
TEST(CalibrationMeasures, APointIsMeasurableUpToTheSpanOfTheRunsRate)
{
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const double span = rate / 2.56;
        EXPECT_DOUBLE_EQ(calibrationSpan(rate), span);
        EXPECT_TRUE(calibrationMeasures(0.0001, rate));
        EXPECT_TRUE(calibrationMeasures(span - 0.001, rate));
        EXPECT_TRUE(calibrationMeasures(span, rate));
        EXPECT_FALSE(calibrationMeasures(span + 0.001, rate));
        EXPECT_FALSE(calibrationMeasures(rate / 2.0 - 1, rate)) << "within half the rate, above the span";
    }
    EXPECT_TRUE(calibrationMeasures(18750, 48000));
    EXPECT_FALSE(calibrationMeasures(18751, 48000));
    EXPECT_TRUE(calibrationMeasures(6250, 16000));
    EXPECT_FALSE(calibrationMeasures(6251, 16000));
    EXPECT_TRUE(calibrationMeasures(3125, 8000));
    EXPECT_FALSE(calibrationMeasures(3126, 8000));
    CalibrationSchedule schedule;
    schedule.items = {{159.2, 1, 0}, {6250, 1, 0}, {6300, 1, 0}, {7000, 1, 0}};
    EXPECT_EQ(unmeasurablePoint(schedule, 16000), 6300.0);
    EXPECT_EQ(unmeasurablePoint(schedule, 32000), std::nullopt);
}

// What the rule says is what a run does: at the span of its rate a tone is measured; between the span and half
// the rate it never is. The spectrum the run shows ends at that span.
TEST_F(CalibrationEndToEndTest, ARunMeasuresAToneAtItsSpanAndNeverOneAboveIt)
{
    struct Case {
        int rate;
        double tone;
        bool measured;
    };
    const std::vector<Case> cases{{48000, 18750, true}, {48000, 20000, false}, {16000, 6250, true},
                                  {16000, 7000, false}, {8000, 3125, true},    {8000, 3500, false}};
    const CalibrationSchedulePtr shipped = shippedSchedule("Vibration 1g @ 159.2Hz");
    ASSERT_NE(shipped, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tone) + " Hz at " + std::to_string(c.rate) + " Hz");
        getPreferences().defSampleFreq = c.rate;
        ASSERT_TRUE(plugin->loadDeviceText(setWithToneAt(c.tone), "test set"));
        const SensorPtr sensor = shippedAccelerometer();
        ASSERT_NE(sensor, nullptr);
        CalibrationSchedule schedule = copySchedule(*shipped);
        schedule.items = {{c.tone, 1.0, 0.0}};

        CalibrationAnalysis analysis(sensor, schedule, scheduler);
        ASSERT_TRUE(calibrate(analysis));
        StabilityTracker& tracker = analysis.tracker(0);

        EXPECT_EQ(analysis.analysisSampleRate(), c.rate);
        const SpectrumResultPtr spectrum = analysis.calibrationChain(0).fft.result;
        ASSERT_GT(spectrum->x.size(), 1u);
        EXPECT_DOUBLE_EQ(static_cast<double>(spectrum->lines) * spectrum->x[1], calibrationSpan(c.rate));
        EXPECT_EQ(tracker.schedule->items[0].measured != 0, c.measured);
        EXPECT_EQ(calibrationMeasures(c.tone, c.rate), c.measured);
    }
}

TEST_F(CalibrationEndToEndTest, TheShippedAccelerometerProposesItsOwnSensitivityAt1gAnd159Hz)
{
    const SensorPtr sensor = shippedAccelerometer();
    ASSERT_NE(sensor, nullptr);
    const CalibrationSchedulePtr schedule = shippedSchedule("Vibration 1g @ 159.2Hz");
    ASSERT_NE(schedule, nullptr);
    const DigitalSensitivity original = sensor->inputs.at(0).sensitivity.vudorarov;

    CalibrationAnalysis analysis(sensor, *schedule, scheduler);
    ASSERT_TRUE(calibrate(analysis));
    StabilityTracker& tracker = analysis.tracker(0);

    const ScheduleItem& item = tracker.schedule->items.at(0);
    ASSERT_NE(item.measured, 0.0) << "no stable reading within 12 s";
    EXPECT_TRUE(analysis.isInputCalibrated(0));
    EXPECT_FALSE(analysis.isInputCalibrated(1)) << "its 80 Hz tone matches no item";
    const double proposed = tracker.newSensitivity(item);
    const double before = static_cast<double>(original.count) / original.value;
    EXPECT_NEAR(proposed, before, 0.005 * before);

    DigitalSensitivity stored = original;
    setSensitivityCount(stored, proposed);
    EXPECT_NEAR(static_cast<double>(stored.count) / stored.value, before, 0.005 * before);
    EXPECT_EQ(stored.unit, original.unit);
    const CalibrationRecordPtr record = tracker.toCalibrationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->refUnit, "g");
    EXPECT_EQ(record->origin.v, before);
}

} // namespace
} // namespace sonvarex
