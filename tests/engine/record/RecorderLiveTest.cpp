// Recordings made through a live analysis of a simulated accelerometer, with the real numerics library.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/ManualScheduler.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/device/DevicePlugin.h"
#include "engine/record/RecordFileBytes.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/RecordStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

// Input 1 is silent but for a 1 g burst of 0.5 s from 6.5037 s after sampling began (between two blocks and
// off any resampler's grid); input 2 is silent.
constexpr const char* kStepDevice = R"({"devices": [{
  "id": "sim-step", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100", "sn": "240517", "type": 2,
  "descriptors": ["VA3100 12405174096041230240315"], "freqs": [48000], "formats": [1, 2], "chs": 2,
  "inputs": [
    {"signal": [{"kind": "burst", "level": 9.81, "period": 100.0, "duration": 0.5, "delay": 6.5037}]},
    {"signal": [{"kind": "silence"}]}
  ]}]})";

class RecorderLiveTest : public testing::DataFolderTest {
protected:
    void SetUp() override
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        ASSERT_TRUE(plugin->loadDeviceText(kStepDevice, "step device"));
    }
    void TearDown() override
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, nullptr);
        registerMessageChannel(sampleMessageChannelName, nullptr);
    }

    SensorPtr stepSensor()
    {
        auto sensor = std::make_shared<Sensor>();
        for (const DeviceInfo& d : DevicePlugin::listDevices({}))
            if (d.id == "sim-step")
                sensor->device = std::make_shared<DeviceInfo>(d);
        EXPECT_TRUE(sensor->device);
        if (!sensor->device)
            return sensor;
        sensor->deviceType = DeviceType::Sensor;
        sensor->manufacture = "Vudorarov";
        sensor->product = "VA3100";
        sensor->sn = "240517";
        for (const DeviceInput& in : sensor->device->inputs) {
            InputChannel channel;
            channel.sensitivity.vudorarov = {in.count, in.value, in.unit, nullptr};
            sensor->inputs.push_back(channel);
        }
        return sensor;
    }

    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);
    std::shared_ptr<RecordStore> store = std::make_shared<RecordStore>();
};

std::shared_ptr<TriggerStartCondition> risingStart(int delayMs)
{
    auto trigger = std::make_shared<SlopeTrigger>(1);
    trigger->threshold = 0.5; // g: half the step
    trigger->hysteresis = 0.2;
    trigger->delay = delayMs;
    auto condition = std::make_shared<TriggerStartCondition>();
    condition->trigger = trigger;
    condition->refInput = 0;
    return condition;
}

// The first frame whose input 1 sample passes half of the file's largest.
std::int64_t stepFrame(const testing::RecordFileBytes& file)
{
    std::int64_t peak = 0;
    for (std::int64_t f = 0; f < file.frames(); ++f)
        peak = std::max<std::int64_t>(peak, std::abs(std::int64_t{file.at(f, 0)}));
    for (std::int64_t f = 0; f < file.frames(); ++f)
        if (2 * std::abs(std::int64_t{file.at(f, 0)}) > peak)
            return f;
    return -1;
}

// The first frame after a high one whose input 1 sample is below half of the file's largest.
std::int64_t fallFrame(const testing::RecordFileBytes& file)
{
    const std::int64_t rise = stepFrame(file);
    std::int64_t peak = 0;
    for (std::int64_t f = 0; f < file.frames(); ++f)
        peak = std::max<std::int64_t>(peak, std::abs(std::int64_t{file.at(f, 0)}));
    for (std::int64_t f = std::max<std::int64_t>(rise, 0); f < file.frames(); ++f)
        if (2 * std::abs(std::int64_t{file.at(f, 0)}) < peak)
            return f;
    return -1;
}

TEST_F(RecorderLiveTest, ATriggeredRecordStartsWithinAMillisecondOfTheRawStepAtEveryAnalysisRate)
{
    struct Case {
        int analysisRate;
        int delayMs;
    };
    // -4000 ms is the editor's most negative delay; at 750 Hz the resampler also delivers over a second late.
    for (const Case c : {Case{48000, -500}, Case{6000, -500}, Case{750, -500}, Case{750, -4000}, Case{6000, 300}}) {
        SCOPED_TRACE(std::to_string(c.analysisRate) + " Hz, " + std::to_string(c.delayMs) + " ms");
        getAnalysisSettings().freq = c.analysisRate;
        auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
        LiveAnalysis live(stepSensor(), recorder, ChainKind::Vibration, store, scheduler);
        EXPECT_FALSE(startRecording(live)); // not running yet
        ASSERT_TRUE(live.startAcquisition());
        recorder->startCondition = risingStart(c.delayMs);
        auto length = std::make_shared<LengthStopCondition>();
        length->len = 5;
        recorder->stopCondition = length;
        plugin->produceBlocks(2); // dropped by the analysis
        scheduler.runDue();
        ASSERT_TRUE(startRecording(live));
        plugin->produceBlocks(10);
        scheduler.runDue();
        EXPECT_TRUE(startRecording(live)); // a running recording is left as it is
        plugin->produceBlocks(110);
        scheduler.runDue();
        EXPECT_EQ(recorder->state(), RecordState::stopped);
        live.stopAcquisition();
        EXPECT_EQ(recorder->state(), RecordState::ready);

        ASSERT_FALSE(store->heldRecords().empty());
        const auto file = testing::readRecordFileBytes(resolveRecordPath(store->heldRecords().back()->dataFile));
        ASSERT_EQ(file.channels, 2);
        EXPECT_EQ(file.frames(), 5 * 48000);
        if (c.delayMs < 0) {
            // The step lies -delay into the record, within 1 ms (48 frames).
            EXPECT_NEAR(static_cast<double>(stepFrame(file)), -c.delayMs * 48.0, 48.0);
        } else {
            // The record starts after the step: the burst's end, 0.5 s after the step, lies 0.5 s - delay in.
            EXPECT_EQ(stepFrame(file), 0);
            EXPECT_NEAR(static_cast<double>(fallFrame(file)), (500 - c.delayMs) * 48.0, 48.0);
        }
    }
}

} // namespace
} // namespace sonvarex
