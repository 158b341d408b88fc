#pragma once
// The spacing of an FFT analyser's spectral lines: its rate over its frame length, in Hz.

#include "engine/analysis/FftAnalyzer.h"

namespace sonvarex {

// 1 Hz before a run has a frame length (a frame of lines 0 takes one second of the rate).
double fftLineSpacing(const FftAnalyzer& fft);

} // namespace sonvarex
