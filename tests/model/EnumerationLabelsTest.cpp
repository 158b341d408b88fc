/*
 * Verifies the text shown for enumeration values. Labels that depend on language are requested
 * from both the English and the Chinese localizations and compared with fixed strings. Sound level
 * symbols are built from the readout and the weighting and must be the same in both languages,
 * whereas the elapsed time readout is translated. Import progress adds a file count in some
 * states, and a last group of labels takes no localization at all.
 */
#include "model/EnumerationLabels.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sonvarex {
namespace {

TEST(EnumerationLabels, GiveTheEnglishOrChineseLabel)
{
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    // Holds the labels already looked up, since the label functions take different enumeration
    // types and could not share one table of values.
    struct Case {
        std::string english;
        std::string chinese;
        std::string expectedEnglish;
        std::string expectedChinese;
    };
    // One or two values stand for each label function, so a changed label for a value not listed
    // here goes unnoticed. The Chinese strings are compared byte by byte, which means the literals
    // in this file must be compiled in the same encoding as the labels.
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
        {hitProblemLabel(en, HitProblem::ringing), hitProblemLabel(zh, HitProblem::ringing),
         "the window cut a ringing response; lengthen the frame or lower the end value",
         "窗函数截断了仍在振荡的响应；请加长帧长或降低终值"},
        {hitProblemLabel(en, HitProblem::doubleHit), hitProblemLabel(zh, HitProblem::doubleHit),
         "Double hit: a second pulse on the force", "连击：力信号上有第二个脉冲"},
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
        // The English text is added to the message because it tells a reader which row failed when
        // only the Chinese label differs.
        EXPECT_EQ(c.chinese, c.expectedChinese) << c.expectedEnglish;
    }
}

// The symbols of IEC 61672-1 with the page's letter; no weighting is Z. The C peak keeps its letter.
TEST(EnumerationLabels, SoundLevelReadoutsCarryTheStandardsSymbols)
{
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    struct Case {
        AcousticWeightingMode weighting;
        std::vector<std::string> symbols; // LF, LS, LFmax, LSmax, Leq, LCpeak
    };
    // The weighting letter goes in after the L: LF becomes LAF with A and LDF with D. N, which
    // means no weighting, is shown as Z and not under its own name.
    const Case cases[] = {
        {AcousticWeightingMode::A, {"LAF", "LAS", "LAFmax", "LASmax", "LAeq", "LCpeak"}},
        {AcousticWeightingMode::N, {"LZF", "LZS", "LZFmax", "LZSmax", "LZeq", "LCpeak"}},
        {AcousticWeightingMode::D, {"LDF", "LDS", "LDFmax", "LDSmax", "LDeq", "LCpeak"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> english, chinese;
        // The symbols are collected in the order of the enumeration's values, so the lists above
        // have to follow that order. A new readout value would make both vectors longer than the
        // expected six and fail the comparison.
        for (const auto value : enumValues<SoundLevelReadout>()) {
            // Elapsed time has no symbol and its text depends on the language, so it would break
            // the comparison of both languages with one list. It is checked after the loop.
            if (value == SoundLevelReadout::elapsed)
                continue;
            english.push_back(soundLevelReadoutLabel(en, value, c.weighting));
            chinese.push_back(soundLevelReadoutLabel(zh, value, c.weighting));
        }
        // Both languages are held to the same list, because the symbols are not translated.
        EXPECT_EQ(english, c.symbols);
        EXPECT_EQ(chinese, c.symbols);
    }
    EXPECT_EQ(soundLevelReadoutLabel(en, SoundLevelReadout::elapsed, AcousticWeightingMode::A), "Elapsed Time");
    EXPECT_EQ(soundLevelReadoutLabel(zh, SoundLevelReadout::elapsed, AcousticWeightingMode::A), "测量时间");
}

TEST(EnumerationLabels, ImportProgressShowsTheCountOnceAFileIsDone)
{
    const auto& en = AppLocalizations::english();
    // With no file done yet the label carries no count, so "0/3" is never shown; from the first
    // finished file on, the count follows the text.
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::loading, 0, 3), "Loading...");
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::loading, 2, 3), "Loading... 2/3");
    EXPECT_EQ(wavsLoadStatusLabel(AppLocalizations::chinese(), WavsLoadStatus::loading, 1, 4), "正在导入... 1/4");
    // Once cancelled, the label leaves out the count although two of the three files were done.
    EXPECT_EQ(wavsLoadStatusLabel(en, WavsLoadStatus::cancelled, 2, 3), "Cancelled");
}

TEST(EnumerationLabels, LanguageNeutralLabels)
{
    // The two sample width labels differ in spacing: this one gives "8bits", while
    // sampleFormatChoiceLabel puts a blank before "bits". They are not interchangeable where the
    // exact text matters.
    EXPECT_EQ(sampleBitsLabel(SampleFormat::PCM8), "8bits");
    EXPECT_EQ(sampleBitsLabel(SampleFormat::PCM32), "32bits");
    EXPECT_EQ(sampleFormatChoiceLabel(SampleFormat::PCM16), "16 bits");
    // The label shows the decimal value that the name fiveDot3Hz spells out.
    EXPECT_EQ(highPassLabel(HighPassFilter::fiveDot3Hz), "5.3 Hz");
    EXPECT_EQ(highPassLabel(HighPassFilter::fiftyHz), "50 Hz");
    EXPECT_EQ(cpbModeLabel(CPBMode::cpb13), "1/3");
    // The same Z for no weighting as in the sound level symbols.
    EXPECT_EQ(weightingLabel(AcousticWeightingMode::N), "Z");
    EXPECT_EQ(weightingLabel(AcousticWeightingMode::D), "D");
}

} // namespace
} // namespace sonvarex
