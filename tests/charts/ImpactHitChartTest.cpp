/*
 * Checks what ImpactHitChart draws from one synthetic hit against values worked out by hand:
 * signals and windows over milliseconds in the first test, magnitude and coherence over log
 * frequency in the second. The fixture gives the chart a source function that reads a pointer
 * member. A test sets that pointer and advances the manual scheduler by one refresh period before
 * it looks at the graphs. valueRange reduces a graph to its extremes, which are then compared with
 * the numbers the hit was built from.
 */
#include "charts/ImpactHitChart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

#include "engine/ManualScheduler.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::processEventsFor;

// A hit at 1 kHz over a frame of 200 ms: a half-sine of 4 ms from 20 ms (the trigger) peaking at 100, its force
// window open to 30 ms; the response a 50 Hz decay of amplitude 2 under an exponential window; its own |H| 0.1
// with coherence 0.8 from 0 to 500 Hz.
std::shared_ptr<ImpactHit> hitAt1kHz()
{
    auto hit = std::make_shared<ImpactHit>();
    hit->rate = 1000;
    hit->trigger = 20;
    hit->force.assign(200, 0.0);
    hit->forceWindow.assign(200, 0.0);
    hit->response.assign(200, 0.0);
    hit->responseWindow.assign(200, 0.0);
    // The samples sit at the middle of each quarter of the half-sine, so its crest falls between
    // two of them: 38.27, 92.39, 92.39, 38.27. The largest sample is therefore 92.39, not 100.
    for (int k = 0; k < 4; ++k)
        hit->force[static_cast<std::size_t>(20 + k)] = 100.0 * std::sin(std::numbers::pi * (k + 0.5) / 4.0);
    for (std::size_t i = 0; i < 200; ++i) {
        const double t = static_cast<double>(i) / 1000.0;
        hit->forceWindow[i] = i <= 30 ? 1.0 : 0.0;
        // The sine starts at phase 0 on the trigger; its largest sample comes 5 ms later, 2 *
        // exp(-0.1) = 1.81.
        hit->response[i] =
            i >= 20 ? 2.0 * std::exp(-(t - 0.02) / 0.05) * std::sin(2.0 * std::numbers::pi * 50.0 * (t - 0.02)) : 0.0;
        // Decays from the first sample, not from the trigger, so its own maximum is exactly 1 and
        // scaling it by a peak gives that peak.
        hit->responseWindow[i] = std::exp(-t / 0.04);
    }
    auto curve = std::make_shared<TransferCurve>();
    curve->unit = "(m/s^2)/N";
    for (int j = 0; j <= 100; ++j) {
        curve->frequency.push_back(5.0 * j);
        curve->h.push_back(std::polar(0.1, -0.5));
        curve->coherence.push_back(0.8);
    }
    hit->curve = curve;
    return hit;
}

// Lowest and highest value of a graph. An empty graph gives {INFINITY, -INFINITY}, and NaN points
// are skipped because the running extreme is the first argument of min and max.
std::pair<double, double> valueRange(const QCPGraph* graph)
{
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (const QCPGraphData& point : *graph->data()) {
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
    }
    return {lowest, highest};
}

class ImpactHitChartView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source reads the member at each call, so a test swaps the hit by assigning shown.
        // The chart is declared last and thus destroyed first, while scheduler and shown still
        // exist.
        chart.setSource([this] { return shown; });
        chart.resize(800, 400);
        chart.show();
        processEventsFor(5);
    }

    ManualScheduler scheduler;
    ImpactHitPtr shown;
    ImpactHitChart chart{scheduler, AppLocalizations::english()};
};

TEST_F(ImpactHitChartView, DrawsTheHitsSignalsInMillisecondsWithTheirWindowsAtTheirHeightAndTheTrigger)
{
    const auto hit = hitAt1kHz();
    shown = hit;
    chart.setUnits("N", "m/s^2");
    scheduler.advance(ImpactHitChart::refreshPeriod);
    ASSERT_EQ(chart.drawnHit(), hit);

    const double forcePeak = 100.0 * std::sin(std::numbers::pi * 1.5 / 4.0);
    for (const auto plot : {ImpactHitChart::forcePlot, ImpactHitChart::responsePlot}) {
        SCOPED_TRACE(plot);
        const QCPRange time = chart.plotRect(plot)->axis(QCPAxis::atBottom)->range();
        EXPECT_DOUBLE_EQ(time.lower, 0.0);
        EXPECT_DOUBLE_EQ(time.upper, 200.0) << "200 samples at 1 kHz";
        EXPECT_DOUBLE_EQ(chart.triggerLineTime(plot), 20.0);
    }
    const QCPGraph* force = chart.signalGraph(ImpactHitChart::forcePlot);
    EXPECT_NEAR(valueRange(force).second, forcePeak, 1e-9);
    const auto top = std::max_element(force->data()->begin(), force->data()->end(),
                                      [](const QCPGraphData& a, const QCPGraphData& b) { return a.value < b.value; });
    // Samples 21 and 22 are equal but for rounding, so either may be the maximum.
    EXPECT_GE(top->key, 21.0);
    EXPECT_LE(top->key, 22.0);
    // The force window at the force's peak up to 30 ms, closed after it.
    const QCPGraph* forceWindow = chart.windowGraph(ImpactHitChart::forcePlot);
    EXPECT_NEAR(valueRange(forceWindow).second, forcePeak, 1e-9);
    for (const QCPGraphData& point : *forceWindow->data()) {
        if (point.key > 31.0) {
            EXPECT_EQ(point.value, 0.0) << point.key;
        }
    }
    // The exponential window scaled to the response's own peak, not to the force's.
    const double responsePeak = std::max(std::abs(valueRange(chart.signalGraph(ImpactHitChart::responsePlot)).first),
                                         valueRange(chart.signalGraph(ImpactHitChart::responsePlot)).second);
    EXPECT_LT(responsePeak, 2.0);
    EXPECT_NEAR(valueRange(chart.windowGraph(ImpactHitChart::responsePlot)).second, responsePeak, 1e-9);
    EXPECT_NE(chart.captionText(ImpactHitChart::forcePlot).indexOf(QStringLiteral("Force (N)")), -1);
    EXPECT_NE(chart.captionText(ImpactHitChart::responsePlot).indexOf(QStringLiteral("Response (m/s^2)")), -1);

    // The source now returns null; the next refresh must empty the graphs rather than keep the
    // last hit.
    shown = nullptr;
    scheduler.advance(ImpactHitChart::refreshPeriod);
    EXPECT_EQ(chart.signalGraph(ImpactHitChart::forcePlot)->dataCount(), 0);
    EXPECT_EQ(chart.windowGraph(ImpactHitChart::responsePlot)->dataCount(), 0);
    EXPECT_TRUE(std::isnan(chart.triggerLineTime(ImpactHitChart::forcePlot))) << "no hit, no trigger line";
}

TEST_F(ImpactHitChartView, DrawsTheHitsOwnMagnitudeOnEitherScaleAndTheCoherenceOverLogFrequency)
{
    shown = hitAt1kHz();
    scheduler.advance(ImpactHitChart::refreshPeriod);
    const struct {
        TransferMagnitudeScale scale;
        // log10(0.1) = -1 and 20 * log10(0.1) = -20.
        double coordinate; // |H| = 0.1
    } cases[] = {{TransferMagnitudeScale::log, -1.0}, {TransferMagnitudeScale::decibel, -20.0}};
    for (const auto& c : cases) {
        // The scheduler does not advance after this, so the graph has to follow the scale within
        // the call.
        chart.setMagnitudeScale(c.scale);
        const QCPGraph* magnitude = chart.signalGraph(ImpactHitChart::magnitudePlot);
        ASSERT_GT(magnitude->dataCount(), 0);
        const auto [lowest, highest] = valueRange(magnitude);
        EXPECT_NEAR(lowest, c.coordinate, 1e-9);
        EXPECT_NEAR(highest, c.coordinate, 1e-9);
        const QCPRange shownRange = chart.plotRect(ImpactHitChart::magnitudePlot)->axis(QCPAxis::atLeft)->range();
        EXPECT_LT(shownRange.lower, c.coordinate);
        EXPECT_GT(shownRange.upper, c.coordinate);
    }
    // This test sets no units; the text matches the unit of the hit's curve.
    EXPECT_NE(chart.captionText(ImpactHitChart::magnitudePlot).indexOf(QStringLiteral("(m/s^2)/N")), -1);
    const QCPGraph* coherence = chart.signalGraph(ImpactHitChart::coherencePlot);
    EXPECT_NEAR(valueRange(coherence).first, 0.8, 1e-12);
    EXPECT_NEAR(valueRange(coherence).second, 0.8, 1e-12);
    // Frequencies on a log axis from the first line above 0 Hz to the last.
    const QCPRange frequencies = chart.plotRect(ImpactHitChart::coherencePlot)->axis(QCPAxis::atBottom)->range();
    EXPECT_NEAR(frequencies.lower, std::log10(5.0), 1e-9);
    EXPECT_NEAR(frequencies.upper, std::log10(500.0), 1e-9);
    // The curve starts at 0 Hz, which has no logarithm, so the first point drawn is the 5 Hz line.
    EXPECT_NEAR(coherence->data()->begin()->key, std::log10(5.0), 1e-9);
}

} // namespace
} // namespace sonvarex::ui
