/*
 * Checks how the start and stop conditions of a recording turn into absolute frame indexes while
 * decoded blocks come in one at a time. Each test builds a condition, passes a block with its
 * first frame and both sample rates to recordStartIndex or recordStopIndex, and compares the
 * result, where -1 means that this block gives no index. Trigger conditions hold two triggers: the
 * stored one is the template, and copyTrigger makes from it the run trigger, which is fed the
 * samples and carries its state from block to block.
 */
#include "engine/analysis/RecordIndexes.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

using SampleList = std::vector<double>;

// The threshold of 0.5 lies midway between the 0 and 1 that stepsAt produces, so a step can fire
// it. A nonzero delay moves the reported index away from the crossing.
std::shared_ptr<SlopeTrigger> risingTrigger(int delay = 0)
{
    auto trigger = std::make_shared<SlopeTrigger>(1);
    trigger->threshold = 0.5;
    trigger->hysteresis = 0.2;
    trigger->delay = delay;
    trigger->holding = 0;
    return trigger;
}

// Silence with a step to 1 at each given index (each crossing re-arms on the silence before it).
SampleList stepsAt(std::size_t length, std::initializer_list<std::size_t> steps)
{
    std::vector<double> values(length, 0.0);
    for (const std::size_t i : steps)
        values[i] = 1.0;
    return values;
}

TEST(RecordIndexes, ConditionsWithoutATrigger)
{
    const DecodedBlock block{SampleList{0, 0, 0}};
    UserStartCondition byUser;
    DelayedStartCondition delayed;
    delayed.delay = 6;
    EXPECT_EQ(recordStartIndex(byUser, 4800, 0, 48000, block, 48000), 0);
    // The delay is in seconds: 6 * 48000 = 288000, far past this block of 4800 frames, so the
    // index is known before its frame arrives.
    EXPECT_EQ(recordStartIndex(delayed, 4800, 0, 48000, block, 48000), 288000);

    UserStopCondition stopByUser;
    LengthStopCondition length;
    length.len = 30;
    for (const std::int64_t blockStart : {0, 4800, 9600})
        EXPECT_EQ(recordStopIndex(stopByUser, 4800, blockStart, 48000, block, 48000, 288000), -1);
    // The length counts from the start index and not from frame 0: 288000 + 30 * 48000 = 1728000.
    EXPECT_EQ(recordStopIndex(length, 4800, 288000, 48000, block, 48000, 288000), 1728000);
}

TEST(RecordIndexes, TriggerConditionsThatCannotGiveAnIndex)
{
    const SampleList steps = stepsAt(4800, {1000});
    struct Case {
        const char* name;
        bool withRunTrigger;
        int refInput;
        // One sample list per input, an empty one for a disabled input. The others hold a step
        // that could fire, so a -1 comes from the condition and not from silence.
        DecodedBlock block;
    };
    const Case cases[] = {
        {"no run trigger", false, 0, {steps, steps}},
        {"reference input beyond the inputs", true, 2, {steps, steps}},
        {"negative reference input", true, -1, {steps, steps}},
        {"disabled reference input", true, 1, {steps, SampleList{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerStartCondition start;
        start.trigger = risingTrigger();
        start.refInput = c.refInput;
        if (c.withRunTrigger)
            start.runTrigger = copyTrigger(start.trigger);
        for (const std::int64_t blockStart : {0, 4800})
            EXPECT_EQ(recordStartIndex(start, 4800, blockStart, 48000, c.block, 48000), -1);
    }
}

TEST(RecordIndexes, AStopTriggerWithoutRunTriggerNeverStopsTheRecording)
{
    TriggerStopCondition stop;
    const DecodedBlock block{stepsAt(4800, {1000})};
    // The start index itself: the recorder needs a stop after the start.
    EXPECT_EQ(recordStopIndex(stop, 4800, 0, 48000, block, 48000, 0), 0);
    EXPECT_EQ(recordStopIndex(stop, 4800, 4800, 48000, block, 48000, 0), 0);
}

TEST(RecordIndexes, StartTriggerConvertsBetweenAnalysisSamplesAndFrames)
{
    // Analysis at 2560, recording at 48000: frame 1001 is analysis sample 53, and 53 is frame 993.
    TriggerStartCondition start;
    start.trigger = risingTrigger();
    start.runTrigger = copyTrigger(start.trigger);
    auto& run = static_cast<SlopeTrigger&>(*start.runTrigger);
    run.armed = true; // armed by the block before
    // Both conversions round down: 1001 * 2560 / 48000 = 53.4 gives 53, and 53 * 48000 / 2560 =
    // 993.75 gives 993. The index can therefore lie a little before the block's first frame.
    EXPECT_EQ(recordStartIndex(start, 4800, 1001, 48000, {SampleList{1.0, 0.0}}, 2560), 993);
    EXPECT_FALSE(static_cast<const SlopeTrigger&>(*start.trigger).armed) << "the stored trigger stays fresh";
}

TEST(RecordIndexes, OnlyTheFirstPositionCountsButTheTriggerRunsOverTheBlock)
{
    TriggerStartCondition start;
    start.trigger = risingTrigger();
    start.runTrigger = copyTrigger(start.trigger);
    // At 100 samples per second the hold-off is 10 samples: steps at 20 and 40 both fire.
    EXPECT_EQ(recordStartIndex(start, 60, 0, 100, {stepsAt(60, {20, 40})}, 100), 20);
    // The step at 20 moves nextSample to 30 and the one at 40 moves it to 50, so 50 proves that
    // the second step was examined although only 20 was returned.
    EXPECT_EQ(static_cast<SlopeTrigger&>(*start.runTrigger).nextSample, 50);
}

TEST(RecordIndexes, ANegativePositionCountsAsFrameZero)
{
    TriggerStartCondition start;
    start.trigger = risingTrigger(-500);
    start.runTrigger = copyTrigger(start.trigger);
    // The negative delay moves the crossing at 1000 to before the recording's first frame.
    // Returning 0 keeps such a position apart from -1, which means no index.
    EXPECT_EQ(recordStartIndex(start, 4800, 0, 48000, {stepsAt(4800, {1000})}, 48000), 0);
}

TEST(RecordIndexes, AStopTriggerSearchesFromTheStartIndexOn)
{
    struct Case {
        const char* name;
        std::int64_t blockStart;
        std::int64_t startIndex;
        // The backing arrays of these lists live as long as the cases array, because brace
        // initialisation of an aggregate extends their lifetime. Copying a Case out of that scope
        // would leave its list dangling.
        std::initializer_list<std::size_t> steps;
        std::int64_t expected;
        bool fed;
    };
    const Case cases[] = {
        {"a crossing before the start is not seen", 0, 2400, {1000}, -1, true},
        {"a crossing after the start inside the start block", 0, 2400, {1000, 3000}, 3000, true},
        {"a later block searches all of it", 4800, 2400, {100}, 4900, true},
        {"a start beyond the block feeds nothing", 0, 9600, {1000}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerStopCondition stop;
        stop.trigger = risingTrigger();
        stop.runTrigger = copyTrigger(stop.trigger);
        auto& run = static_cast<SlopeTrigger&>(*stop.runTrigger);
        run.nextSample = c.blockStart; // as if the earlier blocks had been examined
        EXPECT_EQ(recordStopIndex(stop, 4800, c.blockStart, 48000, {stepsAt(4800, c.steps)}, 48000, c.startIndex),
                  c.expected);
        // The run trigger begins unarmed with nextSample at blockStart, so a change in either
        // shows that samples reached it. In the last case the start at 9600 lies past the block's
        // end at 4800, and both must stay untouched.
        EXPECT_EQ(run.armed || run.nextSample != c.blockStart, c.fed);
    }
}

TEST(RecordIndexes, AFreeRunConditionTriggerGivesNoIndexAndEnds)
{
    TriggerStartCondition start;
    start.trigger = std::make_shared<FreeRunTrigger>();
    start.runTrigger = copyTrigger(start.trigger);
    // That the call returns at all is part of the check: a search that kept asking this trigger
    // for its next position must still come to an end.
    EXPECT_EQ(recordStartIndex(start, 4800, 0, 48000, {stepsAt(4800, {})}, 48000), -1);
    TriggerStopCondition stop;
    stop.trigger = start.trigger;
    stop.runTrigger = copyTrigger(stop.trigger);
    EXPECT_EQ(recordStopIndex(stop, 4800, 0, 48000, {stepsAt(4800, {})}, 48000, 0), -1);
}

} // namespace
} // namespace sonvarex
