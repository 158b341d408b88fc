#pragma once
// Turns one input of an interleaved raw block into physical values: 24-bit counts, the input's sensitivity,
// an optional stored transducer and the sample-rate gain correction of sensors and conditioners.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/Enumerations.h"
#include "model/Sensor.h"
#include "model/UnitRegistry.h"

namespace sonvarex {

struct SampleDecoder {
    bool gainCorrection = false; // the sensor is a Sensor or a Conditioner
    int rate = 48000;            // the acquisition's device rate
    SampleFormat format = SampleFormat::PCM16;
    const InputSensitivity* sensitivity = nullptr;
    // From the unit of the input's vudorarov to the stored transducer's input unit; none leaves the value
    // in the vudorarov's unit. Held by the analysis, which rebuilds it at every start.
    const UnitConverter* transducerConverter = nullptr;
};

// A raw sample as a 24-bit count; PCM32 drops its low byte rounding toward zero.
constexpr std::int64_t normalizedCount(std::int32_t raw, SampleFormat format)
{
    switch (format) {
    case SampleFormat::PCM8:
        return std::int64_t(raw) * 65536;
    case SampleFormat::PCM16:
        return std::int64_t(raw) * 256;
    case SampleFormat::PCM24:
        return raw;
    case SampleFormat::PCM32:
        return raw / 256;
    }
    return raw;
}

// The largest raw sample of a format.
constexpr std::int32_t fullScaleRaw(SampleFormat format)
{
    switch (format) {
    case SampleFormat::PCM8:
        return 127;
    case SampleFormat::PCM16:
        return 32767;
    case SampleFormat::PCM24:
        return 8388607;
    case SampleFormat::PCM32:
        return 2147483647;
    }
    return 8388607;
}

// The value the decoder (and the shown converter, when given) makes of fullScaleRaw.
double fullScaleValue(const SampleDecoder& decoder, const UnitConverter* shown = nullptr);

// The frames values of input j of a block interleaved over chs inputs; raw must hold chs x frames samples.
// A shown converter, when given, is applied in the same pass. Raises std::invalid_argument otherwise.
std::vector<double> decodeSamples(const SampleDecoder& decoder, std::span<const std::int32_t> raw, std::int64_t chs,
                                  std::int64_t frames, std::int64_t input, const UnitConverter* shown = nullptr);

// A converter applied as one multiply-add when both of its units are plain factors, else unit by unit.
class FastUnitConverter {
public:
    // Leaves values as they are.
    FastUnitConverter() = default;
    explicit FastUnitConverter(const UnitConverter& converter);
    double operator()(double value) const
    {
        return affine ? value * scale + offset : applyUnitConverter(*converter, value);
    }
    void applyInPlace(std::span<double> values) const;

private:
    const UnitConverter* converter = nullptr;
    bool affine = true;
    double scale = 1.0;
    double offset = 0.0;
};

} // namespace sonvarex
