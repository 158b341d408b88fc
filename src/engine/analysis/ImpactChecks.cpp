#include "engine/analysis/ImpactChecks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sonvarex {

namespace {

// Samples at the full scale: 3 or more on an input mean it clipped.
constexpr int clippedSamples = 3;
// A response still above this share of its peak over the frame's last part rang past the window.
constexpr double ringingShare = 0.05;
constexpr double ringingTail = 0.05;

bool overloaded(std::span<const double> samples, double fullScale)
{
    if (!(fullScale > 0.0))
        return false;
    // The decoded full scale may fall a rounding short of the unit's value.
    const double at = fullScale * (1.0 - 1e-9);
    int count = 0;
    for (const double x : samples)
        if (std::abs(x) >= at && ++count >= clippedSamples)
            return true;
    return false;
}

double peakOf(std::span<const double> samples)
{
    double peak = 0.0;
    for (const double x : samples)
        peak = std::max(peak, std::abs(x));
    return peak;
}

} // namespace

std::vector<HitProblem> checkHit(std::span<const double> force, std::span<const double> response,
                                 const HitCheckSettings& settings)
{
    std::vector<HitProblem> problems;
    if (overloaded(force, settings.forceFullScale) || overloaded(response, settings.responseFullScale))
        problems.push_back(HitProblem::overload);

    // The first pulse: from the first sample above the threshold until the force falls back below it.
    const double threshold = std::abs(settings.threshold);
    std::size_t k = 0;
    while (k < force.size() && std::abs(force[k]) <= threshold)
        ++k;
    double firstPeak = 0.0;
    while (k < force.size() && std::abs(force[k]) > threshold)
        firstPeak = std::max(firstPeak, std::abs(force[k++]));
    // Its fall below the threshold goes on down to the level a second pulse must pass: a threshold above that
    // level would take the first pulse's own tail for a second hit.
    const double second = settings.doubleHitFraction * firstPeak;
    while (k < force.size() && std::abs(force[k]) > second)
        ++k;
    if (firstPeak > 0.0 && peakOf(force.subspan(k)) > second)
        problems.push_back(HitProblem::doubleHit);
    if (peakOf(force) < 2.0 * threshold)
        problems.push_back(HitProblem::weak);

    const double responsePeak = peakOf(response);
    const auto tail = static_cast<std::size_t>(std::ceil(ringingTail * static_cast<double>(response.size())));
    if (responsePeak > 0.0 && tail > 0 &&
        peakOf(response.subspan(response.size() - tail)) > ringingShare * responsePeak)
        problems.push_back(HitProblem::ringing);
    return problems;
}

} // namespace sonvarex
