#include "engine/analysis/FftLineSpacing.h"

namespace sonvarex {

double fftLineSpacing(const FftAnalyzer& fft)
{
    const std::int64_t frameLength = fft.frameLength();
    if (frameLength <= 0)
        return 1.0;
    return static_cast<double>(fft.signal.sampleRate) / static_cast<double>(frameLength);
}

} // namespace sonvarex
