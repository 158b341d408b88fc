// The CPB (band) context entries. No exception leaves them: a context that cannot be made is a null one.

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BandTable.h"
#include "CpbProcessor.h"
#include "Indexes.h"
#include "UnitLabels.h"
#include "quorvix_plugin.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

using quorvix::SpectrumUnit;

// An eighth of a second per chunk, as the system feeds a block; bounded so a wild rate cannot exhaust memory.
int chunkCapacity(double rate) { return static_cast<int>(std::clamp(std::floor(rate / 8.0), 1.0, 131072.0)); }

// During a calculation values below the normal range count as zero: after a long digital silence the decaying
// filter states and mean squares would otherwise crawl through the denormal range, which x86 FPUs handle slowly.
// The caller's floating-point modes come back when the calculation ends.
class FlushDenormals {
public:
#if defined(__SSE2__)
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushToZero | denormalsAreZero); }
    ~FlushDenormals() { _mm_setcsr(saved); }

private:
    static constexpr unsigned flushToZero = 0x8000;
    static constexpr unsigned denormalsAreZero = 0x0040;
    unsigned saved;
#endif
};

struct CpbState {
    CpbState(double rate, const std::string& inputUnit, quorvix::BandMode mode, quorvix::BandRange range,
             quorvix::Weighting weighting, quorvix::BandAveraging averaging, SpectrumUnit valueUnit)
        : processor(rate, mode, range, weighting, averaging, chunkCapacity(rate)),
          input(static_cast<std::size_t>(chunkCapacity(rate)), 0.0f),
          values(static_cast<std::size_t>(std::max(range.count(), 1)), 0.0f),
          centres(values.size(), 0.0f),
          unit(quorvix::spectrumUnitLabel(inputUnit, valueUnit)),
          valueUnit(valueUnit)
    {
        for (int k = 0; k < range.count(); ++k)
            centres[static_cast<std::size_t>(k)] = static_cast<float>(quorvix::bandMidFrequency(mode, range.first + k));
    }

    double value(int k) const
    {
        const double meanSquare = processor.bandMeanSquare(k);
        const double density = meanSquare / processor.bandWidth(k);
        switch (valueUnit) {
        case SpectrumUnit::power:
            return meanSquare;
        case SpectrumUnit::rms:
            return std::sqrt(meanSquare);
        case SpectrumUnit::amplitude:
            return std::sqrt(2.0 * meanSquare);
        case SpectrumUnit::psd:
            return density;
        case SpectrumUnit::rmssd:
            return std::sqrt(density);
        case SpectrumUnit::esd:
            return density * processor.averagingTime();
        }
        return meanSquare;
    }

    quorvix::CpbProcessor processor;
    std::vector<float> input;
    std::vector<float> values;
    std::vector<float> centres;
    std::string unit;
    SpectrumUnit valueUnit;
};

} // namespace

extern "C" {

// Values are the time-weighted band levels at the end of the last chunk, in the asked unit: power is the mean
// square, psd divides it by the band's nominal width (upper minus lower edge), esd multiplies psd by the
// averaging time constant (Fast or Slow). The overall level is the time-weighted RMS of the whole
// weighted signal, not of the chosen bands only.
QUORVIX_EXPORT QvCpbContext* CreateCPBContext(double rate, const char* unit, std::int32_t average,
                                              std::int32_t firstBand, std::int32_t lastBand,
                                              std::int32_t spectrumUnit, std::int32_t weighting, std::int32_t mode)
{
    try {
        quorvix::BandAveraging averaging{};
        quorvix::SpectrumUnit valueUnit{};
        quorvix::Weighting weightingMode{};
        quorvix::BandMode bandMode{};
        if (!std::isfinite(rate) || rate <= 0.0 || !quorvix::indexToEnum(average, 2, averaging) ||
            !quorvix::indexToEnum(spectrumUnit, 6, valueUnit) || !quorvix::indexToEnum(weighting, 5, weightingMode) ||
            !quorvix::indexToEnum(mode, 2, bandMode))
            return nullptr;
        const quorvix::BandRange range = quorvix::clampBandRange(bandMode, rate, firstBand, lastBand);
        auto context = std::make_unique<QvCpbContext>();
        auto state = std::make_unique<CpbState>(rate, unit == nullptr ? std::string() : unit, bandMode, range,
                                                weightingMode, averaging, valueUnit);
        context->input = state->input.data();
        context->capacity = static_cast<std::int32_t>(state->input.size());
        context->count = 0;
        context->values = state->values.data();
        context->centres = state->centres.data();
        context->unit = state->unit.c_str();
        context->firstBand = range.first;
        context->lastBand = range.last;
        context->frames = 0;
        context->overallLevel = 0.0;
        context->state = state.release();
        return context.release();
    } catch (...) {
        return nullptr;
    }
}

QUORVIX_EXPORT void CalculateCPB(QvCpbContext* context)
{
    if (context == nullptr || context->state == nullptr)
        return;
    try {
        auto& state = *static_cast<CpbState*>(context->state);
        const int count = std::min(context->count, static_cast<std::int32_t>(state.input.size()));
        if (count <= 0)
            return;
        const FlushDenormals flush;
        state.processor.process(state.input.data(), count);
        for (int k = 0; k < state.processor.bandCount(); ++k)
            state.values[static_cast<std::size_t>(k)] = static_cast<float>(state.value(k));
        context->overallLevel = std::sqrt(state.processor.overallMeanSquare());
        if (context->frames < INT_MAX)
            ++context->frames;
    } catch (...) {
    }
}

QUORVIX_EXPORT void ReleaseCPBContext(QvCpbContext* context)
{
    if (context == nullptr)
        return;
    delete static_cast<CpbState*>(context->state);
    delete context;
}

} // extern "C"
