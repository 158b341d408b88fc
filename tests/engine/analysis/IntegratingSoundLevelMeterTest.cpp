#include "engine/analysis/IntegratingSoundLevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "model/EnumerationLabels.h"

namespace sonvarex {
namespace {

constexpr int meterRate = 48000;
constexpr double referencePressure = 2e-5;

// The amplitude in Pa of a sine at a level in dB re 20 uPa.
double amplitudeAt(double level)
{
    return std::sqrt(2.0) * referencePressure * std::pow(10.0, level / 20.0);
}

struct MeterFixture : ::testing::Test {
    void configure(AcousticWeightingMode weighting, const std::string& unit = "Pa")
    {
        settings.cpbWeight = weighting;
        meter.configure(SignalInfo{meterRate, unit}, settings, preferences);
    }
    // A sine that goes on in phase from block to block, in blocks of a tenth of a second.
    void tone(double frequency, double amplitude, double seconds)
    {
        const auto total = static_cast<std::int64_t>(std::llround(seconds * meterRate));
        for (std::int64_t start = 0; start < total; start += meterRate / 10) {
            std::vector<double> block(static_cast<std::size_t>(std::min<std::int64_t>(meterRate / 10, total - start)));
            for (auto& v : block)
                v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(phase++) / meterRate);
            pushValues(std::move(block));
        }
    }
    void silence(double seconds) { tone(0.0, 0.0, seconds); }
    void pushValues(std::vector<double> values)
    {
        const auto count = static_cast<std::int64_t>(values.size());
        meter.push(std::make_shared<const std::vector<double>>(std::move(values)), count, {});
    }

    AnalysisSettings settings;
    PreferencesStore preferences;
    IntegratingSoundLevelMeter meter;
    std::int64_t phase = 0;
};

// A 4 kHz burst against the steady level of the same tone: the maxima follow 10 log10(1 - exp(-T / tau)).
TEST_F(MeterFixture, ToneBurstMaximaFollowTheTimeWeightings)
{
    configure(AcousticWeightingMode::A);
    tone(4000.0, amplitudeAt(94.0), 10.0);
    const double steady = meter.equivalentLevel;
    EXPECT_NEAR(meter.fastLevel, steady, 0.05);
    EXPECT_NEAR(meter.slowLevel, steady, 0.05);

    struct Case {
        double seconds;
        double fastBelow;
        double slowBelow;
    };
    const Case cases[] = {{1.0, 0.0, -2.0}, {0.2, -1.0, -7.4}, {0.01, -11.1, -20.0}};
    for (const auto& c : cases) {
        configure(AcousticWeightingMode::A);
        silence(0.5);
        phase = 0;
        tone(4000.0, amplitudeAt(94.0), c.seconds);
        silence(3.0);
        EXPECT_NEAR(meter.fastMax - steady, c.fastBelow, 0.1) << c.seconds << " s";
        EXPECT_NEAR(meter.slowMax - steady, c.slowBelow, 0.1) << c.seconds << " s";
    }
}

// A level falls by 4.34 dB per time constant once the tone stops.
TEST_F(MeterFixture, LevelsDecayAtTheirTimeConstants)
{
    configure(AcousticWeightingMode::A);
    tone(1000.0, amplitudeAt(94.0), 10.0);
    const double fast = meter.fastLevel, slow = meter.slowLevel;
    silence(0.5);
    EXPECT_NEAR(meter.fastLevel, fast - 4 * 4.343, 0.05);
    EXPECT_NEAR(meter.slowLevel, slow - 0.5 * 4.343, 0.05);
    EXPECT_NEAR(meter.fastMax, fast, 0.05);
}

TEST_F(MeterFixture, EquivalentLevelOfALevelStep)
{
    configure(AcousticWeightingMode::A);
    tone(1000.0, amplitudeAt(94.0), 10.0);
    EXPECT_NEAR(meter.equivalentLevel, 94.0, 0.05);
    tone(1000.0, amplitudeAt(74.0), 10.0);
    EXPECT_NEAR(meter.equivalentLevel, 91.0, 0.1);
    EXPECT_DOUBLE_EQ(meter.elapsed, 20.0);
    EXPECT_EQ(meter.frames, 20 * meterRate);
}

TEST_F(MeterFixture, FullScaleSineReadsMinusThreeDbfsWithTheWeightingsLetter)
{
    struct Case {
        AcousticWeightingMode weighting;
        std::string unit;
        const char* letter;
        const char* label;
        const char* peakLabel;
    };
    const Case cases[] = {{AcousticWeightingMode::N, "", "Z", "dBFS", "dBFS(C)"},
                          {AcousticWeightingMode::A, "", "A", "dBFS(A)", "dBFS(C)"},
                          {AcousticWeightingMode::C, "Pa", "C", "dB(C)", "dB(C)"},
                          {AcousticWeightingMode::D, "Pa", "D", "dB(D)", "dB(C)"}};
    for (const auto& c : cases) {
        configure(c.weighting, c.unit);
        EXPECT_FALSE(meter.valid);
        tone(1000.0, 1.0, 2.0);
        ASSERT_TRUE(meter.valid);
        EXPECT_EQ(meter.letter, c.letter);
        EXPECT_EQ(meter.label, c.label);
        EXPECT_EQ(meter.peakLabel, c.peakLabel);
        if (c.unit.empty())
            EXPECT_NEAR(meter.equivalentLevel, -3.01, 0.01) << c.letter;
        else
            EXPECT_NEAR(meter.equivalentLevel, 20 * std::log10(std::sqrt(0.5) / referencePressure), 0.01);
    }
}

// The peak is C-weighted whatever the page's weighting: at 63 Hz, C takes 0.8 dB where A takes 26.2.
TEST_F(MeterFixture, PeakIsCWeightedWhateverThePagesWeighting)
{
    const double f = 63.096;
    const double cAt63 = -0.8;
    for (const auto weighting :
         {AcousticWeightingMode::A, AcousticWeightingMode::C, AcousticWeightingMode::N, AcousticWeightingMode::D}) {
        configure(weighting);
        tone(f, amplitudeAt(94.0), 1.0);
        meter.restart(); // the switch-on transient is no part of a steady tone's peak
        tone(f, amplitudeAt(94.0), 1.0);
        EXPECT_NEAR(meter.peakLevel, 94.0 + 3.01 + cAt63, 0.1) << weightingLabel(weighting);
    }

    configure(AcousticWeightingMode::C);
    tone(1000.0, amplitudeAt(94.0), 1.0);
    meter.restart();
    tone(1000.0, amplitudeAt(94.0), 1.0);
    EXPECT_NEAR(meter.peakLevel - meter.equivalentLevel, 3.01, 0.05);
}

// A run starts with its filters settled, as on a tone that was there before it: from the first reading on, a
// steady tone's C-weighted peak is its crest, LC + 3.01 dB, whatever its phase at the start, and a tone on a DC
// offset reads no switch-on step. C weights 1 kHz by 0 dB, 63.1 Hz by -0.8 dB, 997 Hz by 0 dB.
TEST_F(MeterFixture, PeakOfASteadyToneIsItsCrestFromTheFirstReading)
{
    struct Case {
        AcousticWeightingMode weighting;
        double frequency;
        double phase; // rad
        double offset; // Pa
        double cWeight; // dB
        double noise = 0.0; // rms, Pa
    };
    const Case cases[] = {{AcousticWeightingMode::C, 1000.0, 0.0, 0.0, 0.0},
                          {AcousticWeightingMode::A, 1000.0, 0.0, 0.0, 0.0},
                          {AcousticWeightingMode::N, 1000.0, std::numbers::pi / 2, 0.0, 0.0},
                          {AcousticWeightingMode::C, 997.0, 1.0, 0.0, 0.0},
                          {AcousticWeightingMode::A, 63.096, 0.0, 0.0, -0.8},
                          {AcousticWeightingMode::C, 63.096, 2.0, 0.0, -0.8},
                          {AcousticWeightingMode::C, 1000.0, 0.0, 10.0, 0.0},
                          // A calibrator's tone with the input's noise 54 dB under it.
                          {AcousticWeightingMode::C, 1000.0, 0.5, 0.0, 0.0, 0.002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz " + weightingLabel(c.weighting) + " from " +
                     std::to_string(c.phase) + " rad on " + std::to_string(c.offset) + " Pa");
        configure(c.weighting);
        const double amplitude = amplitudeAt(94.0);
        std::mt19937 generator(7);
        std::normal_distribution<double> unit(0.0, 1.0);
        std::int64_t n = 0;
        for (int block = 0; block < 20; ++block) {
            std::vector<double> values(meterRate / 10);
            for (auto& v : values)
                v = c.offset + c.noise * unit(generator) +
                    amplitude * std::sin(2.0 * std::numbers::pi * c.frequency * static_cast<double>(n++) / meterRate +
                                         c.phase);
            pushValues(std::move(values));
            ASSERT_TRUE(meter.valid) << "block " << block;
            EXPECT_NEAR(meter.peakLevel, 94.0 + 3.01 + c.cWeight, 0.1) << "block " << block;
        }
        if (c.weighting == AcousticWeightingMode::C) {
            EXPECT_NEAR(meter.peakLevel - meter.equivalentLevel, 3.01, 0.05);
        }
    }
}

// The settled start takes nothing from an event at the start: an impulse in the first sample reads as one after
// a second of silence.
TEST_F(MeterFixture, AnImpulseInTheFirstSampleReadsAsOneLater)
{
    double peaks[2] = {};
    for (int late = 0; late < 2; ++late) {
        configure(AcousticWeightingMode::A, "");
        if (late)
            silence(1.0);
        std::vector<double> block(meterRate / 10, 0.0);
        block[0] = 0.5;
        pushValues(block);
        silence(1.0);
        peaks[late] = meter.peakLevel;
    }
    EXPECT_GT(peaks[0], -20.0);
    EXPECT_NEAR(peaks[0], peaks[1], 0.01);
}

// An impulse is caught, either sign alike, and held; the time weightings barely see it. The weighting spreads a
// one-sample impulse over a few samples, so its peak lies a few dB under its height.
TEST_F(MeterFixture, PeakHoldsAnImpulseOfEitherSign)
{
    double peaks[2] = {};
    for (int sign = 0; sign < 2; ++sign) {
        configure(AcousticWeightingMode::A, "");
        std::vector<double> block(meterRate / 10, 0.0);
        block[100] = sign == 0 ? 1.0 : -1.0;
        pushValues(block);
        silence(5.0);
        peaks[sign] = meter.peakLevel;
        EXPECT_GT(meter.peakLevel, -10.0);
        EXPECT_LE(meter.peakLevel, 0.5);
        EXPECT_LT(meter.fastMax, meter.peakLevel - 30.0);
    }
    EXPECT_NEAR(peaks[0], peaks[1], 0.01);
}

TEST_F(MeterFixture, RestartBeginsTheMaximaEquivalentLevelAndPeakAgain)
{
    configure(AcousticWeightingMode::A);
    tone(1000.0, amplitudeAt(94.0), 2.0);
    tone(1000.0, amplitudeAt(74.0), 3.0);
    ASSERT_NEAR(meter.fastMax, 94.0, 0.1);
    meter.restart();
    EXPECT_EQ(meter.frames, 0);
    EXPECT_EQ(meter.elapsed, 0.0);
    EXPECT_FALSE(meter.valid);
    tone(1000.0, amplitudeAt(74.0), 2.0);
    EXPECT_NEAR(meter.fastMax, 74.0, 0.1);
    EXPECT_NEAR(meter.equivalentLevel, 74.0, 0.05);
    EXPECT_NEAR(meter.peakLevel, 74.0 + 3.01, 0.1);
    EXPECT_NEAR(meter.fastLevel, 74.0, 0.1);
    EXPECT_DOUBLE_EQ(meter.elapsed, 2.0);
}

TEST_F(MeterFixture, UnitWithoutALevelReferenceGivesNoReadouts)
{
    configure(AcousticWeightingMode::A, "N");
    tone(1000.0, 1.0, 0.5);
    EXPECT_FALSE(meter.valid);
}

// One hour in tenth-second blocks (at the lowest rate, to keep the run short): the equivalent level of a steady
// tone does not drift.
TEST_F(MeterFixture, EquivalentLevelHoldsOverAnHour)
{
    constexpr int lowRate = 8000;
    settings.cpbWeight = AcousticWeightingMode::A;
    meter.configure(SignalInfo{lowRate, "Pa"}, settings, preferences);
    std::vector<double> values(lowRate / 10);
    for (std::size_t n = 0; n < values.size(); ++n)
        values[n] = amplitudeAt(94.0) * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / lowRate);
    const auto block = std::make_shared<const std::vector<double>>(values);
    for (int i = 0; i < 36000; ++i)
        meter.push(block, static_cast<std::int64_t>(values.size()), {});
    EXPECT_EQ(meter.frames, std::int64_t{3600} * lowRate);
    EXPECT_DOUBLE_EQ(meter.elapsed, 3600.0);
    EXPECT_NEAR(meter.equivalentLevel, 94.0, 0.01);
    EXPECT_NEAR(meter.fastLevel, 94.0, 0.01);
    EXPECT_NEAR(meter.slowMax, 94.0, 0.01);
}

// The readouts the meter gave when its filters were last checked against the standards above, to 0.001 dB: the
// arithmetic may be rearranged for speed, the filters may not change. 94 dB tones, white noise and a 1 Pa impulse
// (in the first sample: no settling; later: after settled silence), in blocks that straddle the filter's pieces.
TEST_F(MeterFixture, ReadoutsReadAsRecorded)
{
    enum class Probe { tone, noise, impulse };
    struct Case {
        AcousticWeightingMode weighting;
        Probe probe;
        double frequency; // Hz; for the impulse, its sample
        std::size_t blockLength;
        double readouts[6]; // LxF, LxS, LxFmax, LxSmax, Lxeq, LCpeak
    };
    const Case cases[] = {
        {AcousticWeightingMode::A, Probe::tone, 1000.0, 4800, {94.0005, 92.0085, 94.0016, 92.0086, 94.0003, 96.9923}},
        {AcousticWeightingMode::A, Probe::tone, 63.096, 1777, {67.7659, 65.8068, 67.8490, 65.8152, 67.8014, 96.1932}},
        {AcousticWeightingMode::A, Probe::noise, 0.0, 4800, {80.4486, 78.4608, 80.5951, 78.4610, 80.4442, 87.8518}},
        {AcousticWeightingMode::A, Probe::impulse, 0.0, 4800, {18.7433, 40.1075, 53.4585, 44.4454, 44.4496, 87.6635}},
        {AcousticWeightingMode::A, Probe::impulse, 12345.0, 5000,
         {27.6789, 41.2244, 53.4585, 44.4454, 44.4496, 87.6635}},
        {AcousticWeightingMode::C, Probe::tone, 10000.0, 4800, {89.5926, 87.6018, 89.5927, 87.6018, 89.5938, 92.5977}},
        {AcousticWeightingMode::C, Probe::noise, 0.0, 9000, {79.0535, 77.0492, 79.1961, 77.0494, 79.0300, 87.8518}},
        {AcousticWeightingMode::B, Probe::tone, 125.0, 4800, {89.7552, 87.7804, 89.7953, 87.7826, 89.7747, 96.8394}},
        {AcousticWeightingMode::D, Probe::tone, 3150.0, 1777,
         {105.5354, 103.5452, 105.5367, 103.5453, 105.5372, 96.5095}},
        {AcousticWeightingMode::D, Probe::noise, 0.0, 4800, {87.9809, 86.0771, 88.1677, 86.0773, 88.0778, 87.8518}},
    };
    double worst = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << weightingLabel(c.weighting) << " probe " << static_cast<int>(c.probe)
                                          << " at " << c.frequency);
        configure(c.weighting);
        std::uint32_t seed = 12345;
        std::vector<double> samples(meterRate);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            switch (c.probe) {
            case Probe::tone:
                samples[n] = amplitudeAt(94.0) *
                             std::sin(2.0 * std::numbers::pi * c.frequency * static_cast<double>(n) / meterRate);
                break;
            case Probe::noise:
                seed = seed * 1664525u + 1013904223u;
                samples[n] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
                break;
            case Probe::impulse:
                samples[n] = static_cast<double>(n) == c.frequency ? 1.0 : 0.0;
                break;
            }
        }
        for (std::size_t start = 0; start < samples.size(); start += c.blockLength)
            pushValues(std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                           samples.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(samples.size(), start + c.blockLength))));
        const double readouts[] = {meter.fastLevel, meter.slowLevel,       meter.fastMax,
                                   meter.slowMax,   meter.equivalentLevel, meter.peakLevel};
        for (std::size_t k = 0; k < std::size(readouts); ++k) {
            EXPECT_NEAR(readouts[k], c.readouts[k], 0.001) << "readout " << k;
            worst = std::max(worst, std::abs(readouts[k] - c.readouts[k]));
        }
    }
    std::printf("[ recorded ] largest deviation %.5f dB\n", worst);
}

} // namespace
} // namespace sonvarex
