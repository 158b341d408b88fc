#pragma once
// Averaged spectra of long test signals, as a transfer function analyser takes them: Hann windows, 50 %
// overlap, one-sided densities per Hz; and the spectra's ratio of two transients. The FFT is the test's own, so
// that an estimate leans on nothing under test.

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace sonvarex::testing {

using Complex = std::complex<double>;

// In place, radix 2; the size must be a power of 2.
inline void fourierTransform(std::vector<Complex>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const Complex step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            Complex w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const Complex a = x[start + k];
                const Complex b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

struct AveragedSpectra {
    double rate = 0.0;
    std::size_t points = 0;
    std::vector<double> gxx;  // of x, per Hz
    std::vector<double> gyy;  // of y, per Hz
    std::vector<Complex> gxy; // conj(X) Y, per Hz

    double frequency(std::size_t line) const { return static_cast<double>(line) * rate / static_cast<double>(points); }
    std::size_t lineNear(double f) const { return static_cast<std::size_t>(std::lround(f * points / rate)); }
    // The transfer function from x to y that is unbiased by noise on y.
    Complex h1(std::size_t line) const { return gxy[line] / gxx[line]; }
};

// Of x and y (y may be x itself), from windows of `points` samples every points / 2.
inline AveragedSpectra averagedSpectra(const std::vector<double>& x, const std::vector<double>& y, double rate,
                                       std::size_t points = 8192)
{
    AveragedSpectra s;
    s.rate = rate;
    s.points = points;
    const std::size_t lines = points / 2 + 1;
    s.gxx.assign(lines, 0.0);
    s.gyy.assign(lines, 0.0);
    s.gxy.assign(lines, 0.0);
    std::vector<double> window(points);
    double windowPower = 0.0;
    for (std::size_t i = 0; i < points; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(points));
        windowPower += window[i] * window[i];
    }
    std::vector<Complex> fx(points), fy(points);
    std::size_t frames = 0;
    for (std::size_t start = 0; start + points <= x.size() && start + points <= y.size(); start += points / 2) {
        for (std::size_t i = 0; i < points; ++i) {
            fx[i] = window[i] * x[start + i];
            fy[i] = window[i] * y[start + i];
        }
        fourierTransform(fx);
        fourierTransform(fy);
        for (std::size_t k = 0; k < lines; ++k) {
            s.gxx[k] += std::norm(fx[k]);
            s.gyy[k] += std::norm(fy[k]);
            s.gxy[k] += std::conj(fx[k]) * fy[k];
        }
        ++frames;
    }
    // One-sided: twice the two-sided density (which lines 0 and points / 2 would not double; no test reads them).
    const double scale = 2.0 / (rate * windowPower * static_cast<double>(frames));
    for (std::size_t k = 0; k < lines; ++k) {
        s.gxx[k] *= scale;
        s.gyy[k] *= scale;
        s.gxy[k] *= scale;
    }
    return s;
}

struct LineRatio {
    double frequency = 0.0;
    Complex ratio;
};

// Y / X at the line nearest each frequency, of transients x and y (a power of 2 samples each) that rise from
// nothing and have fallen back to it within the run: unwindowed, the ratio is the system's own from x to y.
inline std::vector<LineRatio> transientRatios(const std::vector<double>& x, const std::vector<double>& y, double rate,
                                              const std::vector<double>& frequencies)
{
    std::vector<Complex> fx(x.begin(), x.end()), fy(y.begin(), y.end());
    fourierTransform(fx);
    fourierTransform(fy);
    const auto points = static_cast<double>(fx.size());
    std::vector<LineRatio> ratios;
    for (const double f : frequencies) {
        const auto line = static_cast<std::size_t>(std::lround(f * points / rate));
        ratios.push_back({static_cast<double>(line) * rate / points, fy[line] / fx[line]});
    }
    return ratios;
}

} // namespace sonvarex::testing
