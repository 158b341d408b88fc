/*
 * Guards the order, names and index conversions of the enumerations. Values are stored as their
 * index, so the order of declaration is part of the data format and is compared in full with fixed
 * lists of names. The remaining tests cover the type-and-value text form, the trip through JSON
 * and the refusal of indexes out of range. Sample formats are also converted to and from a width
 * in bits.
 */
#include "model/Enumerations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/JsonText.h"

namespace sonvarex {
namespace {

// Collects the names by walking the indexes from 0 to the count. The optional is dereferenced
// without a check, so each index below enumCount must yield a value.
template <class E>
std::vector<std::string> namesOf()
{
    std::vector<std::string> names;
    for (int i = 0; i < enumCount<E>(); ++i)
        names.emplace_back(enumName(*enumFromIndex<E>(i)));
    return names;
}

using Names = std::vector<std::string>;

// The index order is part of the files and of the device and numerics interfaces.
TEST(Enumerations, KeepTheirDeclarationOrder)
{
    // The type name is carried along for the failure message, since the lists of names alone would
    // not always say which enumeration changed.
    struct Case {
        const char* type;
        Names actual;
        Names expected;
    };
    // A new value has to be added here as well, because whole lists are compared. Inserting or
    // moving one shifts the indexes behind it: a stored SpectrumUnit of 1 means rms, and would
    // mean something else if a value were put in front of it.
    const Case cases[] = {
        {"TriggerType", namesOf<TriggerType>(), {"none", "freeRun", "slope"}},
        {"SlopeType", namesOf<SlopeType>(), {"Positive", "Negative"}},
        {"AnalysisValueType", namesOf<AnalysisValueType>(),
         {"VibrationLevel", "Peak", "RMS", "Average", "SoundLevel", "MainFrequency", "MainAmplitude"}},
        {"AxisMode", namesOf<AxisMode>(), {"linear", "log"}},
        {"RecordStartConditionType", namesOf<RecordStartConditionType>(),
         {"startByUser", "startByTrigger", "startAfterSeconds"}},
        {"RecordStopConditionType", namesOf<RecordStopConditionType>(), {"stopByUser", "fixedLength", "stopByTrigger"}},
        {"InputType", namesOf<InputType>(), {"Mic", "DigitalInput", "Usb"}},
        {"DeviceType", namesOf<DeviceType>(), {"None", "Mic", "Sensor", "Conditioner"}},
        {"SampleFormat", namesOf<SampleFormat>(), {"PCM8", "PCM16", "PCM24", "PCM32"}},
        {"SpectrumType", namesOf<SpectrumType>(), {"fourier", "autoSpectrum"}},
        {"SpectrumUnit", namesOf<SpectrumUnit>(), {"power", "rms", "amplitude", "psd", "rmssd", "esd"}},
        {"CalculusType", namesOf<CalculusType>(), {"none", "doubleDiff", "diff", "integral", "doubleintegral"}},
        {"WindowType", namesOf<WindowType>(), {"rectangle", "hanning", "KaiserBessel", "blackmanHassis", "flatTop"}},
        {"AverageMode", namesOf<AverageMode>(), {"Linear", "Exp", "PeakHold"}},
        {"CPBAverageMode", namesOf<CPBAverageMode>(), {"Fast", "Slow"}},
        {"AcousticWeightingMode", namesOf<AcousticWeightingMode>(), {"N", "A", "B", "C", "D"}},
        {"HighPassFilter", namesOf<HighPassFilter>(), {"none", "fiveDot3Hz", "tenHz", "twentyHz", "fiftyHz"}},
        {"CPBMode", namesOf<CPBMode>(), {"cpb11", "cpb13"}},
        {"SoundLevelReadout", namesOf<SoundLevelReadout>(), {"LF", "LS", "LFmax", "LSmax", "Leq", "LCpeak", "elapsed"}},
        {"AnalyzerGroupType", namesOf<AnalyzerGroupType>(), {"FFT", "CPB"}},
        {"RecordState", namesOf<RecordState>(), {"ready", "waitingStartTrigger", "recording", "stopped"}},
        {"RecordAppMode", namesOf<RecordAppMode>(), {"Vibration", "Acoustic"}},
        {"RecordStartConditionEditMode", namesOf<RecordStartConditionEditMode>(), {"Vibration", "Acoustic"}},
        {"RecordStopConditionEditMode", namesOf<RecordStopConditionEditMode>(), {"Vibration", "Acoustic"}},
        {"WavsLoadStatus", namesOf<WavsLoadStatus>(), {"loading", "cancelling", "cancelled", "finished"}},
        {"TransducerMeasureType", namesOf<TransducerMeasureType>(),
         {"accelerate", "velocity", "displacement", "force", "pressure", "voltage"}},
        {"TransducerInputMode", namesOf<TransducerInputMode>(), {"voltage"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.type;
}

TEST(Enumerations, TextFormIsTypeNameAndValueName)
{
    // The text form carries the type as well, which keeps values apart that share a name, such as
    // none in TriggerType and in WindowType.
    EXPECT_EQ(enumText(TriggerType::freeRun), "TriggerType.freeRun");
    EXPECT_EQ(enumText(SampleFormat::PCM24), "SampleFormat.PCM24");
}

TEST(Enumerations, RoundTripThroughTheirJsonIndex)
{
    // tenHz is the third value after none and fiveDot3Hz, hence index 2, written as a JSON integer
    // without a fraction.
    EXPECT_EQ(encodeJson(indexJson(HighPassFilter::tenHz)), "2");
    EXPECT_EQ(jsonIndex<HighPassFilter>(Json(2), "fftCalHp"), HighPassFilter::tenHz);
}

TEST(Enumerations, RefuseIndexesOutsideTheirValues)
{
    // The index tested is the count in each of the first two cases: four sample formats end at
    // index 3 and five weightings end at index 4. The negative index covers the lower end.
    EXPECT_THROW(jsonIndex<SampleFormat>(Json(4), "format"), JsonReadError);
    EXPECT_THROW(jsonIndex<AcousticWeightingMode>(Json(5), "cpbWeight"), JsonReadError);
    EXPECT_THROW(jsonIndex<TriggerType>(Json(-1), "type"), JsonReadError);
    EXPECT_THROW(jsonIndex<TriggerType>(Json(1.0), "type"), JsonReadError) << "a real is not an index";
    // enumFromIndex answers a bad index with an empty optional, where jsonIndex throws
    // JsonReadError. Callers of the first must check the result before using it.
    EXPECT_FALSE(enumFromIndex<DeviceType>(4).has_value());
}

TEST(Enumerations, SampleFormatStandsForASampleWidth)
{
    EXPECT_EQ(sampleFormatBits(SampleFormat::PCM8), 8);
    EXPECT_EQ(sampleFormatBits(SampleFormat::PCM32), 32);
    EXPECT_EQ(sampleFormatOfBits(24), SampleFormat::PCM24);
    EXPECT_EQ(sampleFormatOfBits(16), SampleFormat::PCM16);
    // 12 lies between two valid widths and must not be rounded to one, as an integer division by 8
    // would do. 40 and -8 are multiples of 8 but match none of the four formats.
    for (int bits : {0, 12, 40, -8})
        EXPECT_FALSE(sampleFormatOfBits(bits).has_value()) << bits;
}

} // namespace
} // namespace sonvarex
