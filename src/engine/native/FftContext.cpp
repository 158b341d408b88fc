#include "engine/native/FftContext.h"

#include <algorithm>
#include <cmath>

#include "quorvix_plugin.h"

namespace sonvarex {

// A window the page offers that the library does not take would make every FFT of it fail, and two windows in
// another order would compute one for the other without an error.
static_assert(enumCount<WindowType>() == QvWindowCount, "the windows of the settings are the library's");
static_assert(enumIndex(WindowType::rectangle) == QvWindowRectangle);
static_assert(enumIndex(WindowType::hanning) == QvWindowHanning);
static_assert(enumIndex(WindowType::KaiserBessel) == QvWindowKaiserBessel);
static_assert(enumIndex(WindowType::blackmanHassis) == QvWindowBlackmanHarris);
static_assert(enumIndex(WindowType::flatTop) == QvWindowFlatTop);

void FftContext::createFftContext(int n, int rate, std::string_view unit, WindowType window, SpectrumType type,
                                  SpectrumUnit spectrumUnit, AverageMode averageMode, int averageCount)
{
    releaseFftContext();
    entries = bindSpectrum();
    const std::string unitText(unit);
    context = NativeContext<QvFftContext>(entries.createFftContext(n, static_cast<double>(rate), unitText.c_str(),
                                                                   enumIndex(window), enumIndex(type),
                                                                   enumIndex(spectrumUnit), 0, 1),
                                          entries.releaseFftContext);
    if (context != nullptr) {
        context->averageMode = enumIndex(averageMode);
        context->averageCount = averageCount;
    }
}

std::string FftContext::fftUnitText() const
{
    if (context == nullptr || context->unit == nullptr)
        return {};
    return std::string(context->unit);
}

bool FftContext::calculateFrame(std::span<const double> samples)
{
    if (context == nullptr)
        return false;
    const std::size_t n = static_cast<std::size_t>(std::max(context->n, 0));
    const std::size_t used = std::min(samples.size(), n);
    std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(used), context->input,
                   [](double sample) { return static_cast<float>(sample); });
    std::fill(context->input + used, context->input + n, 0.0f);
    entries.calculateFft(context.get());
    return true;
}

std::vector<double> FftContext::spectrumMagnitudes() const
{
    std::vector<double> magnitudes;
    spectrumMagnitudes(magnitudes);
    return magnitudes;
}

void FftContext::spectrumMagnitudes(std::vector<double>& out) const
{
    if (context == nullptr || context->n < 0 || context->output == nullptr) {
        out.clear();
        return;
    }
    const std::size_t lines = static_cast<std::size_t>(context->n) / 2 + 1;
    out.resize(lines);
    for (std::size_t j = 0; j < lines; ++j) {
        const double re = context->output[2 * j];
        const double im = context->output[2 * j + 1];
        out[j] = std::sqrt(re * re + im * im);
    }
}

double FftContext::mainFrequency() const
{
    return context != nullptr ? context->mainFrequency : 0.0;
}

double FftContext::mainAmplitude() const
{
    return context != nullptr ? context->mainAmplitude : 0.0;
}

void FftContext::releaseFftContext()
{
    context.reset();
}

} // namespace sonvarex
