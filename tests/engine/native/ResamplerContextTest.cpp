/*
 * Checks how a ResamplerContext creates its library context, cuts fed samples into blocks and
 * gives the context back. The fixture's log shows which arguments and input blocks reached the
 * fake library, while the object's own accessors show what came back. Samples are numbered ramps,
 * so a lost, repeated or reordered sample changes a compared value. A context has to be created
 * before feeding does anything; without one, feeding answers false and queues nothing.
 */
#include "engine/native/ResamplerContext.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

using testing::FakeLibraryTest;

// Counts up in steps of 1 from first, so in these tests a sample's value can equal its position in
// the stream: ramp(3500, 2500.0) runs from 2500 to 5999 and continues ramp(2500, 0.0) without a
// gap.
std::vector<double> ramp(std::size_t count, double first)
{
    std::vector<double> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

using ResamplerContextTest = FakeLibraryTest;

TEST_F(ResamplerContextTest, CreatePassesItsArgumentsAndAsksForAnEighthOfTheTruncatedRate)
{
    struct Case {
        double inputRate;
        int blockLength;
    };
    // The block length is a whole number: 44100 / 8 = 5512.5 gives 5512, 11025 / 8 gives 1378, and
    // 7.9 truncates to 7, which gives 0. The rate itself must still arrive untruncated, as the
    // inputRate check shows.
    for (const Case& c : {Case{48000.0, 6000}, Case{44100.9, 5512}, Case{11025.0, 1378}, Case{7.9, 0}}) {
        SCOPED_TRACE(c.inputRate);
        ResamplerContext resampler;
        resampler.createResampler("m/s^2", CalculusType::doubleintegral, HighPassFilter::twentyHz, c.inputRate,
                                  6000.0);
        ASSERT_TRUE(resampler.hasContext());
        EXPECT_EQ(log.resamplerCreate.inputRate, c.inputRate);
        EXPECT_EQ(log.resamplerCreate.blockLength, c.blockLength);
        EXPECT_EQ(log.resamplerCreate.outputRate, 6000.0);
        EXPECT_EQ(log.resamplerCreate.calculus, 4);
        EXPECT_EQ(log.resamplerCreate.highPass, 3);
        EXPECT_EQ(log.resamplerCreate.unit, "m/s^2");
        EXPECT_EQ(resampler.blockLength(), c.blockLength);
        EXPECT_EQ(resampler.resamplerOutputRate(), 6000.0);
        // The fake prefixes the unit with "out:", so this passes only if the unit is the one the
        // library answered and not the one handed in.
        EXPECT_EQ(resampler.resamplerOutputUnit(), "out:m/s^2");
    }
}

TEST_F(ResamplerContextTest, CalculatesWholeBlocksOnlyAndKeepsTheRestForTheNextFeed)
{
    ResamplerContext resampler;
    resampler.createResampler("g", CalculusType::none, HighPassFilter::none, 48000.0, 6000.0);
    ASSERT_EQ(resampler.blockLength(), 6000);

    // 2500 of 6000 samples do not fill a block, so the feed answers false and must not trigger a
    // calculation.
    EXPECT_FALSE(resampler.feedResampler(ramp(2500, 0.0)));
    EXPECT_EQ(log.calls["CalculateResample"], 0);
    EXPECT_TRUE(resampler.outputQueue().empty());

    // 2500 + 3500 completes exactly one block, joined from two feeds in their order.
    EXPECT_TRUE(resampler.feedResampler(ramp(3500, 2500.0)));
    ASSERT_EQ(log.resampleInputs.size(), 1u);
    EXPECT_EQ(log.resampleInputs[0], ramp(6000, 0.0));

    // One feed can complete several blocks: 15000 samples give two of 6000 and leave 3000 waiting.
    EXPECT_TRUE(resampler.feedResampler(ramp(15000, 6000.0)));
    ASSERT_EQ(log.resampleInputs.size(), 3u);
    EXPECT_EQ(log.resampleInputs[1], ramp(6000, 6000.0));
    EXPECT_EQ(log.resampleInputs[2], ramp(6000, 12000.0));
    EXPECT_EQ(resampler.fillCount(), 3000);

    // The fake keeps every second sample: each queued block holds exactly what its calculation answered.
    auto& queue = resampler.outputQueue();
    ASSERT_EQ(queue.size(), 3u);
    for (std::size_t b = 0; b < queue.size(); ++b) {
        ASSERT_EQ(queue[b].size(), 3000u);
        for (std::size_t i = 0; i < queue[b].size(); ++i)
            ASSERT_EQ(queue[b][i], static_cast<double>(6000 * b + 2 * i));
    }

    // The 3000 kept samples open the next block.
    EXPECT_TRUE(resampler.feedResampler(ramp(3000, 21000.0)));
    // Samples 18000 to 20999 were left from the feed before, 21000 to 23999 come from this one.
    EXPECT_EQ(log.resampleInputs[3], ramp(6000, 18000.0));
}

TEST_F(ResamplerContextTest, AResultOfZeroQueuesAnEmptyBlock)
{
    ResamplerContext resampler;
    // A block of one sample: the fake answers 0 samples for it.
    resampler.createResampler("g", CalculusType::none, HighPassFilter::none, 8.0, 4.0);
    // 8 / 8 = 1, and the fake answers half a block rounded down, 1 / 2 = 0 samples.
    ASSERT_EQ(resampler.blockLength(), 1);
    EXPECT_TRUE(resampler.feedResampler(ramp(3, 1.0)));
    // Each calculation gets its queue entry even when it yields nothing, so three samples make
    // three entries.
    ASSERT_EQ(resampler.outputQueue().size(), 3u);
    for (const auto& block : resampler.outputQueue())
        EXPECT_TRUE(block.empty());
}

TEST_F(ResamplerContextTest, WithoutAContextNothingIsCalledOrRead)
{
    // Has to be set before createResampler, because the fake reads it during the create call.
    log.createAnswersNull = true;
    ResamplerContext resampler;
    resampler.createResampler("g", CalculusType::integral, HighPassFilter::tenHz, 48000.0, 6000.0);
    EXPECT_FALSE(resampler.hasContext());
    EXPECT_FALSE(resampler.feedResampler(ramp(12000, 0.0)));
    EXPECT_TRUE(resampler.outputQueue().empty());
    EXPECT_EQ(resampler.resamplerOutputRate(), 0.0);
    EXPECT_EQ(resampler.resamplerOutputUnit(), "");
    resampler.releaseResampler();
    // Reading a name that was never logged inserts it into the map with 0, so these checks hold
    // without an earlier entry.
    EXPECT_EQ(log.calls["CalculateResample"], 0);
    EXPECT_EQ(log.calls["ReleaseResamplerContext"], 0);
}

TEST_F(ResamplerContextTest, EveryContextIsReleasedExactlyOnce)
{
    {
        ResamplerContext resampler;
        resampler.createResampler("g", CalculusType::none, HighPassFilter::none, 48000.0, 6000.0);
        resampler.releaseResampler();
        // The second release must find no context left, otherwise the count below would be 2.
        resampler.releaseResampler();
        EXPECT_EQ(log.calls["ReleaseResamplerContext"], 1);
        EXPECT_FALSE(resampler.feedResampler(ramp(6000, 0.0)));
    }
    // The destructor ran after an explicit release and must not add another one.
    EXPECT_EQ(log.calls["ReleaseResamplerContext"], 1);

    // Moving hands the context over; recreating releases the old one first; the destructor the last one.
    {
        ResamplerContext first;
        first.createResampler("g", CalculusType::none, HighPassFilter::none, 48000.0, 6000.0);
        ResamplerContext second(std::move(first));
        // After the move, first holds no context, so this release may not touch the one second now
        // owns.
        first.releaseResampler();
        EXPECT_EQ(log.calls["ReleaseResamplerContext"], 1);
        EXPECT_TRUE(second.feedResampler(ramp(6000, 0.0)));
        second.createResampler("g", CalculusType::none, HighPassFilter::none, 24000.0, 6000.0);
        EXPECT_EQ(log.calls["ReleaseResamplerContext"], 2);
        // The block queued by the feed above belonged to the old context and must not survive the
        // recreation.
        EXPECT_TRUE(second.outputQueue().empty());
        EXPECT_EQ(second.blockLength(), 3000);
    }
    // Three creations, three releases: one explicit, one by recreating, one by the destructor of
    // second.
    EXPECT_EQ(log.calls["ReleaseResamplerContext"], 3);
    EXPECT_EQ(log.calls["CreateResamplerContext"], 3);
}

} // namespace
} // namespace sonvarex
