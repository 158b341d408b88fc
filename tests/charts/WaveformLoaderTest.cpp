// The waveform's block reduction.
#include "charts/WaveformLoader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace sonvarex::ui {
namespace {

TEST(ReduceWaveformBlock, KeepsTheExtremesOfAColumnThatANaNOpens)
{
    // The block begins at the last position of a column, so its first point leads the next column's group,
    // and the first point of that column is a NaN.
    const std::int64_t total = 1'000'000;
    const double width = 720.0;
    std::int64_t start = 100'000;
    while (linearPixelColumn(start + 1, total, width) == linearPixelColumn(start, total, width))
        ++start;
    const PositionToX xOf = [](std::int64_t i) { return static_cast<double>(i) / 48000.0; };
    for (const double spike : {50.0, -50.0}) {
        SCOPED_TRACE(spike);
        std::vector<double> values(4000, 1.0);
        values[1] = std::numeric_limits<double>::quiet_NaN();
        values[700] = spike; // a column holds about 1389 positions: still the NaN's column
        std::vector<ChartPoint> reduced;
        reduceWaveformBlock(values, start, total, width, xOf, reduced);
        EXPECT_NE(std::find(reduced.begin(), reduced.end(), ChartPoint{xOf(start + 700), spike}), reduced.end());
    }
}

} // namespace
} // namespace sonvarex::ui
