#include "engine/analysis/SlidingWindow.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace sonvarex {
namespace {

// The window's values against the plain definition over its newest samples, the sums taken in long double.
struct PlainWindow {
    explicit PlainWindow(const std::vector<double>& all, std::size_t length)
    {
        const std::size_t n = std::min(all.size(), length);
        long double s = 0, q = 0, a = 0;
        maximum = -INFINITY;
        minimum = INFINITY;
        for (std::size_t i = all.size() - n; i < all.size(); ++i) {
            s += all[i];
            q += static_cast<long double>(all[i]) * all[i];
            a += std::fabs(all[i]);
            maximum = std::max(maximum, all[i]);
            minimum = std::min(minimum, all[i]);
        }
        mean = static_cast<double>(s / n);
        rms = std::sqrt(static_cast<double>(q / n));
        meanMagnitude = static_cast<double>(a / n);
    }
    double mean, rms, meanMagnitude, maximum, minimum;
};

// Millions of samples, bursts eight orders above the rest entering and leaving, blocks of every size, windows
// shorter and longer than the blocks: the sums stay within rounding of the plain ones, however long the run (a
// running sum that only adds and subtracts drifts here by far more).
TEST(SlidingWindow, ALongRunDoesNotDriftFromThePlainDefinition)
{
    struct Case {
        std::size_t length;
        std::size_t samples;
    };
    const Case cases[] = {{1000, 3'000'000}, {1, 20'000}, {5, 50'000}, {63, 200'000}, {64, 200'000}, {65, 200'000}};
    for (const Case& c : cases) {
        SlidingWindow window;
        window.reset(static_cast<std::int64_t>(c.length));
        std::mt19937 random(5);
        std::normal_distribution<double> noise(1e-3, 1e-3);
        std::uniform_int_distribution<int> blockSize(1, 1700);
        std::vector<double> all;
        while (all.size() < c.samples) {
            std::vector<double> block(static_cast<std::size_t>(blockSize(random) % (4 * c.length) + 1));
            for (auto& v : block)
                v = noise(random) * (random() % 5000 == 0 ? 1e8 : 1.0);
            window.push(block.data(), static_cast<std::int64_t>(block.size()));
            all.insert(all.end(), block.begin(), block.end());

            const PlainWindow plain(all, c.length);
            ASSERT_EQ(window.size(), static_cast<std::int64_t>(std::min(all.size(), c.length)));
            ASSERT_NEAR(window.mean(), plain.mean, 1e-13 * plain.meanMagnitude) << c.length << " " << all.size();
            ASSERT_NEAR(window.rms(), plain.rms, 1e-13 * plain.rms) << c.length << " " << all.size();
            ASSERT_EQ(window.maximum(), plain.maximum) << c.length << " " << all.size();
            ASSERT_EQ(window.minimum(), plain.minimum) << c.length << " " << all.size();
        }
    }
}

// Sample by sample, through a full window of falling values (the longest queue of maxima) and rising ones.
TEST(SlidingWindow, ExtremesFollowTheWindowThroughMonotonicRuns)
{
    const std::size_t length = 7;
    SlidingWindow window(SlidingWindow::extremes);
    window.reset(static_cast<std::int64_t>(length));
    std::vector<double> all;
    for (int i = 0; i < 60; ++i) {
        const double x = i < 20 ? 100.0 - i : i < 40 ? static_cast<double>(i) : (i % 3) - 1.0;
        window.push(x);
        all.push_back(x);
        const PlainWindow plain(all, length);
        ASSERT_EQ(window.maximum(), plain.maximum) << i;
        ASSERT_EQ(window.minimum(), plain.minimum) << i;
    }
    window.clear();
    window.push(-5.0);
    EXPECT_EQ(window.size(), 1);
    EXPECT_EQ(window.maximum(), -5.0);
}

} // namespace
} // namespace sonvarex
