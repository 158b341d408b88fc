#include "BandRateChange.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BandFir.h"

namespace quorvix {

namespace {

// Halving: flat to 0.1125 of the input rate (the highest band edge a lower level holds) and 100 dB down where an
// alias would land on a band.
constexpr double decimatorPassEdge = 0.1125;
constexpr double decimatorAttenuation = 100.0;
// Doubling: images land above the bands of the doubled level, whose own skirts take them further down.
constexpr double interpolatorAttenuation = 80.0;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

} // namespace

std::vector<double> halfBandTaps(double passEdge, double attenuation)
{
    const double transition = 2.0 * std::numbers::pi * (0.5 - 2.0 * passEdge);
    const double beta = 0.1102 * (attenuation - 8.7);
    // Kaiser's length estimate, rounded up to 2 * reach + 1 taps with an odd reach so the outer taps are non-zero.
    int reach = static_cast<int>(std::ceil((attenuation - 8.0) / (2.285 * transition) / 2.0));
    if (reach % 2 == 0)
        ++reach;
    std::vector<double> taps;
    double sum = 0.0;
    for (int k = 1; k <= reach; k += 2) {
        const double ratio = static_cast<double>(k) / reach;
        const double window = besselI0(beta * std::sqrt(1.0 - ratio * ratio)) / besselI0(beta);
        taps.push_back(std::sin(std::numbers::pi * k / 2.0) / (std::numbers::pi * k) * window);
        sum += 2.0 * taps.back();
    }
    for (double& t : taps)
        t *= 0.5 / sum;
    return taps;
}

BandDecimator::BandDecimator(int maxInput) : taps(halfBandTaps(decimatorPassEdge, decimatorAttenuation))
{
    reach = static_cast<int>(2 * taps.size() - 1);
    const int input = std::max(maxInput, 1);
    buffer.assign(static_cast<std::size_t>(2 * reach + input), 0.0);
    centres.assign(static_cast<std::size_t>(maxOutput(input)), 0.0);
    others.assign(static_cast<std::size_t>(maxOutput(input) + reach + 1), 0.0);
}

int BandDecimator::process(const double* input, int count, double* output)
{
    const int history = 2 * reach;
    std::copy(input, input + count, buffer.begin() + history);
    // Output i is centred on buffer[first + 2i]; its odd taps meet buffer[first + 2i +- k], k odd, which are
    // others[half + i + j] (k = 2j + 1) and others[half + i - j - 1].
    const int first = history + (evenNext ? 0 : 1) - reach;
    const int produced = (count - (evenNext ? 0 : 1) + 1) / 2;
    const int half = static_cast<int>(taps.size());
    for (int i = 0; i < produced; ++i)
        centres[static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(first + 2 * i)];
    for (int m = -half; m < produced + half - 1; ++m)
        others[static_cast<std::size_t>(m + half)] = buffer[static_cast<std::size_t>(first + 1 + 2 * m)];
    symmetricFir(output, produced, centres.data(), 0.5, others.data() + half, 1, 0, taps.data(), half);
    evenNext = ((count - (evenNext ? 0 : 1)) % 2 == 0);
    std::copy(buffer.begin() + count, buffer.begin() + count + history, buffer.begin());
    return produced;
}

BandInterpolator::BandInterpolator(double passEdge, int maxInput)
    : taps(halfBandTaps(passEdge, interpolatorAttenuation))
{
    for (double& t : taps)
        t *= 2.0;
    reach = static_cast<int>(2 * taps.size() - 1);
    buffer.assign(static_cast<std::size_t>(reach + std::max(maxInput, 1)), 0.0);
    between.assign(static_cast<std::size_t>(std::max(maxInput, 1)), 0.0);
}

void BandInterpolator::process(const double* input, int count, double* output)
{
    // Output 2n is the input half the filter span back; output 2n + 1 lies half a sample after it.
    const int half = static_cast<int>(taps.size());
    std::copy(input, input + count, buffer.begin() + reach);
    const double* before = buffer.data() + reach - half; // the input just before output 1
    symmetricFir(between.data(), count, before, 0.0, before, 0, 1, taps.data(), half);
    for (int n = 0; n < count; ++n) {
        output[2 * n] = before[n];
        output[2 * n + 1] = between[static_cast<std::size_t>(n)];
    }
    std::copy(buffer.begin() + count, buffer.begin() + count + reach, buffer.begin());
}

} // namespace quorvix
