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

    // The lines below the peak range, the range with its peak, then the rest.
    template <LineAveraging averaging, bool root>
    static LinePeak sweepLines(const LineSweep& s)
    {
        const std::size_t first = std::min(s.peakFirst, s.lines);
        const std::size_t end = std::max(first, std::min(s.peakLast + 1, s.lines));
        sweep<averaging, root, false>(s, 0, first);
        const LinePeak peak = sweep<averaging, root, true>(s, first, end);
        sweep<averaging, root, false>(s, end, s.lines);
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

    struct Peaks {
        __m256 tops;    // per lane, the largest average so far
        __m256i topsAt; // ... and the first line that held it
    };

    // The sweep's pointers and factors held in registers: a vector store may alias anything, so read through the
    // LineSweep they would be loaded again after every store.
    struct Arrays {
        float* pairs;
        float* energy;
        float* carry;
        __m256 scale;
        __m256 weight;
    };

    // Lines i ... i + 7. The peak is kept per lane as the plain loop keeps it over the whole range; max(e, tops)
    // keeps tops where e is not a number. `bounded` leaves out the lines outside [first, end).
    template <LineAveraging averaging, bool root, bool track, bool bounded>
    [[gnu::always_inline]] __attribute__((target("avx2,fma"))) static inline void
    step(const Arrays& s, std::size_t i, Peaks& peaks, std::size_t first, std::size_t end)
    {
        float* const at = s.pairs + 2 * i;
        const __m256 zero = _mm256_setzero_ps();
        const __m256 c0 = _mm256_loadu_ps(at);
        const __m256 c1 = _mm256_loadu_ps(at + 8);
        const __m256 re = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 im = _mm256_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 1, 3, 1));
        // the shuffles within halves leave lines in the order 0 1 4 5 | 2 3 6 7
        const __m256 x = swapMiddle(_mm256_fmadd_ps(re, re, _mm256_mul_ps(im, im)));
        __m256 e = x;
        if constexpr (averaging == LineAveraging::replace) {
            _mm256_storeu_ps(s.carry + i, zero);
        } else if constexpr (averaging == LineAveraging::blend) {
            const __m256 p = _mm256_loadu_ps(s.energy + i);
            const __m256 y = _mm256_fmsub_ps(_mm256_sub_ps(x, p), s.weight, _mm256_loadu_ps(s.carry + i));
            e = _mm256_add_ps(p, y);
            _mm256_storeu_ps(s.carry + i, _mm256_sub_ps(_mm256_sub_ps(e, p), y));
        } else {
            e = _mm256_max_ps(_mm256_loadu_ps(s.energy + i), x);
        }
        _mm256_storeu_ps(s.energy + i, e);
        if constexpr (track) {
            const __m256i lines =
                _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(i)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            __m256 candidate = e;
            if constexpr (bounded) {
                const __m256i inside =
                    _mm256_and_si256(_mm256_cmpgt_epi32(lines, _mm256_set1_epi32(static_cast<int>(first) - 1)),
                                     _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(end)), lines));
                candidate = _mm256_blendv_ps(_mm256_set1_ps(-1.0f), e, _mm256_castsi256_ps(inside));
            }
            const __m256 higher = _mm256_cmp_ps(candidate, peaks.tops, _CMP_GT_OQ);
            peaks.tops = _mm256_max_ps(candidate, peaks.tops);
            peaks.topsAt = _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(peaks.topsAt), _mm256_castsi256_ps(lines), higher));
        }
        __m256 v = _mm256_mul_ps(e, s.scale);
        if constexpr (root)
            v = _mm256_sqrt_ps(v);
        v = swapMiddle(v);
        _mm256_storeu_ps(at, _mm256_unpacklo_ps(v, zero));
        _mm256_storeu_ps(at + 8, _mm256_unpackhi_ps(v, zero));
    }

    // Whole blocks of eight lines from line 0, so that the loads and stores keep the arrays' alignment wherever the
    // peak range starts; the blocks at the range's ends leave out the lines beyond it.
    template <LineAveraging averaging, bool root>
    __attribute__((target("avx2,fma"))) static LinePeak sweepLines(const LineSweep& s)
    {
        const std::size_t first = std::min(s.peakFirst, s.lines);
        const std::size_t end = std::max(first, std::min(s.peakLast + 1, s.lines));
        const std::size_t blocks = s.lines / 8 * 8;
        const std::size_t trackFrom = std::min(first / 8 * 8, blocks);
        const std::size_t trackTo = std::max(trackFrom, std::min((end + 7) / 8 * 8, blocks));
        const Arrays a{s.pairs, s.energy, s.carry, _mm256_set1_ps(s.scale), _mm256_set1_ps(s.weight)};
        Peaks peaks{_mm256_set1_ps(-1.0f), _mm256_setzero_si256()};
        std::size_t i = 0;
        for (; i < trackFrom; i += 8)
            step<averaging, root, false, false>(a, i, peaks, first, end);
        for (; i < trackTo; i += 8) {
            if (i < first || i + 8 > end)
                step<averaging, root, true, true>(a, i, peaks, first, end);
            else
                step<averaging, root, true, false>(a, i, peaks, first, end);
        }
        for (; i < blocks; i += 8)
            step<averaging, root, false, false>(a, i, peaks, first, end);

        LinePeak peak;
        alignas(32) float lanes[8];
        alignas(32) std::int32_t lanesAt[8];
        _mm256_store_ps(lanes, peaks.tops);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanesAt), peaks.topsAt);
        for (int lane = 0; lane < 8; ++lane) {
            const auto line = static_cast<std::size_t>(lanesAt[lane]);
            if (lanes[lane] > peak.top || (lanes[lane] == peak.top && line < peak.line))
                peak = {lanes[lane], line};
        }
        // the last few lines one by one
        const std::size_t tailFirst = std::clamp(first, blocks, s.lines);
        const std::size_t tailEnd = std::clamp(end, tailFirst, s.lines);
        Plain::sweep<averaging, root, false>(s, blocks, tailFirst);
        peak = Plain::sweep<averaging, root, true>(s, tailFirst, tailEnd, peak);
        Plain::sweep<averaging, root, false>(s, tailEnd, s.lines);
        return peak;
    }
};
#endif

template <class Isa, LineAveraging averaging>
LinePeak sweepRooted(const LineSweep& s)
{
    return s.root ? Isa::template sweepLines<averaging, true>(s) : Isa::template sweepLines<averaging, false>(s);
}

template <class Isa>
LinePeak sweepFrame(const LineSweep& s)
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
            return FftKernels{Avx2::window, sweepFrame<Avx2>};
#endif
        return FftKernels{Plain::window, sweepFrame<Plain>};
    }();
    return kernels;
}

} // namespace quorvix
