#include "simulated/SignalSource.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace sonvarex {
namespace {

constexpr double pi = std::numbers::pi;

SignalComponent sine(double frequency, double amplitude, double phase = 0.0)
{
    SignalComponent c;
    c.kind = SignalComponent::Kind::sine;
    c.frequency = frequency;
    c.amplitude = amplitude;
    c.phase = phase;
    return c;
}

SignalComponent noise(double rms, std::uint64_t seed)
{
    SignalComponent c;
    c.kind = SignalComponent::Kind::noise;
    c.rms = rms;
    c.seed = seed;
    return c;
}

// Generates in blocks of the given sizes, in turn, until frames values are out.
std::vector<double> generateInBlocks(SignalGenerator& generator, std::int64_t frames, std::vector<std::int64_t> sizes)
{
    std::vector<double> out(static_cast<std::size_t>(frames));
    std::int64_t at = 0;
    for (std::size_t k = 0; at < frames; ++k) {
        const auto n = std::min(sizes[k % sizes.size()], frames - at);
        generator.generate(n, out.data() + at);
        at += n;
    }
    return out;
}

TEST(SignalSourceGenerator, SumOfSinesFollowsItsClosedFormWhateverTheBlockSizes)
{
    const int rate = 44100;
    SignalGenerator generator({sine(159.2, 2.0, 30.0), SignalComponent{}, sine(1000.0, 0.5, -90.0)}, rate);
    const auto values = generateInBlocks(generator, 3 * rate, {1, 479, 4410, 13, 44100, 7});
    for (std::size_t n = 0; n < values.size(); n += 97) {
        const double t = static_cast<double>(n) / rate;
        const double expected = 2.0 * std::sin(2 * pi * 159.2 * t + pi / 6) + 0.5 * std::sin(2 * pi * 1000.0 * t - pi / 2);
        ASSERT_NEAR(values[n], expected, 1e-9) << "frame " << n;
    }
    EXPECT_EQ(generator.position(), 3 * rate);
}

TEST(SignalSourceGenerator, NoiseIsReproducibleWhiteAndIndependentOfBlockSizes)
{
    const std::int64_t frames = 200000;
    SignalGenerator whole({noise(0.25, 7)}, 48000);
    SignalGenerator pieces({noise(0.25, 7)}, 48000);
    SignalGenerator other({noise(0.25, 8)}, 48000);
    const auto a = generateInBlocks(whole, frames, {frames});
    const auto b = generateInBlocks(pieces, frames, {1, 3, 1000, 5});
    const auto c = generateInBlocks(other, frames, {frames});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    double sum = 0.0, squares = 0.0, lagged = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i];
        squares += a[i] * a[i];
        if (i > 0)
            lagged += a[i] * a[i - 1];
    }
    const double n = static_cast<double>(frames);
    EXPECT_NEAR(std::sqrt(squares / n), 0.25, 0.25 * 0.02);
    EXPECT_NEAR(sum / n, 0.0, 0.25 * 0.01);
    EXPECT_NEAR(lagged / squares, 0.0, 0.01) << "neighbouring samples are uncorrelated";
}

TEST(SignalSourceGenerator, BurstsSwitchOnForTheirDurationEveryPeriodAfterTheDelay)
{
    const int rate = 48000;
    SignalComponent level;
    level.kind = SignalComponent::Kind::burst;
    level.period = 0.1;
    level.duration = 0.01;
    level.delay = 0.05;
    level.level = 3.0;
    SignalComponent tone = level;
    tone.level = 0.0;
    tone.frequency = 1000.0;
    tone.amplitude = 2.0;
    tone.phase = 90.0;

    SignalGenerator levels({level}, rate);
    SignalGenerator tones({tone}, rate);
    const auto a = generateInBlocks(levels, rate, {4800});
    const auto b = generateInBlocks(tones, rate, {333});
    // On from frame 2400 for 480 frames, every 4800 frames.
    for (std::int64_t n = 0; n < rate; ++n) {
        const bool on = n >= 2400 && (n - 2400) % 4800 < 480;
        ASSERT_EQ(a[static_cast<std::size_t>(n)], on ? 3.0 : 0.0) << "frame " << n;
        const double sinceOnset = static_cast<double>((n - 2400) % 4800) / rate;
        const double expected = on ? 2.0 * std::cos(2 * pi * 1000.0 * sinceOnset) : 0.0;
        ASSERT_NEAR(b[static_cast<std::size_t>(n)], expected, 1e-9) << "every burst starts at the same phase";
    }
}

} // namespace
} // namespace sonvarex
