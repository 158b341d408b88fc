// A calibration of the shipped accelerometer through the simulated device, the real chains and the real
// numerics library.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "engine/analysis/CalibrationAnalysis.h"
#include "engine/ShippedDevicesTest.h"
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

    StabilityTracker::TimePoint time = std::chrono::system_clock::now();
};

TEST_F(CalibrationEndToEndTest, TheShippedAccelerometerProposesItsOwnSensitivityAt1gAnd159Hz)
{
    const SensorPtr sensor = shippedAccelerometer();
    ASSERT_NE(sensor, nullptr);
    const CalibrationSchedulePtr schedule = shippedSchedule("Vibration 1g @ 159.2Hz");
    ASSERT_NE(schedule, nullptr);
    const DigitalSensitivity original = sensor->inputs.at(0).sensitivity.vudorarov;

    CalibrationAnalysis analysis(sensor, *schedule, scheduler);
    analysis.setClock([this] { return time; });
    ASSERT_TRUE(analysis.startAcquisition());
    analysis.startCalibration();
    StabilityTracker& tracker = analysis.tracker(0);
    // The blocks carry their own time: the tracker's clock moves with the signal.
    for (int block = 0; block < 120 && tracker.schedule->items[0].measured == 0; ++block) {
        plugin->produceBlocks(1);
        scheduler.runDue();
        time += plugin->blockDuration();
    }
    analysis.stopCalibration();
    analysis.stopAcquisition();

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
