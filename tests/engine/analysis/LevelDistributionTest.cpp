#include "engine/analysis/LevelDistribution.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace sonvarex {
namespace {

struct Share {
    double level;
    int count;
};

LevelDistribution distributionOf(const std::vector<Share>& shares)
{
    LevelDistribution d;
    for (const Share& s : shares)
        for (int i = 0; i < s.count; ++i)
            d.add(s.level);
    return d;
}

// Inside a class the counts are spread evenly over its 0.1 dB: walking down from the class's upper edge, the
// level sits where the counts above it make the share. The expected levels are worked out by hand.
TEST(LevelDistribution, TheLevelExceededNPercentOfTheTimeInterpolatesInsideItsClass)
{
    struct Case {
        const char* what;
        std::vector<Share> shares;
        double percent;
        double expected;
    };
    const Case cases[] = {
        {"a steady level, 10 %", {{94.0, 1000}}, 10, 94.05 - 0.01},
        {"a steady level, 50 %", {{94.0, 1000}}, 50, 94.0},
        {"a steady level, 90 %", {{94.0, 1000}}, 90, 94.05 - 0.09},
        {"a level inside its class counts at the class", {{94.03, 1000}}, 50, 94.0},
        {"30 % high: 10 % is a third into the top class", {{80.0, 30}, {60.0, 70}}, 10, 80.05 - 0.1 / 3},
        {"30 % high: 30 % is the top class's lower edge", {{80.0, 30}, {60.0, 70}}, 30, 79.95},
        {"30 % high: 50 % is 20 of the low class's 70", {{80.0, 30}, {60.0, 70}}, 50, 60.05 - 0.1 * 20 / 70},
        {"30 % high: 90 % is 60 of the low class's 70", {{80.0, 30}, {60.0, 70}}, 90, 60.05 - 0.1 * 60 / 70},
        {"three levels, 1 %", {{70.0, 1}, {65.0, 49}, {50.0, 50}}, 1, 70.05 - 0.1},
        {"three levels, 99 %", {{70.0, 1}, {65.0, 49}, {50.0, 50}}, 99, 50.05 - 0.1 * 49 / 50},
        {"negative levels of an uncalibrated input", {{-20.0, 50}, {-40.0, 50}}, 50, -20.05},
        {"silence counts at the lowest class",
         {{-std::numeric_limits<double>::infinity(), 50}, {30.0, 50}},
         90,
         -200.05 + 0.1 * 10 / 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(distributionOf(c.shares).exceededLevel(c.percent), c.expected, 1e-9);
    }
}

// Levels spread evenly from 40 to 80 dB: LN = 80 - 0.4 N dB, as numpy's percentile at 100 - N reads the same
// levels (80 - 0.4 N - 0.005 for the even grid of 4000 levels).
TEST(LevelDistribution, AnEvenSpreadReadsItsPercentiles)
{
    LevelDistribution d;
    for (int i = 0; i < 4000; ++i)
        d.add(40.0 + 0.01 * i + 0.005);
    for (const int n : {1, 5, 10, 25, 50, 75, 90, 95, 99})
        EXPECT_NEAR(d.exceededLevel(n), 80.0 - 0.4 * n, 0.006) << "L" << n;
}

TEST(LevelDistribution, NothingCountedReadsNoLevelAndClearStartsAgain)
{
    LevelDistribution d;
    EXPECT_TRUE(std::isnan(d.exceededLevel(50)));
    d.add(60.0);
    d.add(150.0);
    d.clear();
    EXPECT_EQ(d.count(), 0);
    EXPECT_TRUE(std::isnan(d.exceededLevel(50)));
    d.add(70.0);
    EXPECT_NEAR(d.exceededLevel(50), 70.0, 1e-9) << "nothing of before the clear is left";
}

} // namespace
} // namespace sonvarex
