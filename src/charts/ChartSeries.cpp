/*
 * Prepares measured values for drawing: it thins long runs of samples to a few points per pixel
 * column, finds the bounds and grid step of the axes, and writes numbers as short text. Both
 * decimateMinMax overloads feed one template, which splits the positions into groups by column and
 * keeps each group's first, lowest, highest and last point along with the marked ones.
 * buildSpectrumSeries runs a spectrum through it and then looks up where the cursors landed.
 * Output points are appended to the caller's lists, and marker positions must arrive in ascending
 * order.
 */
#include "charts/ChartSeries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "model/NumberText.h"
#include "storage/PreferencesStore.h"

namespace sonvarex::ui {

namespace {

// Stands for a bound that has no value yet; chartBounds and mergeBounds test for it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Before the first point of the list whose x is not below the new point's, else at the end.
void insertByX(std::vector<ChartPoint>& list, const ChartPoint& point)
{
    // A linear search is enough, as the list holds only the few points kept from one group. The
    // list must already be sorted by x.
    const auto at = std::find_if(list.begin(), list.end(), [&](const ChartPoint& p) { return p.x >= point.x; });
    list.insert(at, point);
}

bool holds(const std::vector<ChartPoint>& list, const ChartPoint& point)
{
    return std::find(list.begin(), list.end(), point) != list.end();
}

// A logarithmic axis has no place for zero or negative values, so they must not widen its bounds.
bool usable(double value, AxisMode mode)
{
    return std::isfinite(value) && (mode != AxisMode::log || value > 0.0);
}

// The positions of the first minimum and the first maximum of values[from, to), as the scan from values[from]
// that takes a point only when it is strictly below the minimum or above the maximum so far finds them (the
// first point wins ties, a NaN is never taken, a NaN first point stays both). The extreme values come from four
// independent lanes, then the first position that equals each: a scan whose comparisons wait on each other
// costs several times more per sample.
std::pair<std::int64_t, std::int64_t> firstExtremes(std::span<const double> values, std::int64_t from, std::int64_t to)
{
    // The range must hold at least one value, because values[from] is read at once and seeds every
    // lane.
    const double* v = values.data();
    const double first = v[from];
    if (std::isnan(first))
        return {from, from};
    double low[4] = {first, first, first, first};
    double high[4] = {first, first, first, first};
    std::int64_t i = from + 1;
    // With from 0 and to 10 the lanes take positions 1 to 4 and 5 to 8, and the loop below takes 9
    // into lane 0.
    for (; i + 4 <= to; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            const double y = v[i + lane];
            // The comparison is false for a NaN, so the lane keeps its old value. Swapping the
            // operands or the branches would let a NaN in.
            high[lane] = y > high[lane] ? y : high[lane];
            low[lane] = y < low[lane] ? y : low[lane];
        }
    for (; i < to; ++i) {
        const double y = v[i];
        high[0] = y > high[0] ? y : high[0];
        low[0] = y < low[0] ? y : low[0];
    }
    double highest = high[0];
    double lowest = low[0];
    for (int lane = 1; lane < 4; ++lane) {
        highest = high[lane] > highest ? high[lane] : highest;
        lowest = low[lane] < lowest ? low[lane] : lowest;
    }
    std::int64_t maximum = from;
    // The search needs no end check: the value was taken from this very range and is not a NaN, so
    // some position equals it. Starting at from gives ties to the earliest position.
    while (!(v[maximum] == highest))
        ++maximum;
    std::int64_t minimum = from;
    while (!(v[minimum] == lowest))
        ++minimum;
    return {minimum, maximum};
}

// The end (exclusive) of the run of positions from `inside` on whose column is column, inside being in it: the
// column rule never decreases, so a gallop and a bisection find it with a few calls instead of one per point.
std::int64_t runEnd(const PositionToColumn& columnOf, std::int64_t start, std::int64_t inside, std::int64_t count,
                    std::int64_t column)
{
    // From here on inside is in the column, and outside is either past the run or the count. If
    // the gallop runs out of positions, outside stays at the count and the bisection covers the
    // rest.
    std::int64_t outside = count;
    for (std::int64_t step = 1; inside + step < count; step *= 2) {
        if (columnOf(start + inside + step) != column) {
            outside = inside + step;
            break;
        }
        inside += step;
    }
    // For a run of positions 0 to 9 the gallop tests 1, 3, 7 and 15 and stops with inside 7 and
    // outside 15. The bisection then tests 11, 9 and 10 and returns 10.
    while (outside - inside > 1) {
        const std::int64_t middle = inside + (outside - inside) / 2;
        if (columnOf(start + middle) == column)
            inside = middle;
        else
            outside = middle;
    }
    return outside;
}

// The values of decimateMinMax in one span.
struct ContiguousValues {
    std::span<const double> values;
    std::int64_t size() const { return static_cast<std::int64_t>(values.size()); }
    double at(std::int64_t k) const { return values[static_cast<std::size_t>(k)]; }
    std::pair<std::int64_t, std::int64_t> extremes(std::int64_t from, std::int64_t to) const
    {
        return firstExtremes(values, from, to);
    }
};

// The values in consecutive pieces. A group inside one piece is scanned there; one across pieces is gathered
// first, so that the scan sees the same values in the same order as in one span.
class PiecewiseValues {
public:
    explicit PiecewiseValues(std::span<const std::span<const double>> pieces) : pieces(pieces)
    {
        starts.reserve(pieces.size() + 1);
        std::int64_t start = 0;
        for (const auto piece : pieces) {
            starts.push_back(start);
            start += static_cast<std::int64_t>(piece.size());
        }
        // The closing entry is the total size. It gives the last piece an end, so starts[p + 1]
        // exists for every piece.
        starts.push_back(start);
    }
    std::int64_t size() const { return starts.back(); }
    double at(std::int64_t k) const
    {
        const std::size_t p = pieceOf(k);
        return pieces[p][static_cast<std::size_t>(k - starts[p])];
    }
    std::pair<std::int64_t, std::int64_t> extremes(std::int64_t from, std::int64_t to) const
    {
        const std::size_t p = pieceOf(from);
        // Only the piece of the first position has to be checked: if the group ends by that
        // piece's end, all of it lies there. The scan then uses positions within the piece, which
        // are shifted back on return.
        if (to <= starts[p + 1]) {
            const auto [low, high] = firstExtremes(pieces[p], from - starts[p], to - starts[p]);
            return {low + starts[p], high + starts[p]};
        }
        // The buffer is kept between calls, so groups that cross pieces do not allocate each time
        // once it has grown.
        gathered.clear();
        for (std::int64_t k = from; k < to; ++k)
            gathered.push_back(at(k));
        const auto [low, high] = firstExtremes(gathered, 0, to - from);
        return {low + from, high + from};
    }

private:
    // The piece holding position k (0 <= k < size()): the last one starting at or before it.
    std::size_t pieceOf(std::int64_t k) const
    {
        // Positions are mostly asked for in rising order, so the piece found last usually answers
        // without a search. This changes state in a const method, so one object must not be shared
        // between threads.
        if (k >= starts[last] && k < starts[last + 1])
            return last;
        // An empty piece starts where the next one does: the last of equal starts is the one that holds k.
        const auto after = std::upper_bound(starts.begin(), starts.end() - 1, k);
        // Pieces of 3, 0 and 2 values start at 0, 3 and 3. For position 3 the search runs to the
        // end of those three starts, and one back is index 2, the piece that really holds it. The
        // closing total is left out of the search so that the index stays a piece's.
        last = static_cast<std::size_t>(after - starts.begin()) - 1;
        return last;
    }

    std::span<const std::span<const double>> pieces;
    std::vector<std::int64_t> starts;
    mutable std::size_t last = 0;
    mutable std::vector<double> gathered;
};

// Works in one forward pass, group by group, with a cursor over the markers that only moves ahead.
// That is why the markers must be sorted, and why each marker position is reported as its group is
// reached.
template <class Values>
void reduceMinMax(const Values& values, std::int64_t count, std::int64_t start, std::int64_t total,
                  std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                  const PositionToColumn& columnOf, std::vector<ChartPoint>& points, std::vector<ChartPoint>& markerOut)
{
    // Keeps every later read inside the values: a negative count becomes 0 and one too large
    // becomes the number held.
    count = std::clamp<std::int64_t>(count, 0, values.size());
    const auto valueAt = [&](std::int64_t k) { return values.at(k); };

    if (!reducesToColumns(total, width)) {
        // The list may already hold points from an earlier call, so markers are counted from where
        // this call's points begin.
        const std::size_t base = points.size();
        for (std::int64_t k = 0; k < count; ++k)
            points.push_back({xOf(start + k), valueAt(k)});
        for (const auto m : markers)
            if (m >= 0 && m < count)
                markerOut.push_back(points[base + static_cast<std::size_t>(m)]);
        return;
    }

    std::size_t cursor = 0;
    // Reports the point once per occurrence of its position; whether it is marked.
    const auto report = [&](std::int64_t k, const ChartPoint& point) {
        // Markers before the asked position, such as negative ones, are skipped for good.
        while (cursor < markers.size() && markers[cursor] < k)
            ++cursor;
        bool marked = false;
        while (cursor < markers.size() && markers[cursor] == k) {
            markerOut.push_back(point);
            marked = true;
            ++cursor;
        }
        return marked;
    };

    const auto pointAt = [&](std::int64_t k) { return ChartPoint{xOf(start + k), valueAt(k)}; };
    std::vector<ChartPoint> marked;
    std::vector<ChartPoint> retained;
    std::int64_t k = 0;
    while (k < count) {
        const std::int64_t groupStart = k;
        const ChartPoint first = pointAt(k);
        points.push_back(first);
        // Also uses up the markers at the group's first position, so the marker loop below sees
        // only later ones and the first point is not added twice.
        report(k, first);
        const std::int64_t end = minMaxGroupEnd(columnOf, start, k, count);
        ++k;
        if (k >= count)
            break;
        marked.clear();
        // A position marked twice goes to markerOut twice but into the group once, since one
        // report consumes all its occurrences.
        while (cursor < markers.size() && markers[cursor] < end) {
            const std::int64_t m = markers[cursor];
            const ChartPoint point = pointAt(m);
            if (report(m, point))
                marked.push_back(point);
        }
        // The scan includes the first point, although it is already written, so that a first point
        // that is itself an extreme is recognised and not replaced by a lesser one.
        const auto [lowest, highest] = values.extremes(groupStart, end);
        const ChartPoint minimum = pointAt(lowest);
        const ChartPoint maximum = pointAt(highest);
        const ChartPoint last = pointAt(end - 1);
        k = end;
        // The marked points go in first, in rising order of position. The extremes and the last
        // point are then inserted among them by x.
        retained = marked;
        keepGroupPoints(first, minimum, maximum, last, retained);
        points.insert(points.end(), retained.begin(), retained.end());
    }
}

} // namespace

bool reducesToColumns(std::int64_t total, double width)
{
    // A group gives up to four points besides the marked ones, so reducing pays only above four
    // samples per column. At width 1000, 4000 samples are passed on whole and 4001 are reduced.
    return static_cast<double>(total) > 4.0 * width;
}

std::int64_t minMaxGroupEnd(const PositionToColumn& columnOf, std::int64_t start, std::int64_t k, std::int64_t count)
{
    if (k + 1 >= count)
        return k + 1;
    // The group runs on through the column of the point after the first: a point alone in its column leads the
    // next column's group.
    return runEnd(columnOf, start, k + 1, count, columnOf(start + k + 1));
}

// The first point is not added, because the caller has already written it. In a flat group both
// extremes are the first point, and only the last one is added here.
void keepGroupPoints(const ChartPoint& first, const ChartPoint& minimum, const ChartPoint& maximum,
                     const ChartPoint& last, std::vector<ChartPoint>& retained)
{
    if (!(minimum == first) && !holds(retained, minimum))
        insertByX(retained, minimum);
    if (!(maximum == first) && !holds(retained, maximum))
        insertByX(retained, maximum);
    if (!holds(retained, last))
        insertByX(retained, last);
}

void decimateMinMax(std::span<const double> values, std::int64_t count, std::int64_t start, std::int64_t total,
                    std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                    const PositionToColumn& columnOf, std::vector<ChartPoint>& points,
                    std::vector<ChartPoint>& markerOut)
{
    reduceMinMax(ContiguousValues{values}, count, start, total, markers, xOf, width, columnOf, points, markerOut);
}

void decimateMinMax(std::span<const std::span<const double>> pieces, std::int64_t count, std::int64_t start,
                    std::int64_t total, std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                    const PositionToColumn& columnOf, std::vector<ChartPoint>& points,
                    std::vector<ChartPoint>& markerOut)
{
    // The temporary lives until the call returns, and the template keeps no reference to it
    // afterwards.
    reduceMinMax(PiecewiseValues(pieces), count, start, total, markers, xOf, width, columnOf, points, markerOut);
}

std::int64_t linearPixelColumn(std::int64_t i, std::int64_t total, double width)
{
    if (total < 2)
        return 0;
    // Position 0 maps to column 0 and the last position to the full width: with 101 positions and
    // width 10, position 50 is in column 5 and position 100 in column 10. The division by total -
    // 1 is why fewer than two positions are answered above.
    const double column = static_cast<double>(i) / static_cast<double>(total - 1) * width;
    return std::isfinite(column) ? static_cast<std::int64_t>(column) : 0;
}

std::int64_t logPixelColumn(std::int64_t i, std::int64_t total)
{
    // With two positions the divisor would be the logarithm of 1, which is zero.
    if (total < 3)
        return 0;
    // Position 0 has no logarithm and shares column 0 with position 1. With 101 positions,
    // position 10 falls at half the columns, as 10 is the square root of 100.
    const double position = i <= 0 ? 1.0 : static_cast<double>(i);
    const double column = std::log(position) / std::log(static_cast<double>(total - 1)) * liveChartColumns;
    return std::isfinite(column) ? static_cast<std::int64_t>(column) : 0;
}

void decimateLinearX(std::span<const double> values, std::int64_t count, std::int64_t start, std::int64_t total,
                     std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                     std::vector<ChartPoint>& points, std::vector<ChartPoint>& markerOut)
{
    decimateMinMax(
        values, count, start, total, markers, xOf, width,
        [total, width](std::int64_t i) { return linearPixelColumn(i, total, width); }, points, markerOut);
}

void decimateLogX(std::span<const double> values, std::int64_t count, std::int64_t total,
                  std::span<const std::int64_t> markers, const PositionToX& xOf, std::vector<ChartPoint>& points,
                  std::vector<ChartPoint>& markerOut)
{
    decimateMinMax(
        values, count, 0, total, markers, xOf, liveChartColumns,
        [total](std::int64_t i) { return logPixelColumn(i, total); }, points, markerOut);
}

LineSeries buildSpectrumSeries(const SpectrumResult& result, AxisMode xMode, const std::vector<ChartCursor>* cursors,
                               int inputIndex, std::vector<int>& markerIndices)
{
    // The line count says which values are valid; a result holding fewer values is read only as far as it goes.
    const auto held = static_cast<std::int64_t>(std::min(result.x.size(), result.y.size()));
    const std::int64_t n = std::clamp<std::int64_t>(result.lines, 0, held);

    std::vector<std::int64_t> markers;
    if (cursors)
        for (const auto& cursor : *cursors)
            if (cursor.index > 0 && cursor.index < n)
                markers.push_back(cursor.index);
    // The cursors come in any order, while the reduction needs rising positions. The marker
    // indices therefore follow position, not the order of the cursors.
    std::sort(markers.begin(), markers.end());

    LineSeries series;
    std::vector<ChartPoint> markerOut;
    const auto xOf = [&result](std::int64_t j) { return result.x[static_cast<std::size_t>(j)]; };
    const std::span<const double> values(result.y.data(), static_cast<std::size_t>(n));
    if (xMode == AxisMode::log) {
        decimateLogX(values, n, n, markers, xOf, series.points, markerOut);
        // Zero cannot be placed on a logarithmic axis. The point is removed before the marker
        // lookup below, so the indices match the final list.
        if (!series.points.empty() && series.points.front().x == 0.0)
            series.points.erase(series.points.begin());
    } else {
        decimateLinearX(values, n, 0, n, markers, xOf, liveChartColumns, series.points, markerOut);
    }

    for (const auto& point : markerOut) {
        const auto at = std::find(series.points.begin(), series.points.end(), point);
        // The index is that of the first equal point in the series, or -1 if there is none.
        // Results are appended, so the caller's list is not cleared.
        markerIndices.push_back(at == series.points.end() ? -1 : static_cast<int>(at - series.points.begin()));
    }
    series.color = channelColor(inputIndex);
    series.width = 1.0;
    series.showDots = true;
    return series;
}

ChartBounds chartBounds(const LineSeries& series, AxisMode xMode, AxisMode yMode)
{
    if (series.points.empty())
        return {1e-4, 1000.0, 1e-4, 1000.0};
    // Each axis is filled on its own: a point with an unusable y still counts for x. An axis
    // without a usable value stays NaN, which mergeBounds can replace later.
    ChartBounds bounds{notANumber, notANumber, notANumber, notANumber};
    for (const auto& point : series.points) {
        if (usable(point.x, xMode)) {
            if (std::isnan(bounds.minX)) {
                bounds.minX = bounds.maxX = point.x;
            } else if (point.x < bounds.minX) {
                bounds.minX = point.x;
            } else if (point.x > bounds.maxX) {
                bounds.maxX = point.x;
            }
        }
        if (usable(point.y, yMode)) {
            if (std::isnan(bounds.minY)) {
                bounds.minY = bounds.maxY = point.y;
            } else if (point.y < bounds.minY) {
                bounds.minY = point.y;
            } else if (point.y > bounds.maxY) {
                bounds.maxY = point.y;
            }
        }
    }
    return bounds;
}

void mergeBounds(ChartBounds& a, const ChartBounds& b)
{
    const auto lower = [](double& bound, double other) {
        // A NaN on the other side fails both tests and changes nothing, while a NaN bound takes
        // any real value. Series without usable values therefore do not disturb the merged bounds.
        if (other < bound || (std::isnan(bound) && !std::isnan(other)))
            bound = other;
    };
    const auto upper = [](double& bound, double other) {
        if (bound < other || (std::isnan(bound) && !std::isnan(other)))
            bound = other;
    };
    lower(a.minX, b.minX);
    upper(a.maxX, b.maxX);
    lower(a.minY, b.minY);
    upper(a.maxY, b.maxY);
}

int inputIndexOfBlock(const AnalysisChains& chains, const Analyzer* analyzer)
{
    if (!analyzer)
        return -1;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        if (!chains[i])
            continue;
        // The analyzer is matched by identity, not by content. Empty chains are skipped but still
        // count, so the index remains the input's own.
        for (const auto& held : chains[i]->analyzers())
            if (held.get() == analyzer)
                return static_cast<int>(i);
    }
    return -1;
}

ChartColor channelColor(int inputIndex)
{
    switch (inputIndex) {
    case 0:
        return {33, 150, 243};
    case 1:
        return {243, 127, 32};
    // Also catches the -1 that inputIndexOfBlock returns for an analyzer in no chain.
    default:
        return {0, 0, 0};
    }
}

std::vector<LineSeries> toLogAxes(std::vector<LineSeries> series, AxisMode xMode, AxisMode yMode)
{
    const bool logX = xMode == AxisMode::log;
    const bool logY = yMode == AxisMode::log;
    if (!logX && !logY)
        return series;
    // A NaN is passed through, since log10Clamped would turn it into -10 and draw a point at the
    // floor.
    const auto exponent = [](double v) { return std::isnan(v) ? v : log10Clamped(v); };
    for (auto& line : series)
        for (auto& point : line.points) {
            if (logX)
                point.x = exponent(point.x);
            if (logY)
                point.y = exponent(point.y);
        }
    return series;
}

double log10Abs(double x)
{
    return x == 0.0 ? 1e-14 : std::log10(std::fabs(x));
}

double log10Clamped(double x)
{
    // NaN is not above the floor either: an axis never takes a NaN exponent.
    return x > 1e-10 ? log10Abs(x) : -10.0;
}

double pow10(double exponent)
{
    return std::pow(10.0, exponent);
}

std::string formatEngineering(double x, int digits)
{
    const int d = std::clamp(digits, 1, 17);
    // The suffix of the rounded value: 999960 at four digits is 1M, not 1000K.
    const std::string rounded = cformat("%.*e", d - 1, x);
    double r = x;
    // If the text cannot be read back, r keeps the unrounded value. Only the choice of suffix uses
    // r; the printed number is made from x.
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
    const double a = std::fabs(r);
    // Beyond the suffixes the exponent form says it plainly: 1e+20, not 1e+11G.
    if (a >= 1e9 * std::pow(10.0, d))
        return cformat("%.*g", d, x);
    // The steps go from large to small, so the first match is the largest fitting suffix: 12340 at
    // four digits becomes 12.34K and 0.0025 becomes 2.5m. A NaN fails every test and reaches the
    // last line.
    if (a >= 1e9)
        return cformat("%.*gG", d, x / 1e9);
    if (a >= 1e6)
        return cformat("%.*gM", d, x / 1e6);
    if (a >= 1e3)
        return cformat("%.*gK", d, x / 1e3);
    if (a >= 1.0)
        return cformat("%.*g", d, x);
    if (a >= 0.001)
        return cformat("%.*gm", d, x / 0.001);
    if (a >= 1e-6)
        return cformat("%.*gu", d, x / 1e-6);
    if (a >= 1e-9)
        return cformat("%.*gn", d, x / 1e-9);
    return cformat("%.*g", d, x);
}

std::string formatNumber(double x, int digits)
{
    if (x == 0.0)
        return "0"; // -0 too
    const std::string plain = cformat("%.*g", std::clamp(digits, 1, 17), x);
    std::string engineering = formatEngineering(x, digits);
    // The plain form must be strictly shorter to win: 0.5 beats 500m, but 1500 and 1.5K are
    // equally long and give 1.5K.
    if (!plain.empty() && plain.size() < engineering.size())
        return plain;
    return engineering;
}

double axisTickValue(double tick, double step)
{
    // Ticks found by adding steps can miss zero by a rounding error. With step 0.1 a tick of 1e-17
    // becomes 0 instead of being labelled with a tiny exponent.
    return std::fabs(tick) <= 1e-6 * std::fabs(step) ? 0.0 : tick;
}

std::string valueNumber(double x, const PreferencesStore* preferences)
{
    return formatNumber(x, preferences ? preferences->digits : defaultDigits);
}

std::string levelNumber(double level, const PreferencesStore* preferences)
{
    return levelText(level, preferences ? preferences->digits : defaultDigits);
}

double nominalMidbandFrequency(double exact)
{
    if (!(exact > 0.0) || !std::isfinite(exact))
        return exact;
    static constexpr double hundredths[10] = {100, 125, 160, 200, 250, 315, 400, 500, 630, 800};
    const double n = std::round(10.0 * std::log10(exact));
    // Rounding down, not toward zero, keeps k between 0 and 9 below 1 as well: for 0.5, n is -3,
    // the decade -1 and k 7, which picks 500.
    const double decade = std::floor(n / 10.0);
    const auto k = static_cast<int>(n - 10.0 * decade);
    // Whole hundredths scaled by an exact power of ten: 12.5K is 12500, never 12500.000000000002.
    const double e = decade - 2.0;
    // For 12589, n is 41, so k is 1 and e is 2, giving 125 * 100 = 12500. Negative powers are
    // divided by instead, because 0.1 and its powers are not exact in binary.
    return e >= 0.0 ? hundredths[k] * std::pow(10.0, e) : hundredths[k] / std::pow(10.0, -e);
}

std::optional<double> gridInterval(double min, double max)
{
    const double d = (max - min) / 5.0;
    if (!std::isfinite(d))
        return std::nullopt;
    // Also covers an empty or reversed range, so the step returned is always positive.
    if (d < 1e-4)
        return 1e-4;
    for (int j = -3; j <= 49; ++j) {
        const double p = std::pow(10.0, j);
        if (p >= d) {
            // From 0 to 12 a fifth is 2.4. The first power of ten not below it is 10, whose
            // quarter, 2.5, is already enough. Steps are tried from the smallest, so the grid
            // stays as fine as five intervals allow.
            for (const double step : {p / 4.0, p / 2.0, p})
                if (step >= d)
                    return step;
        }
    }
    return std::nullopt;
}

std::string joinUnits(const std::vector<std::string>& units)
{
    std::string joined;
    for (const auto& unit : units) {
        // The separator is written only once there is text before it, so an empty list gives an
        // empty string. Repeated units are kept.
        if (joined.empty())
            joined = unit;
        else
            joined += ", " + unit;
    }
    return joined;
}

} // namespace sonvarex::ui
