#pragma once
// The enumeration indexes callers pass to the entries, in their declaration order.

#include "Weighting.h"
#include "quorvix_plugin.h"

namespace quorvix {

enum class Calculus { none, doubleDiff, diff, integral, doubleIntegral };
enum class HighPass { none, fiveDot3Hz, tenHz, twentyHz, fiftyHz };
enum class Window { rectangle, hanning, kaiserBessel, blackmanHarris, flatTop };
constexpr int windowCount = static_cast<int>(Window::flatTop) + 1;
// Two windows swapped in either list would compute one window for the other without any error.
static_assert(static_cast<int>(Window::rectangle) == QvWindowRectangle);
static_assert(static_cast<int>(Window::hanning) == QvWindowHanning);
static_assert(static_cast<int>(Window::kaiserBessel) == QvWindowKaiserBessel);
static_assert(static_cast<int>(Window::blackmanHarris) == QvWindowBlackmanHarris);
static_assert(static_cast<int>(Window::flatTop) == QvWindowFlatTop);
static_assert(windowCount == QvWindowCount, "every window the library computes is one the entry takes");
enum class SpectrumType { fourier, autoSpectrum };
enum class SpectrumUnit { power, rms, amplitude, psd, rmssd, esd };
enum class Averaging { linear, exponential, peakHold };
enum class BandAveraging { fast, slow };
enum class BandMode { octave, thirdOctave };

// The value of index i of an enumeration with `count` values, or false when i is outside them.
template <class E>
bool indexToEnum(int i, int count, E& out)
{
    if (i < 0 || i >= count)
        return false;
    out = static_cast<E>(i);
    return true;
}

} // namespace quorvix
