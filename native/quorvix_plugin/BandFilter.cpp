#include "BandFilter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace quorvix {

namespace {

using Complex = std::complex<double>;

// A section with two analog poles (a conjugate pair or two real ones), one zero at DC and one at Nyquist,
// scaled to 1 at w0.
BiquadCoefficients sectionFromPoles(Complex s1, Complex s2, double w0)
{
    const Complex z1 = (1.0 + s1) / (1.0 - s1);
    const Complex z2 = (1.0 + s2) / (1.0 - s2);
    BiquadCoefficients c;
    c.a1 = -(z1 + z2).real();
    c.a2 = (z1 * z2).real();
    const Complex e = std::exp(Complex(0.0, -w0));
    const Complex response = (1.0 - e * e) / (1.0 + c.a1 * e + c.a2 * e * e);
    const double gain = 1.0 / std::abs(response);
    c.b0 = gain;
    c.b1 = 0.0;
    c.b2 = -gain;
    return c;
}

} // namespace

std::array<BiquadCoefficients, 3> designBandPass(double lowerEdge, double upperEdge, double rate)
{
    // Analog prototype in the bilinear transform's own frequency scale tan(w / 2), so both edges land exactly.
    const double lower = std::tan(std::numbers::pi * lowerEdge / rate);
    const double upper = std::tan(std::numbers::pi * upperEdge / rate);
    const double centre2 = lower * upper;
    const double width = upper - lower;
    const double w0 = 2.0 * std::atan(std::sqrt(centre2));

    // Low-pass prototype poles of order 3: -1 and -1/2 +- j sqrt(3)/2; s -> (s^2 + centre2) / (width s) splits
    // each into a pair of band-pass poles.
    auto bandPoles = [&](Complex p) {
        const Complex root = std::sqrt(p * p * width * width - 4.0 * centre2);
        return std::array<Complex, 2>{(p * width + root) / 2.0, (p * width - root) / 2.0};
    };
    const auto fromReal = bandPoles(Complex(-1.0, 0.0));
    const auto fromPair = bandPoles(Complex(-0.5, std::sqrt(3.0) / 2.0));
    // The real prototype pole gives a conjugate pair, or two real poles for a wide band close to Nyquist.
    return {sectionFromPoles(fromReal[0], fromReal[1], w0),
            sectionFromPoles(fromPair[0], std::conj(fromPair[0]), w0),
            sectionFromPoles(fromPair[1], std::conj(fromPair[1]), w0)};
}

} // namespace quorvix
