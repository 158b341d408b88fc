// The measurement pages' rules without a window: value lists and cursors, the panel's cells, the record
// controls' texts and button, the condition editors and what the page state selects.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/ManualScheduler.h"
#include "engine/analysis/Chains.h"
#include "screens/measurement/AnalysisPageState.h"
#include "screens/measurement/ConditionEditors.h"
#include "screens/measurement/PanelValues.h"
#include "screens/measurement/RecordControlState.h"
#include "screens/measurement/ValueLists.h"
#include "storage/AnalysisSettingsStore.h"
#include "support/RecordingMessages.h"
#include "support/TestSupport.h"
#include "support/ToneRecords.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

const AppLocalizations& en = AppLocalizations::english();

std::vector<std::string> labelsOf(const ValueList& list)
{
    std::vector<std::string> labels;
    for (const auto& item : list)
        labels.push_back(item.label);
    return labels;
}

ChainList vibrationChains(int n)
{
    ChainList chains;
    for (int i = 0; i < n; ++i)
        chains.push_back(std::make_unique<VibrationChain>());
    return chains;
}

// A spectrum of two lines whose main peak the analysis placed at frequency with amplitude.
SpectrumResultPtr spectrumWithPeak(double frequency, double amplitude)
{
    auto result = std::make_shared<SpectrumResult>();
    result->xUnit = "Hz";
    result->x = {0.0, 1.0};
    result->y = {amplitude, 0.0};
    result->lines = 2;
    result->mainFrequency = frequency;
    result->mainAmplitude = amplitude;
    return result;
}

class ValueListTest : public testing::DataFolderTest {
protected:
    PreferencesStore preferences;
    AnalysisSettings settings;
    int removed = 0;
    ValueListSource source{en, preferences, settings, [this](const SettingsChange& change) {
                               change(settings);
                               ++removed;
                           }};
};

TEST_F(ValueListTest, VibrationRowsFollowTheValueFlagsInTheirOwnOrder)
{
    struct Case {
        const char* name;
        std::function<void(AnalysisSettings&)> arrange;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases{
        {"defaults", [](AnalysisSettings&) {}, {"RMS", "Peak", "Average", "Main Frequency"}},
        {"peak to peak", [](AnalysisSettings& s) { s.valuePeakPeak = true; },
         {"RMS", "Peak-Peak", "Average", "Main Frequency"}},
        {"all shown",
         [](AnalysisSettings& s) {
             s.fftValues.clear();
         },
         {"Vibration Level", "RMS", "Peak", "Average", "Main Frequency", "Amplitude at main frequency"}},
        {"rms hidden", [](AnalysisSettings& s) { s.fftValues[AnalysisValueType::RMS] = false; },
         {"Peak", "Average", "Main Frequency"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisSettings fresh;
        c.arrange(fresh);
        ValueListSource s{en, preferences, fresh, {}};
        EXPECT_EQ(labelsOf(buildFftValueList(s, vibrationChains(1))), c.labels);
    }
    // The sound level meter's rows follow the overall level; the Slow pair starts hidden.
    EXPECT_EQ(labelsOf(buildCpbValueList(source)),
              (std::vector<std::string>{"Overall Level", "LZF", "LZFmax", "LZeq", "LCpeak", "Elapsed Time"}));
    settings.slmValues[SoundLevelReadout::LS] = true;
    settings.slmValues[SoundLevelReadout::LFmax] = false;
    settings.cpbValues[AnalysisValueType::SoundLevel] = false;
    settings.cpbWeight = AcousticWeightingMode::A;
    EXPECT_EQ(labelsOf(buildCpbValueList(source)),
              (std::vector<std::string>{"LAF", "LAS", "LAeq", "LCpeak", "Elapsed Time"}));
}

// Each row reads its own readout of the meter, in dB re 20 uPa for pressure and dBFS for full scale, "--" until
// the first sample; the C peak is labelled C whatever the page's weighting.
TEST_F(ValueListTest, SoundLevelMeterRowsReadTheirReadoutsInThePagesWeighting)
{
    const AppLocalizations& zh = AppLocalizations::chinese();
    struct Case {
        AcousticWeightingMode weighting;
        const AppLocalizations& texts;
        std::string unit;
        std::vector<std::string> labels;
        std::string levelUnit;
        std::string peakUnit;
    };
    const Case cases[] = {
        {AcousticWeightingMode::A, en, "Pa",
         {"LAF", "LAS", "LAFmax", "LASmax", "LAeq", "LCpeak", "Elapsed Time"}, "dB(A)", "dB(C)"},
        {AcousticWeightingMode::N, zh, "FS",
         {"LZF", "LZS", "LZFmax", "LZSmax", "LZeq", "LCpeak", "测量时间"}, "dBFS", "dBFS(C)"},
        {AcousticWeightingMode::C, en, "Pa",
         {"LCF", "LCS", "LCFmax", "LCSmax", "LCeq", "LCpeak", "Elapsed Time"}, "dB(C)", "dB(C)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels.front());
        AnalysisSettings page;
        page.slmValues.clear();
        page.cpbValues[AnalysisValueType::SoundLevel] = false;
        page.cpbWeight = c.weighting;
        AcousticChain chain;
        IntegratingSoundLevelMeter& meter = chain.levelMeter;
        meter.configure(SignalInfo{48000, c.unit}, page, preferences);
        const ValueList list = buildCpbValueList(ValueListSource{c.texts, preferences, page, {}});
        ASSERT_EQ(labelsOf(list), c.labels);
        const std::vector<std::string> units{c.levelUnit, c.levelUnit, c.levelUnit, c.levelUnit,
                                             c.levelUnit, c.peakUnit,  ""};
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].valueFunction(chain).value, "--") << c.labels[i];
            EXPECT_EQ(list[i].valueFunction(chain).unit, units[i]) << c.labels[i];
        }
        // Distinct readouts, so that a row reading another's shows.
        meter.valid = true;
        meter.fastLevel = 94.21;
        meter.slowLevel = 93.1;
        meter.fastMax = 95.7;
        meter.slowMax = 94.9;
        meter.equivalentLevel = -3.01;
        meter.peakLevel = 97.3;
        meter.frames = 3723 * 48000 + 24000;
        meter.elapsed = 3723.5;
        const std::vector<std::string> texts{"94.21", "93.1", "95.7", "94.9", "-3.01", "97.3", "01:02:03"};
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].valueFunction(chain).value, texts[i]) << c.labels[i];
        EXPECT_EQ(list[0].valueFunction(VibrationChain{}).value, "--") << "another kind of chain";
    }
}

TEST_F(ValueListTest, PeakShowsHalfTheSpanOrTheWholeSpan)
{
    auto chains = vibrationChains(1);
    auto& chain = static_cast<VibrationChain&>(*chains[0]);
    for (auto type : {AnalysisValueType::RMS, AnalysisValueType::Average, AnalysisValueType::MainFrequency})
        settings.fftValues[type] = false;
    chain.peak.configure(SignalInfo{48000, "g"}, settings, preferences);
    chain.peak.valid = true;
    chain.peak.maximum = 3.0;
    chain.peak.minimum = -1.0;
    const ValueList list = buildFftValueList(source, chains);
    ASSERT_EQ(labelsOf(list), std::vector<std::string>{"Peak"});
    EXPECT_EQ(list[0].valueFunction(chain).value, "2");
    EXPECT_EQ(list[0].valueFunction(chain).unit, "g");
    settings.valuePeakPeak = true; // the meter reads the settings it was configured with
    EXPECT_EQ(list[0].valueFunction(chain).value, "4");
    chain.peak.valid = false;
    EXPECT_EQ(list[0].valueFunction(chain).value, "--");
}

TEST_F(ValueListTest, FftCursorsMoveOntoTheNearestLine)
{
    struct Case {
        const char* name;
        int chains;
        double x;
        double placed;
        int index;
        std::string label; // the frequency it stands at, to a hundredth of the line spacing
    };
    const std::vector<Case> cases{
        {"100 Hz at 48 kHz and 32768 lines", 1, 100.0, 68 * 1.46484375, 68, "@99.61 Hz"},
        {"1000 Hz at 48 kHz and 32768 lines", 1, 1000.0, 683 * 1.46484375, 683, "@1000.49 Hz"},
        {"no chains: whole hertz", 0, 100.4, 100.0, 100, "@100 Hz"},
        {"halves away from zero", 0, 2.5, 3.0, 3, "@3 Hz"},
        {"30 kHz on whole hertz", 0, 30000.2, 30000.0, 30000, "@30K Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.fftCursors = {ChartCursor{c.x, "", -1}};
        auto chains = vibrationChains(c.chains);
        for (auto& chain : chains) {
            auto& fft = static_cast<VibrationChain&>(*chain).fft;
            fft.signal.sampleRate = 48000;
            fft.settings.lines = 32768;
        }
        const ValueList list = buildFftValueList(source, chains);
        EXPECT_DOUBLE_EQ(settings.fftCursors[0].x, c.placed);
        EXPECT_EQ(settings.fftCursors[0].index, c.index);
        EXPECT_EQ(list.back().label, c.label);
    }
}

TEST_F(ValueListTest, AnFftCursorOutsideTheSpectrumReadsNoValue)
{
    auto chains = vibrationChains(1);
    auto& chain = static_cast<VibrationChain&>(*chains[0]);
    settings.fftCursors = {ChartCursor{100.0, "", -1}};
    const ValueList list = buildFftValueList(source, chains);
    const auto& row = list.back();
    // Before the first spectrum: no lines at all.
    EXPECT_EQ(row.valueFunction(chain).value, "--");
    auto spectrum = std::make_shared<SpectrumResult>();
    spectrum->lines = 100;
    spectrum->y.assign(100, 0.5);
    chain.fft.result = spectrum;
    EXPECT_EQ(row.valueFunction(chain).value, "0.5");
    // A result that claims more lines than it holds values is never read past its end.
    auto short_ = std::make_shared<SpectrumResult>();
    short_->lines = 12800;
    short_->y.assign(10, 1.0);
    chain.fft.result = short_;
    EXPECT_EQ(row.valueFunction(chain).value, "--");
    auto narrow = std::make_shared<SpectrumResult>();
    narrow->lines = 68;
    narrow->y.assign(68, 1.0);
    chain.fft.result = narrow;
    EXPECT_EQ(row.valueFunction(chain).value, "--");
}

TEST_F(ValueListTest, BandCursorsMoveOntoTheNearestEnabledCentre)
{
    struct Case {
        const char* name;
        double x;
        double placed;
        const char* label; // the band's nominal frequency as the charts write it
    };
    const std::vector<Case> cases{
        {"between 1000 and 1250", 1050.0, 1000.0, "@1K Hz"},
        {"nearer the upper centre", 1200.0, 1250.0, "@1250 Hz"},
        {"an exact mid-band frequency", 158.489, 160.0, "@160 Hz"},
        {"far beyond every band", 500000.0, 500000.0, "@500K Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.cpbCursors = {ChartCursor{c.x, "", -1}};
        const ValueList list = buildCpbValueList(source);
        EXPECT_DOUBLE_EQ(settings.cpbCursors[0].x, c.placed);
        EXPECT_EQ(list.back().label, c.label);
    }
    EXPECT_EQ(settings.cpbCursors[0].index, -1);
    EXPECT_EQ(nearestBandIndex({1000.0, 1250.0}, 1125.0), 0);
    EXPECT_EQ(nearestBandIndex({}, 1.0), -1);
}

TEST_F(ValueListTest, ABandCursorReadsItsOwnBandOrNothing)
{
    // Octave bands at 44.1 kHz: the analysis holds 8 Hz .. 8 kHz (exact base-ten centres), not the 16 kHz band
    // the settings offer.
    settings.cpbMode = CPBMode::cpb11;
    settings.cpbStart = "8";
    settings.cpbEnd = "16k";
    AcousticChain chain;
    chain.cpb.bandLevel = [](double v) { return 10.0 * std::log10(v); };
    auto result = std::make_shared<BandSpectrum>();
    for (int n = 9; n <= 39; n += 3) {
        result->centres.push_back(std::pow(10.0, n / 10.0));
        result->values.push_back(std::pow(10.0, -n / 10.0));
    }
    chain.cpb.result = result;
    struct Case {
        double x;
        std::string label;
        std::string value;
    };
    const std::vector<Case> cases{
        {16000.0, "@16K Hz", "--"},   // never the 8 kHz band's -39
        {8000.0, "@8K Hz", "-39"},
        {1000.0, "@1K Hz", "-30"},
        {31.5, "@31.5 Hz", "-15"},
        {8.0, "@8 Hz", "-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        settings.cpbCursors = {ChartCursor{c.x, "", -1}};
        const ValueList list = buildCpbValueList(source);
        EXPECT_EQ(list.back().label, c.label);
        EXPECT_EQ(list.back().valueFunction(chain).value, c.value);
    }
    EXPECT_EQ(heldBandIndex(result->centres, 5.0), -1);
    EXPECT_EQ(heldBandIndex(result->centres, 0.0), -1);
    EXPECT_EQ(heldBandIndex({}, 1000.0), -1);
    // Third-octave bands: the neighbours lie a third of an octave away, never read for each other.
    EXPECT_EQ(heldBandIndex({1000.0, 1258.93}, 1120.0), 0);
    EXPECT_EQ(heldBandIndex({1000.0}, 1258.93), -1);
}

TEST_F(ValueListTest, ValuesAreWrittenAsTheChartsWriteNumbersAtThePagesDigits)
{
    auto chains = vibrationChains(1);
    auto& chain = static_cast<VibrationChain&>(*chains[0]);
    for (auto type : {AnalysisValueType::Peak, AnalysisValueType::Average})
        settings.fftValues[type] = false;
    settings.fftValues[AnalysisValueType::MainAmplitude] = true;
    preferences.setDigits(4);
    chain.rms.configure(SignalInfo{48000, "g"}, settings, preferences);
    chain.rms.valid = true;
    chain.rms.value = 1.741e-6;
    chain.fft.result = spectrumWithPeak(3e4, -1.49e-9);
    chain.mainPeak.onSpectrum(chain.fft.result);
    const ValueList list = buildFftValueList(source, chains);
    ASSERT_EQ(labelsOf(list), (std::vector<std::string>{"RMS", "Main Frequency", "Amplitude at main frequency"}));
    EXPECT_EQ(list[0].valueFunction(chain).value, "1.741u");
    EXPECT_EQ(list[1].valueFunction(chain).value, "30K");
    EXPECT_EQ(list[2].valueFunction(chain).value, "-1.49n");
    preferences.setDigits(6);
    chain.rms.value = 1.23456789;
    EXPECT_EQ(list[0].valueFunction(chain).value, "1.23457");
    chain.rms.value = 4.1e-17; // a quiet input
    EXPECT_EQ(list[0].valueFunction(chain).value, "4.1e-17");
    EXPECT_EQ(meterValueText(true, 0.25, nullptr), "250m");
}

// Every row that reads a level in dB writes it as a plain decimal at the page's digits: "0.4351 dBFS(C)", never
// "435.1m dBFS(C)"; the rows of other quantities keep the charts' notation.
TEST_F(ValueListTest, LevelsAreWrittenAsPlainDecimalsWhateverTheirSize)
{
    settings.fftValues.clear(); // every FFT row
    settings.slmValues.clear(); // every readout
    settings.cpbCursors = {ChartCursor{1000.0, "", -1}};
    const ValueList fft = buildFftValueList(source, vibrationChains(1));
    const ValueList cpb = buildCpbValueList(source);
    ASSERT_EQ(fft.front().label, "Vibration Level");
    ASSERT_EQ(cpb.front().label, "Overall Level");

    VibrationChain vibration;
    vibration.level.configure(SignalInfo{48000, "g"}, settings, preferences);
    vibration.level.valid = true;
    AcousticChain acoustic;
    IntegratingSoundLevelMeter& meter = acoustic.levelMeter;
    meter.configure(SignalInfo{48000, "FS"}, settings, preferences);
    meter.valid = true;
    acoustic.soundLevel.configure(SignalInfo{48000, "FS"}, settings, preferences);
    acoustic.soundLevel.valid = true;
    acoustic.cpb.bandLevel = [](double v) { return v; }; // the band value is the level
    auto bands = std::make_shared<BandSpectrum>();
    bands->centres = {1000.0};
    bands->values = {0.0};
    acoustic.cpb.result = bands;

    // The rows of the acoustic list by label: the overall level, LZF .. LZeq, LCpeak and the cursor.
    const auto row = [&](const std::string& label) -> const ValueItem& {
        for (const ValueItem& item : cpb)
            if (item.label == label)
                return item;
        throw std::invalid_argument("no row " + label);
    };
    struct Case {
        double level;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {-0.5, 4, "-0.5"},     {-0.4351, 4, "-0.4351"}, {-0.25, 4, "-0.25"}, {-0.001234, 4, "-0.001234"},
        {0.0, 4, "0"},         {0.00001234, 4, "0.00001234"}, {0.001, 4, "0.001"}, {0.25, 4, "0.25"},
        {0.4351, 4, "0.4351"}, {0.43518, 3, "0.435"},  {0.43518, 6, "0.43518"}, {0.5, 4, "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.digits) + " digits");
        preferences.setDigits(c.digits);
        vibration.level.level = c.level;
        acoustic.soundLevel.level = c.level;
        meter.fastLevel = meter.slowLevel = meter.fastMax = meter.slowMax = c.level;
        meter.equivalentLevel = meter.peakLevel = c.level;
        bands->values = {c.level};
        EXPECT_EQ(fft.front().valueFunction(vibration).value, c.text) << "vibration level";
        for (const char* label : {"Overall Level", "LZF", "LZS", "LZFmax", "LZSmax", "LZeq", "LCpeak", "@1K Hz"})
            EXPECT_EQ(row(label).valueFunction(acoustic).value, c.text) << label;
    }
    EXPECT_EQ(row("LCpeak").valueFunction(acoustic).unit, "dBFS(C)");
    // A quantity that is no level keeps the charts' notation.
    preferences.setDigits(4);
    vibration.rms.configure(SignalInfo{48000, "g"}, settings, preferences);
    vibration.rms.valid = true;
    vibration.rms.value = 0.4351;
    EXPECT_EQ(fft[1].valueFunction(vibration).value, "435.1m");
}

TEST_F(ValueListTest, TheMainPeakReadsNoValueUntilASpectrumExists)
{
    for (auto type : {AnalysisValueType::RMS, AnalysisValueType::Peak, AnalysisValueType::Average})
        settings.fftValues[type] = false;
    settings.fftValues[AnalysisValueType::MainAmplitude] = true;
    auto timeRecord = std::make_shared<SpectrumResult>();
    timeRecord->xUnit = "s";
    timeRecord->y = {0.5, -0.5};
    auto configured = std::make_shared<SpectrumResult>();
    configured->xUnit = "Hz";
    struct Case {
        const char* name;
        SpectrumResultPtr result;
        std::string frequency;
        std::string amplitude;
    };
    const std::vector<Case> cases{
        {"a new analyser", nullptr, "--", "--"},
        {"configured, before the first frame", configured, "--", "--"},
        {"a time record, no spectrum", timeRecord, "--", "--"},
        {"a spectrum", spectrumWithPeak(159.2, 0.25), "159.2", "250m"},
        {"a spectrum whose peak is at 0 Hz", spectrumWithPeak(0.0, 0.0), "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chains = vibrationChains(1);
        auto& chain = static_cast<VibrationChain&>(*chains[0]);
        chain.fft.label = "g^2/Hz"; // as its configure under a PSD leaves it
        chain.mainPeak.configure(SignalInfo{48000, "g"}, settings, preferences);
        if (c.result) {
            chain.fft.result = c.result;
            chain.mainPeak.onSpectrum(c.result);
        }
        const ValueList list = buildFftValueList(source, chains);
        ASSERT_EQ(labelsOf(list), (std::vector<std::string>{"Main Frequency", "Amplitude at main frequency"}));
        EXPECT_EQ(list[0].valueFunction(chain).value, c.frequency);
        EXPECT_EQ(list[0].valueFunction(chain).unit, "Hz");
        EXPECT_EQ(list[1].valueFunction(chain).value, c.amplitude);
        EXPECT_EQ(list[1].valueFunction(chain).unit, "g^2/Hz") << "the spectrum's unit, not the input's";
    }
}

TEST_F(ValueListTest, RemovingACursorRowRemovesItsOwnCursorAndKeepsTheOrder)
{
    settings.fftCursors = {ChartCursor{10.0, "", -1}, ChartCursor{20.0, "", -1}, ChartCursor{30.0, "", -1}};
    const ValueList list = buildFftValueList(source, vibrationChains(0));
    const auto& middle = list[list.size() - 2];
    ASSERT_TRUE(middle.removeFunction);
    EXPECT_FALSE(list.front().removeFunction);
    middle.removeFunction();
    ASSERT_EQ(settings.fftCursors.size(), 2u);
    EXPECT_EQ(settings.fftCursors[0].x, 10.0);
    EXPECT_EQ(settings.fftCursors[1].x, 30.0);
    EXPECT_EQ(removed, 1);
}

TEST(PanelValues, CellsFollowTheSelectedInputAndCarryTheInputPosition)
{
    ChainList chains = vibrationChains(2);
    ValueList items(1);
    items[0].label = "RMS";
    items[0].valueFunction = [](const ProcessingChain&) { return ValueLabel{"1", "g"}; };
    struct Case {
        int selected;
        bool noInput;
        std::vector<int> inputs;
    };
    for (const auto& c : std::vector<Case>{{1, false, {1}}, {-1, false, {0, 1}}, {2, false, {0, 1}},
                                           {0, true, {}}}) {
        SCOPED_TRACE(c.selected);
        refreshPanelValues(items, chains, c.selected, c.noInput);
        std::vector<int> inputs;
        for (const auto& cell : items[0].cells)
            inputs.push_back(cell.inputIndex);
        EXPECT_EQ(inputs, c.inputs);
    }
    refreshPanelValues(items, chains, -1);
    EXPECT_EQ(cardTitle(items[0]), "RMS (g, g)");
    items[0].cells = {{"--", "", 0}, {"--", "g", 1}};
    EXPECT_EQ(cardUnits(items[0]), "g");
    items[0].cells = {{"--", "g", 0}, {"--", "", 1}};
    EXPECT_EQ(cardUnits(items[0]), "g, ");
}

TEST(PanelValues, AStoppedAnalysisKeepsAllTheValuesLastShownOrShowsNone)
{
    ChainList chains = vibrationChains(2);
    // One meter that keeps its value when the analysis stops and one that resets.
    std::string rms = "0.71";
    std::string peak = "1.00";
    ValueList items(2);
    items[0].valueFunction = [&rms](const ProcessingChain&) { return ValueLabel{rms, "g"}; };
    items[1].valueFunction = [&peak](const ProcessingChain&) { return ValueLabel{peak, "g"}; };
    const auto texts = [&items] {
        std::vector<std::string> shown;
        for (const auto& item : items)
            for (const auto& cell : item.cells)
                shown.push_back(cell.text + " " + cell.unit);
        return shown;
    };
    refreshPanelValues(items, chains, 0, false, true);
    peak = "--";
    refreshPanelValues(items, chains, 0, false, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0.71 g", "1.00 g"}));
    // Another input than the one last shown: none of its values are live, so none show.
    refreshPanelValues(items, chains, 1, false, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"-- g", "-- g"}));
    refreshPanelValues(items, chains, 0, false, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"-- g", "-- g"}));
    // A list built while stopped (a new cursor) shows none either.
    ValueList fresh(1);
    fresh[0].valueFunction = items[0].valueFunction;
    refreshPanelValues(fresh, chains, 0, false, false);
    EXPECT_EQ(fresh[0].cells.at(0).text, "--");
    // Running again: the values are live.
    peak = "0.98";
    refreshPanelValues(items, chains, 0, false, true);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0.71 g", "0.98 g"}));
}

TEST(PanelValues, LandscapeCardsPerRow)
{
    struct Case {
        std::size_t inputs;
        bool together;
        std::size_t items;
        int columns;
    };
    for (const auto& c : std::vector<Case>{{2, true, 5, 3}, {1, true, 5, 4}, {2, false, 5, 4}, {2, true, 2, 2},
                                           {2, true, 0, 0}}) {
        EXPECT_EQ(landscapeColumns(c.inputs, c.together, c.items), c.columns)
            << c.inputs << " " << c.together << " " << c.items;
    }
}

TEST(PanelValues, CardsPerRowTheWidthHolds)
{
    struct Case {
        int columns;
        int width;
        int shown;
    };
    // Cards of at least 180 with 8 between them: n cards need 188 n - 8.
    const Case cases[] = {
        {4, 1000, 4}, {4, 744, 4}, {4, 743, 3}, {4, 556, 3}, {4, 555, 2}, {2, 368, 2},
        {2, 367, 1}, {4, 100, 1}, {1, 2000, 1}, {0, 2000, 1}, {4, 0, 4}, {3, -1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(columnsForWidth(c.columns, c.width, 8), c.shown) << c.columns << " in " << c.width;
}

TEST(RecordTexts, ConditionSummaries)
{
    auto slope = std::make_shared<SlopeTrigger>(4);
    auto named = std::make_shared<SlopeTrigger>(2);
    named->name = "Knock";
    auto triggeredStart = [](TriggerPtr t, int ref) {
        auto c = std::make_shared<TriggerStartCondition>();
        c->trigger = std::move(t);
        c->refInput = ref;
        return c;
    };
    auto triggeredStop = std::make_shared<TriggerStopCondition>();
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {startConditionSummary(en, newStartCondition(RecordStartConditionType::startByUser).get()), "Start by User"},
        {startConditionSummary(en, newStartCondition(RecordStartConditionType::startAfterSeconds).get()), "Delay: 6 s"},
        {startConditionSummary(en, triggeredStart(slope, 0).get()), "Start by Trigger: Trigger 4, 1"},
        {startConditionSummary(en, triggeredStart(named, 1).get()), "Start by Trigger: Knock, 2"},
        {startConditionSummary(en, triggeredStart(std::make_shared<FreeRunTrigger>(), 0).get()),
         "Start by Trigger: Free Run, 1"},
        {startConditionSummary(AppLocalizations::chinese(), triggeredStart(std::make_shared<Trigger>(), 0).get()),
         "触发开始: Never used empty trigger, 1"},
        {stopConditionSummary(en, newStopCondition(RecordStopConditionType::fixedLength).get()), "Fix Length: 30 s"},
        {stopConditionSummary(en, triggeredStop.get()), "Stop by Trigger: --, 1"},
        {recordStatusText(en, nullptr), "Unknown Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

class RecordControlTest : public testing::DataFolderTest {
protected:
    RecordControlTest()
    {
        sensor->inputs.resize(2);
        analysis.running = true;
    }
    ManualScheduler scheduler;
    SensorPtr sensor = std::make_shared<Sensor>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(RecordAppMode::Vibration);
    LiveAnalysis analysis{sensor, recorder, ChainKind::Vibration, nullptr, scheduler};
    testing::RecordingMessages messages;
    int changes = 0;
};

TEST_F(RecordControlTest, TheButtonFollowsThePermissionsAndTheRecorderState)
{
    testing::FakePermissionService permissions;
    RecordControlState state(analysis, scheduler, [this] { ++changes; });
    struct Case {
        PermissionStatus microphone;
        PermissionStatus storage;
        bool enabled;
        std::string tooltip;
    };
    const std::vector<Case> cases{
        {PermissionStatus::denied, PermissionStatus::granted, false,
         "Data can't be acquired for microphone permission is not granted."},
        {PermissionStatus::granted, PermissionStatus::denied, false,
         "Record can't be used for storage permission is not granted."},
        {PermissionStatus::granted, PermissionStatus::granted, true, "Record ON/OFF"},
    };
    for (const auto& c : cases) {
        permissions.microphone = c.microphone;
        permissions.storage = c.storage;
        state.initRecordPermissions(permissions);
        const auto look = state.buttonLook(en);
        EXPECT_EQ(look.enabled, c.enabled);
        EXPECT_EQ(look.tooltip, c.tooltip);
    }
    using Mark = RecordButtonLook::Mark;
    recorder->isRecording = true;
    EXPECT_EQ(state.buttonLook(en).mark, Mark::waiting);
    EXPECT_FALSE(state.conditionsEditable());
    recorder->startIndex = 0;
    recorder->currentIndex = 10;
    EXPECT_EQ(state.buttonLook(en).mark, Mark::recording);
    EXPECT_EQ(state.statusText(en), "Recording");
    recorder->stopIndex = 5;
    EXPECT_EQ(state.buttonLook(en).mark, Mark::idle);
    EXPECT_EQ(state.statusText(en), "Stopped");
    EXPECT_EQ(recordingClockFace(en, recorder.get(), "00:00:01").text, "Stopped");
    recorder->isRecording = false;
    EXPECT_EQ(recordingClockFace(en, recorder.get(), "00:00:01").text, "");
}

TEST_F(RecordControlTest, ATapWhileTheAnalysisDoesNotRunOnlySaysSo)
{
    int starts = 0;
    RecordControlState state(analysis, scheduler, {}, [&](LiveAnalysis&) { return ++starts, true; });
    analysis.running = false;
    state.toggleRecording(messages);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Sensor status error."});
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(state.refreshing());
}

TEST_F(RecordControlTest, ASecondTapWhileAStartOrStopIsUnderWayDoesNothing)
{
    int starts = 0;
    int stops = 0;
    std::unique_ptr<RecordControlState> state;
    state = std::make_unique<RecordControlState>(
        analysis, scheduler, [this] { ++changes; },
        [&](LiveAnalysis&) {
            ++starts;
            state->toggleRecording(messages); // the second tap arrives while the start is awaited
            recorder->isRecording = true;
            return true;
        },
        [&](LiveAnalysis&) {
            ++stops;
            state->toggleRecording(messages);
            recorder->isRecording = false;
        });
    state->toggleRecording(messages);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(state->refreshing());
    recorder->samplesQueued = 2 * 48000 * 3;
    recorder->channels = 2;
    recorder->sampleSpec = SampleSpec{};
    recorder->sampleSpec->rate = 48000;
    scheduler.advance(std::chrono::milliseconds(500)); // past the double click's hold
    EXPECT_EQ(state->elapsedText(), "00:00:03");
    state->toggleRecording(messages);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(state->refreshing());
    // After the stop the text keeps the length of the finished recording.
    EXPECT_EQ(state->elapsedText(), "00:00:03");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RecordControlTest, APressWithinHalfASecondOfTheLastStartOrStopIsPartOfIt)
{
    int starts = 0;
    int stops = 0;
    RecordControlState state(
        analysis, scheduler, {}, [&](LiveAnalysis&) { return ++starts, recorder->isRecording = true; },
        [&](LiveAnalysis&) { ++stops, recorder->isRecording = false; });
    struct Press {
        int at; // ms since the first press
        int starts;
        int stops;
    };
    const Press presses[] = {
        {0, 1, 0},    // starts
        {120, 1, 0},  // the second click of a double click: no record of one block
        {499, 1, 0},  // still the first press's intent
        {500, 1, 1},  // stops
        {650, 1, 1},  // a double click on stop starts no new recording
        {1000, 2, 1}, // starts again
        {1100, 2, 1},
    };
    std::chrono::milliseconds now{0};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.at);
        scheduler.advance(std::chrono::milliseconds(p.at) - now);
        now = std::chrono::milliseconds(p.at);
        state.toggleRecording(messages);
        EXPECT_EQ(starts, p.starts);
        EXPECT_EQ(stops, p.stops);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RecordControlTest, AStartThatFailsStartsNoRefresh)
{
    int attempts = 0;
    RecordControlState state(analysis, scheduler, {}, [&](LiveAnalysis&) { return ++attempts, false; });
    state.toggleRecording(messages);
    EXPECT_FALSE(state.refreshing());
    EXPECT_EQ(state.statusText(en), "Ready");
    // Nothing started, so the next press is a try of its own, however soon.
    state.toggleRecording(messages);
    EXPECT_EQ(attempts, 2);
}

// A start or a stop the system refuses tells its cause in the page's language, the system's own text left out.
TEST_F(RecordControlTest, AFailedStartOrStopTellsItsCauseInThePageLanguage)
{
    struct Case {
        int error;
        const char* englishCause;
        const char* chineseCause;
    };
    const Case cases[] = {
        {ENOSPC, "no space left on the disk", "磁盘空间不足"},
        {EACCES, "no permission", "没有权限"},
        {EROFS, "the disk is read-only", "磁盘为只读"},
    };
    for (const Case& c : cases) {
        for (const AppLocalizations* page : {&AppLocalizations::english(), &AppLocalizations::chinese()}) {
            SCOPED_TRACE(std::string(c.englishCause) + (page == &en ? " (en)" : " (zh)"));
            const bool chinese = page != &en;
            const std::string cause = chinese ? c.chineseCause : c.englishCause;
            const std::filesystem::filesystem_error refused("cannot create directories", "/data/records",
                                                            std::error_code(c.error, std::generic_category()));
            testing::RecordingMessages context(*page);
            RecordControlState starting(analysis, scheduler, {},
                                        [&](LiveAnalysis&) -> bool { throw refused; });
            starting.toggleRecording(context);
            ASSERT_TRUE(starting.notice());
            EXPECT_EQ(recorderNoticeText(*page, *starting.notice()),
                      chinese ? "无法开始录制：" + cause + "。" : "The recording could not start: " + cause + ".");

            recorder->isRecording = true; // a recording open, so the button stops it
            RecordControlState stopping(analysis, scheduler, {}, {}, [&](LiveAnalysis&) { throw refused; });
            stopping.toggleRecording(context);
            recorder->isRecording = false;
            ASSERT_TRUE(stopping.notice());
            EXPECT_EQ(recorderNoticeText(*page, *stopping.notice()),
                      chinese ? "记录无法保存：" + cause + "。" : "The record could not be stored: " + cause + ".");
            EXPECT_EQ(recorderNoticeText(*page, *stopping.notice()).find(std::strerror(c.error)), std::string::npos);
        }
    }
}

class ConditionEditorTest : public testing::DataFolderTest {
protected:
    AnalysisSettings settings;
};

TEST_F(ConditionEditorTest, ChoosingATypeStartsFromItsDefaultsAndApplyStoresTheCopy)
{
    StartConditionEditor start(settings, RecordAppMode::Vibration, 2);
    const auto before = settings.recStartVib;
    ASSERT_TRUE(start.choose(ConditionRow::Kind::type, 2));
    EXPECT_EQ(settings.recStartVib, before); // nothing stored before apply
    ASSERT_TRUE(start.enter(ConditionRow::Kind::delay, NumberInputValue{std::int64_t{9000}}));
    auto rows = start.rows(en);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].valueText, "Delay");
    EXPECT_EQ(rows[1].label, "Delay (s)");
    EXPECT_EQ(rows[1].valueText, "3600");
    // The same type again resets the fields.
    ASSERT_TRUE(start.choose(ConditionRow::Kind::type, 2));
    EXPECT_EQ(start.rows(en)[1].valueText, "6");
    start.apply();
    EXPECT_EQ(startConditionSummary(en, settings.recStartVib.get()), "Delay: 6 s");
    EXPECT_NE(settings.recStartAc.get(), settings.recStartVib.get());
    EXPECT_EQ(settings.recStartAc ? settings.recStartAc->kind() : RecordStartConditionType::startByUser,
              RecordStartConditionType::startByUser);

    StopConditionEditor stop(settings, RecordAppMode::Acoustic, 2);
    ASSERT_TRUE(stop.choose(ConditionRow::Kind::type, 1));
    ASSERT_TRUE(stop.enter(ConditionRow::Kind::length, NumberInputValue{std::int64_t{0}}));
    EXPECT_EQ(stop.rows(en)[1].label, "Time Length(s)");
    EXPECT_EQ(stop.rows(en)[1].valueText, "1");
    EXPECT_FALSE(stop.enter(ConditionRow::Kind::length, std::nullopt));
    stop.apply();
    EXPECT_EQ(stopConditionSummary(en, settings.recStopAc.get()), "Fix Length: 1 s");
}

TEST_F(ConditionEditorTest, TheTriggerRowOffersTheUserTriggersThenNone)
{
    StopConditionEditor none(settings, RecordAppMode::Vibration, 3);
    ASSERT_TRUE(none.choose(ConditionRow::Kind::type, 2));
    auto rows = none.rows(en);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].choices, std::vector<std::string>{"--"});
    EXPECT_EQ(rows[1].valueText, "--");
    EXPECT_EQ(rows[2].choices, (std::vector<std::string>{"1", "2", "3"}));

    auto knock = std::make_shared<SlopeTrigger>(7);
    settings.triggers.triggers.push_back(knock);
    ASSERT_TRUE(none.choose(ConditionRow::Kind::trigger, 0));
    ASSERT_TRUE(none.choose(ConditionRow::Kind::referenceInput, 2));
    EXPECT_FALSE(none.choose(ConditionRow::Kind::referenceInput, 3));
    rows = none.rows(en);
    EXPECT_EQ(rows[1].valueText, "Trigger 7");
    EXPECT_EQ(rows[2].valueText, "3");
    none.apply();
    EXPECT_EQ(stopConditionSummary(en, settings.recStopVib.get()), "Stop by Trigger: Trigger 7, 3");
    // The working copy holds the same trigger object as the stored condition.
    StopConditionEditor again(settings, RecordAppMode::Vibration, 3);
    EXPECT_EQ(static_cast<TriggerStopCondition&>(*again.condition()).trigger, knock);
}

class PageStateTest : public testing::DataFolderTest {
protected:
    SensorPtr sensorWith(std::vector<bool> enabled, DeviceType type = DeviceType::Sensor)
    {
        auto sensor = std::make_shared<Sensor>();
        sensor->product = "VA3100";
        sensor->sn = "240517";
        sensor->deviceType = type;
        for (bool on : enabled) {
            InputChannel input;
            input.enabled = on;
            sensor->inputs.push_back(input);
        }
        return sensor;
    }
    std::unique_ptr<AnalysisPageState> page(const SensorPtr& sensor, AnalysisKind kind = AnalysisKind::vibration)
    {
        return std::make_unique<AnalysisPageState>(kind, PageEnvironment{scheduler, wakeLock, permissions}, sensor,
                                                   monitor, nullptr);
    }
    ManualScheduler scheduler;
    testing::FakeWakeLock wakeLock;
    testing::FakePermissionService permissions;
    SensorStore sensors;
    DeviceMonitor monitor{sensors, scheduler};
};

TEST_F(PageStateTest, TheSelectedInputFollowsTheTabsAndThePreference)
{
    PreferencesStore together;
    together.showChsSeparately = false;
    PreferencesStore apart;
    struct Case {
        const char* name;
        std::vector<bool> enabled;
        const PreferencesStore* preferences;
        int tab;
        std::optional<int> selected;
        std::size_t charted;
    };
    const std::vector<Case> cases{
        {"first input disabled", {false, true, true}, &apart, 0, 1, 1},
        {"second tab", {false, true, true}, &apart, 1, 2, 1},
        {"before the preferences", {true, true}, nullptr, 1, 1, 1},
        {"all together", {true, true}, &together, 1, -1, 2},
        {"all together, one disabled", {true, false}, &together, 0, -1, 1},
        {"no input shown", {false, false}, &apart, 0, std::nullopt, 0},
        {"no input shown, together", {false, false}, &together, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = page(sensorWith(c.enabled));
        state->preferences = c.preferences;
        state->selectedTab = c.tab;
        EXPECT_EQ(state->selectedInputIndex(), c.selected);
        const auto analyzers = state->chartAnalyzers();
        EXPECT_EQ(analyzers.scopes.size(), c.charted);
        EXPECT_EQ(analyzers.ffts.size(), c.charted);
    }
}

TEST_F(PageStateTest, TheMessageLineJoinsTheDescriptionAndTheError)
{
    auto state = page(sensorWith({true}));
    struct Case {
        std::string info;
        std::string error;
        std::string shown;
    };
    for (const auto& c : std::vector<Case>{{"", "", ""},
                                           {"48000 Hz", "", "48000 Hz"},
                                           {"", "Sensor lost", "Sensor lost"},
                                           {"48000 Hz", "Sensor lost", "48000 Hz, Sensor lost"}}) {
        state->infoText = c.info;
        state->errorText = c.error;
        EXPECT_EQ(state->pageMessage(), c.shown);
    }
    EXPECT_EQ(state->pageName(), "VA3100-240517");
    EXPECT_EQ(state->leaveQuestion(), "Stop recording and exit?");
    EXPECT_TRUE(state->legendTransducers().empty());
}

TEST_F(PageStateTest, AConditionerShowsTheTransducersOfItsInputs)
{
    auto sensor = sensorWith({true, true}, DeviceType::Conditioner);
    auto transducer = std::make_shared<Transducer>();
    transducer->name = "Mic A";
    sensor->inputs[1].sensitivity.transducer = TransducerLink{};
    sensor->inputs[1].sensitivity.transducer->transducer = transducer;
    auto state = page(sensor);
    const auto transducers = state->legendTransducers();
    ASSERT_EQ(transducers.size(), 2u);
    EXPECT_FALSE(transducers[0]);
    EXPECT_EQ(transducers[1], transducer);
    EXPECT_TRUE(page(sensorWith({true, true}))->legendTransducers().empty());
}

TEST_F(PageStateTest, AMicrophoneRefusedBlocksTheStartAndLeavingAsksNothing)
{
    permissions.microphone = PermissionStatus::denied;
    auto sensor = sensorWith({true});
    auto state = page(sensor, AnalysisKind::acoustic);
    testing::RecordingMessages messages;
    state->setContext(&messages);
    state->open();
    EXPECT_EQ(state->pageMessage(), "Data can't be acquired for microphone permission is not granted.");
    EXPECT_FALSE(state->liveAnalysis()->running);
    EXPECT_TRUE(state->valueList.empty());
    EXPECT_FALSE(state->isPageBusy());
    EXPECT_EQ(monitor.listeners.size(), 1u);
    state->close();
    EXPECT_TRUE(monitor.listeners.empty());
}

TEST_F(PageStateTest, TheMessageLineDescribesTheAnalysisAtTheRateItRunsAt)
{
    // The device grants 48 kHz only, so the preferred 44.1 kHz is replaced and the page says what runs; the
    // vibration page decimates to the analysis rate it is set for, the acoustic page analyses at the device rate.
    getPreferences().defSampleFreq = 44100;
    getPreferences().defSampleFormat = SampleFormat::PCM24;
    AnalysisSettings& settings = getAnalysisSettings();
    settings.freq = 12000;
    settings.lines = 32768;
    settings.cpbWeight = AcousticWeightingMode::N;
    const AppLocalizations& zh = AppLocalizations::chinese();
    struct Case {
        AnalysisKind kind;
        const AppLocalizations* texts;
        std::string message;
    };
    const std::vector<Case> cases{
        {AnalysisKind::vibration, &en, "12000 Hz, 24bits, 12800 lines, Hanning, Exp: 10"},
        {AnalysisKind::acoustic, &en, "48000 Hz, 24bits, Power, N"},
        {AnalysisKind::acoustic, &zh, "48000 Hz, 24bits, 均方值, N"},
    };
    for (const auto& c : cases) {
        auto sensor = sensorWith({true});
        sensor->device = std::make_shared<DeviceInfo>();
        sensor->device->id = "not connected";
        sensor->device->freqs = {48000};
        sensor->device->formats = {static_cast<int>(SampleFormat::PCM24)};
        sensor->device->inputs.resize(1);
        auto state = page(sensor, c.kind);
        testing::RecordingMessages messages(*c.texts);
        state->setContext(&messages);
        state->startAnalysis();
        ASSERT_TRUE(state->liveAnalysis()->formatChanged);
        EXPECT_EQ(state->pageMessage(), c.message);
        state->close();
    }
}

TEST_F(PageStateTest, AddCursorTakesANumberAndIgnoresAnythingElse)
{
    auto state = page(sensorWith({true}), AnalysisKind::acoustic);
    AnalysisSettings& settings = getAnalysisSettings();
    settings.cpbCursors.clear();
    state->addCursor("abc");
    EXPECT_TRUE(settings.cpbCursors.empty());
    state->addCursor("1100");
    ASSERT_EQ(settings.cpbCursors.size(), 1u);
    EXPECT_DOUBLE_EQ(settings.cpbCursors[0].x, 1000.0);
    EXPECT_EQ(labelsOf(state->valueList).back(), "@1K Hz");
    EXPECT_TRUE(folder.exists("analysis.json"));
}

// Reset starts every input's maxima, equivalent level, peak and elapsed time again from the next sample: after a
// loud second and two quiet ones (20 dB below, long enough for the Fast level to fall), the maxima read the
// quiet tone.
TEST_F(PageStateTest, ResetRestartsTheSoundLevelMetersOfEveryInput)
{
    auto state = page(sensorWith({true, true}), AnalysisKind::acoustic);
    int changes = 0;
    state->changed = [&] { ++changes; };
    AnalysisSettings settings;
    settings.cpbWeight = AcousticWeightingMode::A;
    const PreferencesStore preferences;
    std::int64_t phase = 0;
    // 1 kHz, where A and C weigh 0 dB, going on in phase from call to call.
    const auto tone = [&phase](double amplitude, std::size_t frames) {
        auto values = std::make_shared<std::vector<double>>(frames);
        for (auto& v : *values)
            v = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(phase++) / 48000.0);
        return values;
    };
    std::vector<IntegratingSoundLevelMeter*> meters;
    for (const auto& chain : state->chains()) {
        auto& meter = dynamic_cast<AcousticChain&>(*chain).levelMeter;
        meter.configure(SignalInfo{48000, "Pa"}, settings, preferences);
        meters.push_back(&meter);
    }
    ASSERT_EQ(meters.size(), 2u);
    const auto pushAll = [&](double amplitude, std::size_t frames) {
        const std::int64_t at = phase;
        for (IntegratingSoundLevelMeter* meter : meters) {
            phase = at;
            meter->push(tone(amplitude, frames), static_cast<std::int64_t>(frames), {});
        }
    };
    const double loud = 20.0 * std::log10(std::sqrt(2.0) / 2e-5); // 2 Pa peak
    pushAll(2.0, 48000);
    pushAll(0.2, 96000);
    EXPECT_NEAR(meters[1]->fastMax, loud, 0.1);
    state->restartSoundLevelMeters();
    EXPECT_EQ(changes, 1);
    for (IntegratingSoundLevelMeter* meter : meters) {
        EXPECT_FALSE(meter->valid);
        EXPECT_EQ(meter->frames, 0);
        EXPECT_EQ(meter->elapsed, 0.0);
    }
    pushAll(0.2, 96000);
    for (IntegratingSoundLevelMeter* meter : meters) {
        EXPECT_NEAR(meter->fastMax, loud - 20.0, 0.1);
        EXPECT_NEAR(meter->equivalentLevel, loud - 20.0, 0.1);
        EXPECT_NEAR(meter->peakLevel, loud - 20.0 + 3.01, 0.1);
        EXPECT_DOUBLE_EQ(meter->elapsed, 2.0);
    }
}

// The spectrogram view takes each FFT frame's own spectrum of the selected input's real chain, at the analysis
// defaults (an exponential average of 10 frames in the spectrum view).
class SpectrogramStateTest : public PageStateTest {
protected:
    static constexpr int rate = 8000;
    static constexpr int lines = 1024; // frames of 0.128 s, 7.8125 Hz a line, 400 lines to 3125 Hz
    SpectrogramStateTest()
    {
        getPreferences().fftAxisX = {0.01, 1000.0, AxisMode::linear, true};
        AnalysisSettings& settings = getAnalysisSettings();
        settings.lines = lines;
        settings.fftSpecUnit = SpectrumUnit::amplitude;
        state = page(sensorWith({true, true}));
        for (auto& chain : state->liveAnalysis()->chains)
            chain->configure(SignalInfo{rate, "g"}, settings, getPreferences());
        // 250 rows of 12.5 Hz: 500 Hz in row 40 (500 .. 512.5 Hz), 1500 Hz in row 120.
        state->setSpectrogramRows(250);
    }
    // seconds of a sine of amplitude (g) at hz into the input's chain, a frame's samples at a time.
    void play(int input, double hz, double amplitude, double seconds)
    {
        auto& chain = *state->liveAnalysis()->chains[static_cast<std::size_t>(input)];
        const auto total = static_cast<std::int64_t>(seconds * rate);
        for (std::int64_t start = 0; start < total; start += lines) {
            auto block = std::make_shared<std::vector<double>>();
            for (std::int64_t i = start; i < start + lines; ++i)
                block->push_back(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(played + i) / rate));
            chain.push(block, lines, LocalDateTime{});
        }
        played += total;
    }
    // The row of each column that holds its highest level.
    static std::vector<int> loudestRows(const Spectrogram& spectrogram)
    {
        std::vector<int> rows;
        for (const auto& column : spectrogram.columns())
            rows.push_back(static_cast<int>(std::max_element(column.levels.begin(), column.levels.end()) -
                                            column.levels.begin()));
        return rows;
    }
    std::unique_ptr<AnalysisPageState> state;
    std::int64_t played = 0;
};

TEST_F(SpectrogramStateTest, AToneThatStepsShowsItsStepInTheColumnAndRowOfItsFramesFromBeforeTheViewWasChosen)
{
    ASSERT_EQ(getAnalysisSettings().avgMode, AverageMode::Exp);
    ASSERT_EQ(getAnalysisSettings().avgNum, 10);
    play(0, 500.0, 0.5, 1.024);
    ASSERT_NE(state->spectrogram(), nullptr) << "collected while another view shows";
    state->setView(AnalysisView::spectrogram);
    play(0, 500.0, 0.5, 1.024);
    play(0, 1500.0, 0.5, 1.024);
    const auto spectrogram = state->spectrogram();
    ASSERT_NE(spectrogram, nullptr);
    EXPECT_EQ(spectrogram->rows().count, 250);
    EXPECT_EQ(spectrogram->rows().max, 3125.0) << "the spectrum's last line, not half the rate";
    // 16 frames of 500 Hz, then 8 of 1500 Hz: the step falls between the columns of frames 15 and 16.
    std::vector<int> expected(16, 40);
    expected.resize(24, 120);
    EXPECT_EQ(loudestRows(*spectrogram), expected);
    ASSERT_EQ(spectrogram->columns().size(), expected.size());
    // The level of 0.5 g against 1e-6 m/s^2: 20 log10(0.5 * 9.80665 / 1e-6) dB.
    const double tone = 20.0 * std::log10(0.5 * 9.80665 / 1e-6);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // Each column starts where its frame does.
        EXPECT_NEAR(spectrogram->columns()[k].time, double(k) * lines / rate, 1e-9) << k;
        const auto& levels = spectrogram->columns()[k].levels;
        EXPECT_NEAR(levels[static_cast<std::size_t>(expected[k])], tone, 0.1) << k;
        // The frame's own spectrum: the 500 Hz tone is gone from the first frame after the step, where the
        // average of 10 frames would still read it within 1 dB.
        if (k >= 16) {
            EXPECT_LT(levels[40], tone - 100.0) << k;
        }
    }
    EXPECT_EQ(state->spectrogramLevelUnit(), "dB re 1 um/s^2, peak");
    EXPECT_EQ(state->liveAnalysis()->chains[0]->kind(), ChainKind::Vibration);
    const auto& chain = static_cast<VibrationChain&>(*state->liveAnalysis()->chains[0]);
    EXPECT_NEAR(chain.mainPeak.frequency, 1500.0, 7.8125) << "the spectrum's own listener still hears every frame";
    EXPECT_GT(chain.fft.result->y[64], 0.1 * chain.fft.result->y[192]) << "and the spectrum view still averages";
}

TEST_F(SpectrogramStateTest, EveryInputIsCollectedWhicheverViewShowsAndANewSpanStartsOver)
{
    play(0, 500.0, 0.5, 0.512);
    play(1, 1500.0, 0.5, 0.512);
    ASSERT_NE(state->spectrogram(), nullptr);
    EXPECT_EQ(loudestRows(*state->spectrogram()), std::vector<int>(4, 40)) << "only the selected input's frames";

    state->setSelectedTab(1);
    ASSERT_NE(state->spectrogram(), nullptr) << "the other input's frames, collected all along";
    EXPECT_EQ(loudestRows(*state->spectrogram()), std::vector<int>(4, 120));
    state->setView(AnalysisView::spectrogram);
    play(0, 500.0, 0.5, 0.512);
    play(1, 1500.0, 0.5, 0.512);
    EXPECT_EQ(loudestRows(*state->spectrogram()), std::vector<int>(8, 120));

    // A chart a little higher, or up to twice as high, keeps the rows; a lower or a much higher one takes its
    // own, the columns collected kept in them.
    state->setSpectrogramRows(499);
    EXPECT_EQ(state->spectrogram()->rows().count, 250);
    state->setSpectrogramRows(249);
    ASSERT_NE(state->spectrogram(), nullptr);
    EXPECT_EQ(state->spectrogram()->rows().count, 249);
    ASSERT_EQ(state->spectrogram()->columns().size(), 8u);
    EXPECT_EQ(loudestRows(*state->spectrogram()), std::vector<int>(8, state->spectrogram()->rows().rowOf(1500.0)));
    state->setSelectedTab(0);
    EXPECT_EQ(state->spectrogram()->rows().count, 249) << "every input's";
    state->setSelectedTab(1);
    state->setSpectrogramRows(498);
    EXPECT_EQ(state->spectrogram()->rows().count, 498) << "twice as high";
    EXPECT_EQ(state->spectrogram()->columns().size(), 8u);

    state->setSpectrogramView(20.0, 100.0, 60.0);
    EXPECT_EQ(state->spectrogram(), nullptr) << "a new span";
    play(1, 1500.0, 0.5, 0.128);
    ASSERT_NE(state->spectrogram(), nullptr);
    EXPECT_EQ(state->spectrogram()->seconds(), 20.0);
    state->setSpectrogramView(20.0, std::nullopt, 60.0);
    EXPECT_NE(state->spectrogram(), nullptr) << "the same span keeps the columns";

    state->setView(AnalysisView::spectrum);
    play(1, 1500.0, 0.5, 0.128);
    ASSERT_NE(state->spectrogram(), nullptr);
    EXPECT_EQ(state->spectrogram()->columns().size(), 2u);

    resetSharedAnalysisSettings();
    const AnalysisSettings& read = getAnalysisSettings();
    EXPECT_EQ(read.spectrogramSpan, 20.0);
    EXPECT_EQ(read.spectrogramTop, std::nullopt);
    EXPECT_EQ(read.spectrogramRange, 60.0);
}

// A replay of a 3 s record at 8 kHz (24 slices of 1000 frames, 23 whole frames of 1024), paused twice on its way
// to the end and then played again: its columns are in the record's own time.
TEST_F(SpectrogramStateTest, AReplaysColumnsAreInTheRecordsTimeThroughPausesAndASecondPlay)
{
    testing::ToneRecordSpec spec;
    spec.name = "Replayed";
    spec.rate = rate;
    spec.unit = "m/s^2";
    spec.pieces = {{500.0, std::sqrt(0.5), 3.0}}; // 1 m/s^2 peak: 120 dB re 1e-6 m/s^2
    const RecordInfoPtr record = testing::writeToneRecord(spec);
    auto playback = std::make_shared<RecordPlayback>(record, 0, -1, AnalysisKind::vibration, scheduler);
    playback->recordAnalysis()->clock = [this] { return std::chrono::steady_clock::time_point(scheduler.now()); };
    AnalysisPageState replay(AnalysisKind::vibration, PageEnvironment{scheduler, wakeLock, permissions}, playback);
    replay.open();
    const auto tick = [&](int slices) {
        for (int i = 0; i < slices; ++i)
            scheduler.advance(RecordAnalysis::tickPeriod);
    };
    const auto times = [&] {
        std::vector<double> seconds;
        for (const auto& column : replay.spectrogram()->columns())
            seconds.push_back(column.time);
        return seconds;
    };
    std::vector<double> everyFrame;
    for (int k = 0; k < 23; ++k)
        everyFrame.push_back(k * double(lines) / rate);

    // Paused 0.84 of a frame into frame 6 and 0.65 into frame 14, resumed at once: no frame is lost or moved.
    replay.startAnalysis();
    tick(7);
    replay.stopAnalysis();
    replay.startAnalysis();
    tick(8);
    replay.stopAnalysis();
    replay.startAnalysis();
    tick(10);
    ASSERT_FALSE(playback->running()) << "at the end";
    ASSERT_NE(replay.spectrogram(), nullptr);
    EXPECT_EQ(times(), everyFrame);
    const int row = replay.spectrogram()->rows().rowOf(500.0);
    EXPECT_EQ(loudestRows(*replay.spectrogram()), std::vector<int>(23, row));
    for (const auto& column : replay.spectrogram()->columns())
        EXPECT_NEAR(column.levels[static_cast<std::size_t>(row)], 120.0, 0.1) << column.time;

    // Played again from the start: the record's time again, not on from its end.
    replay.startAnalysis();
    tick(4);
    const std::vector<double> again(everyFrame.begin(), everyFrame.begin() + 3);
    EXPECT_EQ(times(), again);
    replay.close();
}

} // namespace
} // namespace sonvarex::ui
