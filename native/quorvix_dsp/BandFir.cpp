#include "BandFir.h"

#include <cstring>

namespace quorvix {

namespace {

// A GCC/Clang vector type: the compiler at -O2 does not vectorise these loops by itself.
using Pair = double __attribute__((vector_size(16)));

Pair load(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void symmetricFir(double* out, int count, const double* centre, double centreTap, const double* base, int leftStart,
                  int rightStart, const double* taps, int tapCount)
{
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        Pair a = centreTap * load(centre + n);
        Pair b = centreTap * load(centre + n + 2);
        const double* left = base + n - leftStart;
        const double* right = base + n + rightStart;
        for (int j = 0; j < tapCount; ++j) {
            a += taps[j] * (load(left - j) + load(right + j));
            b += taps[j] * (load(left - j + 2) + load(right + j + 2));
        }
        std::memcpy(out + n, &a, sizeof a);
        std::memcpy(out + n + 2, &b, sizeof b);
    }
    for (; n < count; ++n) {
        double y = centreTap * centre[n];
        for (int j = 0; j < tapCount; ++j)
            y += taps[j] * (base[n - leftStart - j] + base[n + rightStart + j]);
        out[n] = y;
    }
}

} // namespace quorvix
