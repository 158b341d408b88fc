// The impact test's windows from their formulas, and the damping the exponential window adds taken out again of
// a mode read through the library's spectra.
#include "engine/analysis/ImpactWindows.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/analysis/TransferFunction.h"
#include "engine/native/CrossSpectrumContext.h"

namespace sonvarex {
namespace {

TEST(ImpactWindows, TheForceWindowKeepsThePulseUpToItsWidthAfterTheTrigger)
{
    struct Case {
        const char* what;
        std::int64_t trigger;
        double width; // s, at 1000 Hz
        double taper;
        std::vector<double> expected; // the first 18 samples
    };
    // At 1000 Hz a width of 5 ms is 5 samples, so 10 + 5 = 15 is the first zero. The taper is a
    // share of the width and falls as half a cosine: 0.4 of 5 samples runs from 13 to 15, with 0.5
    // * (1 + cos(pi / 2)) = 0.5 at 14; a whole taper over 4 samples gives 0.5 * (1 + cos(pi / 4))
    // = 0.8536 at 11.
    const std::vector<Case> cases = {
        {"5 ms after sample 10", 10, 0.005, 0.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"a taper of 0.4 falls over the last 2 samples", 10, 0.005, 0.4,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 0, 0, 0}},
        {"a whole taper falls from the trigger", 10, 0.004, 1.0,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.853553390593, 0.5, 0.146446609407, 0, 0, 0, 0}},
        {"no width keeps what precedes the trigger", 3, 0.0, 0.0, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a width past the frame keeps it whole", 10, 1.0, 0.0, std::vector<double>(18, 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> w = forceWindow(18, 1000, c.trigger, c.width, c.taper);
        ASSERT_EQ(w.size(), c.expected.size());
        for (std::size_t k = 0; k < w.size(); ++k)
            EXPECT_NEAR(w[k], c.expected[k], 1e-12) << k;
    }
    // A frame of no samples gives an empty window even with a width set.
    EXPECT_TRUE(forceWindow(0, 1000, 0, 0.005, 0.0).empty());
}

TEST(ImpactWindows, TheExponentialWindowEndsAtItsEndValueWithItsTimeConstant)
{
    // 4097 samples span 4096 steps, exactly 2 s at 2048 Hz. The window falls by ln(100) = 4.605
    // time constants over them, so tau is 2 / 4.605 = 0.434 s.
    const std::int64_t n = 4097;
    const int rate = 2048;
    const double end = 0.01;
    const std::vector<double> w = exponentialWindow(n, end);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(n));
    EXPECT_DOUBLE_EQ(w.front(), 1.0);
    EXPECT_NEAR(w.back(), end, 1e-15);
    const double tau = exponentialWindowTau(n, rate, end);
    EXPECT_NEAR(tau, 4096.0 / (2048.0 * std::log(100.0)), 1e-15);
    for (std::int64_t k = 0; k < n; k += 511)
        EXPECT_NEAR(w[static_cast<std::size_t>(k)], std::exp(-static_cast<double>(k) / rate / tau), 1e-14) << k;
    // With one sample the first is also the last and n - 1 is zero; the start value 1 wins over
    // the end value.
    EXPECT_EQ(exponentialWindow(1, end), std::vector<double>{1.0});
}

// The impulse response of a mode of 1 % at 50 Hz, hit by a unit impulse at the frame's first sample, read through
// the exponential window: its half-power damping reads visibly high, and within 10 % of 1 % once the window's share
// is taken out.
TEST(ImpactWindows, TheExponentialWindowsDampingIsTakenOutOfAModesReading)
{
    const int rate = 8192;
    const std::int64_t n = 32768; // 4 s: lines 0.25 Hz apart
    const double fn = 50.0;
    const double zeta = 0.01;
    const double wn = 2.0 * std::numbers::pi * fn;
    const double wd = wn * std::sqrt(1.0 - zeta * zeta);
    std::vector<double> force(static_cast<std::size_t>(n), 0.0);
    // An impulse in sample 0 has a flat spectrum and the window is 1 there, so the force needs no
    // weighting of its own.
    force[0] = 1.0;
    std::vector<double> response(static_cast<std::size_t>(n));
    const double end = 0.01;
    const std::vector<double> window = exponentialWindow(n, end);
    for (std::int64_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / rate;
        response[static_cast<std::size_t>(k)] =
            std::exp(-zeta * wn * t) * std::sin(wd * t) * window[static_cast<std::size_t>(k)];
    }
    // The exponential window is already in the response, so both channels take a rectangle;
    // another tapering window would widen the peak and raise the damping read from it.
    CrossSpectrumContext context;
    ASSERT_TRUE(context.create(static_cast<int>(n), rate, WindowType::rectangle, WindowType::rectangle,
                               TransferAverageMode::None, 1));
    ASSERT_EQ(context.add(force, response), 1);
    CrossSpectra spectra;
    context.spectra(spectra);
    const std::vector<TransferPeak> peaks =
        transferPeaks(transferCurve(spectra, TransferEstimator::H1, TransferForm::measured, "N", "m"));
    ASSERT_FALSE(peaks.empty());
    ASSERT_TRUE(peaks.front().damping);
    EXPECT_NEAR(peaks.front().frequency, fn, 0.25);
    const double measured = *peaks.front().damping;
    // The decay rates add: zeta * wn = 3.14 and 1 / tau = 1.15 per second make 4.29, which over wn
    // = 314 reads as 1.37 %. The bound of 1.25 % keeps the correction below from passing on a
    // reading the window did not raise.
    EXPECT_GT(measured, 1.25 * zeta) << "the window adds 1 / (tau wn) = 0.37 %";
    const double corrected = dampingWithoutWindow(measured, exponentialWindowTau(n, rate, end), peaks.front().frequency);
    EXPECT_NEAR(corrected, zeta, 0.1 * zeta) << measured;
}

} // namespace
} // namespace sonvarex
