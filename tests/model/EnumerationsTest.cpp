#include "model/Enumerations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/EnumerationLabels.h"
#include "model/JsonText.h"

namespace sonvarex {
namespace {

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
    struct Case {
        const char* type;
        Names actual;
        Names expected;
    };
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
    EXPECT_EQ(enumText(TriggerType::freeRun), "TriggerType.freeRun");
    EXPECT_EQ(enumText(SampleFormat::PCM24), "SampleFormat.PCM24");
}

TEST(Enumerations, RoundTripThroughTheirJsonIndex)
{
    EXPECT_EQ(encodeJson(indexJson(HighPassFilter::tenHz)), "2");
    EXPECT_EQ(jsonIndex<HighPassFilter>(Json(2), "fftCalHp"), HighPassFilter::tenHz);
}

TEST(Enumerations, RefuseIndexesOutsideTheirValues)
{
    EXPECT_THROW(jsonIndex<SampleFormat>(Json(4), "format"), JsonReadError);
    EXPECT_THROW(jsonIndex<AcousticWeightingMode>(Json(5), "cpbWeight"), JsonReadError);
    EXPECT_THROW(jsonIndex<TriggerType>(Json(-1), "type"), JsonReadError);
    EXPECT_THROW(jsonIndex<TriggerType>(Json(1.0), "type"), JsonReadError) << "a real is not an index";
    EXPECT_FALSE(enumFromIndex<DeviceType>(4).has_value());
}

TEST(Enumerations, SampleFormatStandsForASampleWidth)
{
    EXPECT_EQ(sampleFormatBits(SampleFormat::PCM8), 8);
    EXPECT_EQ(sampleFormatBits(SampleFormat::PCM32), 32);
    EXPECT_EQ(sampleFormatOfBits(24), SampleFormat::PCM24);
    EXPECT_EQ(sampleFormatOfBits(16), SampleFormat::PCM16);
    for (int bits : {0, 12, 40, -8})
        EXPECT_FALSE(sampleFormatOfBits(bits).has_value()) << bits;
}

TEST(EnumerationLabels, GiveTheEnglishOrChineseLabel)
{
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    struct Case {
        std::string english;
        std::string chinese;
        std::string expectedEnglish;
        std::string expectedChinese;
    };
    const Case cases[] = {
        {analysisValueLabel(en, AnalysisValueType::SoundLevel), analysisValueLabel(zh, AnalysisValueType::SoundLevel),
         "Overall Level", "声压级"},
        {analysisValueLabel(en, AnalysisValueType::MainAmplitude),
         analysisValueLabel(zh, AnalysisValueType::MainAmplitude), "Amplitude at main frequency", "频谱峰值"},
        {calculusLabel(en, CalculusType::doubleintegral), calculusLabel(zh, CalculusType::doubleintegral),
         "Double Integral", "二次积分"},
        {calculusLabel(en, CalculusType::doubleDiff), calculusLabel(zh, CalculusType::doubleDiff),
         "Double Differential", "二次微分"},
        {averageModeLabel(en, AverageMode::PeakHold), averageModeLabel(zh, AverageMode::PeakHold), "PeakHold",
         "峰值保持"},
        {windowTypeLabel(en, WindowType::blackmanHassis), windowTypeLabel(zh, WindowType::blackmanHassis),
         "BlackmanHassis", "哈里斯窗"},
        {spectrumUnitLabel(en, SpectrumUnit::rmssd), spectrumUnitLabel(zh, SpectrumUnit::rmssd), "RMSSD",
         "均方根谱密度"},
        {spectrumTypeLabel(en, SpectrumType::autoSpectrum), spectrumTypeLabel(zh, SpectrumType::autoSpectrum),
         "Auto-Spectrum", "自功率谱密度函数"},
        {cpbAverageModeLabel(en, CPBAverageMode::Slow), cpbAverageModeLabel(zh, CPBAverageMode::Slow), "Slow", "慢"},
        {axisModeLabel(en, AxisMode::log), axisModeLabel(zh, AxisMode::log), "Log or dB", "对数或dB"},
        {slopeTypeLabel(en, SlopeType::Negative), slopeTypeLabel(zh, SlopeType::Negative), "Negative Slope",
         "下降沿"},
        {recordStartConditionLabel(en, RecordStartConditionType::startAfterSeconds),
         recordStartConditionLabel(zh, RecordStartConditionType::startAfterSeconds), "Delay", "延时"},
        {recordStopConditionLabel(en, RecordStopConditionType::fixedLength),
         recordStopConditionLabel(zh, RecordStopConditionType::fixedLength), "Fix Length", "固定长度"},
        {recordStateLabel(en, RecordState::waitingStartTrigger), recordStateLabel(zh, RecordState::waitingStartTrigger),
         "Waiting for trigger", "等待开始触发"},
        {transducerMeasureLabel(en, TransducerMeasureType::accelerate),
         transducerMeasureLabel(zh, TransducerMeasureType::accelerate), "Acceleration", "加速度"},
        {transducerInputModeLabel(en, TransducerInputMode::voltage),
         transducerInputModeLabel(zh, TransducerInputMode::voltage), "Voltage", "电压"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.english, c.expectedEnglish);
        EXPECT_EQ(c.chinese, c.expectedChinese) << c.expectedEnglish;
    }
}

TEST(EnumerationLabels, ImportProgressShowsTheCountOnceAFileIsDone)
{
    const auto& en = AppLocalizations::english();
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::loading, 0, 3), "Loading...");
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::loading, 2, 3), "Loading... 2/3");
    EXPECT_EQ(wavsLoadStatusLabel(AppLocalizations::chinese(), WavsLoadStatus::loading, 1, 4), "正在导入... 1/4");
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::cancelled, 2, 3), "Cancelled");
}

TEST(EnumerationLabels, LanguageNeutralLabels)
{
    EXPECT_EQ(sampleBitsLabel(SampleFormat::PCM8), "8bits");
    EXPECT_EQ(sampleBitsLabel(SampleFormat::PCM32), "32bits");
    EXPECT_EQ(sampleFormatChoiceLabel(SampleFormat::PCM16), "16 bits");
    EXPECT_EQ(highPassLabel(HighPassFilter::fiveDot3Hz), "5.3 Hz");
    EXPECT_EQ(highPassLabel(HighPassFilter::fiftyHz), "50 Hz");
    EXPECT_EQ(cpbModeLabel(CPBMode::cpb13), "1/3");
    EXPECT_EQ(weightingLabel(AcousticWeightingMode::N), "Z");
    EXPECT_EQ(weightingLabel(AcousticWeightingMode::D), "D");
}

} // namespace
} // namespace sonvarex
