#include "engine/analysis/NoiseSurvey.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "engine/analysis/Chains.h"
#include "engine/analysis/IntegratingSoundLevelMeter.h"

namespace sonvarex {
namespace {

// The amplitude in Pa of a sine at a level in dB re 20 uPa.
double surveyToneAmplitude(double level)
{
    return std::sqrt(2.0) * 2e-5 * std::pow(10.0, level / 20.0);
}

// A calibrated microphone's pressure, A-weighted, into a meter or a whole acoustic chain, in blocks of an odd
// length so that readings and interval ends fall inside blocks.
template <class Target>
struct SurveyFixture : ::testing::Test {
    void configure(int interval, std::vector<int> percentiles = {10, 50, 90})
    {
        settings.cpbWeight = AcousticWeightingMode::A;
        settings.slmInterval = interval;
        settings.slmPercentiles = std::move(percentiles);
        target.configure(SignalInfo{rate, "Pa"}, settings, preferences);
    }
    // A 1 kHz sine (0 dB of A weighting) that goes on in phase from block to block.
    void tone(double level, double seconds, double frequency = 1000.0)
    {
        const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
        const double amplitude = surveyToneAmplitude(level);
        for (std::int64_t done = 0; done < total;) {
            const std::int64_t n = std::min<std::int64_t>(block, total - done);
            std::vector<double> values(static_cast<std::size_t>(n));
            for (auto& v : values)
                v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(phase++) / rate);
            const auto shared = std::make_shared<const std::vector<double>>(std::move(values));
            target.push(shared, n, time);
            done += n;
        }
    }

    int rate = 48000;
    std::int64_t block = 3001;
    LocalDateTime time{2026, 3, 5, 7, 8, 9, 500, 0};
    AnalysisSettings settings;
    PreferencesStore preferences;
    Target target;
    std::int64_t phase = 0;
};

using MeterSurvey = SurveyFixture<IntegratingSoundLevelMeter>;

// 10 s at 94 dB then 10 s at 74 dB in intervals of a second: each interval reads its own level, the run
// 10 log10((10^9.4 + 10^7.4) / 2) = 91.03 dB, and LAE = LAeq + 10 log10(T / 1 s).
TEST_F(MeterSurvey, ALevelStepReadsInEachIntervalAndOverTheRun)
{
    configure(1);
    tone(94.0, 10.0);
    tone(74.0, 10.0);
    const NoiseSurvey& survey = target.survey;
    ASSERT_EQ(survey.finishedCount(), 20);
    ASSERT_EQ(survey.intervals().size(), 20u);
    for (const SurveyInterval& i : survey.intervals()) {
        SCOPED_TRACE("interval " + std::to_string(i.index));
        EXPECT_EQ(i.startFrame, i.index * rate);
        EXPECT_EQ(i.frames, rate);
        EXPECT_EQ(i.start, addMilliseconds(survey.runStart(), i.index * 1000));
        EXPECT_DOUBLE_EQ(i.exposureLevel, i.equivalentLevel) << "T = 1 s";
        ASSERT_EQ(i.percentileLevels.size(), 3u);
        EXPECT_TRUE(i.bandLevels.empty()) << "a meter without a band analyser";
        if (i.index == 10)
            continue; // the step
        const double level = i.index < 10 ? 94.0 : 74.0;
        EXPECT_NEAR(i.equivalentLevel, level, 0.1);
        if (i.index == 0 || i.index == 11)
            continue; // Fast rises from the start, falls from the step
        EXPECT_NEAR(i.fastMax, level, 0.1);
        EXPECT_NEAR(i.fastMin, level, 0.1);
        for (const double ln : i.percentileLevels)
            EXPECT_NEAR(ln, level, 0.1);
    }
    EXPECT_NEAR(survey.intervals()[10].fastMax, 94.0, 0.1) << "the step's interval starts high";
    EXPECT_NEAR(survey.intervals()[11].fastMin, 74.0, 0.1);

    EXPECT_NEAR(survey.equivalentLevel(), 91.03, 0.1);
    EXPECT_NEAR(survey.equivalentLevel(), target.equivalentLevel, 1e-9) << "the meter's own sum";
    EXPECT_DOUBLE_EQ(survey.elapsed(), 20.0);
    EXPECT_NEAR(survey.exposureLevel(), survey.equivalentLevel() + 10.0 * std::log10(20.0), 1e-9);
    // Each interval's energy is the run's: the mean of their exposures' energies is the run's.
    double energy = 0.0;
    for (const SurveyInterval& i : survey.intervals())
        energy += std::pow(10.0, i.exposureLevel / 10.0);
    EXPECT_NEAR(10.0 * std::log10(energy), survey.exposureLevel(), 1e-6);

    // Half of the run at each level: L10 high, L90 low.
    EXPECT_NEAR(survey.percentileLevel(0), 94.0, 0.1);
    EXPECT_NEAR(survey.percentileLevel(2), 74.0, 0.1);

    const LevelHistory& history = survey.history();
    ASSERT_EQ(history.size(), 200u);
    EXPECT_DOUBLE_EQ(history.at(0).time, 0.1);
    EXPECT_DOUBLE_EQ(history.at(199).time, 20.0);
    EXPECT_NEAR(history.at(49).fast, 94.0, 0.05);
    EXPECT_NEAR(history.at(49).slow, 94.0, 0.05);
    EXPECT_NEAR(history.at(149).fast, 74.0, 0.05);
    // Half a second after the step Fast holds e^-4 of the energy before it and 1 - e^-4 of the one after.
    const double fading =
        10.0 * std::log10(std::pow(10.0, 9.4) * std::exp(-4.0) + std::pow(10.0, 7.4) * (1.0 - std::exp(-4.0)));
    EXPECT_NEAR(history.at(104).fast, fading, 0.1) << "Fast half a second after the step";
}

// An interval of a minute, two minutes of a steady 94 dB: each interval's LAE is 94 + 10 log10(60), the run's
// 94 + 10 log10(120).
TEST_F(MeterSurvey, TheExposureLevelAddsTheDurationsDecibels)
{
    block = 48000;
    configure(60);
    tone(94.0, 120.0);
    const NoiseSurvey& survey = target.survey;
    ASSERT_EQ(survey.intervals().size(), 2u);
    for (const SurveyInterval& i : survey.intervals()) {
        EXPECT_NEAR(i.equivalentLevel, 94.0, 0.02);
        EXPECT_NEAR(i.exposureLevel, 94.0 + 17.78, 0.02);
    }
    EXPECT_NEAR(survey.exposureLevel(), 94.0 + 20.79, 0.02);
    EXPECT_EQ(survey.intervals()[1].start, addMilliseconds(survey.runStart(), 60000));
}

// A tone switched between 94 and 64 dB, high 30 % of each 10 s: LAF is at the high level well over 10 % of the
// time and at the low one well over 10 %, so L10 and L90 read the two levels.
TEST_F(MeterSurvey, StatisticalLevelsOfASquareWaveOfLevels)
{
    block = 4800;
    configure(60, {10, 90, 5, 95});
    for (int period = 0; period < 6; ++period) {
        tone(94.0, 3.0);
        tone(64.0, 7.0);
    }
    const NoiseSurvey& survey = target.survey;
    ASSERT_EQ(survey.intervals().size(), 1u);
    const SurveyInterval& minute = survey.intervals().front();
    ASSERT_EQ(minute.percentileLevels.size(), 4u);
    EXPECT_NEAR(minute.percentileLevels[0], 94.0, 0.1);
    EXPECT_NEAR(minute.percentileLevels[1], 64.0, 0.1);
    EXPECT_NEAR(survey.percentileLevel(2), 94.0, 0.1);
    EXPECT_NEAR(survey.percentileLevel(3), 64.0, 0.1);
    // 30 % of the energy at 94 dB, 70 % at 64 dB.
    EXPECT_NEAR(minute.equivalentLevel, 10.0 * std::log10(0.3 * std::pow(10.0, 9.4) + 0.7 * std::pow(10.0, 6.4)), 0.1);
}

// A restart starts a new run: intervals again from the restart, aligned to it; the settings taken at the
// configure before it.
TEST_F(MeterSurvey, ARestartStartsANewRunAlignedToIt)
{
    configure(1);
    tone(94.0, 2.5);
    const std::int64_t first = target.survey.run();
    ASSERT_EQ(target.survey.finishedCount(), 2);
    target.restart();
    EXPECT_NE(target.survey.run(), first);
    EXPECT_EQ(target.survey.finishedCount(), 0);
    EXPECT_EQ(target.survey.history().size(), 0u);
    time = addMilliseconds(time, 60000);
    tone(74.0, 1.7);
    ASSERT_EQ(target.survey.finishedCount(), 1);
    const SurveyInterval& i = target.survey.intervals().front();
    EXPECT_EQ(i.startFrame, 0);
    EXPECT_NEAR(i.equivalentLevel, 74.0, 0.1);
    EXPECT_EQ(target.survey.runStart(), addMilliseconds(time, -block * 1000 / rate));
    EXPECT_NEAR(target.survey.elapsed(), 1.7, 1e-9);
}

// At a rate whose tenth of a second is no whole number of frames, the readings keep to the rate's clock over
// hours; past a day the oldest readings go.
TEST(LevelHistory, ReadingsKeepTheRatesClockAndADayOfThem)
{
    EXPECT_EQ(LevelHistory::frameOfReading(1, 11025), 1102);
    EXPECT_EQ(LevelHistory::frameOfReading(2, 11025), 2205);
    EXPECT_EQ(LevelHistory::frameOfReading(10 * 3600 * 10, 11025), std::int64_t{10} * 3600 * 11025);
    LevelHistory h;
    h.clear(11025);
    for (std::size_t k = 0; k < LevelHistory::capacity + 5; ++k)
        h.add(static_cast<float>(k % 100), 0.0f);
    EXPECT_EQ(h.size(), LevelHistory::capacity);
    EXPECT_EQ(h.first(), 5);
    EXPECT_DOUBLE_EQ(h.at(0).time, 0.6);
    EXPECT_EQ(h.at(0).fast, 5.0);
    EXPECT_DOUBLE_EQ(h.at(h.size() - 1).time, 952565512.0 / 11025.0) << "reading 864005 at its whole frame";
    EXPECT_EQ(h.at(h.size() - 1).fast, static_cast<float>((LevelHistory::capacity + 4) % 100));
}

using ChainSurvey = SurveyFixture<AcousticChain>;

// The bands through the real band analysis: a steady tone's band Leq is its present band level; after a step the
// next interval's band Leq is the new level, not the old one fading with the averaging's time constant.
TEST_F(ChainSurvey, TheBandsEquivalentLevelsFollowTheBandLevels)
{
    block = 4800;
    configure(1);
    tone(94.0, 5.0);
    const NoiseSurvey& survey = target.levelMeter.survey;
    const CpbAnalyzer& cpb = target.cpb;
    ASSERT_FALSE(survey.bandLabels().empty());
    ASSERT_EQ(survey.bandLabels().size(), cpb.result->values.size());
    std::size_t kilohertz = 0;
    for (std::size_t k = 0; k < survey.bandLabels().size(); ++k)
        if (survey.bandLabels()[k] == "1 kHz")
            kilohertz = k;
    ASSERT_EQ(survey.bandLabels()[kilohertz], "1 kHz");
    EXPECT_EQ(survey.bandLabels().front(), "20 Hz");

    const std::vector<double> run = survey.bandLevels();
    ASSERT_EQ(survey.intervals().size(), 5u);
    const SurveyInterval& last = survey.intervals().back();
    ASSERT_EQ(last.bandLevels.size(), run.size());
    const double present = cpb.bandLevel(cpb.result->values[kilohertz]);
    EXPECT_NEAR(present, 94.0, 0.2);
    for (std::size_t k = 0; k < run.size(); ++k) {
        const double level = cpb.bandLevel(cpb.result->values[k]);
        if (level < present - 40.0)
            continue; // far down the filters' skirts
        SCOPED_TRACE(survey.bandLabels()[k]);
        EXPECT_NEAR(last.bandLevels[k], level, 0.1);
        EXPECT_NEAR(run[k], level, 0.15) << "the run holds the filters' start";
    }

    tone(74.0, 3.0);
    ASSERT_EQ(survey.intervals().size(), 8u);
    // Averages read as levels would hold tau = 125 ms of the old level in it: 10 log10(0.125 10^9.4 + 10^7.4) =
    // 85.3 dB; only the band filters' few milliseconds of delay are left.
    EXPECT_LT(survey.intervals()[5].bandLevels[kilohertz], 75.5) << "the interval right after the step";
    EXPECT_GT(survey.intervals()[5].bandLevels[kilohertz], 74.0);
    EXPECT_NEAR(survey.intervals()[6].bandLevels[kilohertz], 74.0, 0.1);
    EXPECT_NEAR(survey.bandLevels()[kilohertz],
                10.0 * std::log10((5.0 * std::pow(10.0, 9.4) + 3.0 * std::pow(10.0, 7.4)) / 8.0), 0.1);

    target.levelMeter.restart();
    tone(74.0, 1.0);
    EXPECT_NEAR(survey.bandLevels()[kilohertz], 74.0, 0.1) << "the bands restart with the meter";
    ASSERT_EQ(survey.intervals().size(), 1u);
    EXPECT_NEAR(survey.intervals()[0].bandLevels[kilohertz], 74.0, 0.1);
}

} // namespace
} // namespace sonvarex
