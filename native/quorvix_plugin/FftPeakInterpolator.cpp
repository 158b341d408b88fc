#include "FftPeakInterpolator.h"

#include <algorithm>
#include <cmath>

#include "Windows.h"

namespace quorvix {

namespace {

// Linear interpolation over 512 steps of half a line stays within 1e-6 of a line and of the gain.
constexpr int steps = 512;

} // namespace

FftPeakInterpolator::FftPeakInterpolator(Window window, int n)
{
    ratios.resize(steps + 1);
    gains.resize(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double d = 0.5 * i / steps;
        gains[static_cast<std::size_t>(i)] = windowResponse(window, n, d);
        ratios[static_cast<std::size_t>(i)] = windowResponse(window, n, 1.0 - d) / gains[static_cast<std::size_t>(i)];
    }
    // The search below needs a strictly rising table; rounding could tie the last entries near 1.
    for (std::size_t i = 1; i < ratios.size(); ++i)
        ratios[i] = std::max(ratios[i], std::nextafter(ratios[i - 1], 2.0));
}

FftPeakInterpolator::Offset FftPeakInterpolator::locate(double ratio) const
{
    if (!(ratio > ratios.front()))
        return {0.0, gains.front()};
    if (ratio >= ratios.back())
        return {0.5, gains.back()};
    const auto above = std::upper_bound(ratios.begin(), ratios.end(), ratio);
    const auto i = static_cast<std::size_t>(above - ratios.begin()) - 1;
    const double t = (ratio - ratios[i]) / (ratios[i + 1] - ratios[i]);
    return {0.5 * (static_cast<double>(i) + t) / steps, gains[i] + t * (gains[i + 1] - gains[i])};
}

} // namespace quorvix
