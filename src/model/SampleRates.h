#pragma once
// The sample rates the application knows: the rates a device is asked for, the analysis rates a device rate
// decimates to, the rates that serve integration, the span of each rate and the FFT lines an analysis rate gets.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/Console.h"

namespace sonvarex {

// The highest rate a record may have, and so the highest a device may be asked for: the analysis of a record
// keeps windows of rate x seconds per meter and channel, so a rate read from a file or a device must not size
// them unchecked.
inline constexpr int maxRecordSampleRate = 384000;

// The rates a device can be asked for, the default first.
inline constexpr std::array<int, 7> supportedSampleRates{48000, 44100, 32000, 22050, 16000, 11025, 8000};

// The highest of them.
inline constexpr int highestSupportedSampleRate =
    *std::max_element(supportedSampleRates.begin(), supportedSampleRates.end());

static_assert(highestSupportedSampleRate <= maxRecordSampleRate);

// The rates of a device that a record can have, in their order; each one left out (above maxRecordSampleRate)
// writes a console line naming the device (unless quiet), so that no recording is made that could not be read back.
std::vector<int> recordableRates(const std::vector<int>& rates, std::string_view device,
                                 ConsoleNotes notes = ConsoleNotes::told);

// The rate a start asks a device for: the preferred rate (Options) when the device offers it, else the first rate
// it offers; the preferred one when it names none.
int acquisitionSampleRate(const std::vector<int>& offered, int preferred);

// The rates the device rate can be decimated to, the device rate first; a rate outside the table alone.
std::vector<int> sampleRateLadder(int deviceRate);

// The rates at which resampling with integration is offered.
inline constexpr std::array<int, 21> integralRates{48000, 24000, 12000, 6000, 3000, 1500, 750,
                                                   44100, 22050, 11025, 7350, 3675, 1575, 525,
                                                   32000, 16000, 8000, 4000, 2000, 1000, 500};
bool isIntegralRate(int rate);

// The lines an FFT over length samples resolves: a fixed number of samples a line, the top of the spectrum
// being left to the anti-alias roll-off. Over the samples of one second it is the span of a rate in Hz. The
// caller rounds or truncates.
double linesOfLength(double length);
// The inverse: the samples that give that many lines, and the rate of a span.
double lengthOfLines(double lines);

// The top of a spectrum of frameLength samples at the rate, in Hz: its whole lines (linesOfLength) times the
// line spacing rate / frameLength; rate / 2.56 for a frame of a power of two from 256 samples.
double spectrumSpan(std::int64_t frameLength, int rate);

// The span of each supported sample rate, in the same order.
std::vector<double> spanChoices();

// The largest power of two not above the rate, from 65536 down.
int linesForRate(int rate);

} // namespace sonvarex
