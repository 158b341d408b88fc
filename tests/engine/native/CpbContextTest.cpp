/*
 * Checks the wrapper around the native band analysis against the recording fake library. Samples
 * go in as doubles and reach the library as floats, split into chunks; band values, centres and
 * the overall level are then read back from the fake's fixed answers. The tests also pin what
 * happens without a context, and that a context is released once, be it by a release call, a new
 * create or destruction.
 */
#include "engine/native/CpbContext.h"

#include <gtest/gtest.h>
#include <vector>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

using testing::FakeLibraryTest;

using CpbContextTest = FakeLibraryTest;

CpbContext thirdOctaves(int firstBand, int lastBand)
{
    CpbContext cpb;
    cpb.createCpbContext(48000, "Pa", CPBAverageMode::Fast, firstBand, lastBand, SpectrumUnit::rms,
                         AcousticWeightingMode::A, CPBMode::cpb13);
    return cpb;
}

TEST_F(CpbContextTest, CreatePassesItsArguments)
{
    CpbContext cpb;
    cpb.createCpbContext(44100, "m/s^2", CPBAverageMode::Slow, -1, 42, SpectrumUnit::esd, AcousticWeightingMode::D,
                         CPBMode::cpb11);
    ASSERT_TRUE(cpb.hasContext());
    EXPECT_EQ(log.cpbCreate.rate, 44100.0);
    EXPECT_EQ(log.cpbCreate.unit, "m/s^2");
    // The enums cross the boundary as integers, so these numbers fix their mapping: Slow is 1, esd
    // 5, D 4 and cpb11 0.
    EXPECT_EQ(log.cpbCreate.average, 1);
    EXPECT_EQ(log.cpbCreate.firstBand, -1);
    EXPECT_EQ(log.cpbCreate.lastBand, 42);
    EXPECT_EQ(log.cpbCreate.spectrumUnit, 5);
    EXPECT_EQ(log.cpbCreate.weighting, 4);
    EXPECT_EQ(log.cpbCreate.mode, 0);
    EXPECT_EQ(cpb.cpbUnitText(), "cpb:m/s^2");
}

TEST_F(CpbContextTest, FeedsABlockInChunksOfAtMostTheCapacity)
{
    struct Case {
        std::size_t samples;
        std::vector<std::size_t> chunks;
    };
    const std::vector<Case> cases = {
        {2500, {1000, 1000, 500}}, {1000, {1000}}, {1001, {1000, 1}}, {1, {1}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        // The log lives for the whole test, so the chunks of the previous case have to go.
        log.cpbChunks.clear();
        CpbContext cpb = thirdOctaves(30, 40);
        std::vector<double> samples(c.samples);
        // A ramp in steps of 0.5 gives each sample its own value, exact as a float, so a lost,
        // repeated or swapped sample shows.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5 * static_cast<double>(i);
        EXPECT_TRUE(cpb.feedCpb(samples));
        ASSERT_EQ(log.cpbChunks.size(), c.chunks.size());
        std::size_t at = 0;
        for (std::size_t k = 0; k < c.chunks.size(); ++k) {
            ASSERT_EQ(log.cpbChunks[k].size(), c.chunks[k]);
            for (float value : log.cpbChunks[k])
                ASSERT_EQ(value, static_cast<float>(samples[at++]));
        }
    }
}

TEST_F(CpbContextTest, GivesOneValueAndCentrePerBandFromIndexZero)
{
    struct Case {
        int first;
        int last;
        std::size_t bands;
    };
    // Both ends count: 10 to 30 gives 30 - 10 + 1 = 21 bands, and 5 to 4 gives none.
    for (const Case& c : {Case{10, 30, 21}, Case{42, 42, 1}, Case{5, 4, 0}}) {
        SCOPED_TRACE(c.first);
        CpbContext cpb = thirdOctaves(c.first, c.last);
        EXPECT_FALSE(cpb.hasFrames());
        ASSERT_TRUE(cpb.feedCpb(std::vector<double>(10, 1.0)));
        EXPECT_TRUE(cpb.hasFrames());
        const std::vector<double> values = cpb.bandValues();
        const std::vector<double> centres = cpb.bandCentres();
        ASSERT_EQ(values.size(), c.bands);
        ASSERT_EQ(centres.size(), c.bands);
        for (std::size_t i = 0; i < c.bands; ++i) {
            EXPECT_EQ(values[i], c.first + static_cast<double>(i));
            EXPECT_EQ(centres[i], 100.0 + static_cast<double>(i));
        }
        EXPECT_EQ(cpb.overallLevel(), 10.0);
    }
}

TEST_F(CpbContextTest, WithoutAContextNothingIsCalledOrRead)
{
    // With a null answer to the create call, the wrapper must not pass that null on to the
    // calculate or release entry.
    log.createAnswersNull = true;
    CpbContext cpb = thirdOctaves(10, 30);
    EXPECT_FALSE(cpb.hasContext());
    EXPECT_FALSE(cpb.feedCpb(std::vector<double>(100, 1.0)));
    EXPECT_TRUE(cpb.bandValues().empty());
    EXPECT_TRUE(cpb.bandCentres().empty());
    EXPECT_FALSE(cpb.hasFrames());
    EXPECT_EQ(cpb.overallLevel(), 0.0);
    EXPECT_EQ(cpb.cpbUnitText(), "");
    cpb.releaseCpbContext();
    EXPECT_EQ(log.calls["CalculateCPB"], 0);
    EXPECT_EQ(log.calls["ReleaseCPBContext"], 0);
}

TEST_F(CpbContextTest, EveryContextIsReleasedExactlyOnce)
{
    {
        CpbContext cpb = thirdOctaves(10, 30);
        cpb.releaseCpbContext();
        cpb.releaseCpbContext();
        EXPECT_EQ(log.calls["ReleaseCPBContext"], 1);
        EXPECT_FALSE(cpb.feedCpb(std::vector<double>(10, 1.0)));
        // cpb is empty after its release, so taking over the new context leaves the count at 1;
        // the create below then releases that context, making 2, and the end of the scope makes 3.
        cpb = thirdOctaves(10, 30);
        cpb.createCpbContext(48000, "Pa", CPBAverageMode::Fast, 1, 2, SpectrumUnit::rms, AcousticWeightingMode::N,
                             CPBMode::cpb13);
        EXPECT_EQ(log.calls["ReleaseCPBContext"], 2);
    }
    EXPECT_EQ(log.calls["ReleaseCPBContext"], 3);
    EXPECT_EQ(log.calls["CreateCPBContext"], 3);
}

} // namespace
} // namespace sonvarex
