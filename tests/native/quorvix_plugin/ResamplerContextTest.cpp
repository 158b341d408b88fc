// The resampler context through its C entries: rate change, integration and differentiation, high-pass,
// output units, block state and counts, measured on tones whose right answer is known.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Indexes.h"
#include "quorvix_plugin.h"

namespace {

using quorvix::Calculus;
using quorvix::HighPass;

constexpr double twoPi = 2.0 * std::numbers::pi;

// One context, released when the test ends.
class Resampler {
public:
    Resampler(double inputRate, double outputRate, Calculus calculus, HighPass highPass, const char* unit,
              int blockLength = 0)
        : rate(inputRate),
          ctx(CreateResamplerContext(inputRate, blockLength > 0 ? blockLength : static_cast<int>(inputRate) / 8,
                                     outputRate, static_cast<int>(calculus), static_cast<int>(highPass), unit))
    {
    }
    ~Resampler() { ReleaseResamplerContext(ctx); }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    QvResamplerContext* context() const { return ctx; }

    // Whole blocks of x(t) covering at least `seconds`; the outputs of all of them in order.
    std::vector<double> run(const std::function<double(double)>& x, double seconds, std::vector<int>* counts = nullptr)
    {
        std::vector<double> out;
        const int block = ctx->blockLength;
        const auto blocks = static_cast<int>(std::ceil(seconds * rate / block));
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < block; ++i)
                ctx->input[i] = x(static_cast<double>(sent + i) / rate);
            sent += block;
            const int m = CalculateResample(ctx);
            if (counts)
                counts->push_back(m);
            out.insert(out.end(), ctx->output, ctx->output + m);
        }
        return out;
    }

private:
    double rate;
    std::int64_t sent = 0;
    QvResamplerContext* ctx;
};

std::function<double(double)> tone(double frequency, double amplitude = 1.0)
{
    return [=](double t) { return amplitude * std::sin(twoPi * frequency * t); };
}

// Least-squares amplitude of a tone of known frequency (with an offset) over y[from, y.size()).
double toneAmplitude(const std::vector<double>& y, double rate, double frequency, std::size_t from)
{
    double m[3][4] = {};
    for (std::size_t i = from; i < y.size(); ++i) {
        const double w = twoPi * frequency * static_cast<double>(i) / rate;
        const double basis[3] = {std::cos(w), std::sin(w), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * y[i];
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int r = c + 1; r < 3; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k)
                m[r][k] -= f * m[c][k];
        }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        double s = m[r][3];
        for (int k = r + 1; k < 3; ++k)
            s -= m[r][k] * x[k];
        x[r] = s / m[r][r];
    }
    return std::hypot(x[0], x[1]);
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Amplitude of a unit tone after the context, measured over the last `window` seconds of `seconds`.
double measuredGain(double inputRate, double outputRate, Calculus calculus, HighPass highPass, const char* unit,
                    double frequency, double seconds, double window)
{
    Resampler r(inputRate, outputRate, calculus, highPass, unit);
    const std::vector<double> y = r.run(tone(frequency), seconds);
    const auto last = static_cast<std::size_t>(window * outputRate);
    EXPECT_GT(y.size(), 2 * last) << "too little output to measure";
    return toneAmplitude(y, outputRate, frequency, y.size() - last);
}

int orderOf(Calculus c)
{
    switch (c) {
    case Calculus::doubleDiff:
        return -2;
    case Calculus::diff:
        return -1;
    case Calculus::integral:
        return 1;
    case Calculus::doubleIntegral:
        return 2;
    case Calculus::none:
        break;
    }
    return 0;
}

// A unit the calculus can act on: the result has a name in the registry.
const char* inputUnitFor(Calculus c)
{
    switch (c) {
    case Calculus::doubleDiff:
        return "m";
    case Calculus::diff:
        return "m/s";
    default:
        return "m/s^2";
    }
}

const char* nameOf(Calculus c)
{
    switch (c) {
    case Calculus::doubleDiff:
        return "doubleDiff";
    case Calculus::diff:
        return "diff";
    case Calculus::integral:
        return "integral";
    case Calculus::doubleIntegral:
        return "doubleIntegral";
    case Calculus::none:
        break;
    }
    return "none";
}

TEST(ResamplerContext, CalculusOfTonesMatchesExactFactorFromThreeCornersToTheTopLine)
{
    struct Case {
        Calculus calculus;
        HighPass highPass;
        double corner;
        double inputRate;
        double outputRate;
    };
    const Case cases[] = {
        {Calculus::integral, HighPass::tenHz, 10.0, 48000, 6000},
        {Calculus::doubleIntegral, HighPass::tenHz, 10.0, 48000, 6000},
        {Calculus::diff, HighPass::tenHz, 10.0, 48000, 6000},
        {Calculus::doubleDiff, HighPass::tenHz, 10.0, 48000, 6000},
        {Calculus::integral, HighPass::fiveDot3Hz, 5.3, 48000, 48000},
        {Calculus::doubleIntegral, HighPass::twentyHz, 20.0, 48000, 48000},
        {Calculus::doubleDiff, HighPass::fiftyHz, 50.0, 44100, 44100},
        {Calculus::doubleIntegral, HighPass::fiftyHz, 50.0, 44100, 525},
        {Calculus::diff, HighPass::twentyHz, 20.0, 44100, 7350},
        // Without a high-pass an integration still stops drift at 1 Hz at most: exact from 3 Hz on.
        {Calculus::integral, HighPass::none, 1.0, 8000, 500},
        {Calculus::doubleIntegral, HighPass::none, 1.0, 8000, 2000},
    };
    for (const Case& c : cases) {
        const double low = 3.0 * c.corner;
        const double high = c.outputRate / 2.56;
        // Long enough for the high-pass to settle 80 dB and for soxr's latency.
        const double settle = 12.0 / (twoPi * c.corner * std::sin(std::numbers::pi / 8));
        for (int k = 0; k <= 4; ++k) {
            const double f = low * std::pow(high / low, k / 4.0);
            const double window = std::max(0.25, 4.0 / f);
            const double exact = std::pow(twoPi * f, -orderOf(c.calculus));
            const double gain = measuredGain(c.inputRate, c.outputRate, c.calculus, c.highPass, inputUnitFor(c.calculus), f,
                                             settle + window + 2.5, window);
            EXPECT_NEAR(dB(gain / exact), 0.0, 0.1)
                << nameOf(c.calculus) << " " << c.inputRate << " -> " << c.outputRate << " Hz at " << f << " Hz";
        }
    }
}

TEST(ResamplerContext, HighPassReadsMinusThreeDecibelsAtItsCorner)
{
    struct Case {
        HighPass highPass;
        double corner;
    };
    const Case corners[] = {{HighPass::fiveDot3Hz, 5.3}, {HighPass::tenHz, 10.0}, {HighPass::twentyHz, 20.0},
                            {HighPass::fiftyHz, 50.0}};
    const double halfPower = dB(std::sqrt(0.5));
    for (const Case& c : corners) {
        const double settle = 12.0 / (twoPi * c.corner * std::sin(std::numbers::pi / 8));
        const double window = 4.0 / c.corner;
        // Ahead of an integration, and ahead of a differentiation too.
        for (Calculus calculus : {Calculus::integral, Calculus::diff}) {
            const double exact = std::pow(twoPi * c.corner, -orderOf(calculus));
            const double gain = measuredGain(48000, 3000, calculus, c.highPass, inputUnitFor(calculus), c.corner,
                                             settle + window + 1.0, window);
            EXPECT_NEAR(dB(gain / exact), halfPower, 0.05) << c.corner << " Hz, " << nameOf(calculus);
        }
    }
}

TEST(ResamplerContext, IntegrationWithoutHighPassDoesNotDriftOnAnOffset)
{
    // A pure integrator would ramp to 10 m/s (and 50 m) over these 10 s.
    for (Calculus calculus : {Calculus::integral, Calculus::doubleIntegral}) {
        Resampler r(8000, 1000, calculus, HighPass::none, "m/s^2");
        const std::vector<double> y = r.run([](double) { return 1.0; }, 10.0);
        ASSERT_GT(y.size(), 2000U);
        double worst = 0.0;
        for (std::size_t i = y.size() - 1000; i < y.size(); ++i)
            worst = std::max(worst, std::fabs(y[i]));
        EXPECT_LT(worst, 1e-6) << nameOf(calculus);
    }
}

TEST(ResamplerContext, PassbandIsFlatUpToTheTopLine)
{
    struct Case {
        double inputRate;
        double outputRate;
    };
    const Case cases[] = {{48000, 6000}, {48000, 750}, {44100, 7350}, {44100, 525}, {11025, 3675}};
    for (const Case& c : cases) {
        for (double fraction : {0.01, 0.1, 0.25, 1.0 / 2.56}) {
            const double f = fraction * c.outputRate;
            const double window = std::max(0.5, 8.0 / f);
            // The system always passes a high-pass; a plain rate change leaves content below it alone.
            const double gain = measuredGain(c.inputRate, c.outputRate, Calculus::none, HighPass::fiftyHz, "V", f,
                                             2.0 * window + 3.0, window);
            EXPECT_NEAR(dB(gain), 0.0, 0.01) << c.inputRate << " -> " << c.outputRate << " Hz at " << f << " Hz";
        }
    }
}

TEST(ResamplerContext, TonesAboveTheNewNyquistAreAtLeast100DecibelsDown)
{
    struct Case {
        double inputRate;
        double outputRate;
        double frequency;
    };
    const Case cases[] = {
        {48000, 6000, 3050},   {48000, 6000, 3500}, {48000, 6000, 9000},  {48000, 6000, 23000},
        {48000, 24000, 12200}, {48000, 750, 400},   {44100, 525, 270},    {44100, 525, 5000},
        {44100, 7350, 3700},   {11025, 3675, 1900}, {22050, 11025, 5600},
    };
    for (const Case& c : cases) {
        Resampler r(c.inputRate, c.outputRate, Calculus::none, HighPass::none, "V");
        const std::vector<double> y = r.run(tone(c.frequency), 4.0);
        // Past the tone's onset: the whole rest, whatever frequency an alias lands on.
        const std::size_t from = y.size() / 2;
        double sum = 0.0;
        for (std::size_t i = from; i < y.size(); ++i)
            sum += y[i] * y[i];
        const double rms = std::sqrt(sum / static_cast<double>(y.size() - from));
        EXPECT_LT(dB(rms / std::sqrt(0.5)), -100.0) << c.inputRate << " -> " << c.outputRate << " at " << c.frequency;
    }
}

TEST(ResamplerContext, OutputUnitFollowsTheCalculusAndSamplesComeInTheBaseUnit)
{
    struct Case {
        const char* unit;
        Calculus calculus;
        const char* expectedUnit;
        double factor; // to the expected unit, before the calculus
    };
    const Case cases[] = {
        {"m/s^2", Calculus::integral, "m/s", 1.0},
        {"m/s^2", Calculus::doubleIntegral, "m", 1.0},
        {"g", Calculus::integral, "g*s", 1.0},
        {"g", Calculus::doubleIntegral, "g*s^2", 1.0},
        {"g*s", Calculus::integral, "g*s^2", 1.0},
        {"g*s", Calculus::diff, "g", 1.0},
        {"g*s^2", Calculus::diff, "g*s", 1.0},
        {"g*s^2", Calculus::doubleDiff, "g", 1.0},
        {"m/s", Calculus::integral, "m", 1.0},
        {"m/s", Calculus::diff, "m/s^2", 1.0},
        {"mm/s", Calculus::integral, "m", 0.001},
        {"mm/s", Calculus::diff, "m/s^2", 0.001},
        {"km/h", Calculus::diff, "m/s^2", 1.0 / 3.6},
        {"m", Calculus::diff, "m/s", 1.0},
        {"m", Calculus::doubleDiff, "m/s^2", 1.0},
        {"km", Calculus::diff, "m/s", 1000.0},
        {"mm", Calculus::doubleDiff, "m/s^2", 0.001},
        {"um", Calculus::diff, "m/s", 1e-6},
        // No unit of the registry names these results: the rate change only, the unit kept.
        {"m/s^2", Calculus::diff, "m/s^2", 1.0},
        {"g", Calculus::doubleDiff, "g", 1.0},
        {"m", Calculus::integral, "m", 1.0},
        {"g*s", Calculus::doubleIntegral, "g*s", 1.0},
        {"Pa", Calculus::integral, "Pa", 1.0},
        {"dB", Calculus::doubleIntegral, "dB", 1.0},
        {"V", Calculus::diff, "V", 1.0},
        {"N", Calculus::integral, "N", 1.0},
        {"widgets", Calculus::integral, "widgets", 1.0},
        {"", Calculus::diff, "", 1.0},
        // Without a calculus the samples keep their unit and their size.
        {"mm/s", Calculus::none, "mm/s", 1.0},
        {"g", Calculus::none, "g", 1.0},
    };
    // At 1000 / (2 pi) Hz one integration divides by exactly 1000.
    const double f = 1000.0 / twoPi;
    for (const Case& c : cases) {
        Resampler r(48000, 6000, c.calculus, HighPass::tenHz, c.unit);
        ASSERT_NE(r.context(), nullptr) << c.unit;
        EXPECT_STREQ(r.context()->outputUnit, c.expectedUnit) << c.unit << " " << nameOf(c.calculus);
        const bool calculated = std::string(c.expectedUnit) != c.unit;
        const double expected = c.factor * (calculated ? std::pow(1000.0, -orderOf(c.calculus)) : 1.0);
        const std::vector<double> y = r.run(tone(f), 1.5);
        ASSERT_GT(y.size(), 3000U);
        EXPECT_NEAR(toneAmplitude(y, 6000, f, y.size() - 3000) / expected, 1.0, 0.002)
            << c.unit << " " << nameOf(c.calculus);
    }
}

TEST(ResamplerContext, IntegratesTheReferenceAccelerationToVelocityAndDisplacement)
{
    // 9.81 m/s^2 peak at 159.2 Hz: 9.807 mm/s, 9.804 um.
    for (const auto& [calculus, expected] : {std::pair{Calculus::integral, 9.807e-3},
                                             std::pair{Calculus::doubleIntegral, 9.804e-6}}) {
        Resampler r(48000, 12000, calculus, HighPass::fiveDot3Hz, "m/s^2");
        const std::vector<double> y = r.run(tone(159.2, 9.81), 1.5);
        ASSERT_GT(y.size(), 6000U);
        EXPECT_NEAR(toneAmplitude(y, 12000, 159.2, y.size() - 6000) / expected, 1.0, 1e-4) << nameOf(calculus);
    }
}

TEST(ResamplerContext, SplittingTheSignalIntoBlocksChangesNothing)
{
    struct Case {
        double outputRate;
        Calculus calculus;
        HighPass highPass;
    };
    const Case cases[] = {
        {6000, Calculus::doubleIntegral, HighPass::tenHz},
        {6000, Calculus::none, HighPass::tenHz},
        {48000, Calculus::integral, HighPass::none},
        {12000, Calculus::doubleDiff, HighPass::fiftyHz},
        {750, Calculus::diff, HighPass::none},
    };
    const auto signal = [](double t) {
        return 0.3 + std::sin(twoPi * 31.0 * t) + 0.5 * std::sin(twoPi * 211.7 * t) + 0.1 * std::sin(twoPi * 2900.0 * t);
    };
    for (const Case& c : cases) {
        // One second per calculation against an odd small block: the state must carry across every block.
        Resampler whole(48000, c.outputRate, c.calculus, c.highPass, inputUnitFor(c.calculus), 48000);
        Resampler split(48000, c.outputRate, c.calculus, c.highPass, inputUnitFor(c.calculus), 1111);
        const std::vector<double> a = whole.run(signal, 4.0);
        const std::vector<double> b = split.run(signal, 4.0);
        const std::size_t common = std::min(a.size(), b.size());
        ASSERT_GT(common, static_cast<std::size_t>(2.0 * c.outputRate)) << c.outputRate;
        double scale = 0.0;
        for (std::size_t i = 0; i < common; ++i)
            scale = std::max(scale, std::fabs(a[i]));
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < common; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-12 * scale)
                ++mismatches;
        EXPECT_EQ(mismatches, 0U) << c.outputRate << " " << nameOf(c.calculus);
    }
}

TEST(ResamplerContext, OutputCountsFollowTheRateRatioOverManyBlocks)
{
    struct Ladder {
        double inputRate;
        std::vector<double> rates;
    };
    const Ladder ladders[] = {
        {8000, {8000, 4000, 2000, 1000, 500}},
        {11025, {11025, 3675, 1575, 525}},
        {16000, {16000, 8000, 4000, 2000, 1000, 500}},
        {22050, {22050, 11025, 7350, 3675, 1575, 525}},
        {32000, {32000, 16000, 8000, 4000, 2000, 1000, 500}},
        {44100, {44100, 22050, 11025, 7350, 3675, 1575, 525}},
        {48000, {48000, 24000, 12000, 6000, 3000, 1500, 750}},
    };
    constexpr int blocks = 48;
    for (const Ladder& ladder : ladders) {
        for (double rate : ladder.rates) {
            Resampler r(ladder.inputRate, rate, Calculus::integral, HighPass::tenHz, "g");
            ASSERT_NE(r.context(), nullptr);
            const int blockLength = static_cast<int>(ladder.inputRate) / 8;
            EXPECT_EQ(r.context()->blockLength, blockLength);
            EXPECT_EQ(r.context()->outputRate, rate);
            std::vector<int> counts;
            r.run(tone(50.0), blocks * blockLength / ladder.inputRate, &counts);
            ASSERT_EQ(counts.size(), static_cast<std::size_t>(blocks));
            double total = 0.0;
            for (int m : counts)
                total += m;
            const double exact = blocks * blockLength * rate / ladder.inputRate;
            // The converter's filter delay stays behind; nothing is invented or lost beyond it.
            EXPECT_LE(total, exact + 1.0) << ladder.inputRate << " -> " << rate;
            EXPECT_GE(total, exact - 1500.0) << ladder.inputRate << " -> " << rate;
            if (rate == ladder.inputRate) {
                for (int m : counts)
                    EXPECT_EQ(m, blockLength);
            }
        }
    }
}

TEST(ResamplerContext, StartsWithZeroedBuffersOfTheRequestedBlockLength)
{
    Resampler r(48000, 6000, Calculus::none, HighPass::tenHz, "g", 6000);
    QvResamplerContext* ctx = r.context();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->blockLength, 6000);
    EXPECT_EQ(ctx->outputRate, 6000.0);
    EXPECT_STREQ(ctx->outputUnit, "g");
    ASSERT_NE(ctx->input, nullptr);
    ASSERT_NE(ctx->output, nullptr);
    for (int i = 0; i < 6000; ++i)
        ASSERT_EQ(ctx->input[i], 0.0);
}

TEST(ResamplerContext, RefusesArgumentsItCannotWorkWith)
{
    struct Case {
        const char* what;
        double inputRate;
        int blockLength;
        double outputRate;
        int calculus;
        int highPass;
    };
    const Case cases[] = {
        {"zero input rate", 0.0, 6000, 6000, 0, 2},
        {"negative output rate", 48000, 6000, -6000, 0, 2},
        {"output rate NaN", 48000, 6000, std::nan(""), 0, 2},
        {"zero block length", 48000, 0, 6000, 0, 2},
        {"negative block length", 48000, -6000, 6000, 0, 2},
        {"calculus past the last", 48000, 6000, 6000, 5, 2},
        {"negative calculus", 48000, 6000, 6000, -1, 2},
        {"high-pass past the last", 48000, 6000, 6000, 3, 5},
        {"corner above the output band", 48000, 6000, 100, 3, 4},
    };
    for (const Case& c : cases) {
        QvResamplerContext* ctx =
            CreateResamplerContext(c.inputRate, c.blockLength, c.outputRate, c.calculus, c.highPass, "m/s^2");
        EXPECT_EQ(ctx, nullptr) << c.what;
        ReleaseResamplerContext(ctx);
    }
    EXPECT_EQ(CalculateResample(nullptr), 0);
    ReleaseResamplerContext(nullptr);
}

TEST(ResamplerContext, NullUnitIsTakenAsNoUnit)
{
    Resampler r(48000, 6000, Calculus::integral, HighPass::tenHz, nullptr);
    ASSERT_NE(r.context(), nullptr);
    EXPECT_STREQ(r.context()->outputUnit, "");
}

} // namespace
