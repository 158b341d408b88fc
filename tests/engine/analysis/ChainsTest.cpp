#include "engine/analysis/Chains.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <typeindex>

#include "engine/analysis/Spectrogram.h"
#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

std::vector<std::type_index> typesOf(const ProcessingChain& chain)
{
    std::vector<std::type_index> types;
    for (const auto& analyzer : chain.analyzers())
        types.emplace_back(typeid(*analyzer));
    return types;
}

template <class... T>
std::vector<std::type_index> types()
{
    return {std::type_index(typeid(T))...};
}

TEST(ChainsLayout, EachKindHasItsAnalysersInOrder)
{
    struct Case {
        ChainKind kind;
        std::vector<std::type_index> expected;
    };
    const Case cases[] = {
        {ChainKind::Vibration, types<ScopeAnalyzer, RmsMeter, VibrationLevelMeter, PeakMeter, AverageMeter,
                                     FftAnalyzer, MainPeakMeter>()},
        {ChainKind::Acoustic, types<ScopeAnalyzer, CpbAnalyzer, SoundLevelMeter, IntegratingSoundLevelMeter>()},
        {ChainKind::Calibration, types<ScopeAnalyzer, FftAnalyzer, MainPeakMeter>()},
    };
    for (const Case& c : cases) {
        const auto chain = makeProcessingChain(c.kind);
        EXPECT_EQ(chain->kind(), c.kind);
        EXPECT_EQ(typesOf(*chain), c.expected);
    }
}

TEST(ChainsLayout, RolesAreTheListsAnalysersAndSourcesAreTheChainsOwn)
{
    VibrationChain vibration;
    const auto& list = vibration.analyzers();
    EXPECT_EQ(list[1].get(), &vibration.rms);
    EXPECT_EQ(list[5].get(), &vibration.fft);
    EXPECT_EQ(&vibration.mainPeak.source, &vibration.fft);
    EXPECT_EQ(vibration.fft.spectra.size(), 1u) << "the main peak meter, once";

    AcousticChain acoustic;
    EXPECT_EQ(acoustic.analyzers()[1].get(), &acoustic.cpb);
    EXPECT_EQ(acoustic.analyzers()[2].get(), &acoustic.soundLevel);
    EXPECT_EQ(acoustic.analyzers()[3].get(), &acoustic.levelMeter);
}

// A chain that analyses as a vibration chain without being one, as a record job's own chain does.
class FftOnlyChain : public ProcessingChain {
public:
    FftOnlyChain() : ProcessingChain(ChainKind::Vibration) { add<FftAnalyzer>(); }
};

// Each chain is visited as its own class, never by its kind: the FFT-only chain, of the vibration kind, is
// neither handed to the vibration case nor taken for a VibrationChain.
TEST(ChainsLayout, AVisitAndChainAsGoByTheChainsClassNotItsKind)
{
    struct Case {
        std::unique_ptr<ProcessingChain> chain;
        std::string visited;
    };
    Case cases[4];
    cases[0] = {makeProcessingChain(ChainKind::Vibration), "vibration"};
    cases[1] = {makeProcessingChain(ChainKind::Acoustic), "acoustic"};
    cases[2] = {makeProcessingChain(ChainKind::Calibration), "calibration"};
    cases[3] = {std::make_unique<FftOnlyChain>(), "other"};
    for (const Case& c : cases) {
        const ProcessingChain& readOnly = *c.chain;
        const std::string visited =
            visitChain(readOnly, Overloaded{[](const VibrationChain&) { return std::string("vibration"); },
                                            [](const AcousticChain&) { return std::string("acoustic"); },
                                            [](const CalibrationChain&) { return std::string("calibration"); },
                                            [](OtherChain) { return std::string("other"); }});
        EXPECT_EQ(visited, c.visited);
        ProcessingChain& writable = *c.chain;
        const VibrationChain* asVibration = chainAs<VibrationChain>(writable);
        EXPECT_EQ(asVibration, c.visited == "vibration" ? dynamic_cast<VibrationChain*>(&writable) : nullptr)
            << c.visited;
        EXPECT_EQ(chainAs<AcousticChain>(readOnly) != nullptr, c.visited == "acoustic") << c.visited;
        EXPECT_EQ(chainAs<CalibrationChain>(readOnly) != nullptr, c.visited == "calibration") << c.visited;
    }
}

using ChainsOnTheFake = testing::FakeLibraryTest;

TEST_F(ChainsOnTheFake, VibrationChainRunsEveryAnalyserAndFollowsTheMainPeak)
{
    AnalysisSettings settings;
    settings.lines = 64;
    PreferencesStore preferences;
    VibrationChain chain;
    chain.configure({1000, "m/s^2"}, settings, preferences);
    const auto samples = std::make_shared<const std::vector<double>>(100, 2.0);
    chain.push(samples, 100, {});
    EXPECT_TRUE(chain.rms.valid);
    EXPECT_DOUBLE_EQ(chain.rms.value, 2.0);
    EXPECT_TRUE(chain.level.valid);
    EXPECT_NEAR(chain.level.level, 20 * std::log10(2.0 / 1e-6), 1e-9);
    EXPECT_EQ(chain.peak.maximum, 2.0);
    EXPECT_EQ(chain.average.value, 2.0);
    EXPECT_EQ(chain.scope.latestSamples().back(), 2.0);
    EXPECT_EQ(log.fftFrames.size(), 1u);
    EXPECT_EQ(chain.mainPeak.frequency, chain.fft.result->mainFrequency);
    EXPECT_EQ(chain.mainPeak.amplitudeUnit, "fft:m/s^2") << "the spectrum's unit, as the fake library writes it";
    chain.reset();
    EXPECT_FALSE(chain.fft.context.hasContext());
    EXPECT_FALSE(chain.peak.valid);
}

// A hand-damaged analysis.json with a buffer size far past its limit: that size reads as its limit, the other
// keys as written, and the live chain sizes its buffers from those.
TEST_F(ChainsOnTheFake, AnAnalysisFileWithAHugeSizeConfiguresBuffersAtTheLimit)
{
    const int rate = 1000;
    struct Case {
        const char* key;
        Json huge;
        int scopeSamples;
        int frameLength;
    };
    const Case cases[] = {
        {"calLen", 1e9, rate + 1, 32768},
        {"scopeLen", 1e9, static_cast<int>(maxScopeLen) * rate + 1, 32768},
        {"lines", 1 << 30, rate + 1, maxLines},
        {"fftMaxBack", 1e9, rate + 1, 32768},
    };
    for (const auto& c : cases) {
        Json file = analysisSettingsToJson(AnalysisSettings{});
        file[c.key] = c.huge;
        AnalysisSettings settings;
        ReadLog log;
        readAnalysisSettingsJson(settings, decodeJson(encodeJson(file)), &log);
        EXPECT_TRUE(log.lossy()) << c.key;

        PreferencesStore preferences;
        VibrationChain chain;
        chain.configure({rate, "m/s^2"}, settings, preferences);
        EXPECT_EQ(chain.scope.sampleCount, c.scopeSamples) << c.key;
        EXPECT_EQ(chain.fft.frameLength(), c.frameLength) << c.key;
        EXPECT_LE(chain.fft.history.capacity, 2 * (maxLines + static_cast<int>(maxFftMaxBack) * rate)) << c.key;
    }
}

TEST_F(ChainsOnTheFake, CalibrationChainRunsOnItsOwnSettingsAndCallsItsHook)
{
    AnalysisSettings settings;
    settings.calcu = CalculusType::doubleintegral;
    settings.fftwin = WindowType::flatTop;
    settings.fftSpecUnit = SpectrumUnit::psd;
    settings.lines = 256;
    PreferencesStore preferences;
    CalibrationChain chain;
    chain.spectrumUnit = SpectrumUnit::rms;
    const AnalysisSettings* hookSettings = nullptr;
    MainPeakMeter* hookMeter = nullptr;
    chain.onConfigured = [&](MainPeakMeter& meter, const AnalysisSettings& given) {
        hookMeter = &meter;
        hookSettings = &given;
    };
    chain.configure({48000, "g"}, settings, preferences);
    EXPECT_EQ(chain.fft.settings.calcu, CalculusType::none);
    EXPECT_EQ(chain.fft.settings.fftwin, WindowType::hanning);
    EXPECT_EQ(chain.fft.settings.fftSpecUnit, SpectrumUnit::rms);
    EXPECT_EQ(chain.fft.settings.lines, 256);
    EXPECT_EQ(log.fftCreate.window, 1);       // hanning
    EXPECT_EQ(log.fftCreate.spectrumUnit, 1); // rms
    EXPECT_EQ(hookMeter, &chain.mainPeak);
    EXPECT_EQ(hookSettings, &settings);
    EXPECT_EQ(settings.fftwin, WindowType::flatTop) << "the given settings stay as they were";
}

// The acoustic chain carries the sound level meter at the page's weighting: a 1 kHz tone, where A and C weigh
// 0 dB, reads its level; the C peak of a sine lies 20 log10(sqrt 2) = 3.01 dB above its RMS level; an RMS of full
// scale is 0 dBFS.
TEST_F(ChainsOnTheFake, AcousticChainFeedsTheSoundLevelMeter)
{
    struct Case {
        AcousticWeightingMode weighting;
        std::string unit;
        double amplitude;
        double level;
        std::string label;
        std::string peakLabel;
    };
    const double pascals94 = std::sqrt(2.0) * 2e-5 * std::pow(10.0, 94.0 / 20.0);
    const Case cases[] = {
        {AcousticWeightingMode::A, "Pa", pascals94, 94.0, "dB(A)", "dB(C)"},
        {AcousticWeightingMode::N, "FS", 1.0, -3.01, "dBFS", "dBFS(C)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisSettings settings;
        settings.cpbWeight = c.weighting;
        PreferencesStore preferences;
        AcousticChain chain;
        const int rate = 48000;
        chain.configure({rate, c.unit}, settings, preferences);
        EXPECT_FALSE(chain.levelMeter.valid) << "no value before the first sample";
        std::int64_t n = 0;
        for (int block = 0; block < 20; ++block) {
            // The tone's onset rings in the C weighting's high-pass, 0.3 dB above the steady peak: the readings
            // start again once it has died away, as a user's Reset would.
            if (block == 10)
                chain.levelMeter.restart();
            auto values = std::make_shared<std::vector<double>>(rate / 10);
            for (auto& v : *values)
                v = c.amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n++) / rate);
            chain.push(values, rate / 10, {});
        }
        const IntegratingSoundLevelMeter& meter = chain.levelMeter;
        ASSERT_TRUE(meter.valid);
        EXPECT_NEAR(meter.fastLevel, c.level, 0.1);
        EXPECT_NEAR(meter.equivalentLevel, c.level, 0.1);
        EXPECT_NEAR(meter.peakLevel, c.level + 3.01, 0.1);
        EXPECT_DOUBLE_EQ(meter.elapsed, 1.0);
        EXPECT_EQ(meter.label, c.label);
        EXPECT_EQ(meter.peakLabel, c.peakLabel);
    }
}

TEST_F(ChainsOnTheFake, AMissingLibraryStopsTheChainsConfigure)
{
    setNativeLibraryFileNameForTesting("libnowhere_to_be_found.so");
    AnalysisSettings settings;
    PreferencesStore preferences;
    AcousticChain chain;
    EXPECT_THROW(chain.configure({48000, "Pa"}, settings, preferences), NativeLibraryError);
    EXPECT_EQ(chain.soundLevel.label, "") << "configure stopped at the band analyser";
}

// The main peak meter and a spectrogram listen to one FFT analyser, each through its own subscription: each
// hears every frame once, the meter the averaged spectrum and the spectrogram each frame's own.
TEST(ChainsOnTheLibrary, TheMainPeakAndASpectrogramEachHearEveryFrameOnce)
{
    constexpr int rate = 8192;
    constexpr int lines = 1024; // 8 Hz a line
    AnalysisSettings settings;
    settings.lines = lines;
    settings.avgMode = AverageMode::Exp;
    settings.avgNum = 10;
    settings.fftSpecUnit = SpectrumUnit::amplitude;
    PreferencesStore preferences;
    VibrationChain chain;
    chain.configure({rate, "m/s^2"}, settings, preferences);
    ASSERT_TRUE(chain.fft.context.hasContext());

    int peaks = 0;
    chain.mainPeak.peakListener = [&](double, const std::string&, double, const std::string&) { ++peaks; };
    Spectrogram spectrogram(SpectrogramRows(0.0, 4096.0, AxisMode::linear, 128), 10.0,
                            [](double v) { return 20.0 * std::log10(v); });
    std::int64_t frame = 0;
    const Subscription feed = chain.fft.frames.subscribe([&](const SpectrumResult& own) {
        spectrogram.addFrame(own, static_cast<double>(frame++ * lines) / rate);
    });
    // Four frames of 1000 Hz, then four of 3000 Hz.
    std::vector<double> tone(8 * lines);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin(2.0 * std::numbers::pi * (i < 4 * lines ? 1000.0 : 3000.0) * static_cast<double>(i) / rate);
    chain.push(std::make_shared<const std::vector<double>>(tone), static_cast<std::int64_t>(tone.size()), {});

    EXPECT_EQ(peaks, 8);
    ASSERT_EQ(spectrogram.columns().size(), 8u);
    EXPECT_EQ(chain.mainPeak.frequency, chain.fft.result->mainFrequency) << "the averaged spectrum's";
    const auto loudest = [](const std::vector<float>& levels) {
        return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    };
    EXPECT_EQ(loudest(spectrogram.columns().front().levels), spectrogram.rows().rowOf(1000.0));
    EXPECT_EQ(loudest(spectrogram.columns().back().levels), spectrogram.rows().rowOf(3000.0));
    // The last frame's own spectrum holds no 1000 Hz, where the average of ten still does.
    const std::size_t line1000 = 1000 / 8;
    EXPECT_LT(spectrogram.columns().back().levels[static_cast<std::size_t>(spectrogram.rows().rowOf(1000.0))],
              spectrogram.columns().back().levels[static_cast<std::size_t>(spectrogram.rows().rowOf(3000.0))] - 60.0);
    EXPECT_GT(chain.fft.result->y[line1000], 0.1 * chain.fft.result->y[3 * line1000]);
}

} // namespace
} // namespace sonvarex
