#pragma once
// One FFT analyser's native spectrum context: a frame in, n / 2 + 1 spectrum values and the main peak out.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native/NativeBindings.h"
#include "model/Enumerations.h"

namespace sonvarex {

class FftContext {
public:
    // Releases a context still held, then makes a new one; raises NativeLibraryError when the library or
    // an entry is missing.
    void createFftContext(int n, int rate, std::string_view unit, WindowType window, SpectrumType type,
                          SpectrumUnit spectrumUnit, AverageMode averageMode, int averageCount);
    bool hasContext() const { return context != nullptr; }

    // Empty without a context.
    std::string fftUnitText() const;
    // The first n samples, zeros after a shorter frame; false without a context.
    bool calculateFrame(std::span<const double> samples);
    // n / 2 + 1 magnitudes of the last calculation; empty without a context.
    std::vector<double> spectrumMagnitudes() const;
    // The same into out, whose storage is kept: no allocation per frame.
    void spectrumMagnitudes(std::vector<double>& out) const;
    // Of the last calculation; 0 without a context.
    double mainFrequency() const;
    double mainAmplitude() const;
    void releaseFftContext();

private:
    NativeContext<QvFftContext> context{nullptr, nullptr};
    SpectrumBinding entries; // of the library that made the context
};

} // namespace sonvarex
