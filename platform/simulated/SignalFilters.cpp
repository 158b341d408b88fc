#include "simulated/SignalFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonvarex {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int bandEdgeOrder = 4;

std::uint64_t splitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::complex<double> unitDelay(double frequency, int rate)
{
    return std::exp(std::complex<double>(0.0, -2.0 * pi * frequency / rate));
}

std::vector<quorvix::BiquadCoefficients> bandEdges(double low, double high, int rate)
{
    // Bilinear, prewarped so that each edge reads -3 dB exactly at its frequency.
    const double k = 2.0 * rate;
    const double wl = k * std::tan(pi * low / rate);
    const double wh = k * std::tan(pi * high / rate);
    std::vector<quorvix::BiquadCoefficients> sections;
    for (int i = 0; i < bandEdgeOrder / 2; ++i) {
        const double damping = 2.0 * std::sin(pi * (2 * i + 1) / (2.0 * bandEdgeOrder));
        sections.push_back(quorvix::bilinearSection(1.0, 0.0, 0.0, damping * wl, wl * wl, k));
        sections.push_back(quorvix::bilinearSection(0.0, 0.0, wh * wh, damping * wh, wh * wh, k));
    }
    return sections;
}

// The mean square of the sections' output for white noise of mean square 1: (2 / rate) times the integral of
// |H|^2 from 0 to rate / 2, by Simpson's rule in log frequency, which resolves the low edge as well as the high
// one. Below a thousandth of the low edge |H|^2 is under 1e-24 and left out.
double meanSquareGain(const std::vector<quorvix::BiquadCoefficients>& sections, double low, int rate)
{
    constexpr int intervals = 4096;
    const double from = std::log(low * 1e-3);
    const double to = std::log(0.5 * rate);
    const double step = (to - from) / intervals;
    double sum = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double f = std::exp(from + i * step);
        const auto z1 = unitDelay(f, rate);
        double power = f;
        for (const auto& c : sections)
            power *= std::norm(quorvix::sectionResponse(c, z1));
        sum += (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * power;
    }
    return 2.0 / rate * sum * step / 3.0;
}

} // namespace

std::int64_t framesOf(double seconds, int rate)
{
    return static_cast<std::int64_t>(std::llround(seconds * rate));
}

double whiteNoise(std::uint64_t& state, double scale)
{
    // The sum of four uniform 16-bit parts of one random word: near-Gaussian, unit variance, and cheap
    // enough for fast production.
    const std::uint64_t r = splitMix(state);
    const auto sum = static_cast<std::int64_t>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48));
    return scale * static_cast<double>(2 * sum - 4 * 65535) / 2.0;
}

BandNoise::BandNoise(double rms, std::uint64_t seed, double low, double high, int rate) : state(seed)
{
    rate = std::max(rate, 1);
    // The device file keeps the band inside every rate the device offers; this only keeps the prewarping finite.
    high = std::clamp(high, 1e-6 * rate, 0.49 * rate);
    low = std::max(low, 1e-7 * rate);
    const auto sections = bandEdges(low, high, rate);
    scale = rms / std::sqrt(meanSquareGain(sections, low, rate)) * std::sqrt(3.0) / 65536.0;
    edges = quorvix::BiquadCascade(sections);
}

HammerPulses::HammerPulses(const SignalComponent& hammer, int rate)
    : peak(hammer.peak), spread(hammer.spread), seed(hammer.seed), duration(hammer.duration),
      doubleEvery(hammer.doubleEvery), doubleAfter(hammer.doubleAfter), doublePeak(hammer.doublePeak),
      rate(std::max(rate, 1))
{
    // Onsets on whole frames, as a burst's, so that every hit starts alike; the pulses' own times stay exact.
    period = std::max<std::int64_t>(framesOf(hammer.period, this->rate), 1);
    delay = std::max<std::int64_t>(framesOf(hammer.delay, this->rate), 0);
}

double HammerPulses::hitPeak(std::int64_t hit) const
{
    // The hit-th word of the seed's sequence, reached at once rather than by running through the hits before.
    std::uint64_t state = seed + static_cast<std::uint64_t>(hit) * 0x9E3779B97F4A7C15ull;
    const double u = static_cast<double>(splitMix(state) >> 11) * 0x1p-52 - 1.0;
    return peak * (1.0 + spread * u);
}

double HammerPulses::at(std::int64_t frame) const
{
    if (frame < delay)
        return 0.0;
    const std::int64_t hit = (frame - delay) / period;
    const double since = static_cast<double>((frame - delay) % period) / rate;
    const bool first = since < duration;
    const bool second = doubleEvery > 0 && (hit + 1) % doubleEvery == 0 && since >= doubleAfter
                        && since < doubleAfter + duration;
    if (!first && !second)
        return 0.0;
    const double p = hitPeak(hit);
    double v = 0.0;
    if (first)
        v += p * std::sin(pi * since / duration);
    if (second)
        v += doublePeak * p * std::sin(pi * (since - doubleAfter) / duration);
    return v;
}

StructureFilter::StructureFilter(const std::vector<StructureMode>& structure, int rate) : rate(std::max(rate, 1))
{
    // Per mode, poles where the structure's are (z = e^(s T): a resonance neither moves nor broadens), the double
    // zero of s^2 at z = 1, and the gain that reads the formula exactly at wn. From 5 Hz to 2 kHz at 44.1 and
    // 48 kHz the modes of the shaker pair stay within 0.0005 dB and 0.002 degrees of the formula; a bilinear
    // section prewarped at wn warps the other mode's frequency axis and misses by 0.85 degrees near their
    // antiresonance.
    const double period = 1.0 / this->rate;
    for (const auto& mode : structure) {
        const double wn = 2.0 * pi * mode.frequency;
        const double radius = std::exp(-mode.damping * wn * period);
        const double wd = wn * std::sqrt(std::max(0.0, 1.0 - mode.damping * mode.damping));
        quorvix::BiquadCoefficients c;
        c.a1 = -2.0 * radius * std::cos(wd * period);
        c.a2 = radius * radius;
        c.b0 = 1.0;
        c.b1 = -2.0;
        c.b2 = 1.0;
        // |A| at wn is 1 / (2 zeta m).
        const double shape = std::abs(quorvix::sectionResponse(c, unitDelay(mode.frequency, this->rate)));
        const double gain = 1.0 / (2.0 * mode.damping * mode.mass * shape);
        c.b0 = gain;
        c.b1 = -2.0 * gain;
        c.b2 = gain;
        modes.emplace_back(c);
    }
}

std::complex<double> StructureFilter::response(double frequency) const
{
    const auto z1 = unitDelay(frequency, rate);
    std::complex<double> sum = 0.0;
    for (const auto& mode : modes)
        sum += quorvix::sectionResponse(mode.coefficients(), z1);
    return sum;
}

} // namespace sonvarex
