#include "engine/native/CpbContext.h"

#include <algorithm>
#include <cstdint>

#include "quorvix_plugin.h"

namespace sonvarex {

void CpbContext::createCpbContext(int rate, std::string_view unit, CPBAverageMode average, int firstBand,
                                  int lastBand, SpectrumUnit spectrumUnit, AcousticWeightingMode weighting,
                                  CPBMode mode)
{
    releaseCpbContext();
    entries = bindSpectrum();
    const std::string unitText(unit);
    context = NativeContext<QvCpbContext>(entries.createCpbContext(static_cast<double>(rate), unitText.c_str(),
                                                                   enumIndex(average), firstBand, lastBand,
                                                                   enumIndex(spectrumUnit), enumIndex(weighting),
                                                                   enumIndex(mode)),
                                          entries.releaseCpbContext);
}

std::string CpbContext::cpbUnitText() const
{
    if (context == nullptr || context->unit == nullptr)
        return {};
    return std::string(context->unit);
}

bool CpbContext::feedCpb(std::span<const double> samples)
{
    // A capacity of zero could never take a sample.
    if (context == nullptr || entries.calculateCpb == nullptr || context->capacity <= 0)
        return false;
    const std::size_t capacity = static_cast<std::size_t>(context->capacity);
    for (std::size_t p = 0; p < samples.size();) {
        const std::size_t c = std::min(samples.size() - p, capacity);
        std::transform(samples.begin() + static_cast<std::ptrdiff_t>(p),
                       samples.begin() + static_cast<std::ptrdiff_t>(p + c), context->input,
                       [](double sample) { return static_cast<float>(sample); });
        context->count = static_cast<std::int32_t>(c);
        entries.calculateCpb(context.get());
        p += c;
    }
    return true;
}

std::vector<double> CpbContext::bands(const float* values) const
{
    if (context == nullptr || values == nullptr || context->lastBand < context->firstBand)
        return {};
    const auto count =
        static_cast<std::size_t>(static_cast<std::int64_t>(context->lastBand) - context->firstBand + 1);
    return std::vector<double>(values, values + count);
}

std::vector<double> CpbContext::bandValues() const
{
    return bands(context != nullptr ? context->values : nullptr);
}

std::vector<double> CpbContext::bandCentres() const
{
    return bands(context != nullptr ? context->centres : nullptr);
}

bool CpbContext::hasFrames() const
{
    return context != nullptr && context->frames >= 1;
}

double CpbContext::overallLevel() const
{
    return context != nullptr ? context->overallLevel : 0.0;
}

void CpbContext::releaseCpbContext()
{
    context.reset();
}

} // namespace sonvarex
