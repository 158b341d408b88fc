// The joint slot of a live analysis, through the real numerics library: inputs of different units whose routes
// lag by different amounts meet at the same positions.
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "engine/JointProbes.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/ResamplerLatency.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"

namespace sonvarex {
namespace {

using LiveAnalysisJointTest = testing::JointDevicesTest;

// Compares the two routes twice: at the chains, where the acceleration lags by its resampler's
// delay, and at the joint slot, where the force has been held back to match.
TEST_F(LiveAnalysisJointTest, AnIntegratedAccelerationAndAForceMeetAtTheSameSamples)
{
    AnalysisSettings& shared = getAnalysisSettings();
    shared.freq = 48000;
    shared.calcu = CalculusType::integral;
    shared.fftCalHp = HighPassFilter::tenHz;
    const SensorPtr sensor = accelerationAndForce(true);
    ASSERT_NE(sensor, nullptr);
    std::vector<std::shared_ptr<std::vector<double>>> chainStreams;
    // The factory runs once per input, in input order, so chainStreams[0] is the acceleration and
    // chainStreams[1] the force.
    LiveAnalysis live(sensor, nullptr, ChainKind::Vibration, nullptr, scheduler, [&](ChainKind kind) {
        chainStreams.push_back(std::make_shared<std::vector<double>>());
        return std::make_unique<testing::TapChain>(kind, chainStreams.back());
    });
    auto& tap = live.joint.add<testing::JointTap>();
    ASSERT_TRUE(live.startAcquisition());
    plugin->produceBlocks(22);
    scheduler.runDue();
    live.stopAcquisition();

    // The integration delays the acceleration's route; the force's route passes at once.
    const double lag = resamplerLatency("m/s^2", CalculusType::integral, HighPassFilter::tenHz, 48000, 48000);
    ASSERT_GT(lag, 2.0) << "the routes must lag by different amounts for the test to tell";
    // The slowest route waits for nothing. The force is delayed by the lag rounded to whole
    // samples, and the third input, which is disabled, gets 0.
    EXPECT_EQ(live.joint.delays(), (std::vector<std::int64_t>{0, std::llround(lag), 0}));

    ASSERT_EQ(tap.configured.size(), 1u);
    EXPECT_EQ(tap.configured[0].joined, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(tap.configured[0].inputs[0].unit, "mm/s");
    EXPECT_EQ(tap.configured[0].inputs[1].unit, "N");
    EXPECT_EQ(tap.resets, 1);
    ASSERT_GT(tap.blocks.size(), 2u);
    EXPECT_TRUE(tap.sizesMatch);
    // Starts must follow on without gap or overlap: a block at 0 of n samples is followed by one
    // at n.
    std::int64_t next = 0;
    for (const auto& block : tap.blocks) {
        EXPECT_EQ(block.start, next);
        EXPECT_EQ(block.present, (std::vector<bool>{true, true, false})) << "the disabled input is left out";
        next = block.start + block.count;
    }

    // One second in, clear of the high-pass's settling.
    const std::size_t first = 48000;
    // At 48 kHz, 48000 samples skip one second and 8000 compare a sixth of a second.
    const std::size_t length = 8000;
    ASSERT_GE(tap.streams[0].size(), first + length);
    ASSERT_GE(chainStreams[1]->size(), first + length);
    const double apart =
        testing::delayBehind(*chainStreams[1], *chainStreams[0], first, length, testing::jointToneLow, testing::jointToneHigh, 48000);
    EXPECT_NEAR(apart, lag, 0.05) << "the chains keep their routes' own delays";
    const double joined =
        testing::delayBehind(tap.streams[1], tap.streams[0], first, length, testing::jointToneLow, testing::jointToneHigh, 48000);
    // Delays are whole samples, so rounding can leave up to half a sample between the inputs; a
    // lag of 10.4, say, is met with 10 and leaves 0.4.
    EXPECT_LE(std::abs(joined), 0.5) << "aligned to the sample at the joint slot";
}

} // namespace
} // namespace sonvarex
