#include "BandFir.h"

#include <cstring>

#include "CpuFeatures.h"

namespace quorvix {

namespace {

// Outputs go in blocks of four vectors whose sums are independent, each tap meeting the whole block at once: no
// sum waits on the one before. Every sum adds its terms in tap order.
template <class Vector>
[[gnu::always_inline]] inline void firBlocks(double* out, int count, const double* centre, double centreTap,
                                             const double* base, int leftStart, int rightStart, const double* taps,
                                             int tapCount)
{
    constexpr int lanes = static_cast<int>(sizeof(Vector) / sizeof(double));
    constexpr int vectors = 4;
    constexpr int block = vectors * lanes;
    int n = 0;
    for (; n + block <= count; n += block) {
        Vector sum[vectors];
        for (int v = 0; v < vectors; ++v) {
            Vector at;
            std::memcpy(&at, centre + n + lanes * v, sizeof at);
            sum[v] = centreTap * at;
        }
        const double* left = base + n - leftStart;
        const double* right = base + n + rightStart;
        for (int j = 0; j < tapCount; ++j) {
            const double tap = taps[j];
            for (int v = 0; v < vectors; ++v) {
                Vector before, after;
                std::memcpy(&before, left + lanes * v - j, sizeof before);
                std::memcpy(&after, right + lanes * v + j, sizeof after);
                sum[v] += tap * (before + after);
            }
        }
        for (int v = 0; v < vectors; ++v) {
            const Vector result = sum[v];
            std::memcpy(out + n + lanes * v, &result, sizeof result);
        }
    }
    for (; n < count; ++n) {
        double y = centreTap * centre[n];
        for (int j = 0; j < tapCount; ++j)
            y += taps[j] * (base[n - leftStart - j] + base[n + rightStart + j]);
        out[n] = y;
    }
}

QUORVIX_AVX2_FMA void firQuads(double* out, int count, const double* centre, double centreTap, const double* base,
                               int leftStart, int rightStart, const double* taps, int tapCount)
{
    firBlocks<Quad>(out, count, centre, centreTap, base, leftStart, rightStart, taps, tapCount);
}

void firPairs(double* out, int count, const double* centre, double centreTap, const double* base, int leftStart,
              int rightStart, const double* taps, int tapCount)
{
    firBlocks<Pair>(out, count, centre, centreTap, base, leftStart, rightStart, taps, tapCount);
}

} // namespace

void symmetricFir(double* out, int count, const double* centre, double centreTap, const double* base, int leftStart,
                  int rightStart, const double* taps, int tapCount)
{
    if (hasAvx2Fma())
        firQuads(out, count, centre, centreTap, base, leftStart, rightStart, taps, tapCount);
    else
        firPairs(out, count, centre, centreTap, base, leftStart, rightStart, taps, tapCount);
}

} // namespace quorvix
