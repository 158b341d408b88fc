#include "engine/analysis/SampleHistory.h"

#include <gtest/gtest.h>
#include <numeric>
#include <span>
#include <utility>

namespace sonvarex {
namespace {

Samples block(std::int64_t first, std::int64_t count)
{
    auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(count));
    std::iota(samples->begin(), samples->end(), static_cast<double>(first));
    return samples;
}

TEST(SampleHistory, DropsTheOldestBlockOnceTheRestExceedsTheCapacity)
{
    SampleHistory history;
    history.resetHistory(100, 48000);
    std::vector<std::int64_t> held;
    for (int i = 0; i < 5; ++i) {
        history.appendBlock(block(60 * i, 60), 60, {});
        held.push_back(history.held);
    }
    EXPECT_EQ(held, (std::vector<std::int64_t>{60, 120, 120, 120, 120}));
    EXPECT_EQ(history.total, 300);
    EXPECT_EQ(history.blocks.front().start, 180);
}

TEST(SampleHistory, LatestSamplesAreZeroPaddedInFront)
{
    SampleHistory history;
    history.resetHistory(100, 10);
    history.appendBlock(block(1, 2), 2, {});
    history.appendBlock(block(3, 2), 2, {});
    EXPECT_EQ(history.latestSamples(10), (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(history.latestSamples(3), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(history.latestWindow(10), (std::vector<double>{1, 2, 3, 4}));
}

TEST(SampleHistory, FramesSpanBlocksByAbsoluteIndexAndZeroWhatIsNotHeld)
{
    SampleHistory history;
    history.resetHistory(1000, 10);
    history.appendBlock(block(0, 5), 5, {});
    history.appendBlock(block(5, 5), 5, {});
    EXPECT_EQ(history.frameAt(3, 4), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(history.frameAt(8, 4), (std::vector<double>{8, 9, 0, 0}));
    EXPECT_EQ(history.frameAt(-2, 3), (std::vector<double>{0, 0, 0}));
}

// A buffer kept from call to call holds what a fresh one would: nothing of an earlier, longer or other frame
// stays in the parts that no block fills, in front of the held samples, after them or in all of the frame.
TEST(SampleHistory, AKeptBufferGetsWhatAFreshOneWould)
{
    SampleHistory history;
    history.resetHistory(1000, 10);
    history.appendBlock(block(1, 5), 5, {});
    // Only three of the block's samples count.
    history.appendBlock(block(6, 5), 3, {});
    struct Case {
        bool newest;        // the newest n samples, or the frame from start
        std::int64_t start;
        std::int64_t n;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {true, 0, 10, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {true, 0, 3, {6, 7, 8}},
        {true, 0, 0, {}},
        {false, 3, 4, {4, 5, 6, 7}},
        {false, -3, 5, {0, 0, 0, 1, 2}},
        {false, 6, 5, {7, 8, 0, 0, 0}},
        {false, -4, 14, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {false, 20, 3, {0, 0, 0}},
    };
    std::vector<double> kept(20, -1.0);
    for (const auto order : {0, 1}) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[order == 0 ? i : std::size(cases) - 1 - i];
            SCOPED_TRACE(::testing::Message() << (c.newest ? "newest" : "start ") << c.start << ", n " << c.n);
            if (c.newest) {
                history.latestSamples(c.n, kept);
                EXPECT_EQ(history.latestSamples(c.n), c.expected);
            } else {
                history.frameAt(c.start, c.n, kept);
                EXPECT_EQ(history.frameAt(c.start, c.n), c.expected);
            }
            EXPECT_EQ(kept, c.expected);
        }
    }
}

// The pieces, behind their zeros, are the samples latestSamples copies: blocks of varied sizes, one whose count
// is short of its size, windows inside one block, across several, longer than all that is held, and none.
TEST(SampleHistory, LatestPiecesReadWhatLatestSamplesCopies)
{
    SampleHistory history;
    history.resetHistory(1000, 10);
    std::int64_t first = 1;
    for (const auto& [size, count] : {std::pair{7, 7}, {1, 1}, {13, 13}, {6, 4}, {3, 3}}) {
        history.appendBlock(block(first, size), count, {});
        first += size;
    }
    std::vector<std::span<const double>> pieces{std::span<const double>()};
    for (const std::int64_t n : {0, 2, 3, 4, 5, 9, 28, 40}) {
        const std::int64_t zeros = history.latestPieces(n, pieces);
        std::vector<double> read(static_cast<std::size_t>(zeros), 0.0);
        for (const auto piece : pieces) {
            EXPECT_FALSE(piece.empty());
            read.insert(read.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(read, history.latestSamples(n)) << n;
    }
}

TEST(SampleHistory, ResetDropsBlocksButTheTotalKeepsCounting)
{
    SampleHistory history;
    history.resetHistory(10, 10);
    history.appendBlock(block(0, 4), 4, {});
    history.clearHistory();
    EXPECT_EQ(history.held, 0);
    EXPECT_EQ(history.total, 4);
    history.appendBlock(block(4, 4), 4, {});
    EXPECT_EQ(history.blocks.front().start, 4);
    EXPECT_EQ(history.frameAt(4, 2), (std::vector<double>{4, 5}));
}

} // namespace
} // namespace sonvarex
