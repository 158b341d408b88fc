#include "Windows.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <span>

namespace quorvix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double kaiserBeta = 3.0 * pi;

// w[i] = sum_k (-1)^k a_k cos(2 pi k i / n)
constexpr double rectangleTerms[] = {1.0};
constexpr double hannTerms[] = {0.5, 0.5};
constexpr double blackmanHarrisTerms[] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr double flatTopTerms[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};

std::span<const double> cosineTerms(Window window)
{
    switch (window) {
    case Window::rectangle:
        return rectangleTerms;
    case Window::hanning:
        return hannTerms;
    case Window::blackmanHarris:
        return blackmanHarrisTerms;
    case Window::flatTop:
        return flatTopTerms;
    case Window::kaiserBessel:
        break;
    }
    return {};
}

// Modified Bessel function of the first kind, order 0; the series converges fast for the arguments of 3 pi.
double besselI0(double x)
{
    const double q = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 100 && term > 1e-17 * sum; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

// sin(pi x) / sin(pi x / n): the transform of n ones at x lines, with its limit where both vanish.
double dirichlet(double x, int n)
{
    const double den = std::sin(pi * x / n);
    if (std::abs(den) < 1e-12)
        return n * std::cos(pi * x) / std::cos(pi * x / n);
    return std::sin(pi * x) / den;
}

// Exact transform magnitude of the sampled periodic cosine-sum window: each cosine shifts the Dirichlet kernel
// by k lines and turns its phase by pi k / n.
double cosineResponse(std::span<const double> terms, int n, double offset)
{
    std::complex<double> sum = terms[0] * dirichlet(offset, n);
    for (std::size_t k = 1; k < terms.size(); ++k) {
        const double kk = static_cast<double>(k);
        const std::complex<double> turn = std::polar(1.0, pi * kk / n);
        sum += 0.5 * terms[k] * (turn * dirichlet(offset - kk, n) + std::conj(turn) * dirichlet(offset + kk, n));
    }
    return std::abs(sum);
}

// The continuous Kaiser transform: the sampled window's edges are 1/I0(3 pi) high, so the difference from the
// sampled transform falls as 1/n^2 (1e-4 at 16 samples, 1e-7 at 512).
double kaiserResponse(double offset)
{
    const double s2 = kaiserBeta * kaiserBeta - (pi * offset) * (pi * offset);
    if (s2 > 0.0) {
        const double s = std::sqrt(s2);
        return std::sinh(s) / s;
    }
    const double s = std::sqrt(-s2);
    return s > 0.0 ? std::sin(s) / s : 1.0;
}

} // namespace

std::vector<float> windowSamples(Window window, int n)
{
    std::vector<float> w(static_cast<std::size_t>(n));
    if (window == Window::kaiserBessel) {
        const double norm = 1.0 / besselI0(kaiserBeta);
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * i / n - 1.0;
            w[static_cast<std::size_t>(i)] = static_cast<float>(besselI0(kaiserBeta * std::sqrt(1.0 - t * t)) * norm);
        }
        return w;
    }
    const std::span<const double> terms = cosineTerms(window);
    for (int i = 0; i < n; ++i) {
        double value = 0.0;
        double sign = 1.0;
        for (std::size_t k = 0; k < terms.size(); ++k) {
            value += sign * terms[k] * std::cos(2.0 * pi * static_cast<double>(k) * i / n);
            sign = -sign;
        }
        w[static_cast<std::size_t>(i)] = static_cast<float>(value);
    }
    return w;
}

double windowResponse(Window window, int n, double offset)
{
    if (window == Window::kaiserBessel)
        return kaiserResponse(offset) / kaiserResponse(0.0);
    const std::span<const double> terms = cosineTerms(window);
    return cosineResponse(terms, n, offset) / cosineResponse(terms, n, 0.0);
}

} // namespace quorvix
