/*
 * Checks the gain per sample rate: fixed values for seven known rates, a straight line for others.
 */
#include "engine/device/SampleRateGain.h"

#include <gtest/gtest.h>

namespace sonvarex {
namespace {

TEST(SampleRateGain, KnownRatesTakeTheirTableValue)
{
    struct Case {
        int rate;
        double gain;
    };
    const Case cases[] = {{8000, 1.03214014},  {11025, 1.02972268}, {16000, 1.02574687}, {22050, 1.02091196},
                          {32000, 1.01296033}, {44100, 1.00329051}, {48000, 1.0}};
    // Compared exactly, because the line comes close: at 48000 it would give about 1.00017, not
    // the table's 1.0.
    for (const auto& c : cases)
        EXPECT_EQ(sampleRateGain(c.rate), c.gain) << c.rate;
}

TEST(SampleRateGain, OtherRatesFollowTheLine)
{
    // 1.03853340739 - 7.9915858e-7 x rate.
    EXPECT_NEAR(sampleRateGain(96000), 1.03853340739 - 0.07671922368, 1e-12);
    EXPECT_NEAR(sampleRateGain(96000), 0.96181, 1e-5);
    EXPECT_NEAR(sampleRateGain(0), 1.03853340739, 1e-12);
    // 12000 lies between two table rates, yet takes the line.
    EXPECT_NEAR(sampleRateGain(12000), 1.03853340739 - 0.00958990296, 1e-12);
}

} // namespace
} // namespace sonvarex
