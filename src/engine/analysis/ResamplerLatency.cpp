#include "engine/analysis/ResamplerLatency.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/native/ResamplerContext.h"

namespace sonvarex {
namespace {

// The phase lag of a tone through the probe, in radians (wrapped to -pi..pi): y(t) ~ sin(2 pi f t - phase).
std::optional<double> phaseLag(std::string_view unit, CalculusType calculus, HighPassFilter highPass, int inputRate,
                               int outputRate, double frequency, int window)
{
    ResamplerContext probe;
    probe.createResampler(unit, calculus, highPass, inputRate, outputRate);
    if (!probe.hasContext())
        return std::nullopt;
    const double w = 2.0 * std::numbers::pi * frequency;
    // The filters settle within the first second of output; then enough for two fitting windows beyond
    // what the resampler holds back (about 1300 output samples at most).
    const double seconds = 2.0 + (1500.0 + 2.0 * window) / outputRate;
    std::vector<double> tone(static_cast<std::size_t>(std::ceil(inputRate * seconds)));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin(w * static_cast<double>(i) / inputRate);
    probe.feedResampler(tone);
    std::vector<double> out;
    for (const auto& block : probe.outputQueue())
        out.insert(out.end(), block.begin(), block.end());
    probe.releaseResampler();

    // The newest whole windows, clear of the settling.
    const auto settled = static_cast<std::size_t>(outputRate);
    const std::size_t usable = out.size() > settled ? out.size() - settled : 0;
    const std::size_t length = usable / static_cast<std::size_t>(window) * static_cast<std::size_t>(window);
    if (length == 0)
        return std::nullopt;
    const std::size_t first = out.size() - length;
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (std::size_t k = first; k < out.size(); ++k) {
        const double t = static_cast<double>(k) / outputRate;
        inPhase += out[k] * std::sin(w * t);
        quadrature += out[k] * std::cos(w * t);
    }
    if (inPhase == 0.0 && quadrature == 0.0)
        return std::nullopt;
    return std::atan2(-quadrature, inPhase);
}

} // namespace

double resamplerLatency(std::string_view unit, CalculusType calculus, HighPassFilter highPass, int inputRate,
                        int outputRate)
{
    if (inputRate <= 0 || outputRate <= 0)
        return 0.0;
    // Two tones 1/400 of the rate apart: both make whole periods in 400 output samples, and the phase
    // difference stays below pi for any delay under 200 samples.
    const double f1 = outputRate / 20.0;
    const double f2 = outputRate * 21.0 / 400.0;
    const auto p1 = phaseLag(unit, calculus, highPass, inputRate, outputRate, f1, 400);
    const auto p2 = phaseLag(unit, calculus, highPass, inputRate, outputRate, f2, 400);
    if (!p1 || !p2)
        return 0.0;
    double difference = *p2 - *p1;
    while (difference > std::numbers::pi)
        difference -= 2.0 * std::numbers::pi;
    while (difference < -std::numbers::pi)
        difference += 2.0 * std::numbers::pi;
    const double seconds = difference / (2.0 * std::numbers::pi * (f2 - f1));
    return seconds * outputRate;
}

std::vector<double> resamplerLatencies(const std::vector<std::optional<std::string>>& units, CalculusType calculus,
                                       HighPassFilter highPass, int inputRate, int outputRate)
{
    std::vector<double> latencies(units.size(), 0.0);
    for (std::size_t j = 0; j < units.size(); ++j) {
        if (!units[j])
            continue;
        bool shared = false;
        for (std::size_t k = 0; k < j && !shared; ++k) {
            if (units[k] && *units[k] == *units[j]) {
                latencies[j] = latencies[k];
                shared = true;
            }
        }
        if (!shared)
            latencies[j] = resamplerLatency(*units[j], calculus, highPass, inputRate, outputRate);
    }
    return latencies;
}

} // namespace sonvarex
