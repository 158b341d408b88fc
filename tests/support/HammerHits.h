#pragma once
// Signals of a hammer test made in the test: the two-mode structure of the simulated shaker pair as exact
// second-order sections, and hammer hits on it.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace sonvarex::testing {

inline constexpr int hitRate = 48000;

// A second-order section of the bilinear transform, pre-warped at the mode: the accelerance of one mode of mass
// 1 kg, -w^2 / (wn^2 - w^2 + 2 j zeta wn w) = s^2 / (s^2 + 2 zeta wn s + wn^2).
struct ModeSection {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    ModeSection(double fn, double zeta)
    {
        const double wn = 2.0 * std::numbers::pi * fn;
        const double c = wn / std::tan(wn / (2.0 * hitRate)); // s = c (z - 1) / (z + 1)
        const double a0 = c * c + 2.0 * zeta * wn * c + wn * wn;
        b0 = c * c / a0;
        b1 = -2.0 * c * c / a0;
        b2 = c * c / a0;
        a1 = (2.0 * wn * wn - 2.0 * c * c) / a0;
        a2 = (c * c - 2.0 * zeta * wn * c + wn * wn) / a0;
    }
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    std::complex<double> response(double f) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / hitRate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

// Hammer hits on the two-mode structure: half-sine pulses of 0.5 ms every 2 s from 0.5 s, their peaks varying, the
// hits listed in doubled struck again 3 ms later at half the peak; the response with a little noise.
struct HitSignals {
    std::vector<double> force;
    std::vector<double> response;
    std::vector<std::int64_t> hits; // the first sample of each pulse
};

inline HitSignals hammerHits(double seconds, std::vector<int> doubled = {})
{
    HitSignals s;
    const auto count = static_cast<std::size_t>(seconds * hitRate);
    s.force.assign(count, 0.0);
    const std::size_t width = hitRate / 2000;
    const auto pulse = [&](std::size_t at, double peak) {
        for (std::size_t k = 0; k < width && at + k < count; ++k)
            s.force[at + k] += peak * std::sin(std::numbers::pi * (static_cast<double>(k) + 0.5) / width);
    };
    for (int hit = 0; 0.5 + 2.0 * hit < seconds; ++hit) {
        const auto at = static_cast<std::size_t>((0.5 + 2.0 * hit) * hitRate);
        const double peak = 200.0 * (1.0 + 0.15 * std::sin(1.7 * hit));
        pulse(at, peak);
        if (std::find(doubled.begin(), doubled.end(), hit) != doubled.end())
            pulse(at + 3 * hitRate / 1000, peak / 2.0);
        s.hits.push_back(static_cast<std::int64_t>(at));
    }
    std::vector<ModeSection> modes = {ModeSection(120.0, 0.02), ModeSection(470.0, 0.01)};
    std::mt19937 generator(21);
    std::normal_distribution<double> noise(0.0, 0.05);
    s.response.resize(count);
    for (std::size_t t = 0; t < count; ++t) {
        double y = noise(generator);
        for (ModeSection& m : modes)
            y += m.step(s.force[t]);
        s.response[t] = y;
    }
    return s;
}

} // namespace sonvarex::testing
