#pragma once
// The library's object behind an FFT context: window, transform plan, averaging on power per line, the
// spectrum unit and the main peak.

#include <fftw3.h>

#include <memory>
#include <string>

#include "FftKernels.h"
#include "FftPeakInterpolator.h"
#include "Indexes.h"
#include "quorvix_plugin.h"

namespace quorvix {

// Estimated plans are made in milliseconds at any n; measured ones take seconds at n = 48000 and would stall the
// screen that configures the analyser, for a transform that runs far faster than real time either way.
inline constexpr unsigned fftPlanFlags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;

class FftSpectrum {
public:
    // Points the context's input, n, output and unit at this object's buffers and sets the averaging fields to a
    // single frame until the caller writes its own. Throws when the plan or a buffer cannot be made.
    FftSpectrum(QvFftContext& context, int n, double rate, const std::string& inputUnit, Window window,
                SpectrumUnit unit);
    ~FftSpectrum();
    FftSpectrum(const FftSpectrum&) = delete;
    FftSpectrum& operator=(const FftSpectrum&) = delete;

    // One frame: the context's input in, its output pairs and main peak out.
    void calculate();

private:
    struct FftwFree {
        void operator()(void* p) const { fftwf_free(p); }
    };

    // Folds the frame into the average and writes the output; answers the largest average in the peak range and
    // its line.
    LinePeak accumulate();
    void findMainPeak(LinePeak found);

    QvFftContext& context;
    std::size_t n;
    std::size_t lines;
    double lineSpacing;
    std::string unitText;
    // Every array a frame passes through comes from fftwf_malloc: aligned, the vector loops never split a cache line.
    std::unique_ptr<float[], FftwFree> window;
    std::unique_ptr<float[], FftwFree> input;
    std::unique_ptr<float[], FftwFree> windowed; // the transform's input, so the caller's frame stays as written
    std::unique_ptr<float[], FftwFree> spectrum; // FFTW's complex output, then the (value, 0) pairs in place
    fftwf_plan plan = nullptr;
    FftPeakInterpolator peak;
    std::size_t peakFirst = 1; // above the lines into which the window's main lobe spreads a DC offset
    std::size_t peakLast;      // ... up to n / 2.56

    // |X|^2 per line times these gives the unit's value (before the root for amplitude-like units); DC and the
    // Nyquist line have no mirror image to fold in.
    double interiorScale = 0.0;
    double edgeScale = 0.0;
    bool root = false;

    std::unique_ptr<float[], FftwFree> energy; // averaged |X|^2 per line
    std::unique_ptr<float[], FftwFree> carry;  // compensation of each average
    int frames = 0;                            // frames in the current average
    int modeSeen = -1;
    const FftKernels& kernels;
};

} // namespace quorvix
