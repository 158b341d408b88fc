/*
 * Checks the arithmetic behind chart axes, mostly with tables of cases: zooming, panning and
 * typing a range, choosing one from the data, and placing ticks and labels. Ranges are given in
 * values, while the drawn range and the log ticks are in chart coordinates, which on a log axis
 * are base ten exponents. Zoom and pan give an empty optional when they refuse a change, so the
 * tests look at that before reading a range. The editor and quantity functions instead change the
 * settings passed to them, so each case works on its own copy. The tests share two constants and
 * two small helpers but no changing state, and can run in any order.
 */
#include "charts/AxisArithmetic.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace sonvarex::ui {
namespace {

constexpr double axisNan = std::numeric_limits<double>::quiet_NaN();
constexpr double axisInf = std::numeric_limits<double>::infinity();

// The value at a pixel position from the low end of an axis length pixels long, in chart coordinates.
double valueAt(AxisRange range, AxisMode mode, double length, double position)
{
    // The minimum must be above 0 on a log axis: log10 gives minus infinity for 0 and NaN below
    // it.
    const double lo = mode == AxisMode::log ? std::log10(range.min) : range.min;
    const double hi = mode == AxisMode::log ? std::log10(range.max) : range.max;
    // On a log axis from 1 to 1000 that is 300 pixels long, position 100 gives 0 + 3 * 100 / 300 =
    // 1, the exponent of 10.
    return lo + (hi - lo) * position / length;
}

TEST(ZoomAxisRange, KeepsTheValueUnderThePointer)
{
    struct Case {
        const char* name;
        AxisRange range;
        AxisMode mode;
        double length;
        double position;
        double factor;
        AxisRange expected;
    };
    // The distances from the pointer to both ends are divided by the factor. For 0 to 100 with the
    // pointer at 25 and factor 2 that gives 25 - 25 / 2 = 12.5 and 25 + 75 / 2 = 62.5. A log axis
    // does the same with exponents. A minimum of 0 or below counts as 1e-10 there: exponents -10
    // to 2 around -4 become -7 to -1.
    const Case cases[] = {
        {"linear zoom in", {0, 100}, AxisMode::linear, 100, 25, 2, {12.5, 62.5}},
        {"linear zoom out", {0, 100}, AxisMode::linear, 200, 100, 0.5, {-50, 150}},
        {"log zoom in", {1, 1000}, AxisMode::log, 300, 100, 2, {std::sqrt(10.0), 100}},
        {"log zoom out", {10, 1000}, AxisMode::log, 100, 50, 0.5, {1, 10000}},
        {"left of the plot counts as its edge", {0, 100}, AxisMode::linear, 100, -20, 2, {0, 50}},
        {"right of the plot counts as its edge", {0, 100}, AxisMode::linear, 100, 180, 2, {50, 100}},
        {"log axis from a zero minimum", {0, 100}, AxisMode::log, 100, 50, 2, {1e-7, 0.1}},
        {"log axis from a negative minimum", {-5, 100}, AxisMode::log, 100, 50, 2, {1e-7, 0.1}},
    };
    for (const auto& c : cases) {
        const auto zoomed = zoomAxisRange(c.range, c.mode, c.length, c.position, c.factor);
        ASSERT_TRUE(zoomed) << c.name;
        // The tolerance is relative for ends above 1 and a fixed 1e-9 below that, which for an
        // expected 1e-7 is still one percent.
        EXPECT_NEAR(zoomed->min, c.expected.min, 1e-9 * std::max(1.0, std::fabs(c.expected.min))) << c.name;
        EXPECT_NEAR(zoomed->max, c.expected.max, 1e-9 * std::max(1.0, std::fabs(c.expected.max))) << c.name;
        EXPECT_FALSE(std::isnan(zoomed->min) || std::isnan(zoomed->max)) << c.name;
        // The pointer is held to the plot just as the function holds it, so that both sides of the
        // comparison use the same spot.
        const double d = std::clamp(c.position, 0.0, c.length);
        // A log range starting at 0 or below has no finite coordinate in valueAt. The linear cases
        // start at 0 too, so their expected ends alone check them.
        if (c.range.min > 0) {
            EXPECT_NEAR(valueAt(*zoomed, c.mode, c.length, d), valueAt(c.range, c.mode, c.length, d), 1e-9) << c.name;
        }
    }
}

TEST(ZoomAxisRange, RefusesWhatLeavesTheAxisLimitsOrChangesNothing)
{
    struct Case {
        const char* name;
        AxisRange range;
        AxisMode mode;
        double factor;
    };
    // Each case is meant to break one rule. For example, 1e10 to 1e14 zoomed out by 0.1 goes from
    // 4 decades to 40 around exponent 12, so to -8 and 32: the low end is still above the floor of
    // -10 and only the ceiling is passed.
    const Case cases[] = {
        {"factor exactly 1", {1, 1000}, AxisMode::log, 1.0},
        {"factor 0", {1, 1000}, AxisMode::log, 0.0},
        {"negative factor", {0, 10}, AxisMode::linear, -2.0},
        {"NaN factor", {0, 10}, AxisMode::linear, axisNan},
        {"infinite factor", {0, 10}, AxisMode::linear, axisInf},
        {"log zoom out below 1e-10", {1e-9, 1}, AxisMode::log, 0.1},
        {"log zoom out above the ceiling", {1e10, 1e14}, AxisMode::log, 0.1},
        {"linear zoom out past the limit", {-1e14, 1e14}, AxisMode::linear, 0.01},
        {"zoom in below the least span", {1, 1.001}, AxisMode::linear, 1e12},
        {"log zoom in below the least span", {10, 100}, AxisMode::log, 1e12},
        {"non-finite range", {0, axisInf}, AxisMode::linear, 2.0},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(zoomAxisRange(c.range, c.mode, 100, 50, c.factor)) << c.name;
    // With a length of 0 the pointer's share of the axis would be 0 / 0, so the zoom has to be
    // refused before dividing.
    EXPECT_FALSE(zoomAxisRange({0, 10}, AxisMode::linear, 0, 0, 2.0)) << "no plot yet";
}

TEST(ZoomAxisRange, ComputesFromTheStartRangeSoStepsDoNotCompound)
{
    const AxisRange start{0, 100};
    const auto first = zoomAxisRange(start, AxisMode::linear, 100, 50, 2.0);
    // The same start range goes in again. Zooming the first result instead would give 37.5 to
    // 62.5, so a caller has to keep the start range while the factor changes.
    const auto again = zoomAxisRange(start, AxisMode::linear, 100, 50, 2.0);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->min, again->min);
    EXPECT_EQ(first->max, again->max);
    EXPECT_EQ(first->min, 25.0);
    EXPECT_EQ(first->max, 75.0);
}

TEST(PanAxisRange, MovesTheShownRangeWithThePointerKeepingItsSpan)
{
    struct Case {
        const char* name;
        AxisSettings axis;
        double length;
        // In pixels, and the content follows the pointer: a positive delta lowers the range. Ten
        // pixels of 100 on an axis from 0 to 10 move it by 1, to -1 and 9.
        double delta;
        std::optional<AxisRange> expected;
    };
    // A log pan shifts exponents and stops at 1e-10 or 1e15 without losing its span: 1e-9 to 1e-6
    // asked to move 30 decades moves one and keeps its three. With a minimum of 0 the axis runs
    // from exponent -10 to 2, so over 120 pixels a delta of -10 raises both ends by one decade. A
    // pan that would change nothing gives an empty result.
    const Case cases[] = {
        {"automatic axis from its shown range", {0, 10, AxisMode::linear, true}, 100, 10, AxisRange{-1, 9}},
        {"linear", {0, 10, AxisMode::linear, false}, 100, 10, AxisRange{-1, 9}},
        {"linear the other way", {0, 10, AxisMode::linear, false}, 200, -40, AxisRange{2, 12}},
        {"log", {1, 1000, AxisMode::log, false}, 300, 100, AxisRange{0.1, 100}},
        {"log stops at 1e-10", {1e-9, 1e-6, AxisMode::log, false}, 100, 1000, AxisRange{1e-10, 1e-7}},
        {"log stops at the ceiling", {1e12, 1e14, AxisMode::log, false}, 100, -1000, AxisRange{1e13, 1e15}},
        {"already at the floor", {1e-10, 1e-7, AxisMode::log, false}, 100, 50, std::nullopt},
        {"no movement", {0, 10, AxisMode::linear, false}, 100, 0, std::nullopt},
        {"no plot yet", {0, 10, AxisMode::linear, false}, 0, 10, std::nullopt},
        {"log axis with a zero minimum", {0, 100, AxisMode::log, false}, 120, -10, AxisRange{1e-9, 1e3}},
        // A stored minimum of 0 or below shows as the floor: a pan against it still gives the range shown.
        {"log zero minimum against the floor", {0, 100, AxisMode::log, false}, 120, 10, AxisRange{1e-10, 100}},
        {"log negative minimum against the floor", {-5, 100, AxisMode::log, false}, 120, 10, AxisRange{1e-10, 100}},
        {"log axis stored beyond both limits", {-1, 1e20, AxisMode::log, false}, 100, 10, AxisRange{1e-10, 1e15}},
    };
    for (const auto& c : cases) {
        const auto moved = panAxisRange(c.axis, c.length, c.delta);
        // An ASSERT, because the expected range is read below and must exist whenever a moved one
        // does.
        ASSERT_EQ(moved.has_value(), c.expected.has_value()) << c.name;
        if (!moved)
            continue;
        // Relative to the expected value, since a fixed 1e-9 could not tell 1e-10 from 1e-9.
        EXPECT_NEAR(moved->min, c.expected->min, 1e-9 * std::fabs(c.expected->min) + 1e-300) << c.name;
        EXPECT_NEAR(moved->max, c.expected->max, 1e-9 * std::fabs(c.expected->max)) << c.name;
    }
}

TEST(FollowAxisQuantity, AManualRangeHoldsForTheQuantityItWasChosenForOnly)
{
    // The scale is part of the quantity, so a change from log to linear counts as a new one. An
    // empty label stays empty, without the scale's name, because empty stands for a quantity not
    // known yet.
    EXPECT_EQ(axisQuantity("Fourier Spectrum Amplitude (g)", AxisMode::log), "Fourier Spectrum Amplitude (g), log");
    EXPECT_EQ(axisQuantity("", AxisMode::linear), "");
    const std::string g = "Fourier Spectrum Amplitude (g), log";
    struct Case {
        const char* name;
        std::string before;
        bool manual;
        std::string shown;
        bool changed;
        bool manualAfter;
        std::string quantityAfter;
    };
    // Two empty texts behave differently. An empty shown quantity changes nothing, while an empty
    // stored one takes over the shown quantity and still keeps the manual range. Only a change
    // between two known quantities ends a manual range. The changed flag is also true when a
    // quantity is merely learnt.
    const Case cases[] = {
        {"the same quantity keeps the zoom", g, true, g, false, true, g},
        {"an integral: mm/s", g, true, "Fourier Spectrum Amplitude (mm/s), log", true, false,
         "Fourier Spectrum Amplitude (mm/s), log"},
        {"another spectrum unit, same unit text", g, true, "Fourier Spectrum RMS (g), log", true, false,
         "Fourier Spectrum RMS (g), log"},
        {"linear instead of log", g, true, "Fourier Spectrum Amplitude (g), linear", true, false,
         "Fourier Spectrum Amplitude (g), linear"},
        {"not known yet: nothing changes", g, true, "", false, true, g},
        {"stored without a quantity: learns it, keeps the zoom", "", true, g, true, true, g},
        {"an automatic axis learns it", g, false, "Fourier Spectrum PSD (g^2/Hz)", true, false,
         "Fourier Spectrum PSD (g^2/Hz)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth field is autoScale, the opposite of manual, hence the negation here and in
        // the check below.
        AxisSettings axis{0.013, 2.0, AxisMode::log, !c.manual, c.before};
        EXPECT_EQ(followAxisQuantity(axis, c.shown), c.changed);
        EXPECT_EQ(axis.autoScale, !c.manualAfter);
        EXPECT_EQ(axis.quantity, c.quantityAfter);
        EXPECT_EQ(axis.min, 0.013); // the range follows the data at the chart's next commit
        EXPECT_EQ(axis.max, 2.0);
    }
}

TEST(IsWithinFifthOf, ComparesAnAxisScaleWithTheOverallScale)
{
    EXPECT_TRUE(isWithinFifthOf(1.0, 1.19));
    // The margin is a share of the first argument: 0.21 is more than a fifth of 1.0, though it
    // would be less than a fifth of 1.21.
    EXPECT_FALSE(isWithinFifthOf(1.0, 1.21));
    EXPECT_TRUE(isWithinFifthOf(2.0, 1.7));
    EXPECT_FALSE(isWithinFifthOf(2.0, 1.5));
    // A scale of 0 is near nothing, not even another 0.
    EXPECT_FALSE(isWithinFifthOf(0.0, 0.0));
}

TEST(AxisEditorBounds, MinAndMaxRules)
{
    enum class Row { min, max };
    struct Case {
        const char* name;
        AxisSettings start;
        Row row;
        double typed;
        double min;
        double max;
    };
    const AxisSettings linear{0, 10, AxisMode::linear, false};
    const AxisSettings log{1, 1000, AxisMode::log, false};
    // A typed end equal to the other one is moved away from it, by 1 on a linear axis and by a
    // decade on a log axis; one beyond the other swaps with it. The log floor is applied first: a
    // maximum of -4 becomes 1e-10, lies below the minimum of 1 and swaps. A minimum raised to a
    // maximum of 1e-10 is then equal to it and moves down to 1e-11, so a minimum can end below the
    // floor.
    const Case cases[] = {
        {"linear min on max moves one below", linear, Row::min, 10, 9, 10},
        {"linear min above max swaps", linear, Row::min, 20, 10, 20},
        {"linear max on min moves one above", linear, Row::max, 0, 0, 1},
        {"linear max below min swaps", linear, Row::max, -5, -5, 0},
        {"linear plain min", linear, Row::min, -3, -3, 10},
        {"log min raised to 1e-10", log, Row::min, 0, 1e-10, 1000},
        {"log min on max moves a decade below", log, Row::min, 1000, 100, 1000},
        {"log max on min moves a decade above", log, Row::max, 1, 1, 10},
        {"log max below min swaps", log, Row::max, 0.5, 0.5, 1},
        {"log max below the floor", log, Row::max, -4, 1e-10, 1},
        {"log min at a floor maximum ends below the floor",
         {1e-12, 1e-10, AxisMode::log, false},
         Row::min,
         1e-12,
         1e-11,
         1e-10},
        {"linear keeps a negative typed min", {0, 10, AxisMode::linear, false}, Row::min, -1e-12, -1e-12, 10},
    };
    for (const auto& c : cases) {
        // The setters change the settings in place, and several cases share the same start, so
        // each takes a copy.
        AxisSettings settings = c.start;
        if (c.row == Row::min)
            setAxisMin(settings, c.typed);
        else
            setAxisMax(settings, c.typed);
        // EXPECT_DOUBLE_EQ compares within a few units in the last place, so it still tells 1e-11
        // from 1e-10.
        EXPECT_DOUBLE_EQ(settings.min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(settings.max, c.max) << c.name;
        EXPECT_EQ(settings.mode, c.start.mode) << c.name;
    }
}

TEST(DrawnAxisRange, TheRangeThePlotUsesInItsCoordinatesAndInValues)
{
    struct Case {
        const char* name;
        AxisSettings axis;
        AxisRange coordinates;
        AxisRange values;
    };
    // The plot must get an ascending, finite range with some width. Ends below the log floor are
    // raised to exponent -10; if both land there, the range opens by a half each way, to -10.5 and
    // -9.5. A linear 5 to 5 opens in the same way to 4.5 and 5.5, reversed ends are sorted, and a
    // NaN end gives 0 to 1.
    const Case cases[] = {
        {"log", {1.0, 1000.0, AxisMode::log, false}, {0.0, 3.0}, {1.0, 1000.0}},
        {"log below its floor", {8.2e-24, 1.0, AxisMode::log, false}, {-10.0, 0.0}, {1e-10, 1.0}},
        {"log of nothing above 0", {-5.0, 0.0, AxisMode::log, false}, {-10.5, -9.5}, {pow10(-10.5), pow10(-9.5)}},
        {"linear", {-2.0, 3.0, AxisMode::linear, false}, {-2.0, 3.0}, {-2.0, 3.0}},
        {"linear reversed", {3.0, -2.0, AxisMode::linear, false}, {-2.0, 3.0}, {-2.0, 3.0}},
        {"linear of no width", {5.0, 5.0, AxisMode::linear, false}, {4.5, 5.5}, {4.5, 5.5}},
        {"not finite", {axisNan, 1.0, AxisMode::linear, false}, {0.0, 1.0}, {0.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange coordinates = drawnAxisRange(c.axis);
        EXPECT_DOUBLE_EQ(coordinates.min, c.coordinates.min);
        EXPECT_DOUBLE_EQ(coordinates.max, c.coordinates.max);
        const AxisRange values = drawnAxisValues(c.axis);
        EXPECT_DOUBLE_EQ(values.min, c.values.min);
        EXPECT_DOUBLE_EQ(values.max, c.values.max);
    }
}

TEST(SpectrumValueRange, MarginsOfAFifth)
{
    struct Case {
        const char* name;
        ChartBounds bounds;
        AxisMode mode;
        AxisRange expected;
    };
    // A log range of no width grows by a tenth of a decade on each side, which in values is a
    // division and a multiplication by 10^0.1.
    const double tenth = std::pow(10.0, 0.1);
    // The last two bounds are the values that count; the first two stay 0 and 1. The margin is a
    // fifth of the span: 0 to 10 gets 2 on each side, and the five decades from 1 to 1e5 get one
    // decade. A flat linear range gets 0.1 instead. On a log axis, a minimum that is not above 0
    // gives the fixed range 1e-7 to 1, even with a maximum of 10.
    const Case cases[] = {
        {"linear", {0, 1, 0, 10}, AxisMode::linear, {-2, 12}},
        {"linear flat", {0, 1, 5, 5}, AxisMode::linear, {4.9, 5.1}},
        {"linear without values", {0, 1, axisNan, axisNan}, AxisMode::linear, {-0.1, 0.1}},
        {"log five decades", {0, 1, 1, 1e5}, AxisMode::log, {0.1, 1e6}},
        {"log flat", {0, 1, 2, 2}, AxisMode::log, {2 / tenth, 2 * tenth}},
        {"log without a value above 0", {0, 1, axisNan, axisNan}, AxisMode::log, {1e-7, 1}},
        {"log with a zero minimum", {0, 1, 0, 10}, AxisMode::log, {1e-7, 1}},
    };
    for (const auto& c : cases) {
        const auto range = spectrumValueRange(c.bounds, c.mode);
        EXPECT_NEAR(range.min, c.expected.min, 1e-9 * std::max(1.0, std::fabs(c.expected.min))) << c.name;
        EXPECT_NEAR(range.max, c.expected.max, 1e-9 * std::max(1.0, std::fabs(c.expected.max))) << c.name;
    }
}

TEST(TimeRanges, PaddedValuesAndGridStep)
{
    // The span is 0.8 and a fifth of it, 0.16, is added at each end.
    const auto two = paddedTimeRange(-0.5, 0.3);
    EXPECT_DOUBLE_EQ(two.min, -0.66);
    EXPECT_DOUBLE_EQ(two.max, 0.46);
    const auto flat = paddedTimeRange(0, 0);
    EXPECT_DOUBLE_EQ(flat.min, -0.1);
    EXPECT_DOUBLE_EQ(flat.max, 0.1);
    const auto none = paddedTimeRange(-1, 1);
    EXPECT_DOUBLE_EQ(none.min, -1.4);
    EXPECT_DOUBLE_EQ(none.max, 1.4);

    // The step starts at 0.25 and doubles until few enough steps cover the length: a length of 2
    // would take 8 steps of 0.25, so it gets 4 of 0.5, and 10 goes on to 2.0, which gives 5. A
    // length of 0 keeps the first step.
    EXPECT_EQ(timeStep(1.0), 0.25);
    EXPECT_EQ(timeStep(2.0), 0.5);
    EXPECT_EQ(timeStep(10.0), 2.0);
    EXPECT_EQ(timeStep(0.0), 0.25);
    EXPECT_FALSE(timeStep(axisInf)); // would double for ever
    EXPECT_FALSE(timeStep(axisNan));
}

TEST(BandLevelRange, TenDecibelsBeyondTheLevelsOfAllResults)
{
    const auto db = [](double v) { return 10.0 * std::log10(v); };
    // One conversion for each result, matched by position.
    const std::vector<std::function<double(double)>> levels{db, db};
    // The smallest value, 1e-6, is -60 dB and the largest, 1e-2, is -20 dB, found across both
    // results; ten more each way gives -70 and -10.
    EXPECT_EQ(bandLevelRange({{1e-6, 1e-4}, {1e-3, 1e-2}}, levels).min, -70.0);
    EXPECT_EQ(bandLevelRange({{1e-6, 1e-4}, {1e-3, 1e-2}}, levels).max, -10.0);
    // All values above 1: the bottom comes from 1.
    EXPECT_EQ(bandLevelRange({{10, 1000}}, levels).min, -10.0);
    EXPECT_EQ(bandLevelRange({{10, 1000}}, levels).max, 40.0);
    // A value of 0 is ignored.
    EXPECT_EQ(bandLevelRange({{0, 1e-3}}, levels).min, -40.0);
    // With nothing above 0 the range still has a finite top, here ten above the level of 1e-7.
    EXPECT_EQ(bandLevelRange({{0.0}}, levels).max, -60.0);
    EXPECT_EQ(bandLevelRange({}, levels).min, 1.0);
    // An empty first result gives the fixed range of 80 to 100, even though the second one has
    // values.
    EXPECT_EQ(bandLevelRange({{}, {1e-3}}, levels).min, 80.0);
    EXPECT_EQ(bandLevelRange({{}, {1e-3}}, levels).max, 100.0);
    // A level the conversion cannot give leaves the range to the others.
    const std::vector<std::function<double(double)>> broken{[](double) { return axisNan; }, db};
    EXPECT_EQ(bandLevelRange({{1e-3}, {1e-2}}, broken).min, -30.0);
}

TEST(BandLevelRange, ReachesAtMostAHundredAndTwentyDecibelsBelowItsTop)
{
    // Sound pressure levels re 20 uPa: a 94 dB band beside bands that hold almost nothing.
    const auto spl = [](double p) { return 20.0 * std::log10(p / 2e-5); };
    const std::vector<std::function<double(double)>> levels{spl, spl};
    const AxisRange tone = bandLevelRange({{1e-12, 1e-9, 1.0}}, levels);
    // 1.0 is 20 * log10(1 / 2e-5) = 93.98 dB. Ten more is 103.98, and the ends go outwards to
    // whole decibels, so the top is 104. The bottom is then held at 104 - 120 = -16, although
    // 1e-12 lies far below that.
    EXPECT_EQ(tone.max, 104.0);
    EXPECT_EQ(tone.min, -16.0);
    // The second result's top raises the bottom with it.
    const AxisRange two = bandLevelRange({{1e-12, 1.0}, {1e-9, 10.0}}, levels);
    EXPECT_EQ(two.max, 124.0);
    EXPECT_EQ(two.min, 4.0);
    // A range already narrower keeps its bottom.
    EXPECT_EQ(bandLevelRange({{0.01, 1.0}}, levels).min, 43.0);
}

// Turns the ticks, which come as exponents, back into values and writes them as labels, so the
// cases below can be read as an axis shows them.
std::vector<std::string> logTickTexts(double lo, double hi)
{
    std::vector<std::string> texts;
    for (const double e : logAxisTicks(lo, hi))
        texts.push_back(formatNumber(pow10(e)));
    return texts;
}

TEST(LogAxisTicks, DecadesThenTwoAndFiveThenEveryMultipleSoThatThreeLabelsRemain)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        double lo;
        double hi;
        Texts expected;
    };
    const double l = std::log10(2.0);
    // Ticks lie strictly inside the range and get finer until at least three remain. From exponent
    // 1 to 4 only 100 and 1K lie inside, so the twos and fives join in. From 151 to 152.5 steps of
    // 0.5 would leave just 151.5 and 152, so the step becomes 0.2. The 1e-9 in the decade boundary
    // case puts 700 and 3000 just inside, where they count.
    const Case cases[] = {
        {"default spectrum, 1 Hz to 24 kHz", 0.0, std::log10(24000.0), {"10", "100", "1K", "10K"}},
        {"values 1e-7 to 1", -7.0, 0.0, {"1u", "10u", "100u", "1m", "10m", "0.1"}},
        {"two decades or more: decades only", 0.9, 3.1, {"10", "100", "1K"}},
        {"three decades, two inside: also 2x and 5x", 1.0, 4.0, {"20", "50", "100", "200", "500", "1K", "2K", "5K"}},
        {"under two decades: also 2x and 5x", 1.5, 3.2, {"50", "100", "200", "500", "1K"}},
        {"inside one decade: every multiple", 2.0 + l, 2.95, {"300", "400", "500", "600", "700", "800"}},
        {"across a decade boundary", std::log10(700.0) - 1e-9, std::log10(3000.0) + 1e-9,
         {"700", "800", "900", "1K", "2K", "3K"}},
        {"inside one multiple's step: 5x of the decade below", std::log10(150.0), std::log10(180.0),
         {"155", "160", "165", "170", "175"}},
        {"narrower still: 2x", std::log10(151.0), std::log10(152.5),
         {"151.2", "151.4", "151.6", "151.8", "152", "152.2", "152.4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logTickTexts(c.lo, c.hi), c.expected) << c.name;
}

TEST(LogLabelsThatFit, ShortAxesDropTheLabelsThatWouldTouchAndKeepTheDecades)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        double lo;
        double hi;
        double length;      // pixels along the axis
        double labelHeight; // pixels
        Texts expected;
    };
    const double m = std::log10(1e-3);
    // Decades are placed first, then fives and twos, then the rest, each only where it clears the
    // labels already kept. On 130 pixels a decade takes about 162, so 4m lies less than 16 pixels
    // from 5m and gives way to it. In the last case a decade takes 5 pixels, and after 100n the
    // next label with room is four decades up, 1m.
    const Case cases[] = {
        // Every multiple 2m .. 9m on 130 pixels: 8m and 9m lie 8 pixels apart.
        {"a short window's value axis", m + std::log10(1.5), m + std::log10(9.5), 130.0, 15.0,
         {"2m", "3m", "5m", "7m", "9m"}},
        {"three times as tall keeps them all", m + std::log10(1.5), m + std::log10(9.5), 390.0, 15.0,
         {"2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m"}},
        {"the decade first, then the fives and twos that fit", -3.9, -2.1, 60.0, 15.0, {"200u", "1m", "5m"}},
        {"decades that touch each other thin out from the low end", -7.5, 0.5, 40.0, 15.0, {"100n", "1m"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticks = logAxisTicks(c.lo, c.hi);
        const std::vector<double> extents(ticks.size(), c.labelHeight);
        // The scale is in pixels per decade, since the ticks are exponents.
        const auto kept = logLabelsThatFit(ticks, extents, c.length / (c.hi - c.lo));
        // The result has one flag for each tick, in the same order, and the loop below indexes
        // both lists together.
        ASSERT_EQ(kept.size(), ticks.size());
        Texts texts;
        std::vector<double> positions;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (!kept[i])
                continue;
            texts.push_back(formatNumber(pow10(ticks[i])));
            // Worked out from the low end in pixels, so the gaps can be checked apart from the
            // expected texts.
            positions.push_back((ticks[i] - c.lo) * c.length / (c.hi - c.lo));
        }
        EXPECT_EQ(texts, c.expected);
        for (std::size_t i = 1; i < positions.size(); ++i)
            EXPECT_GE(positions[i] - positions[i - 1], c.labelHeight + logLabelGap);
    }
    // A label without text takes no room and is never kept; no scale, no labels.
    const std::vector<double> ticks{0.0, std::log10(2.0), 1.0};
    // The tick for 2 has an extent of 0 and is left out, though it would have 30 pixels of room on
    // its left.
    EXPECT_EQ(logLabelsThatFit(ticks, {15.0, 0.0, 15.0}, 100.0), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(logLabelsThatFit(ticks, {15.0, 15.0, 15.0}, 0.0), (std::vector<bool>{false, false, false}));
}

TEST(LogAxisTicks, NothingForAnEmptyOrNonFiniteRangeAndNoneAtTheEnds)
{
    EXPECT_TRUE(logAxisTicks(2.0, 2.0).empty());
    EXPECT_TRUE(logAxisTicks(3.0, 2.0).empty());
    EXPECT_TRUE(logAxisTicks(axisNan, 2.0).empty());
    // An infinite range may give ticks or none, but the call has to end and the list has to stay
    // short.
    EXPECT_TRUE(logAxisTicks(-axisInf, axisInf).size() <= 30u);
    // Both ends are whole decades, which would be ticks themselves if the ends were counted.
    for (const double e : logAxisTicks(1.0, 4.0)) {
        EXPECT_GT(e, 1.0);
        EXPECT_LT(e, 4.0);
    }
}

} // namespace
} // namespace sonvarex::ui
