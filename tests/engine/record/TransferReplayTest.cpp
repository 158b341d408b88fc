// The transfer function of a record replayed equals the one measured live while it was recorded: the same
// samples through the same joint slot, the record's frames counted from its start.
#include <gtest/gtest.h>
#include <memory>

#include "engine/JointProbes.h"
#include "engine/ShippedDevicesTest.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/TransferFunctionAnalyzer.h"
#include "engine/record/RecordAnalysis.h"
#include "engine/record/Recorder.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/RecordStore.h"

namespace sonvarex {
namespace {

using TransferReplayTest = testing::JointDevicesTest;

TEST_F(TransferReplayTest, TheLiveAndReplayedTransferFunctionsOfOneRecordAgree)
{
    // The settings are shared, so the live and the replayed analyzer work with the same values.
    // They are set before either analyzer is added.
    AnalysisSettings& shared = getAnalysisSettings();
    shared.calcu = CalculusType::none;
    shared.transfer.lines = 4096;
    shared.transfer.overlap = 50;
    shared.transfer.avgMode = TransferAverageMode::Linear;
    shared.transfer.avgNum = 100;

    auto store = std::make_shared<RecordStore>();
    auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
    LiveAnalysis live(accelerationAndForce(false), recorder, ChainKind::Vibration, store, scheduler);
    auto& measured = live.joint.add<TransferFunctionAnalyzer>();
    ASSERT_TRUE(live.startAcquisition());
    // Recording starts before any block is produced, so the record and the live analysis begin at
    // the same sample. A later start would shift the replay's frames against the live ones.
    ASSERT_TRUE(startRecording(live));
    plugin->produceBlocks(22);
    scheduler.runDue();
    live.stopAcquisition();
    // No call stops the recorder itself: ending the acquisition has also closed the recording and
    // listed it.
    ASSERT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
    const RecordInfoPtr record = store->heldRecords().back();

    RecordAnalysis replay(record, 0, -1, ChainKind::Joint, scheduler);
    auto& replayed = replay.joint.add<TransferFunctionAnalyzer>();
    // Playback reads its time from the scheduler's clock, so each advance() below moves it by one
    // tick and the test does not wait in real time.
    replay.clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    ASSERT_TRUE(replay.startPlayback());
    // The bound turns a playback that never ends into a failed assertion instead of a hang.
    for (int tick = 0; tick < 200 && replay.running; ++tick)
        scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_FALSE(replay.running);

    ASSERT_TRUE(measured.inputs() && replayed.inputs());
    EXPECT_EQ(measured.inputs()->reference, 1u) << "the force is the reference";
    EXPECT_EQ(replayed.inputs()->reference, 1u);
    EXPECT_EQ(measured.inputs()->response, replayed.inputs()->response);
    const TransferCurve& a = *measured.curve();
    const TransferCurve& b = *replayed.curve();
    ASSERT_GE(a.averages, 5) << "the live run took several frames";
    EXPECT_EQ(b.averages, a.averages) << "the replay frames the record as the live run framed its blocks";
    EXPECT_EQ(b.unit, a.unit);
    ASSERT_EQ(a.h.size(), b.h.size());
    int compared = 0;
    for (std::size_t k = 0; k < a.h.size(); ++k) {
        // Bins without a defined live value have nothing to compare. They are left out here, and
        // the count after the loop makes sure enough bins remain.
        if (!isTransferValueDefined(transferMagnitude(a.h[k])))
            continue;
        ++compared;
        // The tolerance is relative above 1 and absolute below: a value of 200 may differ by 2e-7,
        // one of 0.01 by 1e-9.
        EXPECT_NEAR(std::abs(b.h[k] - a.h[k]), 0.0, 1e-9 * std::max(1.0, std::abs(a.h[k]))) << k;
        // Tested on its own, since coherence can be undefined where the magnitude is not.
        if (isTransferValueDefined(a.coherence[k])) {
            EXPECT_NEAR(b.coherence[k], a.coherence[k], 1e-9) << k;
        }
    }
    // Without this the test would pass even if each bin had been skipped.
    EXPECT_GT(compared, 1000);
}


using ImpactReplayTest = testing::ShippedDevicesTest;

TEST_F(ImpactReplayTest, AReplayedImpactRecordFindsTheHitsFoundWhileItWasRecorded)
{
    AnalysisSettings& shared = getAnalysisSettings();
    shared.calcu = CalculusType::none;
    shared.transfer.lines = 32768;
    shared.transfer.excitation = TransferExcitation::impact;
    // The test never accepts a hit by hand; the count of accepted hits reaches 4 with this set.
    shared.transfer.acceptAll = true;
    shared.transfer.hits = 4;

    auto store = std::make_shared<RecordStore>();
    auto recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
    // The inputs read without transducers: the hammer's conditioner and the response, in V.
    const SensorPtr pair = shippedSensor("sim-impact-241106");
    ASSERT_TRUE(pair);
    LiveAnalysis live(pair, recorder, ChainKind::Vibration, store, scheduler);
    auto& measured = live.joint.add<TransferFunctionAnalyzer>();
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_TRUE(startRecording(live));
    plugin->produceBlocks(75); // four hits 2 s apart, the last frame ended within the run
    scheduler.runDue();
    live.stopAcquisition();
    ASSERT_EQ(store->heldRecords().size(), 1u) << recorder->lastMessage;
    // The live run must have found all four hits, or the comparison with the replay would prove
    // little.
    ASSERT_EQ(measured.acceptedHits(), 4);

    RecordAnalysis replay(store->heldRecords().back(), 0, -1, ChainKind::Joint, scheduler);
    auto& replayed = replay.joint.add<TransferFunctionAnalyzer>();
    replay.clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    ASSERT_TRUE(replay.startPlayback());
    for (int tick = 0; tick < 400 && replay.running; ++tick)
        scheduler.advance(RecordAnalysis::tickPeriod);
    ASSERT_FALSE(replay.running);

    EXPECT_EQ(replayed.inputs()->reference, 0u) << "the hammer's input leads";
    EXPECT_DOUBLE_EQ(replayed.hitThreshold(), measured.hitThreshold())
        << "the record keeps the conditioner's full scale the live threshold is a tenth of";
    // Positions agree only if both runs count their frames from the same first sample.
    EXPECT_EQ(replayed.hitPositions(), measured.hitPositions());
    ASSERT_EQ(replayed.hitPositions().size(), 4u);
    // Equal lists could still be wrong in the same way, so the spacing is also checked against the
    // known 96000 frames.
    for (std::size_t hit = 1; hit < 4; ++hit)
        EXPECT_EQ(replayed.hitPositions()[hit] - replayed.hitPositions()[hit - 1], 2 * 48000) << "a hit every 2 s";
    EXPECT_EQ(replayed.acceptedHits(), 4);
    const TransferCurve& a = *measured.curve();
    const TransferCurve& b = *replayed.curve();
    ASSERT_EQ(a.h.size(), b.h.size());
    // Only one bin in 97 is compared. None is skipped as undefined, and a NaN on either side would
    // fail the check.
    for (std::size_t k = 0; k < a.h.size(); k += 97)
        EXPECT_NEAR(std::abs(b.h[k] - a.h[k]), 0.0, 1e-9 * std::max(1.0, std::abs(a.h[k]))) << k;
}

} // namespace
} // namespace sonvarex
