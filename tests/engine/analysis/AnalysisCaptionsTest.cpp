#include "engine/analysis/AnalysisCaptions.h"

#include <gtest/gtest.h>
#include <memory>

#include "engine/ManualScheduler.h"
#include "engine/analysis/LiveAnalysis.h"

namespace sonvarex {
namespace {

TEST(FftCaption, NamesRateBitsLinesWindowAveragingAndCalculusInTheLocalesLabels)
{
    struct Case {
        const AppLocalizations& texts;
        int lines;
        WindowType window;
        AverageMode average;
        int count;
        CalculusType calculus;
        const char* expected;
    };
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    const Case cases[] = {
        {en, 32768, WindowType::hanning, AverageMode::Exp, 10, CalculusType::integral,
         "48000 Hz, 24bits, 12800 lines, Hanning, Exp: 10, Integral"},
        {en, 1024, WindowType::flatTop, AverageMode::PeakHold, 1, CalculusType::none,
         "48000 Hz, 24bits, 400 lines, FlatTop, PeakHold: 1"},
        {en, 1000, WindowType::rectangle, AverageMode::Linear, 3, CalculusType::doubleintegral,
         "48000 Hz, 24bits, 390 lines, Rectangle, Linear: 3, Double Integral"},
        {zh, 32768, WindowType::hanning, AverageMode::Exp, 10, CalculusType::integral,
         "48000 Hz, 24bits, 12800 lines, 汉宁窗, 指数平均: 10, 一次积分"},
        {zh, 8192, WindowType::KaiserBessel, AverageMode::Linear, 4, CalculusType::none,
         "48000 Hz, 24bits, 3200 lines, 凯瑟窗, 线性平均: 4"},
    };
    for (const Case& c : cases) {
        AnalysisSettings settings;
        settings.lines = c.lines;
        settings.fftwin = c.window;
        settings.avgMode = c.average;
        settings.avgNum = c.count;
        settings.calcu = c.calculus;
        EXPECT_EQ(fftCaption(c.texts, 48000, SampleFormat::PCM24, &settings), c.expected);
    }
    EXPECT_EQ(fftCaption(en, 48000, SampleFormat::PCM24, nullptr), "48000 Hz, 24bits, 0 lines, , ");
    EXPECT_EQ(fftCaption(zh, 8000, SampleFormat::PCM8, nullptr), "8000 Hz, 8bits, 0 lines, , ");
}

TEST(CpbCaption, NamesRateBitsSpectrumUnitAndWeightingLetter)
{
    struct Case {
        const AppLocalizations& texts;
        SpectrumUnit unit;
        AcousticWeightingMode weighting;
        const char* expected;
    };
    const auto& en = AppLocalizations::english();
    const auto& zh = AppLocalizations::chinese();
    const Case cases[] = {
        {en, SpectrumUnit::power, AcousticWeightingMode::A, "44100 Hz, 16bits, Power, A"},
        {en, SpectrumUnit::rmssd, AcousticWeightingMode::N, "44100 Hz, 16bits, RMSSD, N"},
        {zh, SpectrumUnit::rms, AcousticWeightingMode::C, "44100 Hz, 16bits, 均方根值, C"},
        {zh, SpectrumUnit::esd, AcousticWeightingMode::D, "44100 Hz, 16bits, 能量谱密度, D"},
    };
    for (const Case& c : cases) {
        AnalysisSettings settings;
        settings.cpbSpec = c.unit;
        settings.cpbWeight = c.weighting;
        EXPECT_EQ(cpbCaption(c.texts, 44100, SampleFormat::PCM16, &settings), c.expected);
    }
    EXPECT_EQ(cpbCaption(en, 44100, SampleFormat::PCM32, nullptr), "44100 Hz, 32bits, , ");
}

TEST(Captions, OfALiveAnalysisUseItsFormatAndItsOwnSettingsCopy)
{
    ManualScheduler scheduler;
    auto sensor = std::make_shared<Sensor>();
    sensor->inputs.resize(1);
    LiveAnalysis live(sensor, nullptr, ChainKind::Vibration, nullptr, scheduler);
    live.format = SampleFormat::PCM24;
    live.settings.lines = 32768;
    live.settings.calcu = CalculusType::integral;
    live.settings.cpbWeight = AcousticWeightingMode::B;
    EXPECT_EQ(fftCaption(AppLocalizations::english(), live),
              "48000 Hz, 24bits, 12800 lines, Hanning, Exp: 10, Integral");
    EXPECT_EQ(cpbCaption(AppLocalizations::english(), live), "48000 Hz, 24bits, Power, B");
}

TEST(LinkUnitText, StoredTransducerUnitsElseTheLinksOwn)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->input = "mV";
    transducer->measure = "g";
    struct Case {
        TransducerLink link;
        const char* expected;
    };
    const Case cases[] = {
        {{1.0, "", "g", nullptr}, "g"}, {{1.0, "mV", "Pa", nullptr}, "mV/Pa"}, {{1.0, "V", "V", nullptr}, "V/V"},
        {{1.0, "", "", nullptr}, ""},   {{1.0, "", "Pa", transducer}, "mV/g"}, // the transducer's units win over the
                                                                               // link's
    };
    for (const Case& c : cases)
        EXPECT_EQ(linkUnitText(c.link), c.expected);
}

} // namespace
} // namespace sonvarex
