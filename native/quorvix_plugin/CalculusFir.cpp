/*
 * Designs and runs symmetric or antisymmetric FIR filters stored as half their taps. One
 * least-squares fit serves both designs, each supplying its own cosine or sine basis and target
 * curve, and the taps go to the constructor, which sizes a work buffer for the history plus one
 * block. Processing appends the block to that history, writes the results over the input and keeps
 * the newest inputs for the next call, so blocks must arrive in order.
 */
#include "CalculusFir.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace quorvix {

namespace {

constexpr int halfLength = 16;
// Fitted up to here; the goals hold up to rate / 2.56 = 0.39 x rate, and the band above is left free.
constexpr double fitEdge = 0.40;

// Weighted least squares of sum c_k basis_k(w) against target(w) on (0, 2 pi fitEdge), relative error.
std::vector<double> fitRelative(int terms, const std::function<double(int, double)>& basis,
                                const std::function<double(double)>& target)
{
    const int points = 40 * terms;
    const auto n = static_cast<std::size_t>(terms);
    std::vector<long double> a(n * n, 0.0L);
    std::vector<long double> b(n, 0.0L);
    std::vector<double> row(n);
    for (int i = 0; i < points; ++i) {
        // Midpoints keep w off zero, where the differentiator's target is 0 and the trapezoid
        // target is 0 / 0; the weight 1 / t^2 needs a finite, non-zero t.
        const double w = 2.0 * std::numbers::pi * fitEdge * (i + 0.5) / points;
        const double t = target(w);
        const double weight = 1.0 / (t * t);
        for (std::size_t r = 0; r < n; ++r)
            row[r] = basis(static_cast<int>(r), w);
        for (std::size_t r = 0; r < n; ++r) {
            b[r] += weight * row[r] * t;
            for (std::size_t c = 0; c < n; ++c)
                a[r * n + c] += weight * row[r] * row[c];
        }
    }
    // The free band makes the system nearly singular; a trace-scaled ridge keeps the taps small.
    long double trace = 0.0L;
    for (std::size_t r = 0; r < n; ++r)
        trace += a[r * n + r];
    for (std::size_t r = 0; r < n; ++r)
        a[r * n + r] += 1e-9L * trace / static_cast<long double>(n);
    for (std::size_t c = 0; c < n; ++c) {
        // Partial pivoting: the largest remaining entry of the column becomes the divisor, and b
        // is swapped along with the rows so that each equation stays intact.
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c]))
                pivot = r;
        for (std::size_t k = 0; k < n; ++k)
            std::swap(a[c * n + k], a[pivot * n + k]);
        std::swap(b[c], b[pivot]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double f = a[r * n + c] / a[c * n + c];
            for (std::size_t k = c; k < n; ++k)
                a[r * n + k] -= f * a[c * n + k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    // Back substitution runs from the last row up because each unknown needs those after it;
    // testing before the decrement ends the unsigned loop after row 0.
    for (std::size_t r = n; r-- > 0;) {
        long double s = b[r];
        for (std::size_t k = r + 1; k < n; ++k)
            s -= a[r * n + k] * x[k];
        x[r] = static_cast<double>(s / a[r * n + r]);
    }
    return x;
}

} // namespace

CalculusFir::CalculusFir(std::vector<double> halfTaps, bool oddSymmetry, int maxBlock)
    : half(std::move(halfTaps)), odd(oddSymmetry)
{
    if (half.empty() || maxBlock < 0)
        throw std::invalid_argument("empty filter");
    work.assign(static_cast<std::size_t>(2 * delay() + maxBlock), 0.0);
}

CalculusFir CalculusFir::trapezoidCorrection(int maxBlock)
{
    // A(w) = c0 + 2 sum c_k cos(k w) against tan(w/2) / (w/2).
    const auto basis = [](int k, double w) { return k == 0 ? 1.0 : 2.0 * std::cos(k * w); };
    // The trapezoid rule falls short of an ideal integrator by this factor: at w = pi / 2 it is 1
    // / 0.785, about 1.27.
    const auto target = [](double w) { return std::tan(0.5 * w) / (0.5 * w); };
    return CalculusFir(fitRelative(halfLength + 1, basis, target), false, maxBlock);
}

CalculusFir CalculusFir::differentiator(int maxBlock)
{
    // A(w) = 2 sum g_k sin(k w) against w, k = 1..halfLength.
    const auto basis = [](int k, double w) { return 2.0 * std::sin((k + 1) * w); };
    const auto target = [](double w) { return w; };
    std::vector<double> taps = fitRelative(halfLength, basis, target);
    // The fit's first term is g_1, so a zero centre tap goes in front: taps[k] then belongs to lag
    // k, as process expects, and both designs reach 16 samples to each side.
    taps.insert(taps.begin(), 0.0);
    return CalculusFir(std::move(taps), true, maxBlock);
}

void CalculusFir::process(double* samples, int count)
{
    const std::size_t d = half.size() - 1;
    const auto n = static_cast<std::size_t>(count);
    if (2 * d + n > work.size())
        throw std::length_error("block longer than the filter was made for");
    if (n == 0)
        return;
    std::copy(samples, samples + n, work.begin() + static_cast<std::ptrdiff_t>(2 * d));
    // Output i is centred on work[i + d]: a delay of d samples. Four outputs at a time keep the taps'
    // sums independent of each other.
    const double* centre = work.data() + d;
    const double* taps = half.data();
    // With the minus sign each tap weighs a later sample minus an earlier one, which is the
    // antisymmetry the sine basis assumes.
    const double sign = odd ? -1.0 : 1.0;
    const double c0 = odd ? 0.0 : taps[0];
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double* x = centre + i;
        double y0 = c0 * x[0];
        double y1 = c0 * x[1];
        double y2 = c0 * x[2];
        double y3 = c0 * x[3];
        for (std::size_t k = 1; k <= d; ++k) {
            const double c = taps[k];
            const double* a = x + k;
            const double* b = x - k;
            y0 += c * (a[0] + sign * b[0]);
            y1 += c * (a[1] + sign * b[1]);
            y2 += c * (a[2] + sign * b[2]);
            y3 += c * (a[3] + sign * b[3]);
        }
        samples[i] = y0;
        samples[i + 1] = y1;
        samples[i + 2] = y2;
        samples[i + 3] = y3;
    }
    for (; i < n; ++i) {
        const double* x = centre + i;
        double y = c0 * x[0];
        for (std::size_t k = 1; k <= d; ++k)
            y += taps[k] * (x[k] + sign * x[-static_cast<std::ptrdiff_t>(k)]);
        samples[i] = y;
    }
    // The last 2 * d inputs become the next call's history. For n below 2 * d the ranges overlap,
    // which std::copy allows towards a lower position; the early return for n == 0 keeps source
    // and destination from coinciding.
    std::copy(work.begin() + static_cast<std::ptrdiff_t>(n), work.begin() + static_cast<std::ptrdiff_t>(n + 2 * d),
              work.begin());
}

} // namespace quorvix
