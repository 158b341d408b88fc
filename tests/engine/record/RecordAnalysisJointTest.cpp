// The joint slot of a replay, through the real numerics library: a recorded acceleration integrated on replay and
// a recorded force meet at the same positions, counted in the record's frames.
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "engine/JointProbes.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/ResamplerLatency.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/Recorder.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

class RecordAnalysisJointTest : public testing::JointDevicesTest {
protected:
    // Two seconds of the three inputs, recorded as they come: no calculus.
    RecordInfoPtr recordThreeInputs()
    {
        auto store = std::make_shared<RecordStore>();
        auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
        LiveAnalysis live(accelerationAndForce(false), recorder, ChainKind::Vibration, store, scheduler);
        // gtest's fatal ASSERT macros need a function returning void, so this helper uses EXPECT;
        // a failure here carries on to the return, where an empty store yields null for the caller
        // to check.
        EXPECT_TRUE(live.startAcquisition());
        EXPECT_TRUE(startRecording(live));
        plugin->produceBlocks(22);
        scheduler.runDue();
        live.stopAcquisition();
        EXPECT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
        return store->heldRecords().empty() ? nullptr : store->heldRecords().back();
    }
};

TEST_F(RecordAnalysisJointTest, AnAccelerationIntegratedOnReplayAndAForceMeetAtTheSameSamples)
{
    const RecordInfoPtr record = recordThreeInputs();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->chs, 3);

    AnalysisSettings& shared = getAnalysisSettings();
    // The calculus is chosen before startPlayback, because the routes and their delays follow from
    // it; the record itself holds the acceleration as it was measured.
    shared.calcu = CalculusType::integral;
    shared.fftCalHp = HighPassFilter::tenHz;
    std::vector<std::shared_ptr<std::vector<double>>> chainStreams;
    const std::int64_t startFrame = 4800;
    // A call of the factory appends one stream and gives it to the chain it builds, so
    // chainStreams[j] belongs to the j-th chain built. The shared pointers stay valid while the
    // vector grows.
    RecordAnalysis replay(record, startFrame, -1, ChainKind::Vibration, scheduler, [&](ChainKind kind) {
        chainStreams.push_back(std::make_shared<std::vector<double>>());
        return std::make_unique<testing::TapChain>(kind, chainStreams.back());
    });
    // Added before startPlayback so that the tap sees the configuration and the reset that the
    // checks below count.
    auto& tap = replay.joint.add<testing::JointTap>();
    replay.clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    ASSERT_TRUE(replay.startPlayback());
    for (int tick = 0; tick < 100 && replay.running; ++tick)
        scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_FALSE(replay.running);
    EXPECT_EQ(replay.channelUnitText(0), "m/s^2");
    EXPECT_EQ(replay.channelUnitText(1), "N");

    const double lag = resamplerLatency("m/s^2", CalculusType::integral, HighPassFilter::tenHz, 48000, 48000);
    ASSERT_GT(lag, 2.0) << "the routes must lag by different amounts for the test to tell";
    // The force on channel 1 has no integration to lag it, so it is held back by the lag in whole
    // samples, while the integrated channels wait for nothing.
    EXPECT_EQ(replay.joint.delays(), (std::vector<std::int64_t>{0, std::llround(lag), 0}));
    ASSERT_EQ(tap.configured.size(), 1u);
    EXPECT_EQ(tap.configured[0].firstPosition, startFrame) << "positions count the record's frames";
    EXPECT_EQ(tap.resets, 1);
    ASSERT_GT(tap.blocks.size(), 2u);
    EXPECT_TRUE(tap.sizesMatch);
    // The blocks have to follow one another without a gap or overlap, starting at the replay's
    // first frame and not at zero.
    std::int64_t next = startFrame;
    for (const auto& block : tap.blocks) {
        EXPECT_EQ(block.start, next);
        EXPECT_EQ(block.present, (std::vector<bool>{true, true, true}));
        next = block.start + block.count;
    }

    // Stream indices count from the replay's start: index 24000 is the record's frame 4800 + 24000
    // = 28800.
    const std::size_t first = 24000;
    const std::size_t length = 8000;
    ASSERT_GE(tap.streams[0].size(), first + length);
    const double apart =
        testing::delayBehind(*chainStreams[1], *chainStreams[0], first, length, testing::jointToneLow,
                             testing::jointToneHigh, 48000);
    EXPECT_NEAR(apart, lag, 0.05) << "the chains keep their routes' own delays";
    for (const std::size_t j : {std::size_t{0}, std::size_t{2}}) {
        const double joined = testing::delayBehind(tap.streams[1], tap.streams[j], first, length,
                                                   testing::jointToneLow, testing::jointToneHigh, 48000);
        // The joint slot shifts by whole samples, so the rounding may leave up to half a sample: a
        // lag of 10.3 delayed by 10 would leave 0.3.
        EXPECT_LE(std::abs(joined), 0.5) << "input " << j << " aligned to the sample at the joint slot";
    }
}

} // namespace
} // namespace sonvarex
