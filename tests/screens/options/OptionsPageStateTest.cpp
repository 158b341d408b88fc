/*
 * Drives the options page's state without a window, over a set of preferences and a set of
 * analysis settings that the page shares with the fixture. A test writes either through the page
 * (choose, enterNumber, setSwitch, setLevelReference) or straight into the two stores, then asks
 * for a row again and compares its label, value text, choices and marks. Rows are worked out from
 * the stores when asked for, so a value written past the page shows in the next row read. Some
 * rules, such as ordering the band range or dropping integration, are also tested through the free
 * functions that carry them out, with inputs that the page's lists don't offer.
 */
#include "screens/options/OptionsPageState.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/NumberText.h"

namespace sonvarex::ui {
namespace {

using Strings = std::vector<std::string>;
using Marks = std::vector<bool>;

// A fresh fixture is built for each test, so the stores start from their defaults and nothing one
// test writes reaches another.
class OptionsPageStateTest : public ::testing::Test {
protected:
    // The stores stand before the page state because members are built in the order of declaration
    // and the state is constructed from both. Moving the state above them would hand it objects
    // not yet constructed.
    PreferencesStore preferences;
    AnalysisSettings settings;
    OptionsPageState state{preferences, settings, AppLocalizations::english()};

    // Returns a copy taken at this moment: a row kept in a variable doesn't follow later writes,
    // so tests call this again after a change.
    OptionEntry row(OptionRowId id) const { return state.entry(id); }

    // Chooses the entry of the row's dialog that reads text.
    void chooseText(OptionRowId id, const std::string& text)
    {
        // Kept in a local so that both iterators below belong to the same vector; two calls of
        // row() would give iterators into two different copies.
        const auto texts = row(id).choiceTexts;
        const auto found = std::find(texts.begin(), texts.end(), text);
        // A fatal assertion leaves only this helper, not the test that called it. The text goes
        // into the failure message to tell which choice was absent.
        ASSERT_NE(found, texts.end()) << text;
        // The page takes a choice by its position in the list, so the distance from the beginning
        // is the index: "6000" in Auto, 48000, 24000, 12000, 6000 is choice 4.
        ASSERT_TRUE(state.choose(id, static_cast<int>(found - texts.begin())));
    }
};

// Pins the layout of the page: nine sections with 56 rows between them. A row added, removed or
// moved to another section has to be followed in the expected counts.
TEST_F(OptionsPageStateTest, SectionsComeInPageOrderWithEveryRowOnce)
{
    const auto entries = state.entries();
    std::vector<std::pair<std::string, int>> sections;
    std::set<OptionRowId> seen;
    // The entries come as one flat list. A header opens a new count at zero and the rows after it
    // are added to the last count, up to the next header.
    for (const auto& entry : entries) {
        if (entry.kind == OptionEntryKind::sectionHeader) {
            sections.emplace_back(entry.label, 0);
            continue;
        }
        // A row before the first header would have no section to count in, and back() on an empty
        // vector is undefined, so the test stops here instead.
        ASSERT_FALSE(sections.empty()) << entry.label;
        ++sections.back().second;
        // The set's insert reports false in its second member when the id was already there, which
        // is how a row listed twice is caught.
        EXPECT_TRUE(seen.insert(entry.id).second) << "row twice: " << entry.label;
    }
    const std::vector<std::pair<std::string, int>> expected{
        {"Sample Setup", 3}, {"General", 4},          {"Time Domain", 2}, {"FFT", 17},   {"Acoustic", 17},
        {"Calibration", 3},  {"Reference Values", 4}, {"Unit Shown", 5},  {"Record", 1},
    };
    EXPECT_EQ(sections, expected);
    // Ids address the row they name, so setters never reach a neighbour.
    EXPECT_EQ(row(OptionRowId::recordExportFormat).label, "Record export format");
    EXPECT_EQ(row(OptionRowId::effectDigits).label, "Effect Digits");
    EXPECT_EQ(row(OptionRowId::cpbOverallLevel).label, "Overall Level");
}

TEST_F(OptionsPageStateTest, ChineseTableLabelsTheRows)
{
    // A second page over the same two stores: the language belongs to the page, not to the
    // preferences or settings, so both pages can stand side by side.
    OptionsPageState chinese(preferences, settings, AppLocalizations::chinese());
    Strings headers;
    for (const auto& entry : chinese.entries()) {
        if (entry.kind == OptionEntryKind::sectionHeader)
            headers.push_back(entry.label);
    }
    EXPECT_EQ(headers, (Strings{"采集设置", "通用", "时域分析", "FFT", "声学分析", "传感器校准", "dB参考", "显示单位", "记录"}));

    struct Case {
        OptionRowId id;
        std::string label;
    };
    const Case cases[] = {
        {OptionRowId::sampleFrequency, "采样率 (Hz)"},
        {OptionRowId::effectDigits, "有效数字"},
        {OptionRowId::wakelock, "在分析时阻止息屏"},
        {OptionRowId::scopeLength, "示波器长度 (s)"},
        {OptionRowId::cpbStartFrequency, "起始频率 (Hz)"},
        {OptionRowId::amplitudeError, "幅值误差 (dB)"},
        {OptionRowId::fftMainAmplitude, "频谱峰值"},
        {OptionRowId::referencePressure, "压力"},
        {OptionRowId::unitForce, "力"},
        {OptionRowId::recordExportFormat, "记录导出格式"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chinese.entry(c.id).label, c.label);

    // The translation covers the choices and the value text as well as the label, and the value
    // text is the one of the choices that is set.
    const auto peakShow = chinese.entry(OptionRowId::peakShow);
    EXPECT_EQ(peakShow.choiceTexts, (Strings{"波形峰值", "波形峰峰值"}));
    EXPECT_EQ(peakShow.valueText, "波形峰值");
    EXPECT_EQ(chinese.entry(OptionRowId::fftSampleFrequency).valueText, "自动");
    EXPECT_EQ(chinese.entry(OptionRowId::window).valueText, "汉宁窗");
}

TEST_F(OptionsPageStateTest, ValueTextsWriteIntegersDecimalsAndEnumerations)
{
    settings.fftCalHp = HighPassFilter::none; // not offered, so no display name stands for it
    struct Case {
        OptionRowId id;
        std::string text;
    };
    // Apart from the high-pass row these are the defaults. Integers stand without a decimal point
    // and other numbers keep at least one decimal, so 32768 but 1.0. Small references stay in
    // plain decimals down to 0.000001 and turn to an exponent at 1e-9. A value without a display
    // name falls back to its type and enumerator, as HighPassFilter.none does.
    const Case cases[] = {
        {OptionRowId::sampleFrequency, "48000"},
        {OptionRowId::span, "18750.0"},
        {OptionRowId::effectDigits, "4"},
        {OptionRowId::scopeLength, "1.0"},
        {OptionRowId::updateInterval, "0.5"},
        {OptionRowId::lines, "32768"},
        {OptionRowId::averageNumber, "10"},
        {OptionRowId::amplitudeError, "-40.0"},
        {OptionRowId::stableTime, "6.0"},
        {OptionRowId::highPassForIntegral, "HighPassFilter.none"},
        {OptionRowId::cpbMode, "1/3"},
        {OptionRowId::acousticWeighting, "Z"},
        {OptionRowId::referenceAcceleration, "0.000001 m/s^2"},
        {OptionRowId::referenceVelocity, "1e-9 m/s"},
        {OptionRowId::referenceDisplacement, "1e-12 m"},
        {OptionRowId::referencePressure, "0.00002 Pa"},
        {OptionRowId::recordExportFormat, "csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row(c.id).valueText, c.text) << row(c.id).label;
    EXPECT_EQ(row(OptionRowId::updateInterval).choiceTexts, (Strings{"0.25", "0.5", "1.0"}));
    // Each span is a sample rate divided by 2.56: 48000 / 2.56 = 18750.0 and 44100 / 2.56 =
    // 17226.5625, down to 8000 / 2.56 = 3125.0.
    EXPECT_EQ(row(OptionRowId::span).choiceTexts,
              (Strings{"18750.0", "17226.5625", "12500.0", "8613.28125", "6250.0", "4306.640625", "3125.0"}));
}

TEST_F(OptionsPageStateTest, EffectDigitsClampWholeNumbersAndIgnoreTheRest)
{
    const auto digits = row(OptionRowId::effectDigits);
    EXPECT_EQ(rangeLabel(digits.numberSpec), "(3 ~ 8)");
    EXPECT_EQ(digits.valueText, "4");

    // An entry without text is a dialog that was dismissed, which is a different input from an
    // empty text; both leave the digits alone.
    struct Case {
        std::optional<std::string> text;
        int digits;
        std::string format;
        bool stored;
    };
    // A whole number outside 3 to 8 is moved to the nearer end and still counts as stored, so 9
    // gives 8 and 2 gives 3. A number with a fraction is refused rather than rounded. The print
    // format is kept in step with the digits.
    const Case cases[] = {
        {"9", 8, "%.8G", true}, {"2", 3, "%.3G", true},   {"6", 6, "%.6G", true},
        {"4.5", 4, "%.4G", false}, {"", 4, "%.4G", false}, {std::nullopt, 4, "%.4G", false},
    };
    for (const auto& c : cases) {
        // Back to 4 before each case, so that a refused entry is seen to keep this value and not
        // the result of the case before.
        preferences.setDigits(4);
        EXPECT_EQ(state.enterNumber(OptionRowId::effectDigits, c.text), c.stored) << c.text.value_or("(dismissed)");
        EXPECT_EQ(preferences.digits, c.digits) << c.text.value_or("(dismissed)");
        EXPECT_EQ(preferences.numberFormat, c.format) << c.text.value_or("(dismissed)");
    }
}

TEST_F(OptionsPageStateTest, NumberRowsBringValuesIntoTheirRange)
{
    struct Case {
        OptionRowId id;
        std::string text;
        std::string shown; // the row's value text afterwards
    };
    // Finite numbers beyond a limit land on it, so -300 dB becomes -200.0. What isn't a finite
    // number is ignored instead: "inf" leaves the frequency error at its 20.0 although the range
    // reaches 100.0, and "nan" and "abc" leave their rows as they were. "-0" is shown as 0.0,
    // without a sign.
    const Case cases[] = {
        {OptionRowId::averageNumber, "0", "1"},
        {OptionRowId::averageNumber, "200000", "100000"},
        {OptionRowId::averageNumber, "10.5", "10"},
        {OptionRowId::averageNumber, "250", "250"},
        {OptionRowId::frequencyError, "0", "0.0001"},
        {OptionRowId::frequencyError, "inf", "20.0"},
        {OptionRowId::amplitudeError, "5", "0.0"},
        {OptionRowId::amplitudeError, "-0", "0.0"},
        {OptionRowId::amplitudeError, "-300", "-200.0"},
        {OptionRowId::amplitudeError, "-12.5", "-12.5"},
        {OptionRowId::scopeLength, "0.1", "0.25"},
        {OptionRowId::scopeLength, "100", "64.0"},
        {OptionRowId::scopeLength, "nan", "1.0"},
        {OptionRowId::stableTime, "1", "2.0"},
        {OptionRowId::stableTime, "abc", "6.0"},
    };
    for (const auto& c : cases) {
        // Each case starts from the same stored values, so an entry that was ignored shows one of
        // these again.
        settings.avgNum = 10;
        settings.calStableFreq = 20.0;
        settings.calStableAmp = -40.0;
        settings.scopeLen = 1.0;
        settings.calStableTime = 6.0;
        state.enterNumber(c.id, c.text);
        EXPECT_EQ(row(c.id).valueText, c.shown) << row(c.id).label << " <- " << c.text;
    }
    // The range is written in the manner of the row's values: whole limits for a count, decimals
    // for the others.
    EXPECT_EQ(rangeLabel(row(OptionRowId::averageNumber).numberSpec), "(1 ~ 100000)");
    EXPECT_EQ(rangeLabel(row(OptionRowId::amplitudeError).numberSpec), "(-200.0 ~ 0.0)");
    EXPECT_EQ(rangeLabel(row(OptionRowId::scopeLength).numberSpec), "(0.25 ~ 64.0)");
    EXPECT_EQ(rangeLabel(row(OptionRowId::frequencyError).numberSpec), "(0.0001 ~ 100.0)");
}

// The rows whose values size buffers never store one that analysis.json's reader would refuse.
TEST_F(OptionsPageStateTest, EveryBufferSizeThePageStoresReadsBack)
{
    // Takes the settings through the whole way of the file, to text and back, into a fresh object.
    // The reader throws on a size it refuses, and the comparisons after it catch a size that was
    // read but altered.
    const auto readsBack = [this](const std::string& what) {
        AnalysisSettings read;
        EXPECT_NO_THROW(readAnalysisSettingsJson(read, decodeJson(encodeJson(analysisSettingsToJson(settings)))))
            << what;
        EXPECT_EQ(read.calLen, settings.calLen) << what;
        EXPECT_EQ(read.scopeLen, settings.scopeLen) << what;
        EXPECT_EQ(read.lines, settings.lines) << what;
    };
    // Runs over whatever the rows offer at the time, so a choice added to either list later is
    // covered without touching this test.
    for (const OptionRowId id : {OptionRowId::lines, OptionRowId::updateInterval}) {
        const auto texts = row(id).choiceTexts;
        ASSERT_FALSE(texts.empty());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(state.choose(id, static_cast<int>(i)));
            readsBack(row(id).label + " " + texts[i]);
        }
    }
    // The two ends of the scope length's range, and a number far above it that must be brought
    // into range before it is stored.
    for (const char* text : {"0.25", "64", "1e9"}) {
        state.enterNumber(OptionRowId::scopeLength, std::string(text));
        readsBack(std::string("scope length ") + text);
    }
}

// The FFT rate has to be on the ladder of rates derived from the default rate. A new default keeps
// the FFT rate if its own ladder has it and otherwise puts the new default in its place.
TEST_F(OptionsPageStateTest, DefaultRateAndSpanCarryTheFftRateAlong)
{
    struct Case {
        const char* name;
        int defaultRate;
        int fftRate;
        OptionRowId row;
        std::string choice;
        int expectedDefault;
        int expectedFft;
    };
    // The span 17226.5625 stands for 44100, whose ladder has no 24000, so the FFT rate becomes
    // 44100. An FFT rate of 0 is Auto, which is on no ladder and is therefore replaced too. 16000
    // survives the change from 32000 to 16000, being the first step of the new ladder.
    const Case cases[] = {
        {"span of 44100 leaves a ladder without 24000", 48000, 24000, OptionRowId::span, "17226.5625", 44100, 44100},
        {"Auto is on no ladder", 48000, 0, OptionRowId::sampleFrequency, "32000", 32000, 32000},
        {"a rate on the new ladder stays", 32000, 16000, OptionRowId::sampleFrequency, "16000", 16000, 16000},
        {"span of 8000", 48000, 1500, OptionRowId::span, "3125.0", 8000, 8000},
    };
    for (const auto& c : cases) {
        // Written past the page on purpose: going through the rows would already adjust the FFT
        // rate and spoil the starting point.
        preferences.defSampleFreq = c.defaultRate;
        settings.freq = c.fftRate;
        chooseText(c.row, c.choice);
        EXPECT_EQ(preferences.defSampleFreq, c.expectedDefault) << c.name;
        EXPECT_EQ(settings.freq, c.expectedFft) << c.name;
    }
}

TEST_F(OptionsPageStateTest, EverySpanGivesBackItsRate)
{
    // The span list runs parallel to the supported rates, so the same index names a span and the
    // rate it must give back.
    for (std::size_t i = 0; i < supportedSampleRates.size(); ++i) {
        preferences.defSampleFreq = 48000;
        ASSERT_TRUE(state.choose(OptionRowId::span, static_cast<int>(i)));
        EXPECT_EQ(preferences.defSampleFreq, supportedSampleRates[i]);
        const auto span = row(OptionRowId::span);
        EXPECT_EQ(span.valueText, span.choiceTexts[i]);
        // Spans are fractions, so this makes sure that after the way to an integer rate and back
        // exactly one entry is still recognised as the current one.
        EXPECT_EQ(std::count(span.marked.begin(), span.marked.end(), true), 1);
        EXPECT_TRUE(span.marked[i]);
    }
}

TEST_F(OptionsPageStateTest, SpanRoundsHalvesAwayFromZero)
{
    // Multiplied by 2.56 again, the first span gives 1000.5 and the second 999.4. The half goes up
    // to 1001, where cutting off or rounding to even would give 1000; 999.4 goes down to 999.
    setRateFromSpan(preferences, settings, 1000.5 / 2.56);
    EXPECT_EQ(preferences.defSampleFreq, 1001);
    setRateFromSpan(preferences, settings, 999.4 / 2.56);
    EXPECT_EQ(preferences.defSampleFreq, 999);
}

TEST_F(OptionsPageStateTest, ResampleHintOnlyForRatesWithoutIntegration)
{
    // None of the rates the list offers brings up the hint, so it can appear only for a rate that
    // came into the preferences another way.
    for (int rate : supportedSampleRates) {
        preferences.defSampleFreq = rate;
        EXPECT_EQ(row(OptionRowId::sampleFrequency).hint, "") << rate;
    }
    preferences.defSampleFreq = 96000; // a stored rate the list does not offer
    const auto rateRow = row(OptionRowId::sampleFrequency);
    EXPECT_EQ(rateRow.hint, "Doesn't support resample and integral.");
    EXPECT_EQ(rateRow.valueText, "96000");
    // Seven choices, one for each supported rate, and none marked: the row shows the stored 96000
    // as its value but doesn't claim that it was picked from the list.
    EXPECT_EQ(rateRow.marked, Marks(7, false));
    EXPECT_EQ(resampleHint(AppLocalizations::chinese(), 96000), "不支持变采样率和积分");
}

TEST_F(OptionsPageStateTest, NewDefaultRateWithoutIntegrationDropsOnlyIntegration)
{
    struct Case {
        CalculusType before;
        int rate;
        CalculusType after;
    };
    // At 96000 both integrals are dropped while both differentials stay, and at 22050 the double
    // integral stays as well: the reset depends on the operation and the rate together.
    const Case cases[] = {
        {CalculusType::integral, 96000, CalculusType::none},
        {CalculusType::doubleintegral, 96000, CalculusType::none},
        {CalculusType::diff, 96000, CalculusType::diff},
        {CalculusType::doubleDiff, 96000, CalculusType::doubleDiff},
        {CalculusType::doubleintegral, 22050, CalculusType::doubleintegral},
    };
    for (const auto& c : cases) {
        settings.calcu = c.before;
        // Starts from Auto to show the second effect of the call below: besides the calculus it
        // also moves the FFT rate, to the new default.
        settings.freq = 0;
        resetCalculusIfUnsupported(settings, c.rate);
        EXPECT_EQ(settings.calcu, c.after) << enumText(c.before) << " at " << c.rate;
        EXPECT_EQ(settings.freq, c.rate) << "the ladder of a rate starts with the rate";
    }
}

TEST_F(OptionsPageStateTest, FftRateRowOffersAutoAndTheLadder)
{
    const auto fftRate = row(OptionRowId::fftSampleFrequency);
    // From 48000 each step halves the rate, down to 750 after six steps. Auto is put in front of
    // the ladder and so shifts it by one: 48000 is choice 1, not 0.
    EXPECT_EQ(fftRate.choiceTexts, (Strings{"Auto", "48000", "24000", "12000", "6000", "3000", "1500", "750"}));
    EXPECT_EQ(fftRate.marked, (Marks{true, false, false, false, false, false, false, false}));
    EXPECT_EQ(fftRate.valueText, "Auto");

    chooseText(OptionRowId::fftSampleFrequency, "6000");
    EXPECT_EQ(settings.freq, 6000);
    // The dependence runs one way: choosing an FFT rate leaves the default rate as it is.
    EXPECT_EQ(preferences.defSampleFreq, 48000);

    preferences.defSampleFreq = 11025; // rebuilt from the current default rate
    // This ladder isn't made of halves: 11025 is divided by 3, 7 and 21, giving 3675, 1575 and
    // 525.
    EXPECT_EQ(row(OptionRowId::fftSampleFrequency).choiceTexts, (Strings{"Auto", "11025", "3675", "1575", "525"}));
    // Writing the preference directly doesn't adjust the FFT rate, so 6000 stays stored and is
    // shown although the new ladder lacks it.
    EXPECT_EQ(row(OptionRowId::fftSampleFrequency).valueText, "6000");
}

TEST_F(OptionsPageStateTest, CalculusOffersIntegrationOnlyAtIntegralFftRates)
{
    settings.freq = 48000;
    EXPECT_EQ(row(OptionRowId::calculus).choiceTexts,
              (Strings{"None", "Double Differential", "Differential", "Integral", "Double Integral"}));
    chooseText(OptionRowId::calculus, "Integral");
    EXPECT_EQ(settings.calcu, CalculusType::integral);

    // Auto isn't a rate that offers integration, so the two integral choices leave the list. The
    // stored calculus is not changed by this; the row then marks nothing and falls back to the
    // enumerator's text.
    chooseText(OptionRowId::fftSampleFrequency, "Auto");
    const auto calculus = row(OptionRowId::calculus);
    EXPECT_EQ(calculus.choiceTexts, (Strings{"None", "Double Differential", "Differential"}));
    EXPECT_EQ(settings.calcu, CalculusType::integral);
    EXPECT_EQ(calculus.marked, Marks(3, false));
    EXPECT_EQ(calculus.valueText, "CalculusType.integral");
    EXPECT_FALSE(state.choose(OptionRowId::calculus, 3)); // the former position of "Integral"
    EXPECT_EQ(settings.calcu, CalculusType::integral);
}

TEST_F(OptionsPageStateTest, BandRangeFollowsTheModeAndStaysOrdered)
{
    ASSERT_EQ(settings.cpbMode, CPBMode::cpb13);
    // Neither end of this range is in the 1/1 list, so the change of mode moves the start to "8"
    // and the end to "16k".
    settings.cpbStart = "20";
    settings.cpbEnd = "20k";
    chooseText(OptionRowId::cpbMode, "1/1");
    EXPECT_EQ(settings.cpbMode, CPBMode::cpb11);
    EXPECT_EQ(settings.cpbStart, "8");
    EXPECT_EQ(settings.cpbEnd, "16k");
    // Both labels are also in the 1/3 list and therefore stay; going back to the finer mode
    // doesn't bring back the earlier 20 to 20k.
    chooseText(OptionRowId::cpbMode, "1/3");
    EXPECT_EQ(settings.cpbStart, "8");
    EXPECT_EQ(settings.cpbEnd, "16k");

    settings.cpbStart = "1k";
    settings.cpbEnd = "20k";
    // An end below the start isn't refused: the two change places, so 1k to 100 is stored as 100
    // to 1k.
    chooseText(OptionRowId::cpbEndFrequency, "100");
    EXPECT_EQ(settings.cpbStart, "100");
    EXPECT_EQ(settings.cpbEnd, "1k");
    // The same from the other side. The start chosen as 2k lies above the end of 1k, so 2k becomes
    // the end, and the start row just used reads "1k" afterwards.
    chooseText(OptionRowId::cpbStartFrequency, "2k");
    EXPECT_EQ(settings.cpbStart, "1k");
    EXPECT_EQ(settings.cpbEnd, "2k");

    const auto start = row(OptionRowId::cpbStartFrequency);
    EXPECT_EQ(start.choiceTexts.front(), "8");
    EXPECT_EQ(start.choiceTexts.back(), "20k");
    EXPECT_EQ(start.valueText, "1k");
}

TEST_F(OptionsPageStateTest, UnknownBandLabelCountsBeforeEveryLabel)
{
    // A label in no list is written directly and the two steps are called one by one. Ordering
    // puts "nowhere" first, which makes it the start; fitting then replaces it by the first label,
    // "8", and keeps the valid 1k.
    settings.cpbStart = "1k";
    settings.cpbEnd = "nowhere";
    orderCpbRange(settings);
    EXPECT_EQ(settings.cpbStart, "nowhere");
    EXPECT_EQ(settings.cpbEnd, "1k");
    fitCpbRangeToMode(settings);
    EXPECT_EQ(settings.cpbStart, "8");
    EXPECT_EQ(settings.cpbEnd, "1k");
}

TEST_F(OptionsPageStateTest, UnofferedSampleFormatShowsItsEnumerationText)
{
    preferences.defSampleFormat = SampleFormat::PCM8;
    // Not const, as the row is a snapshot and has to be read anew after the choice below.
    auto format = row(OptionRowId::sampleFormat);
    EXPECT_EQ(format.choiceTexts, (Strings{"16 bits", "24 bits", "32 bits"}));
    EXPECT_EQ(format.valueText, "SampleFormat.PCM8");
    EXPECT_EQ(format.marked, Marks(3, false));

    chooseText(OptionRowId::sampleFormat, "32 bits");
    EXPECT_EQ(preferences.defSampleFormat, SampleFormat::PCM32);
    format = row(OptionRowId::sampleFormat);
    EXPECT_EQ(format.valueText, "32 bits");
    EXPECT_EQ(format.marked, (Marks{false, false, true}));
}

TEST_F(OptionsPageStateTest, ChoiceOutsideItsListShowsItsOwnTextAndMarksNothing)
{
    // Neither value is in its row's list. The page shows them as they are stored and doesn't
    // replace them by a choice nearby.
    preferences.unitShown.acc = "furlong/s^2";
    settings.lines = 1000;
    EXPECT_EQ(row(OptionRowId::unitAcceleration).valueText, "furlong/s^2");
    EXPECT_EQ(row(OptionRowId::unitAcceleration).marked, Marks(2, false));
    EXPECT_EQ(row(OptionRowId::lines).valueText, "1000");
    EXPECT_EQ(row(OptionRowId::lines).marked, Marks(10, false));
    // The list has ten choices, 0 to 9, so 10 is just past its end. An index outside the list
    // returns false and stores nothing.
    EXPECT_FALSE(state.choose(OptionRowId::lines, 10));
    EXPECT_FALSE(state.choose(OptionRowId::lines, -1));
    EXPECT_EQ(settings.lines, 1000);
}

TEST_F(OptionsPageStateTest, TriggerChoicesNameEachKind)
{
    // Without any trigger in the settings the list still has one entry, Free Run, and that is the
    // one marked.
    const auto onlyFreeRun = row(OptionRowId::trigger);
    EXPECT_EQ(onlyFreeRun.choiceTexts, Strings{"Free Run"});
    EXPECT_EQ(onlyFreeRun.marked, Marks{true});
    const OptionsPageState chinese(preferences, settings, AppLocalizations::chinese());
    EXPECT_EQ(chinese.entry(OptionRowId::trigger).choiceTexts, Strings{"自由运行"});

    auto named = std::make_shared<SlopeTrigger>(2);
    named->name = "Knock";
    auto unnamed = std::make_shared<SlopeTrigger>(3);
    // The choices follow the order of this list after Free Run, so the unnamed trigger is choice
    // 2. It is labelled with the number it was constructed with, while a trigger of the plain base
    // type gets a text of its own.
    settings.triggers.triggers = {named, unnamed, std::make_shared<Trigger>()};
    const auto trigger = row(OptionRowId::trigger);
    EXPECT_EQ(trigger.choiceTexts, (Strings{"Free Run", "Knock", "Trigger 3", "Never used empty trigger"}));
    EXPECT_EQ(trigger.valueText, "Free Run");

    chooseText(OptionRowId::trigger, "Trigger 3");
    EXPECT_EQ(settings.trigger, unnamed); // the list's own object, shared with the trigger pages
    EXPECT_EQ(row(OptionRowId::trigger).valueText, "Trigger 3");
    EXPECT_EQ(row(OptionRowId::trigger).marked, (Marks{false, false, true, false}));
    EXPECT_EQ(triggerChoiceLabel(AppLocalizations::chinese(), *unnamed), "Trigger 3");
}

TEST_F(OptionsPageStateTest, ValueSwitchesWriteTheFlagsOfTheirGroup)
{
    struct Case {
        OptionRowId id;
        AnalyzerGroupType group;
        AnalysisValueType value;
        bool shownByDefault;
    };
    const Case cases[] = {
        {OptionRowId::fftVibrationLevel, AnalyzerGroupType::FFT, AnalysisValueType::VibrationLevel, false},
        {OptionRowId::fftRms, AnalyzerGroupType::FFT, AnalysisValueType::RMS, true},
        {OptionRowId::fftPeak, AnalyzerGroupType::FFT, AnalysisValueType::Peak, true},
        {OptionRowId::fftAverage, AnalyzerGroupType::FFT, AnalysisValueType::Average, true},
        {OptionRowId::fftMainFrequency, AnalyzerGroupType::FFT, AnalysisValueType::MainFrequency, true},
        {OptionRowId::fftMainAmplitude, AnalyzerGroupType::FFT, AnalysisValueType::MainAmplitude, false},
        {OptionRowId::cpbOverallLevel, AnalyzerGroupType::CPB, AnalysisValueType::SoundLevel, true},
    };
    // The default is checked first and then its opposite written, so both the stored flag and the
    // row have to change for a case to pass. That also holds for rows that start switched off.
    for (const auto& c : cases) {
        EXPECT_EQ(row(c.id).switchState, c.shownByDefault) << row(c.id).label;
        ASSERT_TRUE(state.setSwitch(c.id, !c.shownByDefault));
        EXPECT_EQ(isValueShown(settings, c.group, c.value), !c.shownByDefault) << row(c.id).label;
        EXPECT_EQ(row(c.id).switchState, !c.shownByDefault) << row(c.id).label;
    }
    // The map has only the flags that were written, and a value without one shows its default. One
    // entry here means that the six FFT switches wrote nothing into the band analysis's group.
    EXPECT_EQ(settings.cpbValues.size(), 1u);
    EXPECT_EQ(settings.cpbValues.count(AnalysisValueType::SoundLevel), 1u);
    EXPECT_EQ(settings.fftValues.count(AnalysisValueType::SoundLevel), 0u);
}

// The meter's switches name their readout in the page's weighting and write the meter's own flags, which the
// file keeps under their own key.
TEST_F(OptionsPageStateTest, SoundLevelMeterSwitchesWriteTheMetersFlags)
{
    // The weighting gives the letter in the labels below, LAF or LAeq. It is set after the page
    // was built, which works because labels are made when a row is read.
    settings.cpbWeight = AcousticWeightingMode::A;
    struct Case {
        OptionRowId id;
        SoundLevelReadout readout;
        std::string label;
        bool shownByDefault;
    };
    const Case cases[] = {
        {OptionRowId::slmFastLevel, SoundLevelReadout::LF, "LAF", true},
        {OptionRowId::slmSlowLevel, SoundLevelReadout::LS, "LAS", false},
        {OptionRowId::slmFastMax, SoundLevelReadout::LFmax, "LAFmax", true},
        {OptionRowId::slmSlowMax, SoundLevelReadout::LSmax, "LASmax", false},
        {OptionRowId::slmEquivalentLevel, SoundLevelReadout::Leq, "LAeq", true},
        {OptionRowId::slmPeakLevel, SoundLevelReadout::LCpeak, "LCpeak", true},
        {OptionRowId::slmElapsedTime, SoundLevelReadout::elapsed, "Elapsed Time", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(row(c.id).kind, OptionEntryKind::switchRow) << c.label;
        EXPECT_EQ(row(c.id).label, c.label);
        EXPECT_EQ(row(c.id).switchState, c.shownByDefault) << c.label;
        ASSERT_TRUE(state.setSwitch(c.id, !c.shownByDefault));
        EXPECT_EQ(isReadoutShown(settings, c.readout), !c.shownByDefault) << c.label;
        EXPECT_EQ(row(c.id).switchState, !c.shownByDefault) << c.label;
    }
    EXPECT_TRUE(settings.cpbValues.empty()) << "the band analysis's flags are not touched";
    const Json stored = analysisSettingsToJson(settings).at("slmValues");
    // The keys are the readouts' numbers and the flags the opposite of the defaults in the table:
    // only the two slow readouts, off by default, are now true.
    EXPECT_EQ(stored, decodeJson(R"({"0":false,"1":true,"2":false,"3":true,"4":false,"5":false,"6":false})"));
    AnalysisSettings reread;
    readAnalysisSettingsJson(reread, analysisSettingsToJson(settings));
    EXPECT_EQ(reread.slmValues, settings.slmValues);

    // The weighting N is written as Z in the labels. The level symbols are the same in both
    // languages; the elapsed time is a word and is translated.
    settings.cpbWeight = AcousticWeightingMode::N;
    EXPECT_EQ(row(OptionRowId::slmEquivalentLevel).label, "LZeq");
    OptionsPageState chinese(preferences, settings, AppLocalizations::chinese());
    EXPECT_EQ(chinese.entry(OptionRowId::slmFastMax).label, "LZFmax");
    EXPECT_EQ(chinese.entry(OptionRowId::slmElapsedTime).label, "测量时间");
}

TEST_F(OptionsPageStateTest, SwitchRowsOfTheGeneralSection)
{
    struct Case {
        OptionRowId id;
        // A pointer to the member lets the table name the preference itself, so each row is
        // checked against the field it must write.
        bool PreferencesStore::*field;
    };
    const Case cases[] = {
        {OptionRowId::showChannelsSeparately, &PreferencesStore::showChsSeparately},
        {OptionRowId::wakelock, &PreferencesStore::wakelock},
        {OptionRowId::showValuesSmall, &PreferencesStore::showValuesSmall},
    };
    for (const auto& c : cases) {
        // The present value is read rather than assumed, so the test doesn't depend on what the
        // defaults are.
        const bool before = preferences.*c.field;
        ASSERT_TRUE(state.setSwitch(c.id, !before));
        EXPECT_EQ(preferences.*c.field, !before) << row(c.id).label;
        EXPECT_EQ(row(c.id).switchState, !before) << row(c.id).label;
    }
    EXPECT_FALSE(state.setSwitch(OptionRowId::effectDigits, true)); // not a switch
}

TEST_F(OptionsPageStateTest, UnitShownOffersOnlyLinearUnits)
{
    struct Case {
        OptionRowId id;
        Strings units;
    };
    // Decibels are in none of these lists: the unit shown applies to linear values.
    const Case cases[] = {
        {OptionRowId::unitAcceleration, {"g", "m/s^2"}},
        {OptionRowId::unitVelocity, {"m/s", "mm/s", "km/h", "g*s"}},
        {OptionRowId::unitDisplacement, {"km", "m", "mm", "um", "g*s^2"}},
        {OptionRowId::unitForce, {"N", "Lbf", "kgf"}},
        {OptionRowId::unitPressure, {"MPa", "Pa", "uPa"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row(c.id).choiceTexts, c.units) << row(c.id).label;
    chooseText(OptionRowId::unitPressure, "uPa");
    EXPECT_EQ(preferences.unitShown.pre, "uPa");
    chooseText(OptionRowId::recordExportFormat, "uff");
    EXPECT_EQ(preferences.wavExportFormat, "uff");
    EXPECT_EQ(preferences.unitShown.volt, "V");
}

TEST_F(OptionsPageStateTest, LevelReferenceRowsReplaceTheirEntry)
{
    // The row also names its physical quantity, apart from its label, which is translated.
    EXPECT_EQ(row(OptionRowId::referencePressure).quantity, "pressure");
    // Number and unit are replaced together and the unit is taken as given, here even "dB"; the
    // row's text is the number followed by that unit.
    ASSERT_TRUE(state.setLevelReference(OptionRowId::referencePressure, {1.0, "dB"}));
    EXPECT_EQ(preferences.levelRefs.pre.v, 1.0);
    EXPECT_EQ(preferences.levelRefs.pre.u, "dB");
    EXPECT_EQ(row(OptionRowId::referencePressure).valueText, "1.0 dB");

    ASSERT_TRUE(state.setLevelReference(OptionRowId::referenceVelocity, {2.5, "mm/s"}));
    EXPECT_EQ(preferences.levelRefs.vel.u, "mm/s");
    EXPECT_EQ(preferences.levelRefs.acc.u, "m/s^2");

    // A level is the logarithm of a ratio to its reference, which zero or a negative reference
    // leaves undefined. NaN needs its own case, as it compares false with every number and slips
    // through a plain test for zero or less. A refusal leaves the entry whole: neither the number
    // nor the unit "g" is taken over.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(state.setLevelReference(OptionRowId::referenceAcceleration, {bad, "g"})) << bad;
        EXPECT_EQ(preferences.levelRefs.acc.v, 1e-6);
        EXPECT_EQ(preferences.levelRefs.acc.u, "m/s^2");
    }
}

} // namespace
} // namespace sonvarex::ui
