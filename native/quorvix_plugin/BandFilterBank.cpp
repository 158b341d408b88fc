#include "BandFilterBank.h"

#include <cstring>

namespace quorvix {

namespace {

// GCC/Clang vector types: the bands of a group are independent, so their recursions run in vector lanes. The
// four-lane kernel needs AVX (picked at run time); otherwise two two-lane chains run side by side.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

Pair load(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void runQuad(double (&gain)[3][4], double (&a1)[3][4], double (&a2)[3][4], double (&z1)[3][4], double (&z2)[3][4],
             double (&ms)[4], const double* x, int n, double alpha)
{
    // Whole rows are copied in and out: a Quad may not cross a function boundary outside AVX code.
    Quad g[3], p[3], q[3], u[3], v[3], m;
    std::memcpy(g, gain, sizeof g);
    std::memcpy(p, a1, sizeof p);
    std::memcpy(q, a2, sizeof q);
    std::memcpy(u, z1, sizeof u);
    std::memcpy(v, z2, sizeof v);
    std::memcpy(&m, ms, sizeof m);
    for (int i = 0; i < n; ++i) {
        // Transposed direct form II of gain (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2), three sections.
        const Quad s = Quad{} + x[i];
        Quad in = g[0] * s;
        Quad y = in + u[0];
        u[0] = v[0] - p[0] * y;
        v[0] = -in - q[0] * y;
        in = g[1] * y;
        y = in + u[1];
        u[1] = v[1] - p[1] * y;
        v[1] = -in - q[1] * y;
        in = g[2] * y;
        y = in + u[2];
        u[2] = v[2] - p[2] * y;
        v[2] = -in - q[2] * y;
        m += alpha * (y * y - m);
    }
    std::memcpy(z1, u, sizeof u);
    std::memcpy(z2, v, sizeof v);
    std::memcpy(ms, &m, sizeof m);
}

void runPairs(double (&gain)[3][4], double (&a1)[3][4], double (&a2)[3][4], double (&z1)[3][4], double (&z2)[3][4],
              double (&ms)[4], const double* x, int n, double alpha)
{
    // Lanes 0-1 (suffix a) and 2-3 (suffix b).
    const Pair g0a = load(gain[0]), g1a = load(gain[1]), g2a = load(gain[2]);
    const Pair g0b = load(gain[0] + 2), g1b = load(gain[1] + 2), g2b = load(gain[2] + 2);
    const Pair p0a = load(a1[0]), p1a = load(a1[1]), p2a = load(a1[2]);
    const Pair p0b = load(a1[0] + 2), p1b = load(a1[1] + 2), p2b = load(a1[2] + 2);
    const Pair q0a = load(a2[0]), q1a = load(a2[1]), q2a = load(a2[2]);
    const Pair q0b = load(a2[0] + 2), q1b = load(a2[1] + 2), q2b = load(a2[2] + 2);
    Pair u0a = load(z1[0]), u1a = load(z1[1]), u2a = load(z1[2]);
    Pair u0b = load(z1[0] + 2), u1b = load(z1[1] + 2), u2b = load(z1[2] + 2);
    Pair v0a = load(z2[0]), v1a = load(z2[1]), v2a = load(z2[2]);
    Pair v0b = load(z2[0] + 2), v1b = load(z2[1] + 2), v2b = load(z2[2] + 2);
    Pair ma = load(ms), mb = load(ms + 2);
    for (int i = 0; i < n; ++i) {
        const Pair s = Pair{} + x[i];
        Pair ina = g0a * s, inb = g0b * s;
        Pair ya = ina + u0a, yb = inb + u0b;
        u0a = v0a - p0a * ya, u0b = v0b - p0b * yb;
        v0a = -ina - q0a * ya, v0b = -inb - q0b * yb;
        ina = g1a * ya, inb = g1b * yb;
        ya = ina + u1a, yb = inb + u1b;
        u1a = v1a - p1a * ya, u1b = v1b - p1b * yb;
        v1a = -ina - q1a * ya, v1b = -inb - q1b * yb;
        ina = g2a * ya, inb = g2b * yb;
        ya = ina + u2a, yb = inb + u2b;
        u2a = v2a - p2a * ya, u2b = v2b - p2b * yb;
        v2a = -ina - q2a * ya, v2b = -inb - q2b * yb;
        ma += alpha * (ya * ya - ma);
        mb += alpha * (yb * yb - mb);
    }
    store(z1[0], u0a), store(z1[1], u1a), store(z1[2], u2a);
    store(z1[0] + 2, u0b), store(z1[1] + 2, u1b), store(z1[2] + 2, u2b);
    store(z2[0], v0a), store(z2[1], v1a), store(z2[2], v2a);
    store(z2[0] + 2, v0b), store(z2[1] + 2, v1b), store(z2[2] + 2, v2b);
    store(ms, ma), store(ms + 2, mb);
}

bool hasQuadLanes()
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace

void BandFilterBank::addBand(const std::array<BiquadCoefficients, 3>& sections)
{
    const int lane = count % lanes;
    if (lane == 0)
        groups.emplace_back();
    Group& g = groups.back();
    for (int s = 0; s < 3; ++s) {
        g.gain[s][lane] = sections[static_cast<std::size_t>(s)].b0;
        g.a1[s][lane] = sections[static_cast<std::size_t>(s)].a1;
        g.a2[s][lane] = sections[static_cast<std::size_t>(s)].a2;
    }
    ++count;
}

void BandFilterBank::process(const double* samples, int n, double alpha)
{
    const bool quad = hasQuadLanes();
    for (Group& g : groups) {
        if (quad)
            runQuad(g.gain, g.a1, g.a2, g.z1, g.z2, g.ms, samples, n, alpha);
        else
            runPairs(g.gain, g.a1, g.a2, g.z1, g.z2, g.ms, samples, n, alpha);
    }
}

double BandFilterBank::meanSquare(int band) const
{
    return groups[static_cast<std::size_t>(band / lanes)].ms[band % lanes];
}

} // namespace quorvix
