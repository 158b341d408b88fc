/*
 * Filters and chooses device sample rates, lists the rates they decimate to, and converts between
 * sample counts, FFT lines and spectrum spans. The functions keep no state and can be called in
 * any order; the line and span conversions share one samples-per-line factor.
 */
#include "model/SampleRates.h"

#include <algorithm>
#include <string>

#include "model/Console.h"

namespace sonvarex {

// The limit is inclusive: 384000 is kept and 384001 is left out. The result can be empty.
std::vector<int> recordableRates(const std::vector<int>& rates, std::string_view device, ConsoleNotes notes)
{
    std::vector<int> kept;
    kept.reserve(rates.size());
    for (const int rate : rates) {
        if (rate <= maxRecordSampleRate)
            kept.push_back(rate);
        else if (notes == ConsoleNotes::told)
            consoleLine("The rate " + std::to_string(rate) + " Hz of " + std::string(device) +
                        " is left out: a record holds at most " + std::to_string(maxRecordSampleRate) + " Hz");
    }
    return kept;
}

int acquisitionSampleRate(const std::vector<int>& offered, int preferred)
{
    // The empty list must be handled before front(), which is undefined on it. With {44100, 48000}
    // offered and 96000 preferred, the result is 44100.
    if (offered.empty() || std::find(offered.begin(), offered.end(), preferred) != offered.end())
        return preferred;
    return offered.front();
}

// Each listed rate divides the device rate evenly, but neighbours need not: 44100 / 7350 is 6,
// while 11025 / 7350 is 1.5.
std::vector<int> sampleRateLadder(int deviceRate)
{
    switch (deviceRate) {
    case 8000:
        return {8000, 4000, 2000, 1000, 500};
    case 11025:
        return {11025, 3675, 1575, 525};
    case 16000:
        return {16000, 8000, 4000, 2000, 1000, 500};
    case 22050:
        return {22050, 11025, 7350, 3675, 1575, 525};
    case 32000:
        return {32000, 16000, 8000, 4000, 2000, 1000, 500};
    case 44100:
        return {44100, 22050, 11025, 7350, 3675, 1575, 525};
    case 48000:
        return {48000, 24000, 12000, 6000, 3000, 1500, 750};
    default:
        return {deviceRate};
    }
}

bool isIntegralRate(int rate)
{
    return std::find(integralRates.begin(), integralRates.end(), rate) != integralRates.end();
}

namespace {

constexpr double samplesPerLine = 2.56;

} // namespace

double linesOfLength(double length)
{
    return length / samplesPerLine;
}

double lengthOfLines(double lines)
{
    return lines * samplesPerLine;
}

double spectrumSpan(std::int64_t frameLength, int rate)
{
    if (frameLength <= 0)
        return 0.0;
    // Lines are truncated before the span is taken: 1000 samples at 48000 Hz give 390.625, so 390
    // lines and 18720 Hz.
    const auto lines = static_cast<std::int64_t>(linesOfLength(static_cast<double>(frameLength)));
    return static_cast<double>(lines) * rate / static_cast<double>(frameLength);
}

std::vector<double> spanChoices()
{
    std::vector<double> spans;
    for (int rate : supportedSampleRates)
        spans.push_back(linesOfLength(rate));
    return spans;
}

int linesForRate(int rate)
{
    // 48000 gives 32768 and 500 gives 256; a rate of 0 or less ends at 1.
    int lines = 65536;
    while (lines > 1 && lines > rate)
        lines /= 2;
    return lines;
}

} // namespace sonvarex
