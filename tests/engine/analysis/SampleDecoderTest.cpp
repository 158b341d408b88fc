/*
 * Checks how interleaved integer samples become physical values. A SampleDecoder bundles the gain
 * flag, sample rate and format with pointers to a sensitivity and an optional unit converter;
 * decodeSamples applies it to one input of a block, and fullScaleValue gives the result for the
 * format's largest sample. A raw value is brought to 24-bit counts, scaled by the sensitivity,
 * passed through a stored transducer if there is one, corrected for the rate's gain, and converted
 * to a shown unit on request. The tests keep the sensitivities and converters as locals that
 * outlive the decoders pointing at them.
 */
#include "engine/analysis/SampleDecoder.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sonvarex {
namespace {

// States that count 24-bit counts stand for value units, so a sample decodes to counts * value /
// count: with 2 counts per 3 V, 20 counts give 30 V.
InputSensitivity sensitivity(std::int64_t count, double value, const std::string& unit)
{
    InputSensitivity s;
    s.vudorarov.count = count;
    s.vudorarov.value = value;
    s.vudorarov.unit = unit;
    return s;
}

TEST(SampleDecoder, NormalisesEachFormatToTwentyFourBitCountsAndScalesWithTheSensitivity)
{
    // With 8388608 counts per unit, the decoded value is the fraction of full scale, so the lowest
    // sample of each format gives -1.0.
    const InputSensitivity unitPerFullScale = sensitivity(8388608, 1.0, "g");
    struct Case {
        SampleFormat format;
        std::int32_t raw;
        double counts; // 24-bit counts the raw sample stands for
    };
    // PCM8 is multiplied by 65536 and PCM16 by 256, while PCM32 is divided by 256 and truncated
    // towards zero. The -255 case pins that down: it must give 0, where an arithmetic right shift
    // by 8 would give -1.
    const Case cases[] = {
        {SampleFormat::PCM8, 1, 65536.0},       {SampleFormat::PCM8, -128, -8388608.0},
        {SampleFormat::PCM16, 100, 25600.0},    {SampleFormat::PCM16, -32768, -8388608.0},
        {SampleFormat::PCM24, 8388607, 8388607.0}, {SampleFormat::PCM24, -5, -5.0},
        {SampleFormat::PCM32, 256, 1.0},        {SampleFormat::PCM32, 511, 1.0},
        {SampleFormat::PCM32, -255, 0.0},       {SampleFormat::PCM32, -256, -1.0},
        {SampleFormat::PCM32, -2147483647 - 1, -8388608.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.format) << " " << c.raw);
        const SampleDecoder decoder{false, 48000, c.format, &unitPerFullScale, nullptr};
        const std::vector<std::int32_t> raw{c.raw};
        const auto values = decodeSamples(decoder, raw, 1, 1, 0);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_DOUBLE_EQ(values[0], c.counts / 8388608.0);
    }
}

TEST(SampleDecoder, DividesByTheRateGainOnlyWhenGainCorrected)
{
    const InputSensitivity s = sensitivity(8388608, 1.0, "m/s^2");
    const std::vector<std::int32_t> raw{100};
    const double plain = 100.0 * 256.0 / 8388608.0;
    struct Case {
        bool gainCorrection;
        int rate;
        double expected;
    };
    // The first two cases differ only in the flag. At 48000 the corrected value equals the plain
    // one, so that rate's gain is 1, and 8000 shows that the divisor depends on the rate.
    for (const Case& c : {Case{false, 44100, plain}, Case{true, 44100, plain / 1.00329051},
                          Case{true, 48000, plain}, Case{true, 8000, plain / 1.03214014}}) {
        SCOPED_TRACE(c.rate);
        const SampleDecoder decoder{c.gainCorrection, c.rate, SampleFormat::PCM16, &s, nullptr};
        EXPECT_DOUBLE_EQ(decodeSamples(decoder, raw, 1, 1, 0)[0], c.expected);
    }
}

TEST(SampleDecoder, TakesOneInputOutOfTheInterleavedBlock)
{
    const InputSensitivity s = sensitivity(2, 3.0, "V"); // 2 counts per 3 V
    // Three inputs, four frames; input 1 holds 10, 20, 30, 40.
    const std::vector<std::int32_t> raw{1, 10, 7, 2, 20, 8, 3, 30, 9, 4, 40, 6};
    const SampleDecoder decoder{false, 48000, SampleFormat::PCM24, &s, nullptr};
    // Input i of frame f sits at raw[f * 3 + i], and each count is worth 1.5 V, so 10 becomes
    // 15.0.
    EXPECT_EQ(decodeSamples(decoder, raw, 3, 4, 1), (std::vector<double>{15.0, 30.0, 45.0, 60.0}));
    EXPECT_EQ(decodeSamples(decoder, raw, 3, 4, 2), (std::vector<double>{10.5, 12.0, 13.5, 9.0}));
}

TEST(SampleDecoder, AStoredTransducerTurnsTheVoltageIntoItsMeasureUnit)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->sensitivity = 100.0; // mV per g
    transducer->input = "mV";
    transducer->measure = "g";
    InputSensitivity linked = sensitivity(100000, 1.0, "V");
    // The link is an optional member, so it must be given a value before the next line reaches
    // through it to set the stored transducer.
    linked.transducer = TransducerLink{};
    linked.transducer->transducer = transducer;
    const auto toMillivolts = findUnitConverter("V", "mV");
    ASSERT_TRUE(toMillivolts);

    const std::vector<std::int32_t> raw{50000}; // 0.5 V
    const SampleDecoder conditioner{true, 48000, SampleFormat::PCM24, &linked, &*toMillivolts};
    // 50000 counts at 100000 per volt are 0.5 V, the converter makes that 500 mV, and 100 mV per g
    // gives 5 g. Gain correction is on, but at 48000 it changes nothing.
    EXPECT_NEAR(decodeSamples(conditioner, raw, 1, 1, 0)[0], 5.0, 1e-12);
    // At 44100 Hz the conditioner's gain applies after the transducer.
    const SampleDecoder at44100{true, 44100, SampleFormat::PCM24, &linked, &*toMillivolts};
    EXPECT_NEAR(decodeSamples(at44100, raw, 1, 1, 0)[0], 5.0 / 1.00329051, 1e-12);

    // A bare link (no stored transducer) leaves the value in the vudorarov's unit, converter or not.
    InputSensitivity bare = sensitivity(100000, 1.0, "V");
    bare.transducer = TransducerLink{100.0, "mV", "g", nullptr};
    const SampleDecoder bareDecoder{false, 48000, SampleFormat::PCM24, &bare, &*toMillivolts};
    EXPECT_NEAR(decodeSamples(bareDecoder, raw, 1, 1, 0)[0], 0.5, 1e-12);
}

TEST(SampleDecoder, ConvertsToTheShownUnitInTheSamePass)
{
    const InputSensitivity s = sensitivity(8388608, 9.81, "m/s^2"); // full scale is 9.81 m/s^2 = 1 g
    const auto toG = findUnitConverter("m/s^2", "g");
    ASSERT_TRUE(toG);
    const std::vector<std::int32_t> raw{4194304, -8388608};
    const SampleDecoder decoder{false, 48000, SampleFormat::PCM24, &s, nullptr};
    // The sensitivity is applied before the converter: 4194304 is half of full scale, so it
    // becomes 4.905 m/s^2 and then 0.5 g.
    const auto values = decodeSamples(decoder, raw, 1, 2, 0, &*toG);
    EXPECT_NEAR(values[0], 0.5, 1e-12);
    EXPECT_NEAR(values[1], -1.0, 1e-12);
}

TEST(SampleDecoder, TheFullScaleValueIsWhatTheLargestSampleOfTheFormatDecodesTo)
{
    const InputSensitivity s = sensitivity(8388608, 9.81, "m/s^2");
    const auto toG = findUnitConverter("m/s^2", "g");
    ASSERT_TRUE(toG);
    struct Case {
        SampleFormat format;
        std::int32_t largest;
    };
    for (const Case c : {Case{SampleFormat::PCM8, 127}, Case{SampleFormat::PCM16, 32767},
                         Case{SampleFormat::PCM24, 8388607}, Case{SampleFormat::PCM32, 2147483647}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const SampleDecoder decoder{true, 44100, c.format, &s, nullptr};
        const std::vector<std::int32_t> raw{c.largest};
        // Exact equality is intended, so fullScaleValue has to round just as decodeSamples does,
        // gain correction and unit conversion included. For PCM32 the largest sample is truncated
        // to 8388607 counts, the same as for PCM24.
        EXPECT_EQ(fullScaleValue(decoder), decodeSamples(decoder, raw, 1, 1, 0)[0]);
        EXPECT_EQ(fullScaleValue(decoder, &*toG), decodeSamples(decoder, raw, 1, 1, 0, &*toG)[0]);
    }
    const SampleDecoder pcm16{false, 48000, SampleFormat::PCM16, &s, nullptr};
    EXPECT_NEAR(fullScaleValue(pcm16, &*toG), 32767.0 * 256.0 / 8388608.0, 1e-12)
        << "a 16-bit input's full scale is 256 counts short of the 24-bit one";
}

TEST(SampleDecoder, RefusesABlockThatDoesNotHoldTheFrames)
{
    const InputSensitivity s = sensitivity(1, 1.0, "V");
    const SampleDecoder decoder{false, 48000, SampleFormat::PCM24, &s, nullptr};
    const std::vector<std::int32_t> raw(5, 1);
    struct Case {
        std::int64_t chs, frames, input;
    };
    // In turn: 2 * 3 = 6 values asked of a block of 5, input 2 where only 0 and 1 exist, no inputs
    // at all, a negative frame count, and a negative input.
    for (const Case& c : {Case{2, 3, 0}, Case{2, 2, 2}, Case{0, 1, 0}, Case{1, -1, 0}, Case{2, 2, -1}}) {
        SCOPED_TRACE(::testing::Message() << c.chs << " " << c.frames << " " << c.input);
        EXPECT_THROW(decodeSamples(decoder, raw, c.chs, c.frames, c.input), std::invalid_argument);
    }
    // Two inputs by two frames need 4 of the 5 values, so a block longer than needed is accepted
    // and only a short one is refused.
    EXPECT_EQ(decodeSamples(decoder, raw, 2, 2, 1).size(), 2u);
    const SampleDecoder noSensitivity{false, 48000, SampleFormat::PCM24, nullptr, nullptr};
    // A decoder without a sensitivity has no scale to apply, so a null pointer there must end in
    // the exception and not in a dereference.
    EXPECT_THROW(decodeSamples(noSensitivity, raw, 1, 1, 0), std::invalid_argument);
}

TEST(SampleDecoderFastUnitConverter, AgreesWithTheUnitByUnitConversion)
{
    // The pairs cover plain scale factors as well as the logarithmic dB in both directions, since
    // a shortcut that assumed one factor would fail on the latter.
    for (const auto& [from, to] : {std::pair{"m/s^2", "g"}, std::pair{"V", "mV"}, std::pair{"Pa", "dB"},
                                   std::pair{"dB", "Pa"}}) {
        // The pair deduces const char* for both names, so one operand has to become a std::string
        // before + can join them.
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const auto converter = findUnitConverter(from, to);
        ASSERT_TRUE(converter);
        const FastUnitConverter fast(*converter);
        for (double x : {0.001, 0.5, 1.0, 94.0, 9.81}) {
            const double plain = applyUnitConverter(*converter, x);
            // The tolerance is relative for results above 1 and absolute below: 9.81 V is 9810 mV
            // and may differ by 9.81e-9, while results near zero still get 1e-12.
            EXPECT_NEAR(fast(x), plain, 1e-12 * std::max(1.0, std::abs(plain)));
        }
    }
}

} // namespace
} // namespace sonvarex
