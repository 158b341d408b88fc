/*
 * Maps enumeration values to the text shown for them. For the two-language labels a public
 * function passes its own table to labelOf, which picks the row by the value's index and lets
 * localized choose between the English and the Chinese text; labels that are the same in both
 * languages come from one-column tables through plainLabelOf, or straight from the enumerator's
 * name. The sound level and survey labels are instead built from a weighting letter. Nothing is
 * kept between calls, but every table depends on the declaration order in Enumerations.h.
 */
#include "model/EnumerationLabels.h"

#include <array>
#include <string>
#include <string_view>

namespace sonvarex {

namespace {

// Views of string literals, which live as long as the program, so the tables can be constexpr and
// own no text.
struct LabelPair {
    std::string_view english;
    std::string_view chinese;
};

// The value's index is the row number: CalculusType::diff has index 2 and so reads "Differential".
// The value must be a declared enumerator, since the index is not checked at run time.
template <class E, std::size_t N>
std::string labelOf(const AppLocalizations& l, const std::array<LabelPair, N>& table, E value)
{
    // This catches a value added without a label, but compares counts only. Two rows in the wrong
    // order still compile and swap their labels, so a reordered enumeration needs its table
    // reordered too.
    static_assert(N == EnumTraits<E>::names.size(), "one label pair per value");
    const auto& pair = table[static_cast<std::size_t>(enumIndex(value))];
    return std::string(localized(l, pair.english, pair.chinese));
}

// The one-language counterpart of labelOf, with the same rule that row order follows declaration
// order.
template <class E, std::size_t N>
std::string plainLabelOf(const std::array<std::string_view, N>& table, E value)
{
    static_assert(N == EnumTraits<E>::names.size(), "one label per value");
    return std::string(table[static_cast<std::size_t>(enumIndex(value))]);
}

// The wording differs from the enumerators in places, so match rows by position: index 4,
// SoundLevel, is "Overall Level".
constexpr std::array<LabelPair, 7> analysisValueLabels{{
    {"Vibration Level", "振动级"},
    {"Peak", "波形峰值"},
    {"RMS", "有效值"},
    {"Average", "平均值"},
    {"Overall Level", "声压级"},
    {"Main Frequency", "主频率"},
    {"Amplitude at main frequency", "频谱峰值"},
}};

constexpr std::array<LabelPair, 5> calculusLabels{{
    {"None", "无"},
    {"Double Differential", "二次微分"},
    {"Differential", "一次微分"},
    {"Integral", "一次积分"},
    {"Double Integral", "二次积分"},
}};

constexpr std::array<LabelPair, 3> averageModeLabels{{
    {"Linear", "线性平均"},
    {"Exp", "指数平均"},
    {"PeakHold", "峰值保持"},
}};

// Kept apart from averageModeLabels because the third value differs: None here, PeakHold there.
constexpr std::array<LabelPair, 3> transferAverageModeLabels{{
    {"Linear", "线性平均"},
    {"Exp", "指数平均"},
    {"None", "无平均"},
}};

constexpr std::array<LabelPair, 4> transferFormLabels{{
    {"As measured", "按测量"},
    {"Accelerance", "加速度导纳"},
    {"Mobility", "速度导纳"},
    {"Compliance", "位移导纳"},
}};

constexpr std::array<LabelPair, 2> transferExcitationLabels{{
    {"Random", "随机"},
    {"Impact", "锤击"},
}};

// These rows are whole explanations rather than short names, in the order overload, doubleHit,
// weak, ringing.
constexpr std::array<LabelPair, 4> hitProblemLabels{{
    {"Overload: an input reached its full scale", "过载：有输入达到满量程"},
    {"Double hit: a second pulse on the force", "连击：力信号上有第二个脉冲"},
    {"Too weak: the force's peak is under twice the trigger's threshold", "力度太弱：力的峰值低于触发阈值的两倍"},
    {"the window cut a ringing response; lengthen the frame or lower the end value",
     "窗函数截断了仍在振荡的响应；请加长帧长或降低终值"},
}};

constexpr std::array<LabelPair, 5> windowTypeLabels{{
    {"Rectangle", "矩形窗"},
    {"Hanning", "汉宁窗"},
    {"KaiserBessel", "凯瑟窗"},
    {"BlackmanHassis", "哈里斯窗"},
    {"FlatTop", "平顶窗"},
}};

constexpr std::array<LabelPair, 6> spectrumUnitLabels{{
    {"Power", "均方值"},
    {"RMS", "均方根值"},
    {"Amplitude", "峰值"},
    {"PSD", "功率谱密度"},
    {"RMSSD", "均方根谱密度"},
    {"ESD", "能量谱密度"},
}};

constexpr std::array<LabelPair, 2> spectrumTypeLabels{{
    {"Fourier Spectrum", "傅里叶频谱函数"},
    {"Auto-Spectrum", "自功率谱密度函数"},
}};

constexpr std::array<LabelPair, 2> cpbAverageModeLabels{{{"Fast", "快"}, {"Slow", "慢"}}};

constexpr std::array<LabelPair, 2> axisModeLabels{{{"Linear", "线性"}, {"Log or dB", "对数或dB"}}};

constexpr std::array<LabelPair, 2> slopeTypeLabels{{{"Positive Slope", "上升沿"}, {"Negative Slope", "下降沿"}}};

constexpr std::array<LabelPair, 3> recordStartLabels{{
    {"Start by User", "立即开始"},
    {"Start by Trigger", "触发开始"},
    {"Delay", "延时"},
}};

constexpr std::array<LabelPair, 3> recordStopLabels{{
    {"Stop by User", "手动停止"},
    {"Fix Length", "固定长度"},
    {"Stop by Trigger", "触发停止"},
}};

constexpr std::array<LabelPair, 4> recordStateLabels{{
    {"Ready", "就绪"},
    {"Waiting for trigger", "等待开始触发"},
    {"Recording", "正在记录"},
    {"Stopped", "已完成"},
}};

constexpr std::array<LabelPair, 4> wavsLoadStatusLabels{{
    {"Loading...", "正在导入..."},
    {"Cancelling", "正在取消"},
    {"Cancelled", "已取消"},
    {"Finished", "已完成"},
}};

constexpr std::array<LabelPair, 6> transducerMeasureLabels{{
    {"Acceleration", "加速度"},
    {"Velocity", "速度"},
    {"Displacement", "位移"},
    {"Force", "力"},
    {"Pressure", "压力"},
    {"Voltage", "电压"},
}};

constexpr std::array<LabelPair, 1> transducerInputModeLabels{{{"Voltage", "电压"}}};

constexpr std::array<std::string_view, 4> sampleBitsLabels{"8bits", "16bits", "24bits", "32bits"};
// A second table for SampleFormat, spelled with a space. The empty first row stands for PCM8 and
// keeps PCM16, index 1, on "16 bits"; removing it would shift the rows and fail the size check.
constexpr std::array<std::string_view, 4> sampleFormatChoiceLabels{"", "16 bits", "24 bits", "32 bits"};
// HighPassFilter::none holds the empty row, which keeps fiveDot3Hz at index 1.
constexpr std::array<std::string_view, 5> highPassLabels{"", "5.3 Hz", "10 Hz", "20 Hz", "50 Hz"};
constexpr std::array<std::string_view, 2> cpbModeLabels{"1/1", "1/3"};
// N is shown as "Z". The level symbols below take their letter from this table, so a change here
// alters them as well.
constexpr std::array<std::string_view, 5> weightingLabels{"Z", "A", "B", "C", "D"};

} // namespace

std::string analysisValueLabel(const AppLocalizations& l, AnalysisValueType value)
{
    return labelOf(l, analysisValueLabels, value);
}

std::string calculusLabel(const AppLocalizations& l, CalculusType value)
{
    return labelOf(l, calculusLabels, value);
}

std::string averageModeLabel(const AppLocalizations& l, AverageMode value)
{
    return labelOf(l, averageModeLabels, value);
}

std::string transferAverageModeLabel(const AppLocalizations& l, TransferAverageMode value)
{
    return labelOf(l, transferAverageModeLabels, value);
}

// Shows the name from the enumeration's traits as it stands, so renaming it there changes the
// label on screen.
std::string transferEstimatorLabel(TransferEstimator value)
{
    return std::string(enumName(value));
}

std::string transferFormLabel(const AppLocalizations& l, TransferForm value)
{
    return labelOf(l, transferFormLabels, value);
}

std::string transferExcitationLabel(const AppLocalizations& l, TransferExcitation value)
{
    return labelOf(l, transferExcitationLabels, value);
}

std::string hitProblemLabel(const AppLocalizations& l, HitProblem value)
{
    return labelOf(l, hitProblemLabels, value);
}

std::string windowTypeLabel(const AppLocalizations& l, WindowType value)
{
    return labelOf(l, windowTypeLabels, value);
}

std::string spectrumUnitLabel(const AppLocalizations& l, SpectrumUnit value)
{
    return labelOf(l, spectrumUnitLabels, value);
}

std::string spectrumTypeLabel(const AppLocalizations& l, SpectrumType value)
{
    return labelOf(l, spectrumTypeLabels, value);
}

std::string cpbAverageModeLabel(const AppLocalizations& l, CPBAverageMode value)
{
    return labelOf(l, cpbAverageModeLabels, value);
}

std::string axisModeLabel(const AppLocalizations& l, AxisMode value)
{
    return labelOf(l, axisModeLabels, value);
}

std::string slopeTypeLabel(const AppLocalizations& l, SlopeType value)
{
    return labelOf(l, slopeTypeLabels, value);
}

std::string recordStartConditionLabel(const AppLocalizations& l, RecordStartConditionType value)
{
    return labelOf(l, recordStartLabels, value);
}

std::string recordStopConditionLabel(const AppLocalizations& l, RecordStopConditionType value)
{
    return labelOf(l, recordStopLabels, value);
}

std::string recordStateLabel(const AppLocalizations& l, RecordState value)
{
    return labelOf(l, recordStateLabels, value);
}

std::string transducerMeasureLabel(const AppLocalizations& l, TransducerMeasureType value)
{
    return labelOf(l, transducerMeasureLabels, value);
}

std::string transducerInputModeLabel(const AppLocalizations& l, TransducerInputMode value)
{
    return labelOf(l, transducerInputModeLabels, value);
}

std::string wavsLoadStatusLabel(const AppLocalizations& l, WavsLoadStatus value, int done, int total)
{
    std::string label = labelOf(l, wavsLoadStatusLabels, value);
    // Only the loading state shows progress, and only after the first file: 3 of 10 gives
    // "Loading... 3/10", while 0 of 10 stays "Loading...". A cancelling load drops the count.
    if (value == WavsLoadStatus::loading && done != 0)
        label += " " + std::to_string(done) + "/" + std::to_string(total);
    return label;
}

std::string sampleBitsLabel(SampleFormat format)
{
    return plainLabelOf(sampleBitsLabels, format);
}

std::string sampleFormatChoiceLabel(SampleFormat format)
{
    return plainLabelOf(sampleFormatChoiceLabels, format);
}

std::string highPassLabel(HighPassFilter value)
{
    return plainLabelOf(highPassLabels, value);
}

std::string cpbModeLabel(CPBMode value)
{
    return plainLabelOf(cpbModeLabels, value);
}

std::string weightingLabel(AcousticWeightingMode value)
{
    return plainLabelOf(weightingLabels, value);
}

// Puts the weighting's letter between "L" and the readout's suffix: LSmax with weighting N gives
// "LZSmax", with A "LASmax".
std::string soundLevelReadoutLabel(const AppLocalizations& l, SoundLevelReadout value,
                                   AcousticWeightingMode weighting)
{
    const std::string letter = weightingLabel(weighting);
    switch (value) {
    case SoundLevelReadout::LF:
        return "L" + letter + "F";
    case SoundLevelReadout::LS:
        return "L" + letter + "S";
    case SoundLevelReadout::LFmax:
        return "L" + letter + "Fmax";
    case SoundLevelReadout::LSmax:
        return "L" + letter + "Smax";
    case SoundLevelReadout::Leq:
        return "L" + letter + "eq";
    // The C is part of this readout's own name, so the weighting passed in is ignored.
    case SoundLevelReadout::LCpeak:
        return "LCpeak";
    // Leaves the switch for the localized text after it, the one label here that depends on the
    // language. Without a default case, a compiler that warns about unhandled enumerators can
    // point out a new readout.
    case SoundLevelReadout::elapsed:
        break;
    }
    return std::string(localized(l, "Elapsed Time", "测量时间"));
}

// Uses the largest unit that divides the interval exactly, so nothing is rounded: 3600 gives "1
// h", 5400 gives "90 min" and 90 gives "90 s". Hours must be tried first, because a whole number
// of hours is also a whole number of minutes.
std::string surveyIntervalText(int seconds)
{
    // Zero is divisible by 3600 and by 60, so the test for a positive value is what makes it read
    // "0 s". Negative values also end up in seconds.
    if (seconds > 0 && seconds % 3600 == 0)
        return std::to_string(seconds / 3600) + " h";
    if (seconds > 0 && seconds % 60 == 0)
        return std::to_string(seconds / 60) + " min";
    return std::to_string(seconds) + " s";
}

// Only the interval level uses intervalSeconds: 300 with weighting A gives "LAeq,5 min". The
// exposure level needs just the letter, and the statistical levels need neither.
std::string surveyReadoutLabel(const AppLocalizations& l, SurveyReadout value, AcousticWeightingMode weighting,
                               int intervalSeconds)
{
    const std::string letter = weightingLabel(weighting);
    switch (value) {
    case SurveyReadout::intervalLeq:
        return "L" + letter + "eq," + surveyIntervalText(intervalSeconds);
    case SurveyReadout::LE:
        return "L" + letter + "E";
    case SurveyReadout::LN:
        break;
    }
    return std::string(localized(l, "Statistical Levels", "统计声级"));
}

std::string percentileLevelLabel(int percent)
{
    return "L" + std::to_string(percent);
}

std::string weightedLevelUnit(AcousticWeightingMode weighting)
{
    // Unweighted levels carry no letter, so N must be handled before its name could be put in
    // brackets. The other values use the enumerator's name, as in "dB(A)", not the table that
    // shows N as "Z".
    if (weighting == AcousticWeightingMode::N)
        return "dB";
    return "dB(" + std::string(enumName(weighting)) + ")";
}

} // namespace sonvarex
