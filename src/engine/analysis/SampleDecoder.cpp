#include "engine/analysis/SampleDecoder.h"

#include <stdexcept>

#include "engine/device/SampleRateGain.h"

namespace sonvarex {

std::vector<double> decodeSamples(const SampleDecoder& decoder, std::span<const std::int32_t> raw, std::int64_t chs,
                                  std::int64_t frames, std::int64_t input, const UnitConverter* shown)
{
    if (decoder.sensitivity == nullptr)
        throw std::invalid_argument("decodeSamples: no sensitivity");
    if (chs <= 0 || frames < 0 || input < 0 || input >= chs || frames > static_cast<std::int64_t>(raw.size()) / chs)
        throw std::invalid_argument("decodeSamples: block does not hold the input's frames");

    const DigitalSensitivity& digital = decoder.sensitivity->vudorarov;
    const auto count = static_cast<double>(digital.count);
    const double value = digital.value;
    // The converter only applies while the link still holds a stored transducer.
    const Transducer* transducer = nullptr;
    if (decoder.transducerConverter != nullptr && decoder.sensitivity->transducer &&
        decoder.sensitivity->transducer->transducer)
        transducer = decoder.sensitivity->transducer->transducer.get();
    // Plain values with a flag each rather than optionals, which GCC at -O3 takes for maybe uninitialised.
    const FastUnitConverter toTransducer = transducer ? FastUnitConverter(*decoder.transducerConverter)
                                                      : FastUnitConverter();
    const double transducerSensitivity = transducer ? transducer->sensitivity : 1.0;
    const double gain = decoder.gainCorrection ? sampleRateGain(decoder.rate) : 1.0;
    const FastUnitConverter toShown = shown ? FastUnitConverter(*shown) : FastUnitConverter();

    std::vector<double> samples(static_cast<std::size_t>(frames));
    std::size_t at = static_cast<std::size_t>(input);
    const auto stride = static_cast<std::size_t>(chs);
    for (double& out : samples) {
        double v = static_cast<double>(normalizedCount(raw[at], decoder.format)) / count * value;
        if (transducer)
            v = toTransducer(v) / transducerSensitivity;
        if (decoder.gainCorrection)
            v /= gain;
        out = shown ? toShown(v) : v;
        at += stride;
    }
    return samples;
}

double fullScaleValue(const SampleDecoder& decoder, const UnitConverter* shown)
{
    const std::int32_t raw = fullScaleRaw(decoder.format);
    return decodeSamples(decoder, std::span<const std::int32_t>(&raw, 1), 1, 1, 0, shown)[0];
}

FastUnitConverter::FastUnitConverter(const UnitConverter& converter)
    : converter(&converter), affine(converter.from.linear && converter.to.linear)
{
    if (affine) {
        offset = applyUnitConverter(converter, 0.0);
        scale = applyUnitConverter(converter, 1.0) - offset;
    }
}

void FastUnitConverter::applyInPlace(std::span<double> values) const
{
    if (affine) {
        for (double& v : values)
            v = v * scale + offset;
        return;
    }
    for (double& v : values)
        v = applyUnitConverter(*converter, v);
}

} // namespace sonvarex
