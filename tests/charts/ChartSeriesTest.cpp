/*
 * Tests how a series of values becomes a chart line: the reduction to a few points per pixel
 * column, spectrum lines with cursor marks, axis bounds, log conversion, number and unit texts,
 * and the grid step. Much of it is tables of cases run in a loop, with the case printed on
 * failure. The reduction is checked in layers: small groups with hand-written results, then long
 * pseudo-random series against a slow reference walk written here, then the same values cut into
 * pieces against the one-span result. The reduction appends to its output lists, so a test that
 * reuses a list has to clear it first.
 */
#include "charts/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <span>
#include <string>

#include "engine/analysis/Chains.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {
namespace {

constexpr double seriesNan = std::numeric_limits<double>::quiet_NaN();
constexpr double seriesInf = std::numeric_limits<double>::infinity();

std::vector<ChartPoint> pointsOf(std::initializer_list<std::pair<double, double>> list)
{
    std::vector<ChartPoint> points;
    for (const auto& [x, y] : list)
        points.push_back({x, y});
    return points;
}

// Both outputs of one reduction: the points of the line, and a copy of each marked point for every
// time its position was named.
struct Reduction {
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> marked;
};

// x = position, columns of five positions, one pixel column of width: any total above 4 reduces.
Reduction reduceByFives(const std::vector<double>& values, std::vector<std::int64_t> markers = {})
{
    Reduction out;
    const auto n = static_cast<std::int64_t>(values.size());
    decimateMinMax(
        values, n, 0, n, markers, [](std::int64_t i) { return static_cast<double>(i); }, 1.0,
        [](std::int64_t i) { return i / 5; }, out.points, out.marked);
    return out;
}

// Bit for bit, so that a NaN or a -0.0 must be the same point too; empty lists hold no pointer to compare.
bool sameBits(const std::vector<ChartPoint>& a, const std::vector<ChartPoint>& b)
{
    // The sizes are compared first, so memcmp never reads past the shorter list. Comparing whole
    // objects works as long as ChartPoint has no padding bytes, whose content would be arbitrary.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ChartPoint)) == 0);
}

TEST(DecimateMinMax, ReducesOnlyAboveFourPointsPerColumn)
{
    // Puts all positions in column 0 at width 2, so the limit is 4 x 2 = 8 points. The total has
    // to be at least 4, because position 3 gets the peak.
    const auto run = [](std::int64_t total) {
        std::vector<double> values(static_cast<std::size_t>(total), 1.0);
        values[3] = 5.0;
        std::vector<ChartPoint> points;
        std::vector<ChartPoint> marked;
        decimateMinMax(
            values, total, 0, total, {}, [](std::int64_t i) { return static_cast<double>(i); }, 2.0,
            [](std::int64_t) { return std::int64_t{0}; }, points, marked);
        return points.size();
    };
    EXPECT_EQ(run(8), 8u); // exactly 4 x width: every point
    // The values are flat at 1 apart from the 5 at position 3, so the minimum is the first point
    // itself and adds no fourth point: positions 0, 3 and 8 remain.
    EXPECT_EQ(run(9), 3u); // one more: first, maximum, last of the one column
}

TEST(DecimateMinMax, GroupKeepsFirstExtremesAndLastInOrder)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<ChartPoint> expected;
    };
    // Each list is one full column of five. For {5, 1, 9, 3, 4} the first is 5, the minimum 1 at x
    // 1, the maximum 9 at x 2 and the last 4, so only the 3 is dropped. A point with two roles,
    // such as a last that is also the minimum, appears once.
    const Case cases[] = {
        {"extremes inside the group", {5, 1, 9, 3, 4}, pointsOf({{0, 5}, {1, 1}, {2, 9}, {4, 4}})},
        {"flat group: first and last only", {7, 7, 7, 7, 7}, pointsOf({{0, 7}, {4, 7}})},
        {"first is the maximum", {9, 1, 2, 3, 4}, pointsOf({{0, 9}, {1, 1}, {4, 4}})},
        {"equal maxima keep the earlier", {0, 3, 3, 1, 2}, pointsOf({{0, 0}, {1, 3}, {4, 2}})},
        {"last is the minimum", {5, 6, 9, 7, 1}, pointsOf({{0, 5}, {2, 9}, {4, 1}})},
        {"NaN never becomes an extreme", {5, seriesNan, 9, 3, 4}, pointsOf({{0, 5}, {2, 9}, {3, 3}, {4, 4}})},
    };
    for (const auto& c : cases) {
        const auto out = reduceByFives(c.values);
        ASSERT_EQ(out.points.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(out.points[i].x, c.expected[i].x) << c.name << " point " << i;
            // A NaN equals nothing, itself included, so an expected NaN would have its x compared
            // but not its y.
            if (!std::isnan(c.expected[i].y)) {
                EXPECT_EQ(out.points[i].y, c.expected[i].y) << c.name << " point " << i;
            }
        }
    }
}

TEST(DecimateMinMax, MarkedPointsStayOnceAndAreReportedPerOccurrence)
{
    // Two columns: positions 0-4 and 5-9.
    const std::vector<double> values{5, 1, 9, 3, 4, 7, 7, 7, 7, 7};
    // Position 3 is neither an extreme nor an end of its column and stays only because it is
    // marked; so does 7 in the flat second column. Naming 3 twice gives one point in the line but
    // two entries in the marked list.
    const auto out = reduceByFives(values, {0, 3, 3, 7});
    EXPECT_EQ(out.points, pointsOf({{0, 5}, {1, 1}, {2, 9}, {3, 3}, {4, 4}, {5, 7}, {7, 7}, {9, 7}}));
    EXPECT_EQ(out.marked, pointsOf({{0, 5}, {3, 3}, {3, 3}, {7, 7}}));
}

TEST(DecimateMinMax, EveryPointAloneInItsLogColumnReachesTheOutput)
{
    // 4000 is above 4 x 720 = 2880, so the series is reduced; at or below that limit all points
    // would pass through and the test would show nothing.
    const std::int64_t total = 4000;
    std::vector<double> values(total);
    for (std::int64_t i = 0; i < total; ++i)
        values[static_cast<std::size_t>(i)] = std::sin(0.37 * static_cast<double>(i));
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> marked;
    decimateLogX(
        values, total, total, {}, [](std::int64_t i) { return static_cast<double>(i); }, points, marked);
    ASSERT_LT(points.size(), static_cast<std::size_t>(total));

    // The column of position i: floor(ln(max(i, 1)) / ln(total - 1) x 720).
    const auto column = [&](std::int64_t i) {
        // Taking at least 1 avoids ln(0) and puts positions 0 and 1 in column 0. Neighbours near
        // position i lie about 720 / ln(3999) / i = 87 / i columns apart, so many low positions
        // are alone in a column while high ones share theirs.
        return std::floor(std::log(std::max<double>(static_cast<double>(i), 1.0)) /
                          std::log(static_cast<double>(total - 1)) * 720.0);
    };
    std::set<double> kept;
    for (const auto& p : points)
        kept.insert(p.x);
    // Looks at both neighbours, so the loop leaves out the two ends; they are checked by
    // themselves below.
    for (std::int64_t i = 1; i + 1 < total; ++i)
        if (column(i) != column(i - 1) && column(i) != column(i + 1)) {
            EXPECT_TRUE(kept.count(static_cast<double>(i))) << "position " << i;
        }
    EXPECT_TRUE(kept.count(0.0));
    EXPECT_TRUE(kept.count(1.0)); // shares column 0 with position 0
    EXPECT_TRUE(kept.count(static_cast<double>(total - 1)));
    // Strictly rising x also rules out a point given twice, for example as both the last and the
    // maximum of its group.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].x, points[i].x);
}

TEST(DecimateMinMax, BlockByBlockKeepsTheSeriesPositions)
{
    const double rate = 48000.0;
    const auto xOf = [rate](std::int64_t i) { return static_cast<double>(i) / rate; };
    // One total on each side of the limit of 4 x 720 = 2880: 2000 keeps all points, 50000 is
    // reduced.
    for (const std::int64_t total : {std::int64_t{2000}, std::int64_t{50000}}) {
        std::vector<double> values(static_cast<std::size_t>(total));
        for (std::int64_t i = 0; i < total; ++i)
            values[static_cast<std::size_t>(i)] = std::cos(0.01 * static_cast<double>(i));
        // Columns come from the position in the whole series and its total, not from the place
        // within a block, so all blocks share one column grid.
        const auto columnOf = [total](std::int64_t i) { return linearPixelColumn(i, total, 720.0); };
        std::vector<ChartPoint> whole;
        std::vector<ChartPoint> blocks;
        std::vector<ChartPoint> unused;
        decimateMinMax(values, total, 0, total, {}, xOf, 720.0, columnOf, whole, unused);
        const std::int64_t block = 777;
        // The last block is shorter: 50000 is 64 blocks of 777 and one of 272. Each call appends
        // to the same list, so the blocks have to come in ascending order.
        for (std::int64_t start = 0; start < total; start += block) {
            const auto count = std::min(block, total - start);
            decimateMinMax(std::span<const double>(values).subspan(static_cast<std::size_t>(start)), count, start,
                           total, {}, xOf, 720.0, columnOf, blocks, unused);
        }
        // The decision to reduce uses the series total, not the block's count. Without reduction
        // the joined blocks have to equal the whole.
        if (total <= 4 * 720) {
            EXPECT_EQ(blocks, whole);
            continue;
        }
        // With reduction a block edge also ends a group, so the joined list may hold other points
        // than the whole one. What has to hold is that both ends are there, x rises, and each
        // point is a real sample at its own position.
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.front().x, 0.0);
        EXPECT_EQ(blocks.back().x, static_cast<double>(total - 1) / rate);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Turns x back into a position. An x counted from the start of its block would point
            // at another sample, and the y comparison below would catch it.
            const double position = blocks[i].x * rate;
            EXPECT_NEAR(position, std::round(position), 1e-6);
            EXPECT_EQ(blocks[i].y, values[static_cast<std::size_t>(std::llround(position))]);
            if (i > 0) {
                EXPECT_LT(blocks[i - 1].x, blocks[i].x);
            }
        }
    }
}

// The reduction's rule walked point by point: the group of a first point runs through the column of the
// point after it; it keeps its first point, then in x order its marked points, its first minimum and maximum
// (a point strictly below or above all before it) and its last.
void pointByPoint(std::span<const double> values, std::int64_t start, std::span<const std::int64_t> markers,
                  const PositionToX& xOf, const PositionToColumn& columnOf, std::vector<ChartPoint>& points,
                  std::vector<ChartPoint>& markerOut)
{
    // The count comes from the values themselves. Positions k and the markers count from the start
    // of the block, while xOf and columnOf take series positions, start + k.
    const auto count = static_cast<std::int64_t>(values.size());
    // Inserts before the first point whose x is not smaller, which keeps the list in ascending x
    // whatever order the marked points and extremes arrive in.
    const auto byX = [](std::vector<ChartPoint>& list, const ChartPoint& point) {
        list.insert(std::find_if(list.begin(), list.end(), [&](const ChartPoint& p) { return p.x >= point.x; }),
                    point);
    };
    const auto held = [](const std::vector<ChartPoint>& list, const ChartPoint& point) {
        return std::find(list.begin(), list.end(), point) != list.end();
    };
    // Adds the point once per occurrence of k among the markers and tells whether there was any,
    // so the caller knows to keep the point in the line.
    const auto report = [&](std::int64_t k, const ChartPoint& point) {
        const auto times = std::count(markers.begin(), markers.end(), k);
        for (std::int64_t i = 0; i < times; ++i)
            markerOut.push_back(point);
        return times > 0;
    };
    std::int64_t k = 0;
    while (k < count) {
        const ChartPoint first{xOf(start + k), values[static_cast<std::size_t>(k)]};
        points.push_back(first);
        report(k, first);
        // The group takes the column of the next point, not of the first one. With a total of
        // 1000000 and width 720, position 1388 is the last of column 0 and 1389 the first of
        // column 1, so a block starting at 1388 has a first group running through all of column 1,
        // up to 2777.
        const std::int64_t column = columnOf(start + k + 1);
        ++k;
        ChartPoint maximum = first;
        ChartPoint minimum = first;
        ChartPoint last = first;
        bool alone = true;
        std::vector<ChartPoint> kept;
        while (k < count && columnOf(start + k) == column) {
            const ChartPoint point{xOf(start + k), values[static_cast<std::size_t>(k)]};
            if (report(k, point))
                kept.push_back(point);
            // Strict comparisons keep the earlier of equal values and treat 0.0 and -0.0 as equal.
            // A comparison with NaN is false, so a NaN never replaces an extreme, and a NaN as the
            // first point is never replaced by a later one.
            if (point.y > maximum.y)
                maximum = point;
            else if (point.y < minimum.y)
                minimum = point;
            last = point;
            alone = false;
            ++k;
        }
        // The point after the first sets the column, so a group of one arises only when the first
        // point is the last of the block. It is in the output already.
        if (alone)
            continue;
        // An extreme that is the first point is in the output already, and one that is marked is
        // in the kept list; either would otherwise appear twice.
        if (!(minimum == first) && !held(kept, minimum))
            byX(kept, minimum);
        if (!(maximum == first) && !held(kept, maximum))
            byX(kept, maximum);
        // The last point may already be kept as a mark or an extreme. Otherwise it goes to the
        // end, since its x is the highest of the group.
        if (!held(kept, last))
            byX(kept, last);
        // The first point was added before, and the kept ones all lie to its right, so appending
        // them keeps x in order.
        points.insert(points.end(), kept.begin(), kept.end());
    }
}

TEST(DecimateMinMax, GivesBitForBitThePointsOfThePointByPointRule)
{
    struct Case {
        const char* name;
        std::int64_t total;
        double width;
        std::int64_t start; // the block's first position
        std::int64_t count;
        int levels;             // few levels: many ties between minimum, maximum, first and last
        bool oddValues = false; // NaN, -0.0 and 0.0 among them
        bool logColumns = false;
        std::vector<std::int64_t> markers = {};
    };
    // The numbers sit on the edges of the rule. 2881 is one above 4 x 720, and 2'949'121 + 50'880
    // is exactly the total of 3'000'001. With 100'000 positions, 138 x 720 / 99'999 is 0.99 and
    // 139 gives 1.0008, so the marks 138 and 139 are the last of column 0 and the first of column
    // 1.
    const Case cases[] = {
        {"many per column", 1'000'000, 720.0, 0, 65536, 1000},
        {"a block from inside a column", 1'000'000, 720.0, 123'457, 65536, 1000},
        {"a block from a column's last position", 1'000'000, 720.0, 1388, 65536, 4, true},
        {"ties everywhere", 500'000, 720.0, 65536, 65536, 3},
        {"a constant signal", 500'000, 720.0, 0, 65536, 1},
        {"just over four per column", 2881, 720.0, 0, 2881, 50},
        {"odd width, last block", 3'000'001, 1033.0, 2'949'121, 50'880, 7},
        {"not reduced", 2000, 720.0, 0, 2000, 10},
        {"one point", 10'000, 720.0, 9999, 1, 10},
        {"NaN and signed zeros", 1'000'000, 720.0, 65536, 65536, 4, true},
        {"marked points, repeated and at group ends", 100'000, 720.0, 0, 100'000, 20, false, false,
         {0, 1, 1, 138, 139, 5000, 5000, 5000, 99'999}},
        {"log columns with marks", 65536, 720.0, 0, 65536, 9, true, true, {1, 2, 3, 700, 30'000}},
    };
    const double odd[] = {seriesNan, -0.0, 0.0, 1.0};
    // A fixed start value makes each run use the same values. It runs on through the cases, so
    // adding or moving a case changes the values of those after it.
    std::uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values(static_cast<std::size_t>(c.count));
        for (double& v : values) {
            // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
            // every platform.
            seed = seed * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after a few steps, the very lowest just
            // alternating. Shifting them out keeps a small number of levels from falling into a
            // short pattern.
            const auto level = (seed >> 8) % static_cast<std::uint32_t>(c.levels);
            v = c.oddValues ? odd[level % 4] : static_cast<double>(level);
        }
        const PositionToX xOf = [](std::int64_t i) { return static_cast<double>(i) / 48000.0; };
        const PositionToColumn columnOf = [&c](std::int64_t i) {
            // The log rule takes no width and always spreads over 720 columns, so a case with log
            // columns needs 720 as its width for the limit and the columns to agree.
            return c.logColumns ? logPixelColumn(i, c.total) : linearPixelColumn(i, c.total, c.width);
        };
        // Both append to what the lists hold.
        std::vector<ChartPoint> expected{{-1.0, -1.0}};
        std::vector<ChartPoint> expectedMarks{{-1.0, -1.0}};
        // The same limit that decides inside the reduction. The reference walk always reduces, so
        // below the limit the expected list is simply all points.
        if (static_cast<double>(c.total) > 4.0 * c.width) {
            pointByPoint(values, c.start, c.markers, xOf, columnOf, expected, expectedMarks);
        } else {
            for (std::int64_t k = 0; k < c.count; ++k)
                expected.push_back({xOf(c.start + k), values[static_cast<std::size_t>(k)]});
        }
        std::vector<ChartPoint> reduced{{-1.0, -1.0}};
        std::vector<ChartPoint> marks{{-1.0, -1.0}};
        decimateMinMax(values, c.count, c.start, c.total, c.markers, xOf, c.width, columnOf, reduced, marks);
        // Bit for bit: a NaN or a -0.0 must be the same point too.
        ASSERT_EQ(reduced.size(), expected.size());
        EXPECT_TRUE(sameBits(reduced, expected));
        // The expected marks were collected by the reference walk, which ran only for a reduced
        // case. Otherwise they hold nothing but the starting entry.
        if (static_cast<double>(c.total) > 4.0 * c.width) {
            ASSERT_EQ(marks.size(), expectedMarks.size());
            EXPECT_TRUE(sameBits(marks, expectedMarks));
        }
        // The same values in pieces as a history's blocks hold them: empty ones, single points, pieces shorter
        // than a column's group and longer than many, so that groups and marks fall across their joins.
        // Each apart from the next, between values that would be a group's extremes: a read past its ends shows.
        std::vector<std::vector<double>> held;
        const std::size_t sizes[] = {0, 1, 4800, 37, 0, 66, 1, 1024, 5, 10'000};
        // The sizes repeat in a cycle, and p advances even where the size is 0, so an empty piece
        // does not stall the loop. The minimum cuts the final piece to the values left.
        for (std::size_t at = 0, p = 0; at < values.size(); ++p) {
            const std::size_t size = std::min(sizes[p % std::size(sizes)], values.size() - at);
            const auto from = values.begin() + static_cast<std::ptrdiff_t>(at);
            held.push_back({1e300});
            held.back().insert(held.back().end(), from, from + static_cast<std::ptrdiff_t>(size));
            held.back().push_back(-1e300);
            at += size;
        }
        std::vector<std::span<const double>> pieces;
        // Leaves out the guard value at each end; an empty piece holds just the two guards and
        // gives an empty span. The spans only point into the held lists, which have to stay alive
        // and unchanged until the reduction is done.
        for (const auto& piece : held)
            pieces.push_back(std::span<const double>(piece).subspan(1, piece.size() - 2));
        std::vector<ChartPoint> piecewise{{-1.0, -1.0}};
        std::vector<ChartPoint> piecewiseMarks{{-1.0, -1.0}};
        decimateMinMax(pieces, c.count, c.start, c.total, c.markers, xOf, c.width, columnOf, piecewise, piecewiseMarks);
        ASSERT_EQ(piecewise.size(), expected.size());
        EXPECT_TRUE(sameBits(piecewise, expected));
        // Compared with the marks of the one-span call, not the reference, so this also covers the
        // case that is not reduced.
        ASSERT_EQ(piecewiseMarks.size(), marks.size());
        EXPECT_TRUE(sameBits(piecewiseMarks, marks));
    }
}

// Every join of two pieces, an empty one between them too: at each position of a column's group, at its first
// and last, and the window wholly in one piece; reduced and not, with marks, ties and a count short of the values.
TEST(DecimateMinMax, PiecesJoinedAnywhereGiveThePointsOfOneSpan)
{
    struct Case {
        const char* name;
        std::int64_t total;
        std::int64_t start;
        std::int64_t size;  // values in the pieces
        std::int64_t count; // of them reduced
        int levels;
        bool oddValues = false;
        std::vector<std::int64_t> markers = {};
    };
    // 3001 is just above the limit of 2880, and 100'000 / 720 gives groups of about 139. In the
    // third case the marks 999 and 1000 stand on both sides of the count of 1000, with values
    // still present up to 1199.
    const Case cases[] = {
        {"about four per column", 3001, 0, 3001, 3001, 50},
        {"groups of 139 from inside a column", 100'000, 12'345, 1500, 1500, 5, true, {0, 138, 139, 700, 700, 1499}},
        {"a count short of the values", 100'000, 0, 1200, 1000, 1000, false, {3, 999, 1000}},
        {"shorter than four per column: not reduced", 2000, 0, 1500, 1500, 10, false, {0, 1499}},
    };
    const double odd[] = {seriesNan, -0.0, 0.0, 1.0};
    constexpr double width = 720.0;
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values(static_cast<std::size_t>(c.size));
        for (double& v : values) {
            seed = seed * 1664525u + 1013904223u;
            const auto level = (seed >> 8) % static_cast<std::uint32_t>(c.levels);
            v = c.oddValues ? odd[level % 4] : static_cast<double>(level);
        }
        const PositionToX xOf = [](std::int64_t i) { return static_cast<double>(i) / 48000.0; };
        const PositionToColumn columnOf = [&c](std::int64_t i) { return linearPixelColumn(i, c.total, width); };
        std::vector<ChartPoint> whole;
        std::vector<ChartPoint> wholeMarks;
        // The one-span result is the reference here. This test shows only that the pieces agree
        // with it; that it follows the rule is shown by the test before.
        decimateMinMax(values, c.count, c.start, c.total, c.markers, xOf, width, columnOf, whole, wholeMarks);
        // Each piece apart, between values that would be a group's extremes: a read past its ends shows.
        const auto apart = [](auto from, auto to) {
            std::vector<double> held{1e300};
            held.insert(held.end(), from, to);
            held.push_back(-1e300);
            return held;
        };
        std::vector<ChartPoint> points;
        std::vector<ChartPoint> marks;
        // Runs up to and including the size, so the first and the last round have one piece empty
        // and the window wholly in the other.
        for (std::size_t split = 0; split <= values.size(); ++split)
            for (const bool emptyBetween : {false, true}) {
                const auto splitAt = values.begin() + static_cast<std::ptrdiff_t>(split);
                const std::vector<double> front = apart(values.begin(), splitAt);
                const std::vector<double> back = apart(splitAt, values.end());
                std::vector<std::span<const double>> pieces{std::span<const double>(front).subspan(1, split)};
                // A default span has a null pointer and size 0, unlike the empty pieces above,
                // which point into a list.
                if (emptyBetween)
                    pieces.emplace_back();
                pieces.push_back(std::span<const double>(back).subspan(1, values.size() - split));
                // The reduction appends, so without clearing, the points of the previous split
                // would still be in front.
                points.clear();
                marks.clear();
                decimateMinMax(pieces, c.count, c.start, c.total, c.markers, xOf, width, columnOf, points, marks);
                // A failed ASSERT leaves the test at once and names the split; with thousands of
                // splits, going on would repeat the same failure over and over.
                ASSERT_EQ(points.size(), whole.size()) << split;
                ASSERT_TRUE(sameBits(points, whole)) << split;
                ASSERT_EQ(marks.size(), wholeMarks.size()) << split;
                ASSERT_TRUE(sameBits(marks, wholeMarks)) << split;
            }
    }
}

TEST(DecimateMinMax, CountBeyondTheValuesReadsOnlyTheValues)
{
    const std::vector<double> values{1, 2, 3};
    std::vector<ChartPoint> points;
    std::vector<ChartPoint> marked;
    // The count says 10 but only three values exist. Marker 5 is inside the count and past the
    // values, so it reports nothing. Marker 1 is reported although a total of 10 is far too short
    // to be reduced.
    decimateMinMax(
        values, 10, 0, 10, std::vector<std::int64_t>{1, 5}, [](std::int64_t i) { return static_cast<double>(i); },
        720.0, [](std::int64_t) { return std::int64_t{0}; }, points, marked);
    EXPECT_EQ(points, pointsOf({{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(marked, pointsOf({{1, 2}}));
}

TEST(PixelColumns, LinearAndLogRules)
{
    struct Case {
        std::int64_t i;
        std::int64_t total;
        std::int64_t linear;
        std::int64_t log;
    };
    // linear: trunc(i / (total - 1) x 720); log: trunc(ln(max(i, 1)) / ln(total - 1) x 720).
    const Case cases[] = {
        {0, 1025, 0, 0},        {1, 1025, 0, 0}, {100, 1025, 70, 478}, {500, 1025, 351, 645},
        {1024, 1025, 720, 720}, {1, 3, 360, 0},  {0, 1, 0, 0},         {5, 2, 3600, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linearPixelColumn(c.i, c.total, 720.0), c.linear) << c.i << " of " << c.total;
        EXPECT_EQ(logPixelColumn(c.i, c.total), c.log) << c.i << " of " << c.total;
    }
}

// The line count and the number of values held are set apart, so a test can have more values than
// lines or fewer. Line j has x = 10 j and y = j + 1, which makes each line recognisable by its
// point.
SpectrumResult lineSpectrum(std::int64_t lines, std::size_t held)
{
    SpectrumResult result;
    result.xUnit = "Hz";
    result.lines = lines;
    for (std::size_t j = 0; j < held; ++j) {
        result.x.push_back(10.0 * static_cast<double>(j));
        result.y.push_back(static_cast<double>(j) + 1.0);
    }
    return result;
}

std::vector<ChartCursor> cursorsAt(std::initializer_list<int> indices)
{
    std::vector<ChartCursor> cursors;
    for (const int index : indices)
        cursors.push_back({0.0, {}, index});
    return cursors;
}

TEST(BuildSpectrumSeries, LeavesOutTheZeroLineOnALogAxisOnly)
{
    const auto result = lineSpectrum(100, 128);
    std::vector<int> markers;
    const auto linear = buildSpectrumSeries(result, AxisMode::linear, nullptr, 0, markers);
    const auto log = buildSpectrumSeries(result, AxisMode::log, nullptr, 1, markers);
    ASSERT_EQ(linear.points.size(), 100u);
    EXPECT_EQ(linear.points.front(), (ChartPoint{0.0, 1.0}));
    ASSERT_EQ(log.points.size(), 99u);
    EXPECT_EQ(log.points.front(), (ChartPoint{10.0, 2.0}));
    EXPECT_EQ(log.points.back(), (ChartPoint{990.0, 100.0}));
    EXPECT_EQ(linear.color, (ChartColor{33, 150, 243}));
    EXPECT_EQ(log.color, (ChartColor{243, 127, 32}));
    EXPECT_TRUE(markers.empty());
}

TEST(BuildSpectrumSeries, CursorsMarkOnlyLinesInsideTheSpectrum)
{
    struct Case {
        const char* name;
        SpectrumResult result;
        AxisMode mode;
        std::vector<ChartCursor> cursors;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"index 0 and past the line count mark nothing; repeats all mark",
         lineSpectrum(100, 128),
         AxisMode::linear,
         cursorsAt({7, 5, 0, 100, 5, -1, 2000}),
         {5, 5, 7}},
        {"log axis positions follow the missing zero line",
         lineSpectrum(100, 128),
         AxisMode::log,
         cursorsAt({7, 5}),
         {4, 6}},
        {"empty spectrum", lineSpectrum(0, 0), AxisMode::log, cursorsAt({1, 5}), {}},
        {"line count above the values held", lineSpectrum(100, 20), AxisMode::linear, cursorsAt({19, 20, 50}), {19}},
    };
    for (const auto& c : cases) {
        std::vector<int> markers;
        const auto series = buildSpectrumSeries(c.result, c.mode, &c.cursors, 0, markers);
        EXPECT_EQ(markers, c.expected) << c.name;
        // A marker is used as an index into the points, so one outside them would read past the
        // list.
        for (const int at : markers)
            ASSERT_TRUE(at >= 0 && static_cast<std::size_t>(at) < series.points.size()) << c.name;
    }
}

TEST(BuildSpectrumSeries, ReducesALongSpectrumAndKeepsItsCursorPoints)
{
    const std::int64_t lines = 32768;
    SpectrumResult result;
    result.lines = lines;
    // Holds twice as many values as lines, so the end point checked below, 0.5 x 32767, also shows
    // that nothing beyond the line count is drawn.
    for (std::int64_t j = 0; j < 2 * lines; ++j) {
        result.x.push_back(0.5 * static_cast<double>(j));
        result.y.push_back(1.0 + std::fabs(std::sin(0.001 * static_cast<double>(j * j))));
    }
    const auto cursors = cursorsAt({20000, 1000});
    for (const auto mode : {AxisMode::linear, AxisMode::log}) {
        std::vector<int> markers;
        const auto series = buildSpectrumSeries(result, mode, &cursors, 0, markers);
        // The bound is 4320 points for 32768 lines: four per column and a margin for the marked
        // ones.
        EXPECT_LE(series.points.size(), static_cast<std::size_t>(4 * 720 + 2 * 720));
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(series.points[static_cast<std::size_t>(markers[0])], (ChartPoint{500.0, result.y[1000]}));
        EXPECT_EQ(series.points[static_cast<std::size_t>(markers[1])], (ChartPoint{10000.0, result.y[20000]}));
        EXPECT_EQ(series.points.back().x, 0.5 * static_cast<double>(lines - 1));
    }
}

TEST(ChartBounds, NoNonFiniteOrOffAxisValueBecomesABound)
{
    struct Case {
        const char* name;
        std::vector<ChartPoint> points;
        AxisMode yMode;
        ChartBounds expected;
    };
    // Each coordinate is judged by itself: in the point (infinity, 1) the x is ignored but the 1
    // still counts as minimum y, and on a log y axis the point (1, 0) still gives minimum x 1. An
    // empty series gets the fixed range from 1e-4 to 1000.
    const Case cases[] = {
        {"empty series", {}, AxisMode::linear, {1e-4, 1000.0, 1e-4, 1000.0}},
        {"one point", pointsOf({{2, 3}}), AxisMode::linear, {2, 2, 3, 3}},
        {"first point NaN", pointsOf({{seriesNan, seriesNan}, {1, 2}, {3, -1}}), AxisMode::linear, {1, 3, -1, 2}},
        {"infinities", pointsOf({{seriesInf, 1}, {1, -seriesInf}, {2, 4}}), AxisMode::linear, {1, 2, 1, 4}},
        {"log axis: only values above 0", pointsOf({{1, 0}, {2, 0.5}, {3, -4}, {4, 4}}), AxisMode::log, {1, 4, 0.5, 4}},
        {"linear axis keeps 0 and negatives", pointsOf({{1, 0}, {2, 0.5}, {3, -4}}), AxisMode::linear, {1, 3, -4, 0.5}},
    };
    for (const auto& c : cases) {
        LineSeries series;
        series.points = c.points;
        const auto bounds = chartBounds(series, AxisMode::linear, c.yMode);
        EXPECT_EQ(bounds.minX, c.expected.minX) << c.name;
        EXPECT_EQ(bounds.maxX, c.expected.maxX) << c.name;
        EXPECT_EQ(bounds.minY, c.expected.minY) << c.name;
        EXPECT_EQ(bounds.maxY, c.expected.maxY) << c.name;
    }

    // A series with points but none usable on the log axis gives NaN for that axis, not the fixed
    // range of an empty series. The x bounds are found as usual.
    LineSeries nothingPositive;
    nothingPositive.points = pointsOf({{1, 0}, {2, -1}});
    const auto bounds = chartBounds(nothingPositive, AxisMode::log, AxisMode::log);
    EXPECT_TRUE(std::isnan(bounds.minY));
    EXPECT_TRUE(std::isnan(bounds.maxY));
    EXPECT_EQ(bounds.minX, 1.0);
}

TEST(ChartBounds, MergeWidensAndNeverTakesANaN)
{
    ChartBounds a{1, 10, -1, 1};
    // The NaN leaves the minimum y at -1 while the other three values of the same bounds are still
    // merged.
    mergeBounds(a, {0.5, 5, seriesNan, 3});
    EXPECT_EQ(a.minX, 0.5);
    EXPECT_EQ(a.maxX, 10);
    EXPECT_EQ(a.minY, -1);
    EXPECT_EQ(a.maxY, 3);
    // Bounds that are still NaN take over the other side's values, so unknown bounds can be the
    // start of a merge.
    ChartBounds unknown{seriesNan, seriesNan, seriesNan, seriesNan};
    mergeBounds(unknown, {2, 4, 6, 8});
    EXPECT_EQ(unknown.minX, 2);
    EXPECT_EQ(unknown.maxY, 8);
}

TEST(InputIndexOfBlock, FindsTheChainHoldingTheAnalyser)
{
    AnalysisChains chains;
    chains.push_back(makeProcessingChain(ChainKind::Vibration));
    chains.push_back(makeProcessingChain(ChainKind::Vibration));
    // The cast relies on the chains having been made with the Vibration kind just above.
    const auto& second = static_cast<const VibrationChain&>(*chains[1]);
    FftAnalyzer stranger;
    // The search goes by the block's address. The separate analyser below has the same type as the
    // one in the chain, but belongs to none and gives -1, as do a null pointer and an empty list.
    EXPECT_EQ(inputIndexOfBlock(chains, &second.fft), 1);
    EXPECT_EQ(inputIndexOfBlock(chains, &static_cast<const VibrationChain&>(*chains[0]).scope), 0);
    EXPECT_EQ(inputIndexOfBlock(chains, &stranger), -1);
    EXPECT_EQ(inputIndexOfBlock(chains, nullptr), -1);
    EXPECT_EQ(inputIndexOfBlock({}, &second.fft), -1);
}

TEST(ChannelColor, PaletteOfTwoThenBlack)
{
    EXPECT_EQ(channelColor(0), (ChartColor{33, 150, 243}));
    EXPECT_EQ(channelColor(1), (ChartColor{243, 127, 32}));
    EXPECT_EQ(channelColor(2), (ChartColor{0, 0, 0}));
    EXPECT_EQ(channelColor(-1), (ChartColor{0, 0, 0}));
}

TEST(LogConversion, ExactDecadesAndAClampedFloor)
{
    struct Case {
        double x;
        double abs;
        double clamped;
    };
    // log10Abs takes the magnitude, so -100 gives 2, and answers 1e-14 for 0 instead of minus
    // infinity. log10Clamped never goes below -10 and puts 0 and negative values on that floor.
    const Case cases[] = {
        {0.0, 1e-14, -10.0},   {1000.0, 3.0, 3.0},    {-100.0, 2.0, -10.0}, {1e-3, -3.0, -3.0},
        {1e-12, -12.0, -10.0}, {1e-10, -10.0, -10.0}, {1e5, 5.0, 5.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log10Abs(c.x), c.abs) << c.x; // exact decades: log10, not ln / ln 10
        EXPECT_EQ(log10Clamped(c.x), c.clamped) << c.x;
    }
    // The clamp turns a NaN into the floor, so a caller that wants a gap in the line has to deal
    // with the NaN before calling it.
    EXPECT_EQ(log10Clamped(seriesNan), -10.0);
    EXPECT_DOUBLE_EQ(pow10(log10Clamped(250.0)), 250.0);
}

TEST(LogConversion, ToLogAxesConvertsOnlyTheLogAxes)
{
    LineSeries series;
    series.points = pointsOf({{10, 100}, {1, 0}, {1000, seriesNan}});
    series.color = channelColor(1);
    const auto same = toLogAxes({series}, AxisMode::linear, AxisMode::linear);
    EXPECT_EQ(same.front().points.size(), 3u);
    EXPECT_EQ(same.front().points[0], (ChartPoint{10, 100}));

    // Only y is converted: 100 becomes 2 while x stays 10.
    const auto logY = toLogAxes({series}, AxisMode::linear, AxisMode::log).front();
    EXPECT_EQ(logY.points[0], (ChartPoint{10, 2}));
    EXPECT_EQ(logY.points[1], (ChartPoint{1, -10})); // zero never becomes 1e-14 (a value of about 1)
    EXPECT_TRUE(std::isnan(logY.points[2].y));       // a gap stays a gap
    EXPECT_EQ(logY.color, series.color);

    const auto both = toLogAxes({series}, AxisMode::log, AxisMode::log).front();
    EXPECT_EQ(both.points[0], (ChartPoint{1, 2}));
    EXPECT_EQ(both.points[2].x, 3.0);
}

TEST(NumberTexts, ShorterOfPlainAndEngineering)
{
    struct Case {
        double x;
        const char* number;
        const char* engineering;
    };
    // With equal lengths the suffix wins: 1500 and 1.5K both take four characters. 0.5 is shorter
    // than 500m, and 123456 shorter than 123.456K. The suffixes end at n, so 2e-12 keeps its
    // exponent in both forms.
    const Case cases[] = {
        {1500.0, "1.5K", "1.5K"},
        {0.5, "0.5", "500m"},
        {0.002, "2m", "2m"},
        {100.0, "100", "100"},
        {-2.5e6, "-2.5M", "-2.5M"},
        {3e9, "3G", "3G"},
        {1e-9, "1n", "1n"},
        {4.5e-5, "45u", "45u"},
        {2e-12, "2e-12", "2e-12"},
        {123456.0, "123456", "123.456K"},
        {0.0, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.x), c.number) << c.x;
        EXPECT_EQ(formatEngineering(c.x), c.engineering) << c.x;
    }
}

TEST(NumberTexts, NoNonzeroValueReadsAsZeroFromTheSmallestToTheLargest)
{
    // A quiet sensor's PSD is 1e-17 and below; a suffix that does not fit gives way to the exponent form.
    struct Case {
        double x;
        const char* number;
    };
    // The first and last rows are the smallest and the largest positive double. 1e14 would be
    // 100000G with a suffix, seven characters against the five of 1e+14.
    const Case cases[] = {
        {4.9406564584124654e-324, "4.94066e-324"},
        {1e-300, "1e-300"},
        {8.2e-24, "8.2e-24"},
        {4.1e-17, "4.1e-17"},
        {1e-15, "1e-15"},
        {1.5e-10, "1.5e-10"},
        {1e-9, "1n"},
        {4.5e-5, "45u"},
        {0.01, "10m"},
        {0.1, "0.1"},
        {1.0, "1"},
        {1e5, "100K"},
        {1e9, "1G"},
        {1e12, "1000G"},      // equal lengths: the suffix
        {1e14, "1e+14"},
        {1.5e20, "1.5e+20"},  // not 150000000000G
        {1e100, "1e+100"},    // not 1e+91G
        {1e300, "1e+300"},
        {1.7976931348623157e308, "1.79769e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.x), c.number) << c.x;
        EXPECT_EQ(formatNumber(-c.x), std::string("-") + c.number) << -c.x;
    }
    EXPECT_EQ(formatNumber(0.0), "0");
    // Negative zero loses its sign, so no label reads -0.
    EXPECT_EQ(formatNumber(-0.0), "0");
}

TEST(NumberTexts, AnAxisLabelSnapsToZeroOnlyWithinAMillionthOfItsStep)
{
    struct Case {
        double tick;
        double step;
        const char* label;
    };
    // On a step of 0.1 the limit is 1e-7: 5e-8 becomes 0 and 2e-7 stays as 200n. The limit moves
    // with the step, so 0.4 is zero on a step of 1e6, while 2e-17 survives on a step of 1e-17.
    const Case cases[] = {
        {-0.1 + 0.1 * (1.0 + 1e-15), 0.1, "0"},  // summed steps
        {5e-8, 0.1, "0"},
        {-5e-8, 0.1, "0"},
        {2e-7, 0.1, "200n"},
        {0.4, 1e6, "0"},
        {2e-17, 1e-17, "2e-17"},  // a grid of tiny steps keeps its labels
        {5e-24, 1e-17, "0"},
        {3e-17, 0.0, "3e-17"},    // no step known: nothing snaps
        {0.0, 0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(axisTickValue(c.tick, c.step)), c.label) << c.tick << " on " << c.step;
}

TEST(NumberTexts, ValuesBesideAChartFollowTheAxesRuleAtThePreferencesDigits)
{
    struct Case {
        double x;
        int digits;
        const char* number;
    };
    // Digits are significant digits, and the length is compared after rounding. 1000.488 at four
    // digits is 1K, shorter than 1000; at six, 1000.49 is shorter than 1.00049K.
    const Case cases[] = {
        {1.741e-6, 4, "1.741u"},    // not 1.741E-06
        {3e4, 4, "30K"},            // not 3E+04
        {-1.49e-9, 4, "-1.49n"},    // not -1.49E-09
        {-68.0312, 4, "-68.03"},
        {1000.48828125, 4, "1K"},
        {1000.48828125, 6, "1000.49"},
        {999960.0, 4, "1M"},        // the suffix of the rounded value, not 1000K
        {0.99996, 4, "1"},
        {12345678.0, 8, "12345678"},
        {12345678.0, 3, "12.3M"},
        {1e-16, 4, "1e-16"},
        {4.1234e-17, 2, "4.1e-17"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.x, c.digits), c.number) << c.x << " at " << c.digits;
    PreferencesStore preferences;
    preferences.setDigits(3);
    EXPECT_EQ(valueNumber(2.3456e-3, &preferences), "2.35m");
    // Without preferences the default number of digits applies.
    EXPECT_EQ(valueNumber(2.3456e-3, nullptr), formatNumber(2.3456e-3, defaultDigits));
}

TEST(NominalMidbandFrequency, TheStandardsNominalFrequenciesOfTheExactBaseTenBands)
{
    // The nominal one-third-octave mid-band frequencies from 20 Hz to 20 kHz; the exact ones are 10^(n/10) Hz
    // for n = 13 .. 43, and the octave bands are every third of them.
    const std::vector<std::string> nominal{"20",   "25",   "31.5", "40",   "50",   "63",   "80",    "100",
                                           "125",  "160",  "200",  "250",  "315",  "400",  "500",   "630",
                                           "800",  "1K",   "1250", "1.6K", "2K",   "2.5K", "3150",  "4K",
                                           "5K",   "6.3K", "8K",   "10K",  "12.5K", "16K", "20K"};
    for (int n = 13; n <= 43; ++n) {
        const double exact = std::pow(10.0, n / 10.0);
        // The names also follow the shorter-text rule: 1250 is shorter than 1.25K, while 1.6K and
        // 1600 are equally long and the suffix wins. n starts at 13, where 10^1.3 = 19.95 has to
        // become 20.
        EXPECT_EQ(formatNumber(nominalMidbandFrequency(exact)), nominal[static_cast<std::size_t>(n - 13)]) << exact;
    }
    // Exact values as a band table computes them, a little off the power of ten; and the decades below.
    EXPECT_EQ(nominalMidbandFrequency(158.489), 160.0);
    EXPECT_EQ(nominalMidbandFrequency(12589.3), 12500.0);
    EXPECT_EQ(nominalMidbandFrequency(19.9526), 20.0);
    EXPECT_EQ(nominalMidbandFrequency(1995.262), 2000.0);
    // The nominal values repeat in each decade: 0.0794 becomes 0.08 just as 79.4 becomes 80.
    EXPECT_EQ(nominalMidbandFrequency(0.0794328), 0.08);
    EXPECT_EQ(nominalMidbandFrequency(3.16228), 3.15);
    // Nothing to name: unchanged.
    EXPECT_EQ(nominalMidbandFrequency(0.0), 0.0);
    EXPECT_EQ(nominalMidbandFrequency(-5.0), -5.0);
    EXPECT_TRUE(std::isnan(nominalMidbandFrequency(std::nan(""))));
}

TEST(GridInterval, AFifthRoundedUpToAQuarterHalfOrWholeDecade)
{
    struct Case {
        double min;
        double max;
        std::optional<double> step;
    };
    // From 0 to 3 a fifth is 0.6, which rounds up to 1; from 0 to 1 it is 0.2, which gives 0.25.
    // The step never falls below 1e-4, so the range up to 1e-4 gets that instead of 2.5e-5, and so
    // does an empty range. A bound that is not finite, or a range as wide as 1e60, gives no step.
    const Case cases[] = {
        {0, 1, 0.25},
        {0, 3, 1.0},
        {0, 1e-4, 1e-4},
        {0, 2, 0.5},
        {-1.4, 1.4, 1.0},
        {5, 5, 1e-4},
        {0, 1e-3, 2.5e-4},
        {0, seriesInf, std::nullopt},
        {seriesNan, 1, std::nullopt},
        {0, 1e60, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto step = gridInterval(c.min, c.max);
        // Stops unless both sides agree on having a step, so the expected value below is read only
        // when it exists.
        ASSERT_EQ(step.has_value(), c.step.has_value()) << c.min << " to " << c.max;
        if (step) {
            EXPECT_DOUBLE_EQ(*step, *c.step) << c.min << " to " << c.max;
        }
    }
}

TEST(JoinUnits, CommaSeparatedWithRepeats)
{
    EXPECT_EQ(joinUnits({}), "");
    EXPECT_EQ(joinUnits({"g"}), "g");
    EXPECT_EQ(joinUnits({"g", "g"}), "g, g");
    // An empty unit leaves no separator behind, while equal units are repeated, one for each
    // input.
    EXPECT_EQ(joinUnits({"", "m/s"}), "m/s");
    EXPECT_EQ(joinUnits({"g", "Pa", "V"}), "g, Pa, V");
}

} // namespace
} // namespace sonvarex::ui
