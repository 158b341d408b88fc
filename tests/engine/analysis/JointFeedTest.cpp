/*
 * Feeds made-up routes of different latency, rate and block size into a JointFeed and checks,
 * through a recording JointTap, that its analysers get them aligned sample by sample. A run begins
 * with configure, which fixes the delays and the first position; then, for each block, an input
 * gets either take with its samples or skip while it is disabled, and release hands out what the
 * inputs taking part all hold. Because the sample values encode the moment they belong to, an
 * alignment error shows as a wrong number and not just as a wrong count.
 */
#include "engine/analysis/JointFeed.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/JointProbes.h"

namespace sonvarex {
namespace {

using testing::JointTap;

// Each route's sample s carries the moment s - lag (plus 1000, so that a zero in front of a route is no moment):
// aligned, every joined input carries the same moment at a position.
std::vector<double> moments(std::int64_t from, std::int64_t count, std::int64_t lag)
{
    // The largest lag used here is 12, so the smallest moment is 988, well clear of the zeros that
    // pad a delayed route.
    std::vector<double> values;
    for (std::int64_t s = from; s < from + count; ++s)
        values.push_back(static_cast<double>(s - lag + 1000));
    return values;
}

class JointFeedTest : public ::testing::Test {
protected:
    JointFeed::Route route(double latency, int rate = 48000, bool passes = true)
    {
        return {SignalInfo{rate, "g"}, latency, passes};
    }

    AnalysisSettings settings;
    PreferencesStore preferences;
    JointFeed feed;
    // Must stay declared after feed, since its initialiser calls feed.add. The reference is still
    // used after a test adds a second analyser.
    JointTap& tap = feed.add<JointTap>();
};

TEST_F(JointFeedTest, EveryInputOfABlockHoldsTheSamePositionsWhateverTheSizesTheRoutesGave)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::int64_t>> sizes; // per block, what inputs 0 and 1 gave
    };
    const Case cases[] = {
        {"equal blocks", {{100, 100}, {100, 100}, {100, 100}}},
        {"uneven sizes", {{100, 30}, {0, 170}, {250, 50}, {50, 250}}},
        {"one route holds its samples back", {{0, 100}, {0, 100}, {300, 100}, {100, 100}}},
    };
    const std::vector<std::int64_t> lagSets[] = {{0, 0}, {12, 5}};
    const std::int64_t firstPosition = 500;
    for (const Case& c : cases) {
        for (const auto& lags : lagSets) {
            SCOPED_TRACE(std::string(c.name) + ", lags " + std::to_string(lags[0]) + " and " + std::to_string(lags[1]));
            const std::int64_t longest = std::max(lags[0], lags[1]);
            feed.configure({route(static_cast<double>(lags[0])), route(static_cast<double>(lags[1])), route(0.0)},
                           48000, firstPosition, settings, preferences);
            // The tap keeps its recorded blocks over a configure, so they are dropped here;
            // otherwise the position check below would begin with the previous run's blocks.
            tap.blocks.clear();
            std::vector<std::int64_t> taken(2, 0);
            for (const auto& block : c.sizes) {
                for (std::size_t j = 0; j < 2; ++j) {
                    feed.take(j, moments(taken[j], block[j], lags[j]));
                    taken[j] += block[j];
                }
                feed.skip(2, 100); // disabled
                feed.release({});
            }
            ASSERT_FALSE(tap.blocks.empty());
            EXPECT_TRUE(tap.sizesMatch);
            std::int64_t next = firstPosition;
            for (const JointTap::Block& b : tap.blocks) {
                EXPECT_EQ(b.start, next) << "blocks follow each other without a gap or an overlap";
                EXPECT_GT(b.count, 0);
                EXPECT_EQ(b.present, (std::vector<bool>{true, true, false}));
                next = b.start + b.count;
            }
            // A delay is the longest lag minus the route's own: lags 12 and 5 give 0 and 7, and
            // the disabled input, with a lag of 0, still gets 12.
            const std::vector<std::int64_t> delays = feed.delays();
            EXPECT_EQ(delays, (std::vector<std::int64_t>{longest - lags[0], longest - lags[1], longest}));
            // Everything that both routes hold, and no more.
            EXPECT_EQ(next - firstPosition, std::min(taken[0] + delays[0], taken[1] + delays[1]));
            for (std::size_t j = 0; j < 2; ++j) {
                const auto& stream = tap.streams[j];
                for (std::size_t k = 0; k < stream.size(); ++k) {
                    const auto position = static_cast<std::int64_t>(k);
                    // Sample s lands at position s + longest - lag, so the route's own lag cancels
                    // out. With lags 12 and 5, position 7 is input 0's sample 7 and input 1's
                    // sample 0, and both read 995.
                    const double expected =
                        position < delays[j] ? 0.0 : static_cast<double>(position - longest + 1000);
                    ASSERT_EQ(stream[k], expected) << "input " << j << ", position " << position;
                }
            }
        }
    }
}

TEST_F(JointFeedTest, TheRoutesThatLagLessAreDelayedToTheOneThatLagsMostToTheSample)
{
    struct Case {
        const char* name;
        std::vector<JointFeed::Route> routes;
        std::vector<std::int64_t> delays;
        std::vector<bool> joined;
    };
    // The difference is rounded, not each latency: 10.4 - 3.6 = 6.8 gives 7, where rounding first
    // would give 10 - 4 = 6. A route left out gets delay 0 and does not count toward the longest
    // lag, or the route at 5.0 would be held back by 95 samples.
    const Case cases[] = {
        {"fractions round to the nearest sample", {route(10.4), route(0.0), route(3.6)}, {0, 10, 7}, {true, true, true}},
        {"equal routes", {route(0.0), route(0.0)}, {0, 0}, {true, true}},
        {"a route that passes nothing is left out", {route(5.0), route(100.0, 48000, false)}, {0, 0}, {true, false}},
        {"a route at another rate is left out", {route(2.0), route(50.0, 24000), route(0.0)}, {0, 0, 2},
         {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed.configure(c.routes, 48000, 0, settings, preferences);
        EXPECT_EQ(feed.delays(), c.delays);
        ASSERT_FALSE(tap.configured.empty());
        EXPECT_EQ(tap.configured.back().joined, c.joined);
        EXPECT_EQ(tap.configured.back().sampleRate, 48000);
    }
}

TEST_F(JointFeedTest, AnInputThatComesBackTakesThePositionsOfItsMomentsAgain)
{
    // Blocks of 480 raw frames; a route at half the raw rate gives 240 samples of each.
    for (const int jointRate : {48000, 24000}) {
        SCOPED_TRACE(jointRate);
        const std::int64_t perBlock = 480 * jointRate / 48000;
        feed.configure({route(0.0, jointRate), route(0.0, jointRate)}, 48000, 0, settings, preferences);
        tap.blocks.clear();
        std::int64_t moment = 0;
        std::int64_t given1 = 0; // what input 1's route gave: nothing of the block it was disabled in
        for (int block = 0; block < 5; ++block) {
            feed.take(0, moments(moment, perBlock, 0));
            if (block == 2) {
                // skip counts raw frames while take counts the route's own samples: at 24000 Hz
                // these 480 frames must move input 1 on by 240 positions, or it would come back
                // out of step with input 0.
                feed.skip(1, 480);
            } else {
                // Its route goes on from where it stopped; the moments it carries are the block's.
                std::vector<double> values = moments(moment, perBlock, 0);
                feed.take(1, values);
                given1 += perBlock;
            }
            moment += perBlock;
            feed.release({});
        }
        ASSERT_EQ(tap.blocks.size(), 5u);
        EXPECT_EQ(tap.blocks[2].present, (std::vector<bool>{true, false})) << "left out while disabled";
        EXPECT_EQ(tap.blocks[3].present, (std::vector<bool>{true, true}));
        EXPECT_EQ(tap.blocks[3].start, 3 * perBlock);
        // Input 1's stream skips the block it missed; after it, both carry one moment at every position.
        const auto& first = tap.streams[0];
        const auto& second = tap.streams[1];
        ASSERT_EQ(static_cast<std::int64_t>(second.size()), given1);
        // The tap's stream has no filler for the missed block, so input 1's third block faces
        // input 0's fourth: at 48000 Hz, second[960] and first[1440] both carry moment 1440.
        for (std::int64_t k = 0; k < 2 * perBlock; ++k)
            ASSERT_EQ(second[static_cast<std::size_t>(2 * perBlock + k)],
                      first[static_cast<std::size_t>(3 * perBlock + k)]) << k;
    }
}

TEST_F(JointFeedTest, ARunStartsAtItsFirstPositionAndAResetReachesEveryAnalyser)
{
    JointTap& second = feed.add<JointTap>();
    feed.configure({route(0.0), route(0.0)}, 48000, 1000, settings, preferences);
    feed.take(0, moments(0, 10, 0));
    feed.take(1, moments(0, 10, 0));
    feed.release({});
    ASSERT_EQ(second.blocks.size(), 1u);
    EXPECT_EQ(second.blocks[0].start, 1000);
    EXPECT_EQ(tap.blocks.size(), 1u);

    // Only input 0 gets samples and nothing is released, so these 10 are still waiting when the
    // reset comes.
    feed.take(0, moments(10, 10, 0));
    feed.reset();
    EXPECT_EQ(tap.resets, 1);
    EXPECT_EQ(second.resets, 1);
    // A new run starts over: nothing of the last one is handed out.
    feed.configure({route(0.0), route(0.0)}, 48000, 0, settings, preferences);
    feed.take(0, moments(0, 5, 0));
    feed.take(1, moments(0, 5, 0));
    feed.release({});
    // One block from each run: neither the reset nor the new configure handed out the waiting
    // samples. The start is 0, not 1010, and the count is the 5 that both routes gave in this run.
    ASSERT_EQ(second.blocks.size(), 2u);
    EXPECT_EQ(second.blocks[1].start, 0);
    EXPECT_EQ(second.blocks[1].count, 5);
}

} // namespace
} // namespace sonvarex
