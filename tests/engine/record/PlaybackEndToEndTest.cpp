// A live run of the shipped accelerometer recorded by the recorder, then replayed into the same kind of chains:
// the replay must measure what the live run measured.
#include <gtest/gtest.h>
#include <memory>

#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/RecordPaths.h"
#include "engine/record/Recorder.h"
#include "engine/ShippedDevicesTest.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

using PlaybackEndToEndTest = testing::ShippedDevicesTest;

TEST_F(PlaybackEndToEndTest, TheReplayOfALiveRunGivesItsMainAmplitudeAndFrequency)
{
    const SensorPtr sensor = shippedAccelerometer();
    ASSERT_NE(sensor, nullptr);

    auto store = std::make_shared<RecordStore>();
    auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
    LiveAnalysis live(sensor, recorder, ChainKind::Vibration, store, scheduler);
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_TRUE(startRecording(live));
    plugin->produceBlocks(22);
    scheduler.runDue();
    live.stopAcquisition();
    ASSERT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
    const RecordInfoPtr record = store->heldRecords().back();
    EXPECT_EQ(record->chs, 2);
    EXPECT_EQ(record->freq, 48000);
    auto& liveChain = dynamic_cast<VibrationChain&>(*live.chains.at(0));
    ASSERT_NEAR(liveChain.mainPeak.amplitude, 1.0, 0.005);

    RecordAnalysis replay(record, 0, -1, ChainKind::Vibration, scheduler);
    replay.clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    ASSERT_TRUE(replay.startPlayback());
    EXPECT_EQ(replay.endFrame, 20 * 4800) << "the 20 blocks after the two dropped ones";
    for (int tick = 0; tick < 100 && replay.running; ++tick)
        scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_FALSE(replay.running);

    for (std::size_t j = 0; j < sensor->inputs.size(); ++j) {
        auto& liveMain = dynamic_cast<VibrationChain&>(*live.chains.at(j)).mainPeak;
        auto& replayMain = dynamic_cast<VibrationChain&>(*replay.chains.at(j)).mainPeak;
        EXPECT_EQ(replayMain.amplitudeUnit, liveMain.amplitudeUnit);
        EXPECT_NEAR(replayMain.amplitude, liveMain.amplitude, 1e-4 * liveMain.amplitude) << j;
        EXPECT_NEAR(replayMain.frequency, liveMain.frequency, 1e-9) << j;
    }
}

} // namespace
} // namespace sonvarex
