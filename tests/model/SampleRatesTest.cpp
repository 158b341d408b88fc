#include "model/SampleRates.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace sonvarex {
namespace {

TEST(SampleRates, TheLadderOffersTheFixedDecimationRates)
{
    struct Case {
        int deviceRate;
        std::vector<int> rates;
    };
    const Case cases[] = {
        {8000, {8000, 4000, 2000, 1000, 500}},
        {11025, {11025, 3675, 1575, 525}},
        {16000, {16000, 8000, 4000, 2000, 1000, 500}},
        {22050, {22050, 11025, 7350, 3675, 1575, 525}},
        {32000, {32000, 16000, 8000, 4000, 2000, 1000, 500}},
        {44100, {44100, 22050, 11025, 7350, 3675, 1575, 525}},
        {48000, {48000, 24000, 12000, 6000, 3000, 1500, 750}},
        {96000, {96000}},
        {12000, {12000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleRateLadder(c.deviceRate), c.rates) << c.deviceRate;
    // Every rate a device can be asked for decimates, and only by whole factors.
    for (int rate : supportedSampleRates) {
        const std::vector<int> ladder = sampleRateLadder(rate);
        EXPECT_GT(ladder.size(), 1u) << rate;
        for (int r : ladder)
            EXPECT_EQ(rate % r, 0) << rate << " / " << r;
    }
}

TEST(SampleRates, IntegrationServesEveryRateADeviceRateDecimatesTo)
{
    for (int rate : supportedSampleRates)
        for (int r : sampleRateLadder(rate))
            EXPECT_TRUE(isIntegralRate(r)) << rate << " / " << r;
    for (int rate : {96000, 12345, 0, -48000})
        EXPECT_FALSE(isIntegralRate(rate)) << rate;
}

TEST(SampleRates, AnFftLengthAndItsLinesConvertBothWays)
{
    // The analysers' FFT lengths and the lines a spectrum of each shows; one second of 48 kHz spans 18750 Hz.
    struct Case {
        double length;
        double lines;
    };
    for (const Case& c : {Case{1024, 400}, Case{32768, 12800}, Case{524288, 204800}, Case{48000, 18750}}) {
        EXPECT_DOUBLE_EQ(linesOfLength(c.length), c.lines) << c.length;
        EXPECT_DOUBLE_EQ(lengthOfLines(c.lines), c.length) << c.lines;
    }
}

// A spectrum's top is its last whole line times the line spacing: rate / 2.56 for a power of two from 256 samples,
// a little below it where the lines are not whole.
TEST(SampleRates, ASpectrumEndsAtItsLastWholeLine)
{
    struct Case {
        std::int64_t frame;
        int rate;
        double span;
    };
    for (const Case& c : {Case{32768, 48000, 18750}, Case{32768, 44100, 17226.5625}, Case{4096, 8000, 3125},
                          Case{1000, 1000, 390}, Case{0, 48000, 0}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_DOUBLE_EQ(spectrumSpan(c.frame, c.rate), c.span);
    }
}

TEST(SampleRates, EverySpanGivesBackItsRate)
{
    const std::vector<double> spans = spanChoices();
    ASSERT_EQ(spans.size(), supportedSampleRates.size());
    for (std::size_t i = 0; i < spans.size(); ++i)
        EXPECT_EQ(std::lround(spans[i] * 2.56), supportedSampleRates[i]) << spans[i];
}

TEST(SampleRates, LinesAreTheLargestPowerOfTwoNotAboveTheRate)
{
    struct Case {
        int rate, lines;
    };
    for (const Case& c : {Case{96000, 65536}, Case{65536, 65536}, Case{48000, 32768}, Case{44100, 32768},
                          Case{32000, 16384}, Case{22050, 16384}, Case{16000, 8192}, Case{11025, 8192},
                          Case{8000, 4096}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(linesForRate(c.rate), c.lines);
    }
}

} // namespace
} // namespace sonvarex
