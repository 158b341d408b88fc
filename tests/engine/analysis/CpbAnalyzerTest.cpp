#include "engine/analysis/CpbAnalyzer.h"
#include "engine/analysis/LevelMeters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/native/FakeLibrary.h"
#include "model/BandTables.h"

namespace sonvarex {
namespace {

Samples samplesOf(std::vector<double> values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

struct CpbAnalyzerTest : testing::FakeLibraryTest {
    void configure(const std::string& unit = "Pa")
    {
        cpb.configure({48000, unit}, settings, preferences);
        level.configure({48000, unit}, settings, preferences);
    }
    void push(const Samples& samples)
    {
        const auto count = static_cast<std::int64_t>(samples->size());
        cpb.push(samples, count, {});
        level.push(samples, count, {});
    }

    AnalysisSettings settings;
    PreferencesStore preferences;
    CpbAnalyzer cpb;
    SoundLevelMeter level{cpb};
};

TEST_F(CpbAnalyzerTest, LabelsCarryTheWeighting)
{
    struct Case {
        AcousticWeightingMode weighting;
        const char* bandSuffix;
        const char* levelLabel;
    };
    for (const Case& c : {Case{AcousticWeightingMode::A, " (A)", "dB(A)"},
                          Case{AcousticWeightingMode::C, " (C)", "dB(C)"}, Case{AcousticWeightingMode::N, "", "dB"}}) {
        SCOPED_TRACE(c.levelLabel);
        settings.cpbWeight = c.weighting;
        configure();
        EXPECT_EQ(cpb.unitText, "cpb:Pa");
        EXPECT_EQ(cpb.result->label, std::string("cpb:Pa") + c.bandSuffix);
        EXPECT_EQ(level.label, c.levelLabel);
        cpb.reset();
    }
}

TEST_F(CpbAnalyzerTest, BandRangeIsGivenAsPositionsInTheModesLabels)
{
    settings.cpbStart = "20";
    settings.cpbEnd = "nowhere";
    configure();
    const auto& labels = cpbBandLabels(settings.cpbMode);
    EXPECT_EQ(labels[static_cast<std::size_t>(log.cpbCreate.firstBand)], "20");
    EXPECT_EQ(log.cpbCreate.lastBand, -1);
}

TEST_F(CpbAnalyzerTest, ANewResultOnlyOnceTheContextHasFrames)
{
    configure();
    const BandSpectrumPtr empty = cpb.result;
    EXPECT_TRUE(empty->values.empty());
    EXPECT_EQ(empty->centres, cpb.centres);
    push(samplesOf({}));
    EXPECT_EQ(cpb.result, empty);
    EXPECT_FALSE(level.valid);

    push(samplesOf(std::vector<double>(30, 0.1)));
    ASSERT_NE(cpb.result, empty);
    EXPECT_EQ(cpb.result->values, cpb.context.bandValues());
    EXPECT_EQ(cpb.result->label, empty->label);
    EXPECT_TRUE(level.valid);
    // The fake's overall level counts the samples taken: 30 Pa against 2e-5 Pa.
    EXPECT_NEAR(level.level, 20 * std::log10(30 / 2e-5), 1e-9);

    cpb.reset();
    EXPECT_FALSE(cpb.context.hasContext());
    EXPECT_FALSE(cpb.result->values.empty()) << "the last result stays readable";
}

TEST_F(CpbAnalyzerTest, WithoutAContextNoBandsAndNoLevel)
{
    log.createAnswersNull = true;
    configure();
    push(samplesOf(std::vector<double>(30, 0.1)));
    EXPECT_TRUE(cpb.result->values.empty());
    EXPECT_FALSE(level.valid);
}

TEST_F(CpbAnalyzerTest, BandLevelByValueKind)
{
    struct Case {
        const char* name;
        std::string unit;
        SpectrumUnit spec;
        double value;
        double expected;
    };
    const Case cases[] = {
        // Against 2e-5 Pa: 2e-4 Pa is 20 dB, in power 4e-8 Pa^2.
        {"rms in Pa", "Pa", SpectrumUnit::rms, 2e-4, 20.0},
        {"power in Pa", "Pa", SpectrumUnit::power, 4e-8, 20.0},
        {"amplitude in MPa is converted", "MPa", SpectrumUnit::amplitude, 2e-10, 20.0},
        // Against the quantity's own reference, as the overall level: 1 g (9.81 m/s^2) over 1e-6 m/s^2.
        {"rms in g", "g", SpectrumUnit::rms, 1.0, 139.8334},
        {"power in g", "g", SpectrumUnit::power, 1.0, 139.8334},
        // A quantity without a reference: plain decibels of the value.
        {"rms in volts", "V", SpectrumUnit::rms, 100.0, 40.0},
        {"power in volts is a squared value", "V", SpectrumUnit::power, 100.0, 20.0},
        {"power in an unknown unit", "", SpectrumUnit::power, 1000.0, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.cpbSpec = c.spec;
        configure(c.unit);
        ASSERT_TRUE(cpb.bandLevel);
        EXPECT_NEAR(cpb.bandLevel(c.value), c.expected, 1e-4);
        EXPECT_EQ(cpb.bandLevel(0.0), -INFINITY);
        cpb.reset();
    }
}

// On the real library: a 1 kHz tone at 94 dB (1.0024 Pa rms).
TEST(CpbAnalyzerOnTheLibrary, ReadsTheLevelOfATone)
{
    constexpr int rate = 48000;
    AnalysisSettings settings;
    settings.cpbSpec = SpectrumUnit::rms;
    PreferencesStore preferences;
    CpbAnalyzer cpb;
    SoundLevelMeter level(cpb);
    cpb.configure({rate, "Pa"}, settings, preferences);
    level.configure({rate, "Pa"}, settings, preferences);
    ASSERT_TRUE(cpb.context.hasContext());

    const double peak = 1.0024 * std::numbers::sqrt2;
    for (int block = 0; block < 20; ++block) {
        std::vector<double> samples(rate / 10);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = peak * std::sin(2 * std::numbers::pi * 1000.0 *
                                         static_cast<double>(block * rate / 10 + static_cast<int>(i)) / rate);
        cpb.push(samplesOf(samples), static_cast<std::int64_t>(samples.size()), {});
        level.push(nullptr, 0, {});
    }
    ASSERT_TRUE(level.valid);
    EXPECT_NEAR(level.level, 94.0, 0.3);
    const auto& centres = cpb.result->centres;
    const auto& values = cpb.result->values;
    ASSERT_EQ(values.size(), centres.size());
    ASSERT_FALSE(values.empty());
    const auto loudest = std::max_element(values.begin(), values.end()) - values.begin();
    EXPECT_NEAR(centres[static_cast<std::size_t>(loudest)], 1000.0, 1.0);
    EXPECT_NEAR(cpb.bandLevel(values[static_cast<std::size_t>(loudest)]), 94.0, 0.3);
    cpb.reset();
}

} // namespace
} // namespace sonvarex
