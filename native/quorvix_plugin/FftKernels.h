#pragma once
// The per-frame loops of an FFT context (window, then average, unit and peak range per line), in the widest
// vector unit the processor offers: at small n they would otherwise cost more than the transform.

#include <cstddef>

namespace quorvix {

enum class LineAveraging { replace, blend, hold };

// Averages are kept in single precision with a compensation term per line (Kahan summation): deep into a
// 100000-frame average a plain float would stop following level changes below about 1 %, and doubles would halve
// the vector width and add conversions to and from the transform's floats.
struct LineSweep {
    float* pairs;          // the transform's (re, im) in, (value, 0) out
    float* energy;         // averaged |X|^2 per line
    float* carry;          // per line, what rounding took from the average, given back at the next frame
    std::size_t lines;
    std::size_t peakFirst; // the peak range is lines peakFirst ... peakLast
    std::size_t peakLast;
    float scale;           // value = energy x scale, then the root when `root`
    bool root;
    LineAveraging averaging;
    float weight;          // of the new frame when blending
};

// The largest average in the peak range and the first line that holds it; lines that are not a number are passed
// over, and an empty range answers -1.
struct LinePeak {
    float top = -1.0f;
    std::size_t line = 0;
};

struct FftKernels {
    void (*window)(const float* in, const float* window, float* out, std::size_t n);
    // Folds the frame into the averages and writes every line's value, finding the peak in the same pass: a second
    // scan of the averages would cost more than the sweep.
    LinePeak (*sweep)(const LineSweep& sweep);
};

// Chosen once for the processor the library runs on.
const FftKernels& fftKernels();

} // namespace quorvix
