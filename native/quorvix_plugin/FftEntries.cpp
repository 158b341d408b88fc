// The FFT context entries. No exception leaves them: a context that cannot be made is a null one.

#include <cmath>
#include <memory>
#include <string>

#include "FftSpectrum.h"
#include "Indexes.h"
#include "quorvix_plugin.h"

using quorvix::FftSpectrum;

extern "C" {

// The seventh and eighth arguments (always 0 and 1) carry nothing.
// fourier and autoSpectrum give the same values: the caller keeps only magnitudes, and averaging is on power, so
// the phase that sets a linear Fourier spectrum apart from an auto-spectrum never reaches the output. The
// spectrum unit alone decides the scale (amplitude, rms, power, psd, rmssd, esd) for either type.
QUORVIX_EXPORT QvFftContext* CreateFFTContext(std::int32_t n, double rate, const char* unit, std::int32_t window,
                                              std::int32_t spectrumType, std::int32_t spectrumUnit, std::int32_t,
                                              std::int32_t)
{
    try {
        quorvix::Window windowType{};
        quorvix::SpectrumType type{};
        quorvix::SpectrumUnit valueUnit{};
        if (n < 1 || !std::isfinite(rate) || rate <= 0.0 || !quorvix::indexToEnum(window, QvWindowCount, windowType) ||
            !quorvix::indexToEnum(spectrumType, 2, type) || !quorvix::indexToEnum(spectrumUnit, 6, valueUnit))
            return nullptr;
        auto context = std::make_unique<QvFftContext>();
        auto state = std::make_unique<FftSpectrum>(*context, n, rate, unit == nullptr ? std::string() : unit,
                                                   windowType, valueUnit);
        context->state = state.release();
        return context.release();
    } catch (...) {
        return nullptr;
    }
}

QUORVIX_EXPORT void CalculateFFT(QvFftContext* context)
{
    if (context == nullptr || context->state == nullptr)
        return;
    try {
        static_cast<FftSpectrum*>(context->state)->calculate();
    } catch (...) {
    }
}

QUORVIX_EXPORT void ReleaseFFTContext(QvFftContext* context)
{
    if (context == nullptr)
        return;
    delete static_cast<FftSpectrum*>(context->state);
    delete context;
}

} // extern "C"
