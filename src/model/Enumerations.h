#pragma once
// The closed sets of choices. Stored and exchanged enumerations travel as their zero-based index in
// declaration order, so the order of the values below is part of the file formats and interfaces.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarex {

template <class E>
struct EnumTraits;

#define SONVAREX_ENUM_TRAITS(Type, ...)                                                     \
    template <>                                                                             \
    struct EnumTraits<Type> {                                                               \
        static constexpr std::string_view typeName = #Type;                                 \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});       \
    };

// Stored in the data folder or exchanged with the device plugin and the numerics library.
enum class TriggerType { none, freeRun, slope };
SONVAREX_ENUM_TRAITS(TriggerType, "none", "freeRun", "slope")
enum class SlopeType { Positive, Negative };
SONVAREX_ENUM_TRAITS(SlopeType, "Positive", "Negative")
enum class AnalysisValueType { VibrationLevel, Peak, RMS, Average, SoundLevel, MainFrequency, MainAmplitude };
SONVAREX_ENUM_TRAITS(AnalysisValueType, "VibrationLevel", "Peak", "RMS", "Average", "SoundLevel", "MainFrequency", "MainAmplitude")
enum class AxisMode { linear, log };
SONVAREX_ENUM_TRAITS(AxisMode, "linear", "log")
enum class RecordStartConditionType { startByUser, startByTrigger, startAfterSeconds };
SONVAREX_ENUM_TRAITS(RecordStartConditionType, "startByUser", "startByTrigger", "startAfterSeconds")
enum class RecordStopConditionType { stopByUser, fixedLength, stopByTrigger };
SONVAREX_ENUM_TRAITS(RecordStopConditionType, "stopByUser", "fixedLength", "stopByTrigger")
enum class InputType { Mic, DigitalInput, Usb };
SONVAREX_ENUM_TRAITS(InputType, "Mic", "DigitalInput", "Usb")
enum class DeviceType { None, Mic, Sensor, Conditioner };
SONVAREX_ENUM_TRAITS(DeviceType, "None", "Mic", "Sensor", "Conditioner")
enum class SampleFormat { PCM8, PCM16, PCM24, PCM32 };
SONVAREX_ENUM_TRAITS(SampleFormat, "PCM8", "PCM16", "PCM24", "PCM32")
enum class SpectrumType { fourier, autoSpectrum };
SONVAREX_ENUM_TRAITS(SpectrumType, "fourier", "autoSpectrum")
enum class SpectrumUnit { power, rms, amplitude, psd, rmssd, esd };
SONVAREX_ENUM_TRAITS(SpectrumUnit, "power", "rms", "amplitude", "psd", "rmssd", "esd")
enum class CalculusType { none, doubleDiff, diff, integral, doubleintegral };
SONVAREX_ENUM_TRAITS(CalculusType, "none", "doubleDiff", "diff", "integral", "doubleintegral")
enum class WindowType { rectangle, hanning, KaiserBessel, blackmanHassis, flatTop };
SONVAREX_ENUM_TRAITS(WindowType, "rectangle", "hanning", "KaiserBessel", "blackmanHassis", "flatTop")
enum class AverageMode { Linear, Exp, PeakHold };
SONVAREX_ENUM_TRAITS(AverageMode, "Linear", "Exp", "PeakHold")
enum class CPBAverageMode { Fast, Slow };
SONVAREX_ENUM_TRAITS(CPBAverageMode, "Fast", "Slow")
enum class AcousticWeightingMode { N, A, B, C, D };
SONVAREX_ENUM_TRAITS(AcousticWeightingMode, "N", "A", "B", "C", "D")
enum class HighPassFilter { none, fiveDot3Hz, tenHz, twentyHz, fiftyHz };
SONVAREX_ENUM_TRAITS(HighPassFilter, "none", "fiveDot3Hz", "tenHz", "twentyHz", "fiftyHz")
enum class CPBMode { cpb11, cpb13 };
SONVAREX_ENUM_TRAITS(CPBMode, "cpb11", "cpb13")
// The readouts of the acoustic pages' sound level meter, as the standard names them for the A weighting.
enum class SoundLevelReadout { LF, LS, LFmax, LSmax, Leq, LCpeak, elapsed };
SONVAREX_ENUM_TRAITS(SoundLevelReadout, "LF", "LS", "LFmax", "LSmax", "Leq", "LCpeak", "elapsed")
// The sound level meter survey's rows: the last finished interval's equivalent level, the run's exposure level
// and its statistical levels.
enum class SurveyReadout { intervalLeq, LE, LN };
SONVAREX_ENUM_TRAITS(SurveyReadout, "intervalLeq", "LE", "LN")
// The transfer function page: how its frames are averaged, which estimator it shows and in which form.
enum class TransferAverageMode { Linear, Exp, None };
SONVAREX_ENUM_TRAITS(TransferAverageMode, "Linear", "Exp", "None")
enum class TransferEstimator { H1, H2 };
SONVAREX_ENUM_TRAITS(TransferEstimator, "H1", "H2")
enum class TransferForm { measured, accelerance, mobility, compliance };
SONVAREX_ENUM_TRAITS(TransferForm, "measured", "accelerance", "mobility", "compliance")
enum class TransferExcitation { random, impact };
SONVAREX_ENUM_TRAITS(TransferExcitation, "random", "impact")

// Run time only.
enum class AnalyzerGroupType { FFT, CPB };
SONVAREX_ENUM_TRAITS(AnalyzerGroupType, "FFT", "CPB")
enum class RecordState { ready, waitingStartTrigger, recording, stopped };
SONVAREX_ENUM_TRAITS(RecordState, "ready", "waitingStartTrigger", "recording", "stopped")
enum class RecordAppMode { Vibration, Acoustic };
SONVAREX_ENUM_TRAITS(RecordAppMode, "Vibration", "Acoustic")
enum class RecordStartConditionEditMode { Vibration, Acoustic };
SONVAREX_ENUM_TRAITS(RecordStartConditionEditMode, "Vibration", "Acoustic")
enum class RecordStopConditionEditMode { Vibration, Acoustic };
SONVAREX_ENUM_TRAITS(RecordStopConditionEditMode, "Vibration", "Acoustic")
enum class WavsLoadStatus { loading, cancelling, cancelled, finished };
SONVAREX_ENUM_TRAITS(WavsLoadStatus, "loading", "cancelling", "cancelled", "finished")
enum class TransducerMeasureType { accelerate, velocity, displacement, force, pressure, voltage };
SONVAREX_ENUM_TRAITS(TransducerMeasureType, "accelerate", "velocity", "displacement", "force", "pressure", "voltage")
enum class TransducerInputMode { voltage };
SONVAREX_ENUM_TRAITS(TransducerInputMode, "voltage")
// Why a hit of an impact test may not join the average.
enum class HitProblem { overload, doubleHit, weak, ringing };
SONVAREX_ENUM_TRAITS(HitProblem, "overload", "doubleHit", "weak", "ringing")
enum class ShareFileRFlag { Success, PlatformUnsupport, Other };
SONVAREX_ENUM_TRAITS(ShareFileRFlag, "Success", "PlatformUnsupport", "Other")
enum class WidgetSegmentEdit { WidgetSegment_Delete, WidgetSegment_Rename, WidgetSegment_RangeAB };
SONVAREX_ENUM_TRAITS(WidgetSegmentEdit, "WidgetSegment_Delete", "WidgetSegment_Rename", "WidgetSegment_RangeAB")
enum class AxisScaleMode { none, span, scale };
SONVAREX_ENUM_TRAITS(AxisScaleMode, "none", "span", "scale")

#undef SONVAREX_ENUM_TRAITS

template <class E>
constexpr int enumCount()
{
    return static_cast<int>(EnumTraits<E>::names.size());
}

template <class E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// Every value in declaration order.
template <class E>
std::vector<E> enumValues()
{
    std::vector<E> values;
    values.reserve(static_cast<std::size_t>(enumCount<E>()));
    for (int i = 0; i < enumCount<E>(); ++i)
        values.push_back(static_cast<E>(i));
    return values;
}

// The value at a declaration index, or none for an index outside the enumeration.
template <class E>
constexpr std::optional<E> enumFromIndex(std::int64_t index)
{
    if (index < 0 || index >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}

template <class E>
constexpr std::string_view enumName(E value)
{
    return EnumTraits<E>::names[static_cast<std::size_t>(enumIndex(value))];
}

// The diagnostic text form: type name, a point and the value name ("TriggerType.freeRun").
template <class E>
std::string enumText(E value)
{
    return std::string(EnumTraits<E>::typeName) + "." + std::string(enumName(value));
}

// Bits per sample of a sample format: 8 x (index + 1).
constexpr int sampleFormatBits(SampleFormat format)
{
    return 8 * (enumIndex(format) + 1);
}

// The sample format of a WAV file with the given bits per sample, or none.
constexpr std::optional<SampleFormat> sampleFormatOfBits(int bits)
{
    if (bits <= 0 || bits % 8 != 0)
        return std::nullopt;
    return enumFromIndex<SampleFormat>(bits / 8 - 1);
}

} // namespace sonvarex
