/*
 * Pins down how triggers turn blocks of samples into absolute sample positions. A slope trigger
 * arms beyond its hysteresis band, fires when the signal reaches the threshold, then ignores
 * samples during a hold-off; a free-running one gives positions at a fixed step. Both keep their
 * progress in the trigger object, so consecutive blocks go in order to the same object, with base
 * as the absolute index of the block's first sample.
 */
#include "engine/analysis/TriggerEvaluation.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace sonvarex {
namespace {

using Positions = std::vector<std::int64_t>;

// Delay and holding are in milliseconds. With the usual threshold 0.5 and hysteresis 0.2 the band
// reaches down to 0.3 for a positive slope and up to 0.7 for a negative one.
SlopeTrigger slope(SlopeType type, double threshold, double hysteresis, int delay = 0, int holding = 0)
{
    SlopeTrigger trigger(1);
    trigger.slope = type;
    trigger.threshold = threshold;
    trigger.hysteresis = hysteresis;
    trigger.delay = delay;
    trigger.holding = holding;
    return trigger;
}

Positions feed(Trigger& trigger, const std::vector<double>& samples, std::int64_t base, int rate = 48000)
{
    return triggerPositions(trigger, samples, static_cast<std::int64_t>(samples.size()), base, rate);
}

TEST(TriggerEvaluationSlopeCrossings, ArmsBelowTheHysteresisBandAndFiresAtTheThreshold)
{
    struct Case {
        const char* name;
        SlopeType type;
        std::vector<double> samples; // from index 1: index 0 of a fresh trigger is never examined
        Positions expected;
    };
    // Positions count the leading 0.0 as index 0. In the first row 0.6 is index 1, 0.2 arms at 2
    // and 0.5 fires at 3, since reaching the threshold is enough.
    const Case cases[] = {
        {"positive arms then fires", SlopeType::Positive, {0.6, 0.2, 0.5}, {3}},
        {"positive never arms inside the band", SlopeType::Positive, {0.31, 0.9}, {}},
        {"the arming sample does not fire", SlopeType::Positive, {0.2, 0.2, 0.7}, {3}},
        {"negative fires at the threshold itself", SlopeType::Negative, {0.8, 0.5}, {2}},
        {"negative never arms inside the band", SlopeType::Negative, {0.69, 0.1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlopeTrigger trigger = slope(c.type, 0.5, 0.2);
        // This 0.0 would arm a positive slope if it were examined, and the row with 0.31 and 0.9
        // would then fire.
        std::vector<double> samples{0.0};
        samples.insert(samples.end(), c.samples.begin(), c.samples.end());
        EXPECT_EQ(feed(trigger, samples, 0), c.expected);
    }
}

TEST(TriggerEvaluationSlopeCrossings, TheFirstSampleOfAFreshTriggerIsNeverExamined)
{
    SlopeTrigger fresh = slope(SlopeType::Positive, 0.5, 0.2);
    EXPECT_EQ(feed(fresh, {0.0, 0.9}, 0), Positions{});
    EXPECT_FALSE(fresh.armed);

    // The same samples at indexes 1 and 2 do fire: absolute index 0 is skipped, not the first
    // sample of a block.
    SlopeTrigger later = slope(SlopeType::Positive, 0.5, 0.2);
    EXPECT_EQ(feed(later, {0.0, 0.9}, 1), Positions{2});
}

TEST(TriggerEvaluationSlopeCrossings, ACrossingSpanningTwoBlocksIsFound)
{
    // Here 0.4 is inside the band and 0.1 at index 2 arms; the flag must survive until 0.9 arrives
    // at index 3.
    SlopeTrigger trigger = slope(SlopeType::Positive, 0.5, 0.2);
    EXPECT_EQ(feed(trigger, {0.0, 0.4, 0.1}, 0), Positions{});
    EXPECT_TRUE(trigger.armed);
    EXPECT_EQ(feed(trigger, {0.9, 0.0}, 3), Positions{3});
}

TEST(TriggerEvaluationSlopeCrossings, NaNNeitherArmsNorFires)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool armed : {false, true}) {
        SlopeTrigger trigger = slope(SlopeType::Positive, 0.5, 0.2);
        trigger.armed = armed;
        // The block starts past this index, so the samples are not skipped as held off. An
        // unchanged value afterwards shows that no hold-off began.
        trigger.nextSample = 7;
        EXPECT_EQ(feed(trigger, std::vector<double>(100, nan), 10), Positions{});
        EXPECT_EQ(trigger.armed, armed);
        EXPECT_EQ(trigger.nextSample, 7);
    }
}

// Silence up to a step to 1 at index 1000, then a square wave of period 2 (0 at even, 1 at odd indexes)
// that would arm and fire every other sample if the hold-off let it.
std::vector<double> stepThenSquare(std::size_t length)
{
    std::vector<double> samples(length, 0.0);
    samples[1000] = 1.0;
    for (std::size_t i = 1001; i < length; ++i)
        samples[i] = i % 2 == 1 ? 1.0 : 0.0;
    return samples;
}

TEST(TriggerEvaluationSlopeCrossings, DelayAndHoldOffAtTheSampleRate)
{
    struct Case {
        const char* name;
        int delay;
        int holding;
        Positions expected; // the first two positions
    };
    // After a crossing at 1000 the hold-off ends at 1000 + max(holding, 0.1 s); the next sample that can
    // arm is the first even index after it, and the one after that fires.
    const Case cases[] = {
        {"a tenth of a second at least", 0, 0, {1000, 5803}},
        {"holding one second", 0, 1000, {1000, 49003}},
        {"a positive delay moves the position on", 100, 0, {5800, 10603}},
        {"a negative delay reaches back before 0", -500, 0, {-23000, 5803 - 24000}},
    };
    // In the first row 0.1 s is 4800 samples, so the hold-off ends at 5800. That sample is still
    // held, 5802 arms and 5803 fires. Sample 5801 is already 1 and would fire if the crossing at
    // 1000 had not disarmed the trigger.
    const std::vector<double> samples = stepThenSquare(60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delay shifts the reported position, not the hold-off: 100 ms is 4800 samples, so
        // crossings at 1000 and 5803 are reported as 5800 and 10603.
        SlopeTrigger trigger = slope(SlopeType::Positive, 0.5, 0.2, c.delay, c.holding);
        const Positions positions = feed(trigger, samples, 0);
        ASSERT_GE(positions.size(), 2u);
        EXPECT_EQ(Positions(positions.begin(), positions.begin() + 2), c.expected);
    }
}

TEST(TriggerEvaluationSlopeCrossings, BlockBoundariesChangeNoPosition)
{
    // After the first crossing each hold-off of 4800 ends on an odd index: the next even one arms and the
    // odd one after it fires, 4802 samples after the previous crossing.
    Positions expected{1000};
    for (std::int64_t p = 5803; p < 60000; p += 4802)
        expected.push_back(p);
    const std::vector<double> samples = stepThenSquare(60000);
    // Length 1 puts arming and firing into separate calls, 1001 makes the step the last sample of
    // its block, and 60000 passes everything at once.
    for (const std::size_t blockLength : {1u, 7u, 48u, 1001u, 4800u, 60000u}) {
        SCOPED_TRACE(blockLength);
        SlopeTrigger trigger = slope(SlopeType::Positive, 0.5, 0.2);
        Positions found;
        for (std::size_t start = 0; start < samples.size(); start += blockLength) {
            const std::size_t length = std::min(blockLength, samples.size() - start);
            const auto block = std::span<const double>(samples).subspan(start, length);
            for (const std::int64_t p : triggerPositions(trigger, block, static_cast<std::int64_t>(length),
                                                         static_cast<std::int64_t>(start), 48000))
                found.push_back(p);
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(TriggerEvaluationSlopeCrossings, PositionsAreSixtyFourBitFarIntoALongRun)
{
    // Index 482400 fires, and the delay of -24000 samples puts the position before the start of
    // the block.
    SlopeTrigger trigger = slope(SlopeType::Positive, 0.5, 0.2, -500, 0);
    EXPECT_EQ(feed(trigger, {0.0, 1.0}, 482399), Positions{458400});

    const std::int64_t base = std::int64_t{3} << 33; // past 2^32 samples: a day at 96 kHz
    SlopeTrigger late = slope(SlopeType::Positive, 0.5, 0.2, 0, 1000);
    EXPECT_EQ(feed(late, {0.0, 1.0}, base), Positions{base + 1});
    EXPECT_EQ(late.nextSample, base + 1 + 48000);
}

TEST(TriggerEvaluationFreeRun, BackToBackFramesOnceTheirSamplesAreThere)
{
    FreeRunTrigger trigger;
    trigger.step = 1024;
    // A position is given once its whole step of samples exists: 3072 + 1024 = 4096 fits into
    // 4800, but the frame at 4096 needs 5120.
    EXPECT_EQ(feed(trigger, std::vector<double>(4800), 0), (Positions{0, 1024, 2048, 3072}));
    EXPECT_EQ(trigger.nextPosition, 4096);
    EXPECT_EQ(freeRunPositions(trigger, 5119), Positions{});
    EXPECT_EQ(freeRunPositions(trigger, 5120), Positions{4096});
}

TEST(TriggerEvaluationFreeRun, AStepOfZeroGivesNothingAndEnds)
{
    FreeRunTrigger trigger; // a copy: step 0
    // A step of 0 never moves nextPosition on, so a loop waiting for the samples to run out would
    // not end.
    EXPECT_EQ(freeRunPositions(trigger, 1'000'000), Positions{});
    EXPECT_EQ(trigger.nextPosition, 0);
}

TEST(TriggerEvaluationPositions, APlainTriggerGivesNothing)
{
    Trigger none;
    EXPECT_EQ(feed(none, {0.0, 1.0, 0.0, 1.0}, 0), Positions{});
}

TEST(TriggerEvaluationDescription, WordsOfTheLocaleAndRealTexts)
{
    SlopeTrigger positive = slope(SlopeType::Positive, 0.5, 1.0, -20, 1000);
    EXPECT_EQ(triggerDescription(positive, AppLocalizations::english()),
              "Positive Slope, Threshold: 0.5, Hysteresis: 1.0, Delay: -20 ms, Holding: 1000 ms");
    SlopeTrigger negative = slope(SlopeType::Negative, 1e-7, 0.2, 0, 0);
    EXPECT_EQ(triggerDescription(negative, AppLocalizations::chinese()),
              "下降沿, 阈值: 1e-7, 迟滞: 0.2, 延迟: 0 ms, 保持: 0 ms");
    // substr counts bytes, and each of these three characters takes three in UTF-8.
    EXPECT_EQ(triggerDescription(positive, AppLocalizations::chinese()).substr(0, 9), "上升沿");
}

} // namespace
} // namespace sonvarex
