/*
 * Runs the second-order sections of several bands side by side over the same samples and tracks an
 * exponential mean square of each band's output. Adding a band files its coefficients into one
 * lane of a group and folds its gains into a single scale. Processing advances the lanes from the
 * shared last two inputs, and a reading multiplies the raw sum by that scale. Section state, sums
 * and inputs carry over, so consecutive blocks act as one signal.
 */
#include "BandFilterBank.h"

#include <cstring>

#include "CpuFeatures.h"

namespace quorvix {

namespace {

// The four lanes of a group, as one Quad or as two Pairs one after the other; `previous` holds x[-1] and x[-2].
template <class Vector, class Group>
[[gnu::always_inline]] inline void runGroup(Group& g, const double* x, int n, const double (&previous)[2],
                                            double decay)
{
    constexpr int width = static_cast<int>(sizeof(Vector) / sizeof(double));
    for (int first = 0; first < 4; first += width) {
        Vector a1[3], a2[3], w1[3], w2[3], sum;
        for (int s = 0; s < 3; ++s) {
            std::memcpy(&a1[s], g.a1[s] + first, sizeof(Vector));
            std::memcpy(&a2[s], g.a2[s] + first, sizeof(Vector));
            std::memcpy(&w1[s], g.w1[s] + first, sizeof(Vector));
            std::memcpy(&w2[s], g.w2[s] + first, sizeof(Vector));
        }
        std::memcpy(&sum, g.sum + first, sizeof(Vector));
        auto step = [&](double difference) __attribute__((always_inline)) {
            // difference - 0 is the difference itself in every lane: a broadcast, not an addition.
            Vector in = difference - Vector{};
            for (int s = 0; s < 3; ++s) {
                // w2 must still be w[-2] here and in the next line, which forms w - w[-2], the
                // input difference the following section works on.
                const Vector w = (in - a2[s] * w2[s]) - a1[s] * w1[s];
                in = w - w2[s];
                w2[s] = w1[s];
                w1[s] = w;
            }
            Vector square = w1[2] * w1[2];
            QUORVIX_OPAQUE(square);
            sum = decay * sum + square;
        };
        // The first two samples reach back into the previous call: x[0] pairs with x[-2] in
        // previous[1], x[1] with x[-1] in previous[0].
        for (int i = 0; i < n && i < 2; ++i)
            step(x[i] - previous[1 - i]);
        for (int i = 2; i < n; ++i)
            step(x[i] - x[i - 2]);
        for (int s = 0; s < 3; ++s) {
            const Vector u = w1[s], v = w2[s];
            std::memcpy(g.w1[s] + first, &u, sizeof(Vector));
            std::memcpy(g.w2[s] + first, &v, sizeof(Vector));
        }
        const Vector total = sum;
        std::memcpy(g.sum + first, &total, sizeof(Vector));
    }
}

template <class Groups>
QUORVIX_AVX2_FMA void runQuads(Groups& groups, const double* x, int n, const double (&previous)[2], double decay)
{
    for (auto& g : groups)
        runGroup<Quad>(g, x, n, previous, decay);
}

template <class Groups>
void runPairs(Groups& groups, const double* x, int n, const double (&previous)[2], double decay)
{
    for (auto& g : groups)
        runGroup<Pair>(g, x, n, previous, decay);
}

} // namespace

void BandFilterBank::addBand(const std::array<BiquadCoefficients, 3>& sections)
{
    // Band 5 goes to lane 1 of the second group; meanSquare splits the index the same way.
    const int lane = count % lanes;
    if (lane == 0)
        groups.emplace_back();
    Group& g = groups.back();
    double gain = 1.0;
    for (int s = 0; s < 3; ++s) {
        gain *= sections[static_cast<std::size_t>(s)].b0;
        g.a1[s][lane] = sections[static_cast<std::size_t>(s)].a1;
        g.a2[s][lane] = sections[static_cast<std::size_t>(s)].a2;
    }
    // With a steady w^2 of 4 and alpha 0.01 the sum settles at 400, and this scale turns it into 4
    // * gain^2.
    g.scale[lane] = alpha * gain * gain;
    ++count;
}

void BandFilterBank::process(const double* samples, int n)
{
    if (n <= 0)
        return;
    const double decay = 1.0 - alpha;
    if (hasAvx2Fma())
        runQuads(groups, samples, n, previous, decay);
    else
        runPairs(groups, samples, n, previous, decay);
    // Oldest first: after a one-sample block the former x[-1] becomes x[-2], so it must be moved
    // before it is overwritten.
    previous[1] = n >= 2 ? samples[n - 2] : previous[0];
    previous[0] = samples[n - 1];
}

double BandFilterBank::meanSquare(int band) const
{
    const Group& g = groups[static_cast<std::size_t>(band / lanes)];
    return g.sum[band % lanes] * g.scale[band % lanes];
}

} // namespace quorvix
