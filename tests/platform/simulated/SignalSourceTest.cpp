/*
 * Checks the samples SignalGenerator makes from SignalComponent lists against closed forms,
 * statistics and spectra. Small builders fill in the components, and generateInBlocks pulls a run
 * of frames out of a generator in chosen block sizes. A generator keeps its position from call to
 * call, so a run cut into uneven blocks has to equal the run made in one piece. Force and response
 * are judged by their spectra, the response against the accelerance of the modes it was given.
 */
#include "simulated/SignalSource.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "AveragedSpectra.h"
#include "simulated/ModalStructure.h"

namespace sonvarex {
namespace {

constexpr double pi = std::numbers::pi;

// The phase is in degrees: sine(159.2, 2.0, 30.0) stands for 2 sin(2 pi 159.2 t + pi / 6).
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

SignalComponent force(double rms, std::uint64_t seed, double low, double high, double sensitivity)
{
    // Rms and seed are filled in as for plain noise, and only then is the kind changed. The rms is
    // in N, low and high are the band's edges in Hz, and the sensitivity is what 1 N reads as at
    // the output.
    SignalComponent c = noise(rms, seed);
    c.kind = SignalComponent::Kind::force;
    c.low = low;
    c.high = high;
    c.sensitivity = sensitivity;
    return c;
}

// 200 N hits of 0.5 ms, +-15 %, every 50 ms from 10 ms, every 7th followed 3 ms after its onset by half its peak,
// read at 2 units per N.
SignalComponent hammer(std::uint64_t seed)
{
    SignalComponent c;
    c.kind = SignalComponent::Kind::hammer;
    c.peak = 200.0;
    c.spread = 0.15;
    c.seed = seed;
    c.duration = 0.0005;
    c.period = 0.05;
    c.delay = 0.01;
    c.doubleEvery = 7;
    c.doubleAfter = 0.003;
    c.doublePeak = 0.5;
    c.sensitivity = 2.0;
    return c;
}

// Generates in blocks of the given sizes, in turn, until frames values are out.
std::vector<double> generateInBlocks(SignalGenerator& generator, std::int64_t frames, std::vector<std::int64_t> sizes)
{
    std::vector<double> out(static_cast<std::size_t>(frames));
    std::int64_t at = 0;
    for (std::size_t k = 0; at < frames; ++k) {
        // The last block is cut to what is left, so nothing is written past the end of out: 10
        // frames in sizes {4, 3} come as 4, 3 and 3. At least one size has to be positive, or at
        // never reaches frames.
        const auto n = std::min(sizes[k % sizes.size()], frames - at);
        generator.generate(n, out.data() + at);
        at += n;
    }
    return out;
}

TEST(SignalSourceGenerator, SumOfSinesFollowsItsClosedFormWhateverTheBlockSizes)
{
    const int rate = 44100;
    // The default component between the two sines has to add nothing, since the expected value
    // holds the two sines alone.
    SignalGenerator generator({sine(159.2, 2.0, 30.0), SignalComponent{}, sine(1000.0, 0.5, -90.0)}, rate);
    const auto values = generateInBlocks(generator, 3 * rate, {1, 479, 4410, 13, 44100, 7});
    // Steps of 97 frames do not divide the 49010 frames of one round of block sizes, so the
    // checked frames fall at changing places within the blocks.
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
    // Compared bit for bit, without a tolerance: where a block ends may not change a single value.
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
    // The limits leave room for chance. For 200000 independent normal values the rms scatters by
    // about 1 / sqrt(400000) = 0.16 % against 2 %, the mean by 0.25 / sqrt(200000) = 0.0006
    // against 0.0025, and the lagged ratio by 0.0022 against 0.01.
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
    // Takes over the timing of the level burst, so both share one on/off pattern; with the level
    // at 0 only the tone is left inside it.
    SignalComponent tone = level;
    tone.level = 0.0;
    tone.frequency = 1000.0;
    tone.amplitude = 2.0;
    // At 90 degrees the sine becomes a cosine, so a burst opens at its full 2.0 and its first
    // frame already shows the onset.
    tone.phase = 90.0;

    SignalGenerator levels({level}, rate);
    SignalGenerator tones({tone}, rate);
    const auto a = generateInBlocks(levels, rate, {4800});
    const auto b = generateInBlocks(tones, rate, {333});
    // On from frame 2400 for 480 frames, every 4800 frames.
    for (std::int64_t n = 0; n < rate; ++n) {
        // The test for n >= 2400 has to be there: the remainder of a negative number is not
        // positive in C++, so frame 0 gives -2400, which is below 480 and would count as on. The
        // first burst ends with frame 2879, where the remainder is 479.
        const bool on = n >= 2400 && (n - 2400) % 4800 < 480;
        ASSERT_EQ(a[static_cast<std::size_t>(n)], on ? 3.0 : 0.0) << "frame " << n;
        const double sinceOnset = static_cast<double>((n - 2400) % 4800) / rate;
        const double expected = on ? 2.0 * std::cos(2 * pi * 1000.0 * sinceOnset) : 0.0;
        ASSERT_NEAR(b[static_cast<std::size_t>(n)], expected, 1e-9) << "every burst starts at the same phase";
    }
}

// The first pulse's peak of each hit, in N, read at its middle frame, and whether every frame of every hit is
// the half-sine of that peak (and, for a double hit, the second one) or nothing.
struct HammerTrain {
    std::vector<double> peaks;
    bool shaped = true;
};

HammerTrain hammerTrain(const std::vector<double>& values, const SignalComponent& c, int rate)
{
    // The casts cut fractions off, so period and delay have to be whole frames (2205 and 441 at
    // 44.1 kHz). With a fraction the onsets computed here would drift away from the hits.
    const auto period = static_cast<std::int64_t>(c.period * rate); // whole at 44.1 and 48 kHz
    const auto delay = static_cast<std::int64_t>(c.delay * rate);
    // At 48 kHz this is frame 12, the crest itself. At 44.1 kHz the crest lies at 11.025 and frame
    // 11 is read, which is why the peak below is divided by the half-sine's value at that frame.
    const auto middle = static_cast<std::int64_t>(std::lround(0.5 * c.duration * rate));
    const auto halfSine = [&](double t) { return t >= 0.0 && t < c.duration ? std::sin(pi * t / c.duration) : 0.0; };
    HammerTrain train;
    for (std::int64_t n = 0; n < delay; ++n)
        train.shaped = train.shaped && values[static_cast<std::size_t>(n)] == 0.0;
    // Takes only hits whose whole period lies within values. For 72000 frames at 48 kHz, 480 + 29
    // x 2400 = 70080 fits and 480 + 30 x 2400 = 72480 does not, which gives 29 hits.
    for (std::int64_t hit = 0; delay + (hit + 1) * period <= static_cast<std::int64_t>(values.size()); ++hit) {
        const std::int64_t onset = delay + hit * period;
        const double p = values[static_cast<std::size_t>(onset + middle)] / c.sensitivity
                         / halfSine(static_cast<double>(middle) / rate);
        train.peaks.push_back(p);
        // Hits count from 0, so with doubleEvery at 7 the hits 6, 13, 20 and 27 are the double
        // ones. The component passed in must not have doubleEvery at 0, since it is the divisor.
        const bool doubled = (hit + 1) % c.doubleEvery == 0;
        for (std::int64_t k = 0; k < period; ++k) {
            const double t = static_cast<double>(k) / rate;
            const double expected = p * halfSine(t) + (doubled ? c.doublePeak * p * halfSine(t - c.doubleAfter) : 0.0);
            const double v = values[static_cast<std::size_t>(onset + k)] / c.sensitivity;
            // Between the pulses the output has to be exactly zero. Within them 1e-9 of the
            // nominal peak is allowed, 2e-7 N for 200 N.
            const bool right = expected == 0.0 ? v == 0.0 : std::abs(v - expected) < 1e-9 * c.peak;
            // Reports the first wrong frame only; one wrong pulse width would otherwise give a
            // failure for thousands of frames.
            if (!right && train.shaped)
                ADD_FAILURE() << "hit " << hit << ", frame " << k << " after its onset: " << v << " N, not "
                              << expected;
            train.shaped = train.shaped && right;
        }
    }
    return train;
}

// At 44.1 kHz a pulse spans 22.05 frames and the second one starts 132.3 frames after the first: their times are
// the pulses' own, not rounded to frames.
TEST(SignalSourceGenerator, HammerHitsAreHalfSinesOfTheirWidthEveryPeriodWithEverySeventhDoubled)
{
    for (const int rate : {48000, 44100}) {
        const auto c = hammer(11);
        SignalGenerator whole({c}, rate);
        SignalGenerator pieces({c}, rate);
        const std::int64_t frames = 3 * rate / 2;
        const auto values = generateInBlocks(whole, frames, {frames});
        EXPECT_EQ(generateInBlocks(pieces, frames, {1, 333, 4800, 7}), values) << rate;

        const auto train = hammerTrain(values, c, rate);
        EXPECT_TRUE(train.shaped) << rate;
        ASSERT_EQ(train.peaks.size(), 29u) << rate;
        // The spread is a hard limit on both sides, 170 to 230 N, not a standard deviation.
        for (double p : train.peaks) {
            EXPECT_GE(p, 200.0 * 0.85) << rate;
            EXPECT_LE(p, 200.0 * 1.15) << rate;
        }
        // The hits vary over more than half the spread.
        const auto [low, high] = std::minmax_element(train.peaks.begin(), train.peaks.end());
        EXPECT_GT(*high - *low, 200.0 * 0.15) << rate;
    }
}

TEST(SignalSourceGenerator, HammerPeaksFollowTheirSeedAndTheHitTimesDoNot)
{
    const int rate = 48000;
    const auto peaksOf = [&](std::uint64_t seed) {
        SignalGenerator generator({hammer(seed)}, rate);
        const auto values = generateInBlocks(generator, rate, {rate});
        // hammerTrain works out the onsets from the component's period and delay, without the
        // seed. A train that comes out as shaped for both seeds therefore shows that the seed
        // moves no hit.
        const auto train = hammerTrain(values, hammer(seed), rate);
        EXPECT_TRUE(train.shaped) << seed;
        return train.peaks;
    };
    const auto first = peaksOf(11);
    EXPECT_EQ(peaksOf(11), first);
    const auto other = peaksOf(12);
    ASSERT_EQ(other.size(), first.size());
    for (std::size_t h = 0; h < first.size(); ++h)
        EXPECT_NE(other[h], first[h]) << "hit " << h;
}

// The force of one hit (a double one, so that the response follows both pulses) and the acceleration it drives,
// until the structure has rung out: their spectra's ratio is the structure's accelerance, exactly.
TEST(SignalSourceGenerator, ResponseToAnIsolatedHitIsTheStructuresImpulseResponseConvolvedWithThePulses)
{
    const std::vector<StructureMode> modes = {{120.0, 0.02, 1.0}, {470.0, 0.01, 1.0}};
    // With doubleEvery at 1 the very first hit is already a double one.
    for (const auto& [rate, doubleEvery] : {std::pair{48000, 1}, std::pair{44100, 1}, std::pair{48000, 0}}) {
        auto c = hammer(3);
        // Longer than the run, which lasts 1.37 s at 48 kHz and 1.49 s at 44.1 kHz, so the hit at
        // 10 ms stays the only one.
        c.period = 10.0;
        c.doubleEvery = doubleEvery;
        SignalComponent response;
        response.kind = SignalComponent::Kind::response;
        response.modes = modes;
        response.sensitivity = 3.0;
        response.drive = {c};

        // 65536 frames: from the hit at 10 ms the 120 Hz mode decays by exp(-2 pi 120 0.02 1.47 s), below 1e-9.
        const std::int64_t frames = 65536;
        // Force and response come from separate generators. They can be set against each other
        // because both are built from the same c, seed included, and so contain the same hit.
        SignalGenerator forces({c}, rate);
        SignalGenerator whole({response}, rate);
        SignalGenerator pieces({response}, rate);
        const auto f = generateInBlocks(forces, frames, {frames});
        const auto a = generateInBlocks(whole, frames, {frames});
        EXPECT_EQ(generateInBlocks(pieces, frames, {1, 3, 1000, 5, 4799}), a) << rate;

        std::vector<double> newtons(f.size()), acceleration(a.size());
        for (std::size_t i = 0; i < f.size(); ++i) {
            // Dividing out both sensitivities, 2 per N and 3 per m/s^2, leaves a ratio in
            // (m/s^2)/N, the unit accelerance gives.
            newtons[i] = f[i] / c.sensitivity;
            acceleration[i] = a[i] / response.sensitivity;
        }
        // 120 and 470 Hz are the resonances, where the phase turns fastest. At 343 Hz the two
        // modes nearly cancel, as (120^2 + 470^2) / 2 = 343^2, so a small error in either one
        // stands out.
        for (const auto& [frequency, h] :
             testing::transientRatios(newtons, acceleration, rate, {50.0, 120.0, 343.0, 470.0, 800.0})) {
            // Exact agreement gives a ratio of 1, which is 0 dB and 0 degrees. Taking the ratio
            // first lets one tolerance serve both at a resonance and where the modes cancel.
            const auto ratio = h / accelerance(modes, frequency);
            EXPECT_NEAR(20.0 * std::log10(std::abs(ratio)), 0.0, 0.01) << rate << " Hz, at " << frequency << " Hz";
            EXPECT_NEAR(std::arg(ratio) * 180.0 / pi, 0.0, 0.01) << rate << " Hz, at " << frequency << " Hz";
        }
    }
}

// The mean density over the lines from f1 to f2.
double meanDensity(const testing::AveragedSpectra& s, double f1, double f2)
{
    // Both end lines are counted. The line near f2 must not come before the one near f1, or n
    // stays 0 and the result is not a number.
    double sum = 0.0;
    int n = 0;
    for (std::size_t k = s.lineNear(f1); k <= s.lineNear(f2); ++k, ++n)
        sum += s.gxx[k];
    return sum / n;
}

TEST(SignalSourceGenerator, ForceIsBandLimitedNoiseOfItsRmsReadThroughItsSensitivity)
{
    struct Case {
        double low;
        double high;
        int rate;
    };
    // Low edges from 50 Hz on lie far enough above the lines' spacing (2.7 to 5.9 Hz) to show their fall.
    const std::vector<Case> cases = {{5.0, 2000.0, 48000}, {200.0, 1000.0, 44100}, {50.0, 8000.0, 22050}};
    for (const auto& c : cases) {
        const double rms = 2.0, sensitivity = 10.0;
        SignalGenerator generator({force(rms, 3, c.low, c.high, sensitivity)}, c.rate);
        const auto values = generateInBlocks(generator, 20 * c.rate, {c.rate});
        std::vector<double> newtons(values.size());
        double sum = 0.0, squares = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            newtons[i] = values[i] / sensitivity;
            sum += newtons[i];
            squares += newtons[i] * newtons[i];
        }
        const double n = static_cast<double>(values.size());
        EXPECT_NEAR(std::sqrt(squares / n), rms, rms * 0.02) << c.low << " to " << c.high;
        EXPECT_NEAR(sum / n, 0.0, rms * 0.01) << c.low << " to " << c.high;

        // Flat inside at rms^2 per (high - low) Hz, order-4 edges: 24 dB per octave outside, 20 dB at least.
        const auto s = testing::averagedSpectra(newtons, newtons, c.rate);
        // Stays clear of both edges, where the density is already falling: 30 to 1000 Hz, 420 to
        // 500 Hz and 120 to 4000 Hz for the three cases.
        const double inside = meanDensity(s, 2.0 * c.low + 20.0, 0.5 * c.high);
        EXPECT_NEAR(10.0 * std::log10(inside / (rms * rms / (c.high - c.low))), 0.0, 0.5) << c.low << " to " << c.high;
        // The lines looked at have to lie below half the rate. The case up to 8000 Hz at 22050 Hz
        // is left out here, since 20000 Hz is beyond 11025 Hz.
        if (2.5 * c.high < 0.5 * c.rate) {
            EXPECT_LT(meanDensity(s, 2.0 * c.high, 2.5 * c.high), inside * 0.01) << "above " << c.high;
        }
        if (c.low >= 50.0) {
            EXPECT_LT(meanDensity(s, 0.4 * c.low, 0.5 * c.low), inside * 0.01) << "below " << c.low;
        }
    }
}

TEST(SignalSourceGenerator, ResponseIsDrivenByTheSameForceWhateverTheBlockSizes)
{
    SignalComponent response;
    response.kind = SignalComponent::Kind::response;
    response.modes = {{120.0, 0.02, 1.0}, {470.0, 0.01, 1.0}};
    response.sensitivity = 10.0;
    response.drive = {force(1.0, 5, 5.0, 2000.0, 10.0)};
    // Has to repeat the drive above number for number, seed 5 included. The transfer function at
    // the end is only meaningful when the force delivered here is the one that drives the
    // response, so the two lines change together.
    const InputSignal forceInput = {force(1.0, 5, 5.0, 2000.0, 10.0)};
    const std::int64_t frames = 96000;

    SignalGenerator whole({response}, 48000);
    SignalGenerator pieces({response}, 48000);
    const auto a = generateInBlocks(whole, frames, {frames});
    const auto b = generateInBlocks(pieces, frames, {1, 3, 1000, 5, 4799});
    EXPECT_EQ(a, b);

    // Another seed of the drive is another response; the drive's own sensitivity does not scale it.
    response.drive[0].seed = 6;
    SignalGenerator other({response}, 48000);
    EXPECT_NE(generateInBlocks(other, frames, {frames}), a);
    // Puts the seed back before the sensitivity is changed, so that the sensitivity is the only
    // difference from the first run.
    response.drive[0].seed = 5;
    response.drive[0].sensitivity = 1.0;
    SignalGenerator unscaled({response}, 48000);
    EXPECT_EQ(generateInBlocks(unscaled, frames, {frames}), a);

    // In step with the force the force input delivers: its structure's response at 1 kHz, where
    // A = 1 / (1 - (120 / 1000)^2) + 1 / (1 - (470 / 1000)^2) (m/s^2)/N, nearly real.
    SignalGenerator forces(forceInput, 48000);
    const auto f = generateInBlocks(forces, frames, {frames});
    const auto spectra = testing::averagedSpectra(f, a, 48000.0);
    // Force and response both read at 10 units per physical unit, so the factors cancel and h is
    // in (m/s^2)/N without conversion.
    const auto h = spectra.h1(spectra.lineNear(1000.0));
    // 0.0144 is 0.12 squared and 0.2209 is 0.47 squared, so the sum is 1.0146 + 1.2835 = 2.298,
    // and the 2 % tolerance is about 0.046.
    const double expected = 1.0 / (1.0 - 0.0144) + 1.0 / (1.0 - 0.2209);
    EXPECT_NEAR(std::abs(h), expected, 0.02 * expected);
}

} // namespace
} // namespace sonvarex
