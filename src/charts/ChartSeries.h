#pragma once
// What the charts hand to the plotting library, as plain computation: the min/max reduction of long series to
// a few points per pixel column, the spectrum series, bounds, the input palette, log10 coordinates, axis number
// texts, the time grid step and unit joining. No widgets: the record and calibration screens use it too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/analysis/ProcessingChain.h"
#include "engine/analysis/SpectrumResult.h"
#include "model/AnalysisSettings.h"
#include "model/Enumerations.h"

namespace sonvarex {
class PreferencesStore;
}

namespace sonvarex::ui {

// Points compare by value.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ChartPoint&) const = default;
};

// An opaque colour.
struct ChartColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const ChartColor&) const = default;
};

// One coloured line of straight segments; showDots draws a dot on the chart's marker points of the series.
struct LineSeries {
    std::vector<ChartPoint> points;
    ChartColor color;
    double width = 1.0;
    bool showDots = false;
};

struct ChartBounds {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

using AnalysisChains = ChainList;

using PositionToX = std::function<double(std::int64_t position)>;
using PositionToColumn = std::function<std::int64_t(std::int64_t position)>;

// Pixel columns of the live charts and the least width of the record waveform.
inline constexpr double liveChartColumns = 720.0;

// Reduces the values when total > 4 x width: one group per pixel column keeps its first, minimum, maximum and
// last point and every marked point, in x order; otherwise hands over every point. values holds positions
// start .. start + count - 1 of the whole series (count is cut to values.size()); markers are ascending positions
// within this call; every marked point is appended to markerOut once per occurrence in markers. columnOf never
// decreases with the position: a group's end is searched for, not walked to.
void decimateMinMax(std::span<const double> values, std::int64_t count, std::int64_t start, std::int64_t total,
                    std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                    const PositionToColumn& columnOf, std::vector<ChartPoint>& points,
                    std::vector<ChartPoint>& markerOut);
// The same of values held in consecutive pieces (count is cut to their sum), read in place: the points equal
// those of the pieces joined into one span.
void decimateMinMax(std::span<const std::span<const double>> pieces, std::int64_t count, std::int64_t start,
                    std::int64_t total, std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                    const PositionToColumn& columnOf, std::vector<ChartPoint>& points,
                    std::vector<ChartPoint>& markerOut);

// Whether decimateMinMax reduces a series of total points over width columns (total > 4 x width).
bool reducesToColumns(std::int64_t total, double width);
// The end (exclusive) of decimateMinMax's group whose first point is k among positions start .. start + count - 1:
// it runs on through the column of the point after k; k + 1 for the last position.
std::int64_t minMaxGroupEnd(const PositionToColumn& columnOf, std::int64_t start, std::int64_t k, std::int64_t count);
// Adds to retained (a group's marked points, in x order) what decimateMinMax keeps of a group of at least two
// points after its first: its first minimum and maximum unless either is the first point, and its last, in x
// order, none twice.
void keepGroupPoints(const ChartPoint& first, const ChartPoint& minimum, const ChartPoint& maximum,
                     const ChartPoint& last, std::vector<ChartPoint>& retained);

// trunc(i / (total - 1) x width); 0 for a series of fewer than two points.
std::int64_t linearPixelColumn(std::int64_t i, std::int64_t total, double width);
// trunc(ln(max(i, 1)) / ln(total - 1) x 720); 0 for a series of fewer than three points.
std::int64_t logPixelColumn(std::int64_t i, std::int64_t total);

void decimateLinearX(std::span<const double> values, std::int64_t count, std::int64_t start, std::int64_t total,
                     std::span<const std::int64_t> markers, const PositionToX& xOf, double width,
                     std::vector<ChartPoint>& points, std::vector<ChartPoint>& markerOut);
void decimateLogX(std::span<const double> values, std::int64_t count, std::int64_t total,
                  std::span<const std::int64_t> markers, const PositionToX& xOf, std::vector<ChartPoint>& points,
                  std::vector<ChartPoint>& markerOut);

// One spectrum as a line series in linear coordinates, reduced to 720 columns on the x axis mode's column rule
// (the 0 Hz line left out on a log axis). cursors (none while they are not shown or not loaded) mark the lines
// of their indices above 0 and below the line count; markerIndices receives, per marked point, its position in
// the series or -1. Only lines that the result holds x and y values for are read.
LineSeries buildSpectrumSeries(const SpectrumResult& result, AxisMode xMode, const std::vector<ChartCursor>* cursors,
                               int inputIndex, std::vector<int>& markerIndices);

// The bounds of the series' points: an empty series gives 1e-4 to 1000 on both axes. Non-finite coordinates
// never count, and on a log axis only coordinates above 0 do; an axis without any such coordinate gets NaN
// bounds, which mergeBounds replaces and the charts never apply.
ChartBounds chartBounds(const LineSeries& series, AxisMode xMode = AxisMode::linear, AxisMode yMode = AxisMode::linear);
// Widens a in place to the union with b; a NaN never replaces a bound, and a NaN bound of a takes b's.
void mergeBounds(ChartBounds& a, const ChartBounds& b);

// Position of the chain that holds the analyser (the same object), or -1.
int inputIndexOfBlock(const AnalysisChains& chains, const Analyzer* analyzer);
// inputIndexOfBlock of each analyser, in order.
template <typename A>
std::vector<int> inputIndicesOfBlocks(const AnalysisChains& chains, const std::vector<const A*>& analyzers)
{
    std::vector<int> indices;
    indices.reserve(analyzers.size());
    for (const A* analyzer : analyzers)
        indices.push_back(inputIndexOfBlock(chains, analyzer));
    return indices;
}

// The palette of inputs 0 and 1; any other position is opaque black.
ChartColor channelColor(int inputIndex);

// Copies of the series in the chart's coordinates: decimal exponents (log10Clamped) on a log axis, a NaN kept
// as a gap. Without a log axis the series are returned unchanged.
std::vector<LineSeries> toLogAxes(std::vector<LineSeries> series, AxisMode xMode, AxisMode yMode);

// log10(|x|), and 1e-14 for 0.
double log10Abs(double x);
// log10(x) with x raised to 1e-10 first (so -10 for 0, negative values and NaN). The one log10 of the axis
// editor, the zoom, the pan and the bounds.
double log10Clamped(double x);
// 10^e, the inverse of log10Clamped above its floor.
double pow10(double exponent);

// The significant digits of the axis labels ("%g").
inline constexpr int axisDigits = 6;
// "%g" with the engineering suffixes G, M, K, m, u, n, at digits significant digits; the exponent form where
// no suffix fits (4.1e-17, 1e+20).
std::string formatEngineering(double x, int digits = axisDigits);
// The one notation of the charts and the values beside them: "0" for zero only, so a small value never reads
// as none; else the shorter of "%g" and formatEngineering at digits significant digits (1 to 17), the
// engineering text on equal lengths. The axes write six digits, the value texts the preferences' digits. Never
// the locale's.
std::string formatNumber(double x, int digits = axisDigits);
// An axis tick as its label writes it: 0 within a millionth of the grid step of zero, where summed steps leave
// rounding dust (-0.1 + 0.1); any other tick unchanged. A step of 0 changes nothing.
double axisTickValue(double tick, double step);
// A value beside a chart (a value row, a tooltip, a cursor label): formatNumber at the preferences' digits, or
// at their default digits without preferences.
std::string valueNumber(double x, const PreferencesStore* preferences);
// A level in dB beside a chart (a value row, a tooltip, a record's details): levelText at the preferences'
// digits, or at their default digits without preferences; never with a prefix.
std::string levelNumber(double level, const PreferencesStore* preferences);

// The nominal mid-band frequency of a fractional-octave band from its exact base-ten one (10^(n/10) Hz): the
// band standard's 1, 1.25, 1.6, 2, 2.5, 3.15, 4, 5, 6.3, 8 times the decade (octave bands are every third of
// these). What the band labels show; the analysis keeps the exact frequency. A value that is no positive finite
// number comes back unchanged.
double nominalMidbandFrequency(double exact);

// The grid step of the time chart's value axis: a fifth of the range rounded up to a quarter, a half or a whole
// power of ten (at least 1e-4); none for a non-finite or too large range.
std::optional<double> gridInterval(double min, double max);

// The texts joined with ", ", repeats kept.
std::string joinUnits(const std::vector<std::string>& units);

} // namespace sonvarex::ui
