#include "FftKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define QUORVIX_AVX2 1
#include <immintrin.h>
#endif

// Two versions of each loop: plain C++, which also finishes every range the vector loop leaves, and AVX2 with
// FMA, chosen at run time. The compiler's default level leaves the plain loops scalar.

namespace quorvix {

namespace {

struct Plain {
    static void window(const float* in, const float* w, float* out, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i] * w[i];
    }

    template <LineAveraging averaging, bool root, bool track>
    static LinePeak sweep(const LineSweep& s, std::size_t i, std::size_t to, LinePeak peak = {})
    {
        for (; i < to; ++i) {
            const float re = s.pairs[2 * i];
            const float im = s.pairs[2 * i + 1];
            const float x = re * re + im * im;
            float e = x;
            if constexpr (averaging == LineAveraging::replace) {
                s.carry[i] = 0.0f;
            } else if constexpr (averaging == LineAveraging::blend) {
                const float p = s.energy[i];
                const float y = (x - p) * s.weight - s.carry[i];
                e = p + y;
                s.carry[i] = (e - p) - y;
            } else {
                const float p = s.energy[i];
                e = p > x ? p : x; // a line that was not a number takes the next frame's value
            }
            s.energy[i] = e;
            if constexpr (track) {
                if (e > peak.top)
                    peak = {e, i};
            }
            const float v = e * s.scale;
            s.pairs[2 * i] = root ? std::sqrt(v) : v;
            s.pairs[2 * i + 1] = 0.0f;
        }
        return peak;
    }
};

#if QUORVIX_AVX2
struct Avx2 {
    __attribute__((target("avx2,fma"))) static void window(const float* in, const float* w, float* out,
                                                           std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), _mm256_loadu_ps(w + i)));
        Plain::window(in + i, w + i, out + i, n - i);
    }

    // Swaps the middle two pairs of floats: (0 1 2 3 | 4 5 6 7) <-> (0 1 4 5 | 2 3 6 7).
    __attribute__((target("avx2,fma"))) static __m256 swapMiddle(__m256 v)
    {
        return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
    }

    // Eight lines per step. The peak is kept per lane, each lane's first line with its largest value, as the plain
    // loop keeps it over the whole range; max(e, tops) keeps tops where e is not a number.
    template <LineAveraging averaging, bool root, bool track>
    __attribute__((target("avx2,fma"))) static LinePeak sweep(const LineSweep& s, std::size_t i, std::size_t to)
    {
        float* const pairs = s.pairs;
        float* const energy = s.energy;
        float* const carry = s.carry;
        const __m256 scale = _mm256_set1_ps(s.scale);
        const __m256 weight = _mm256_set1_ps(s.weight);
        const __m256 zero = _mm256_setzero_ps();
        __m256 tops = _mm256_set1_ps(-1.0f);
        [[maybe_unused]] __m256i topsAt = _mm256_setzero_si256();
        [[maybe_unused]] __m256i lineNumbers =
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        for (; i + 8 <= to; i += 8) {
            float* at = pairs + 2 * i;
            const __m256 c0 = _mm256_loadu_ps(at);
            const __m256 c1 = _mm256_loadu_ps(at + 8);
            const __m256 re = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m256 im = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
            // the shuffles within halves leave lines in the order 0 1 4 5 | 2 3 6 7
            const __m256 x = swapMiddle(_mm256_fmadd_ps(re, re, _mm256_mul_ps(im, im)));
            __m256 e = x;
            if constexpr (averaging == LineAveraging::replace) {
                _mm256_storeu_ps(carry + i, zero);
            } else if constexpr (averaging == LineAveraging::blend) {
                const __m256 p = _mm256_loadu_ps(energy + i);
                const __m256 y = _mm256_fmsub_ps(_mm256_sub_ps(x, p), weight, _mm256_loadu_ps(carry + i));
                e = _mm256_add_ps(p, y);
                _mm256_storeu_ps(carry + i, _mm256_sub_ps(_mm256_sub_ps(e, p), y));
            } else {
                e = _mm256_max_ps(_mm256_loadu_ps(energy + i), x);
            }
            _mm256_storeu_ps(energy + i, e);
            if constexpr (track) {
                const __m256 higher = _mm256_cmp_ps(e, tops, _CMP_GT_OQ);
                tops = _mm256_max_ps(e, tops);
                topsAt = _mm256_castps_si256(
                    _mm256_blendv_ps(_mm256_castsi256_ps(topsAt), _mm256_castsi256_ps(lineNumbers), higher));
                lineNumbers = _mm256_add_epi32(lineNumbers, _mm256_set1_epi32(8));
            }
            __m256 v = _mm256_mul_ps(e, scale);
            if constexpr (root)
                v = _mm256_sqrt_ps(v);
            v = swapMiddle(v);
            _mm256_storeu_ps(at, _mm256_unpacklo_ps(v, zero));
            _mm256_storeu_ps(at + 8, _mm256_unpackhi_ps(v, zero));
        }
        LinePeak peak;
        if constexpr (track) {
            alignas(32) float lanes[8];
            alignas(32) std::int32_t lanesAt[8];
            _mm256_store_ps(lanes, tops);
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanesAt), topsAt);
            for (int lane = 0; lane < 8; ++lane) {
                const auto line = static_cast<std::size_t>(lanesAt[lane]);
                if (lanes[lane] > peak.top || (lanes[lane] == peak.top && line < peak.line))
                    peak = {lanes[lane], line};
            }
        }
        return Plain::sweep<averaging, root, track>(s, i, to, peak);
    }
};
#endif

// The lines below the peak range, the range with its peak, then the rest.
template <class Isa, LineAveraging averaging, bool root>
LinePeak sweepRanges(const LineSweep& s)
{
    const std::size_t first = std::min(s.peakFirst, s.lines);
    const std::size_t end = std::max(first, std::min(s.peakLast + 1, s.lines));
    Isa::template sweep<averaging, root, false>(s, 0, first);
    const LinePeak peak = Isa::template sweep<averaging, root, true>(s, first, end);
    Isa::template sweep<averaging, root, false>(s, end, s.lines);
    return peak;
}

template <class Isa, LineAveraging averaging>
LinePeak sweepRooted(const LineSweep& s)
{
    return s.root ? sweepRanges<Isa, averaging, true>(s) : sweepRanges<Isa, averaging, false>(s);
}

template <class Isa>
LinePeak sweepLines(const LineSweep& s)
{
    switch (s.averaging) {
    case LineAveraging::replace:
        return sweepRooted<Isa, LineAveraging::replace>(s);
    case LineAveraging::blend:
        return sweepRooted<Isa, LineAveraging::blend>(s);
    case LineAveraging::hold:
        break;
    }
    return sweepRooted<Isa, LineAveraging::hold>(s);
}

} // namespace

const FftKernels& fftKernels()
{
    static const FftKernels kernels = [] {
#if QUORVIX_AVX2
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return FftKernels{Avx2::window, sweepLines<Avx2>};
#endif
        return FftKernels{Plain::window, sweepLines<Plain>};
    }();
    return kernels;
}

} // namespace quorvix
