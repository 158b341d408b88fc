#include "engine/analysis/FrequencyWeightingFilter.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "model/EnumerationLabels.h"
#include "support/WeightingCurves.h"

namespace sonvarex {
namespace {

double analyticWeighting(AcousticWeightingMode weighting, double f)
{
    return testing::analyticWeighting(weightingLabel(weighting).front(), f);
}

const AcousticWeightingMode weighted[] = {AcousticWeightingMode::A, AcousticWeightingMode::B, AcousticWeightingMode::C,
                                          AcousticWeightingMode::D};

// The steady gain of a sine through the filter, in dB: the first second settles the filter.
double measuredGain(AcousticWeightingMode weighting, double rate, double f)
{
    FrequencyWeightingFilter filter(weighting, rate);
    const auto settle = static_cast<std::int64_t>(rate);
    const auto measure = static_cast<std::int64_t>(2 * rate);
    std::vector<double> input(static_cast<std::size_t>(settle + measure));
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = std::sin(2.0 * std::numbers::pi * f * static_cast<double>(n) / rate);
    std::vector<double> output;
    filter.process(input.data(), static_cast<std::int64_t>(input.size()), output);
    double squares = 0.0;
    for (std::size_t n = static_cast<std::size_t>(settle); n < output.size(); ++n)
        squares += output[n] * output[n];
    return 10.0 * std::log10(2.0 * squares / static_cast<double>(measure));
}

const double octaveMidBands[] = {31.623, 63.096,   125.893,  251.189,  501.187,
                                 1000.0, 1995.262, 3981.072, 7943.282, 15848.93};

// Guards the curves the filter is held to against a slip in their constants.
TEST(FrequencyWeightingFilter, AnalyticCurvesGiveTheStandardsTable)
{
    const double table[4][10] = {{-39.4, -26.2, -16.1, -8.6, -3.2, 0.0, 1.2, 1.0, -1.1, -6.6},
                                 {-17.1, -9.3, -4.2, -1.3, -0.3, 0.0, -0.1, -0.7, -2.9, -8.4},
                                 {-3.0, -0.8, -0.2, 0.0, 0.0, 0.0, -0.2, -0.8, -3.0, -8.5},
                                 {-16.7, -10.9, -5.5, -1.6, -0.3, 0.0, 7.9, 11.1, 5.5, -0.7}};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(analyticWeighting(weighted[w], octaveMidBands[i]), table[w][i], 0.051)
                << weightingLabel(weighted[w]) << " " << octaveMidBands[i];
}

// Within 0.1 dB of the curves at every octave mid-band and at 10 and 12.5 kHz, where a plain bilinear design is
// already 0.5 to 2.7 dB low. At 8 kHz, A and C hold to 3950 Hz, just under Nyquist; B and D to 0.45 x rate (D is
// 0.2 dB high at 3950 Hz).
TEST(FrequencyWeightingFilter, SteadySinesFollowTheAnalyticCurves)
{
    struct Case {
        double rate;
        double highestAC;
        double highestBD;
    };
    const Case cases[] = {{48000.0, 20000.0, 20000.0}, {44100.0, 19000.0, 19000.0}, {8000.0, 3950.0, 3600.0}};
    for (const auto& c : cases) {
        std::vector<double> frequencies(std::begin(octaveMidBands), std::end(octaveMidBands));
        frequencies.insert(frequencies.end(), {3600.0, 3950.0, 10000.0, 12589.25});
        for (const auto weighting : weighted) {
            for (const double f : frequencies) {
                const bool aOrC = weighting == AcousticWeightingMode::A || weighting == AcousticWeightingMode::C;
                if (f > (aOrC ? c.highestAC : c.highestBD))
                    continue;
                EXPECT_NEAR(measuredGain(weighting, c.rate, f), analyticWeighting(weighting, f), 0.1)
                    << "rate " << c.rate << " Hz, " << f << " Hz, " << weightingLabel(weighting);
            }
        }
    }
}

TEST(FrequencyWeightingFilter, ZPassesTheSignalAndBlocksJoinSeamlessly)
{
    const std::vector<double> input{0.5, -1.0, 0.25, 3.0};
    std::vector<double> output;
    FrequencyWeightingFilter z(AcousticWeightingMode::N, 48000.0);
    z.process(input.data(), 4, output);
    EXPECT_EQ(output, input);

    // Blocks of any length, past the filter's own piece length, give what one long block gives.
    std::vector<double> noise(10000);
    std::uint32_t seed = 1;
    for (auto& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    FrequencyWeightingFilter whole(AcousticWeightingMode::A, 48000.0);
    FrequencyWeightingFilter pieces(AcousticWeightingMode::A, 48000.0);
    std::vector<double> expected, part, joined;
    whole.process(noise.data(), 10000, expected);
    for (const std::int64_t length : {1, 4999, 5000}) {
        pieces.process(noise.data() + joined.size(), length, part);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    ASSERT_EQ(joined.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        ASSERT_DOUBLE_EQ(joined[n], expected[n]) << n;
}

// Two filters in one pass (a meter's weighting and its C-weighted peak) give what each gives alone, whichever
// has the more sections, from block to block, alternating with single passes.
TEST(FrequencyWeightingFilter, APairGivesWhatEachFilterGivesAlone)
{
    using Mode = AcousticWeightingMode;
    const std::pair<Mode, Mode> pairs[] = {
        {Mode::A, Mode::C}, {Mode::C, Mode::A}, {Mode::B, Mode::C}, {Mode::D, Mode::C}, {Mode::N, Mode::C}};
    std::vector<double> noise(12000);
    std::uint32_t seed = 3;
    for (auto& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    for (const auto& [firstMode, secondMode] : pairs) {
        SCOPED_TRACE(weightingLabel(firstMode) + " with " + weightingLabel(secondMode));
        FrequencyWeightingFilter first(firstMode, 48000.0), second(secondMode, 48000.0);
        FrequencyWeightingFilter firstAlone(firstMode, 48000.0), secondAlone(secondMode, 48000.0);
        std::vector<double> a, b, expectedA, expectedB;
        std::size_t done = 0;
        for (const std::int64_t length : {1000, 7, 5000, 3000, 2993}) {
            const double* block = noise.data() + done;
            if (length == 3000) {
                first.process(block, length, a);
                second.process(block, length, b);
            } else {
                FrequencyWeightingFilter::processPair(first, second, block, length, a, b);
            }
            firstAlone.process(block, length, expectedA);
            secondAlone.process(block, length, expectedB);
            ASSERT_EQ(a.size(), static_cast<std::size_t>(length));
            ASSERT_EQ(b.size(), static_cast<std::size_t>(length));
            for (std::size_t n = 0; n < a.size(); ++n) {
                ASSERT_NEAR(a[n], expectedA[n], 1e-12) << done + n;
                ASSERT_NEAR(b[n], expectedB[n], 1e-12) << done + n;
            }
            done += static_cast<std::size_t>(length);
        }
    }
}

TEST(FrequencyWeightingFilter, RefusesARateThatIsNotPositive)
{
    EXPECT_THROW(FrequencyWeightingFilter(AcousticWeightingMode::A, 0.0), std::invalid_argument);
}

} // namespace
} // namespace sonvarex
