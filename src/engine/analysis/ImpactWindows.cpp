#include "engine/analysis/ImpactWindows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonvarex {

std::vector<double> forceWindow(std::int64_t n, int rate, std::int64_t trigger, double width, double taper)
{
    std::vector<double> w(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0);
    if (n <= 0 || rate <= 0 || !(width >= 0.0))
        return w;
    const double end = static_cast<double>(trigger) + width * rate; // the first sample past the pulse's span
    const double span = std::max(0.0, end);
    const double fall = std::clamp(taper, 0.0, 1.0) * (end - static_cast<double>(std::max<std::int64_t>(trigger, 0)));
    const double flatEnd = span - fall;
    for (std::int64_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k);
        if (t < flatEnd)
            w[static_cast<std::size_t>(k)] = 1.0;
        else if (t < span)
            w[static_cast<std::size_t>(k)] = 0.5 * (1.0 + std::cos(std::numbers::pi * (t - flatEnd) / fall));
    }
    return w;
}

std::vector<double> exponentialWindow(std::int64_t n, double end)
{
    std::vector<double> w(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 1.0);
    if (n < 2 || !(end > 0.0))
        return w;
    const double rate = std::log(end) / static_cast<double>(n - 1);
    for (std::int64_t k = 0; k < n; ++k)
        w[static_cast<std::size_t>(k)] = std::exp(rate * static_cast<double>(k));
    return w;
}

double exponentialWindowTau(std::int64_t n, int rate, double end)
{
    return static_cast<double>(n - 1) / (static_cast<double>(rate) * std::log(1.0 / end));
}

double dampingWithoutWindow(double measured, double tau, double hz)
{
    return measured - 1.0 / (tau * 2.0 * std::numbers::pi * hz);
}

} // namespace sonvarex
