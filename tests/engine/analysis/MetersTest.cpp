/*
 * Checks the running meters, the conversion of values to decibel levels, and the scope buffer
 * against results worked out by hand or by plain loops. The meter tests share one fixture that
 * configures four analyzers with the same signal and settings, feeds them identical sample blocks,
 * then reads their public results. Configuring comes before pushing, because rate, window length
 * and unit are set there. The spectrum, level scale and scope tests stand apart from the fixture
 * and build their own preferences.
 */
#include "engine/analysis/LevelMeters.h"
#include "engine/analysis/ScopeAnalyzer.h"
#include "engine/analysis/WindowMeters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace sonvarex {
namespace {

Samples samplesOf(std::vector<double> values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

// googletest builds a fresh fixture for each test, so no window contents or settings carry over
// from one test to another.
struct MetersTest : ::testing::Test {
    void configureAll(int rate, double calLen, const std::string& unit = "m/s^2")
    {
        settings.calLen = calLen;
        const SignalInfo signal{rate, unit};
        for (Analyzer* a : std::initializer_list<Analyzer*>{&rms, &average, &peak, &level})
            a->configure(signal, settings, preferences);
    }
    void pushAll(const std::vector<double>& values)
    {
        // All four meters get the same immutable buffer. rms is fed before level, which was
        // constructed from it.
        const auto samples = samplesOf(values);
        for (Analyzer* a : std::initializer_list<Analyzer*>{&rms, &average, &peak, &level})
            a->push(samples, static_cast<std::int64_t>(values.size()), {});
    }

    AnalysisSettings settings;
    PreferencesStore preferences;
    RmsMeter rms;
    AverageMeter average;
    PeakMeter peak;
    // Members are constructed in declaration order, so rms has to stay declared above level.
    VibrationLevelMeter level{rms};
};

TEST_F(MetersTest, PeakMeterGivesTheExtremesOfTheWindow)
{
    configureAll(10, 1.0);
    // Three samples fill only part of the ten-sample window (10 Hz x 1 s), yet the peak is already
    // valid.
    pushAll({1, -3, 2});
    EXPECT_TRUE(peak.valid);
    EXPECT_EQ(peak.maximum, 2);
    EXPECT_EQ(peak.minimum, -3);
}

TEST_F(MetersTest, EmptyBlocksChangeNothing)
{
    configureAll(10, 1.0);
    pushAll({});
    EXPECT_FALSE(rms.valid);
    EXPECT_FALSE(peak.valid);
}

// The running window must give what the plain definition gives over the newest rate x calLen samples,
// whatever the block sizes, long after the start.
TEST_F(MetersTest, RunningWindowMatchesThePlainDefinition)
{
    const int rate = 1000;
    configureAll(rate, 0.5);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.3, 2.0);
    std::vector<double> all;
    // The window is 500 samples, so the sizes lie far below it, one either side of it, exactly on
    // it, and more than twice its length.
    const int sizes[] = {1, 7, 499, 500, 501, 1234, 3};
    for (int round = 0; round < 40; ++round) {
        std::vector<double> values(static_cast<std::size_t>(sizes[round % 7]));
        // Round 20 has size index 6, so the huge block is 3 samples. They leave the window in
        // round 23, whose 499 samples plus one older fill it. Squares near 1e12 make a sum whose
        // rounding error far exceeds the tolerance, so merely subtracting them again would fail
        // here.
        for (auto& v : values)
            v = noise(random) + (round == 20 ? 1e6 : 0.0); // one huge block must not spoil later sums
        all.insert(all.end(), values.begin(), values.end());
        pushAll(values);

        // This restates rate x calLen and must change with them. Until 500 samples exist the
        // divisor is the number so far: 1, then 8.
        const std::size_t window = std::min<std::size_t>(all.size(), rate / 2);
        double sum = 0, squares = 0, maxV = -1e300, minV = 1e300;
        for (std::size_t i = all.size() - window; i < all.size(); ++i) {
            sum += all[i];
            squares += all[i] * all[i];
            maxV = std::max(maxV, all[i]);
            minV = std::min(minV, all[i]);
        }
        const double expectedRms = std::sqrt(squares / static_cast<double>(window));
        ASSERT_NEAR(rms.value, expectedRms, 1e-9 * std::max(1.0, expectedRms)) << "round " << round;
        ASSERT_NEAR(average.value, sum / static_cast<double>(window), 1e-9 * std::max(1.0, std::fabs(sum))) << round;
        // Extremes are samples themselves, not computed values, so they are compared exactly.
        ASSERT_EQ(peak.maximum, maxV) << round;
        ASSERT_EQ(peak.minimum, minV) << round;
    }
}

TEST_F(MetersTest, ResetKeepsRmsAndAverageButInvalidatesThePeak)
{
    configureAll(10, 1.0);
    pushAll({3, 4});
    for (Analyzer* a : std::initializer_list<Analyzer*>{&rms, &average, &peak})
        a->reset();
    EXPECT_TRUE(rms.valid);
    EXPECT_TRUE(average.valid);
    EXPECT_FALSE(peak.valid);
    // (9 + 16) / 2 = 12.5: the mean is over the two samples pushed, not the ten the window can
    // hold.
    EXPECT_NEAR(rms.value, std::sqrt(12.5), 1e-12);
}

TEST_F(MetersTest, VibrationLevelIsTheRmsAgainstTheQuantitysReference)
{
    configureAll(100, 1.0, "g");
    const double peakG = 2.0;
    // 100 samples at 100 Hz hold exactly ten periods of the 10 Hz sine, so the RMS is peak /
    // sqrt(2) without a partial-period error.
    std::vector<double> sine(100);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = peakG * std::sin(2 * M_PI * 10.0 * static_cast<double>(i) / 100.0);
    pushAll(sine);
    ASSERT_TRUE(level.valid);
    const double rmsInMs2 = peakG / std::sqrt(2.0) * 9.81;
    EXPECT_NEAR(level.level, 20 * std::log10(rmsInMs2 / 1e-6), 1e-9);
}

TEST_F(MetersTest, LevelsOfUnknownUnitsAreAgainstOneOfThemAndQuantitiesWithoutReferenceGiveNone)
{
    configureAll(10, 1.0, "counts");
    pushAll({10, -10});
    ASSERT_TRUE(level.valid);
    // The RMS of 10 and -10 is 10, and 20 log10(10 / 1) = 20.
    EXPECT_NEAR(level.level, 20.0, 1e-12);

    // The level was valid a moment ago, so this also checks that a new unit does not leave the old
    // result standing.
    configureAll(10, 1.0, "V");
    pushAll({10, -10});
    EXPECT_FALSE(level.valid) << "voltage has no level reference";
}

// A spectrum value as a level of the unit's power: 10 log10 of a value that is a square (power, PSD, ESD) against
// the square of the reference, 20 log10 of the others against the reference; a quantity without a reference and
// a unit the registry does not know are taken against 1 of themselves.
TEST(MetersSpectrumLevel, SquaredUnitsAreTenLogOfTheirPowerAndTheOthersTwentyLog)
{
    const PreferencesStore preferences;
    const double g = 9.81; // the unit registry's
    const struct {
        const char* unit;
        SpectrumUnit spectrum;
        double value;
        double expected;
    } cases[] = {
        // The accelerometer's 159.2 Hz line in PSD: 0.3844 g^2/Hz is 135.7 dB re 1 um/s^2.
        {"g", SpectrumUnit::psd, 0.3844, 10 * std::log10(0.3844 * g * g / 1e-12)},
        {"g", SpectrumUnit::esd, 0.3844, 10 * std::log10(0.3844 * g * g / 1e-12)},
        {"g", SpectrumUnit::power, 0.5, 10 * std::log10(0.5 * g * g / 1e-12)},
        {"g", SpectrumUnit::amplitude, 1.0, 20 * std::log10(g / 1e-6)},
        {"g", SpectrumUnit::rms, 0.5, 20 * std::log10(0.5 * g / 1e-6)},
        {"g", SpectrumUnit::rmssd, 0.5, 20 * std::log10(0.5 * g / 1e-6)},
        {"N", SpectrumUnit::psd, 4.0, 10 * std::log10(4.0)},
        {"N", SpectrumUnit::amplitude, 4.0, 20 * std::log10(4.0)},
        {"counts", SpectrumUnit::esd, 4.0, 10 * std::log10(4.0)},
        {"counts", SpectrumUnit::rmssd, 4.0, 20 * std::log10(4.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(spectrumLevel(c.unit, c.spectrum, preferences)(c.value), c.expected, 1e-9)
            << c.unit << " " << enumName(c.spectrum);
    // A literal figure, independent of the table's formulas: 0.3844 x 9.81^2 is about 36.99, which
    // gives 135.68 dB.
    EXPECT_NEAR(spectrumLevel("g", SpectrumUnit::psd, preferences)(0.3844), 135.7, 0.05);
}

TEST(MetersLevelScale, ADecibelPressureReferenceIsTakenAsItsPressure)
{
    PreferencesStore preferences;
    preferences.levelRefs.pre = {0.0, "dB"}; // 0 dB is 20 uPa
    const auto scale = levelScaleFor("Pa", preferences);
    ASSERT_TRUE(scale.usable());
    // 1 Pa over 20 uPa is a ratio of 50000, about 93.98 dB.
    EXPECT_NEAR(scale.level(1.0), 20 * std::log10(1.0 / 2e-5), 1e-9);
    EXPECT_EQ(levelScaleFor("Pa", preferences).level(0.0), -INFINITY);
}

TEST(MetersScopeAnalyzer, ShowsTheNewestSamplesOfTheScopeLength)
{
    AnalysisSettings settings;
    settings.scopeLen = 1.0;
    PreferencesStore preferences;
    ScopeAnalyzer scope;
    scope.configure({48000, "g"}, settings, preferences);
    // One sample more than rate x length, so that the trace spans the full second from first to
    // last sample.
    EXPECT_EQ(scope.sampleCount, 48001);
    settings.scopeLen = 0.25;
    scope.configure({10, "g"}, settings, preferences);
    EXPECT_EQ(scope.sampleCount, 4); // ceil(2.5) + 1
    // Six samples exceed the four kept, so 1 and 2 drop out and the rest come back oldest first.
    scope.push(samplesOf({1, 2, 3, 4, 5, 6}), 6, {});
    EXPECT_EQ(scope.latestSamples(), (std::vector<double>{3, 4, 5, 6}));
}

} // namespace
} // namespace sonvarex
