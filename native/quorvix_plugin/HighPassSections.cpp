#include "HighPassSections.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorvix {

namespace {

// (n2 s^2 + n1 s + n0) / (s^2 + d1 s + d0) through s = k (1 - z^-1) / (1 + z^-1).
BiquadCoefficients bilinear(double n2, double n1, double n0, double d1, double d0, double k)
{
    const double k2 = k * k;
    const double a0 = k2 + d1 * k + d0;
    BiquadCoefficients c;
    c.b0 = (n2 * k2 + n1 * k + n0) / a0;
    c.b1 = 2.0 * (n0 - n2 * k2) / a0;
    c.b2 = (n2 * k2 - n1 * k + n0) / a0;
    c.a1 = 2.0 * (d0 - k2) / a0;
    c.a2 = (k2 - d1 * k + d0) / a0;
    return c;
}

} // namespace

double highPassCorner(HighPass highPass)
{
    switch (highPass) {
    case HighPass::none:
        return 1.0;
    case HighPass::fiveDot3Hz:
        return 5.3;
    case HighPass::tenHz:
        return 10.0;
    case HighPass::twentyHz:
        return 20.0;
    case HighPass::fiftyHz:
        return 50.0;
    }
    return 1.0;
}

std::vector<BiquadCoefficients> highPassSections(double corner, double rate, int integrations)
{
    if (!(rate > 0.0) || !(corner > 0.0) || corner >= 0.25 * rate)
        throw std::invalid_argument("high-pass corner too close to the Nyquist frequency");
    if (integrations < 0 || integrations > 2)
        throw std::invalid_argument("at most two integrations");
    const double k = 2.0 * rate;
    const double wc = k * std::tan(std::numbers::pi * corner / rate);
    std::vector<BiquadCoefficients> sections;
    for (int i = 0; i < highPassOrder / 2; ++i) {
        const double damping = 2.0 * std::sin(std::numbers::pi * (2 * i + 1) / (2.0 * highPassOrder));
        // Each integration takes one s from a different section: the two stay alike in scale.
        const bool integrated = i < integrations;
        sections.push_back(integrated ? bilinear(0.0, 1.0, 0.0, damping * wc, wc * wc, k)
                                      : bilinear(1.0, 0.0, 0.0, damping * wc, wc * wc, k));
    }
    return sections;
}

} // namespace quorvix
