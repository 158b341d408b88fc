/*
 * Checks the wrapper around the native FFT against the recording fake library, so what is compared
 * is what crosses the library boundary: create arguments, sample frames and release calls. The
 * fixture clears the fake's log before a test, so the counts start from zero. A context is created
 * first, then fed frames, then read; without one the calls return false, empty or zero and the
 * library is left alone.
 */
#include "engine/native/FftContext.h"

#include <gtest/gtest.h>
#include <vector>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

using testing::FakeLibraryTest;

using FftContextTest = FakeLibraryTest;

TEST_F(FftContextTest, CreatePassesItsArgumentsAndWritesTheAveraging)
{
    FftContext fft;
    fft.createFftContext(4096, 25600, "mm/s", WindowType::flatTop, SpectrumType::autoSpectrum, SpectrumUnit::psd,
                         AverageMode::PeakHold, 100000);
    ASSERT_TRUE(fft.hasContext());
    EXPECT_EQ(log.fftCreate.n, 4096);
    EXPECT_EQ(log.fftCreate.rate, 25600.0);
    EXPECT_EQ(log.fftCreate.unit, "mm/s");
    EXPECT_EQ(log.fftCreate.window, 4);
    EXPECT_EQ(log.fftCreate.spectrumType, 1);
    EXPECT_EQ(log.fftCreate.spectrumUnit, 3);
    EXPECT_EQ(log.fftCreate.seventh, 0);
    EXPECT_EQ(log.fftCreate.eighth, 1);
    EXPECT_EQ(fft.fftUnitText(), "fft:mm/s");

    ASSERT_TRUE(fft.calculateFrame(std::vector<double>(4096, 0.5)));
    // A single entry in each list: creating the context and calculating one frame write the
    // averaging once, with PeakHold going over as 2.
    EXPECT_EQ(log.fftAverageModes, std::vector<int>{2});
    EXPECT_EQ(log.fftAverageCounts, std::vector<int>{100000});
}

TEST_F(FftContextTest, AFrameIsCutOrPaddedToN)
{
    constexpr int n = 64;
    FftContext fft;
    fft.createFftContext(n, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                         AverageMode::Linear, 1);
    struct Case {
        std::size_t length;
    };
    // A full frame first, so that a shorter one must overwrite what it left.
    for (const Case& c : {Case{n + 10}, Case{n - 10}, Case{n}, Case{0}}) {
        SCOPED_TRACE(c.length);
        std::vector<double> samples(c.length);
        // Samples start at 1.0, so none is zero and padding cannot be mistaken for data. With n =
        // 64 the lengths are 74, 54, 64 and 0: the first loses 10 samples, the second gains 10
        // zeros and the last is zeros throughout.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 1.0 + 0.25 * static_cast<double>(i);
        ASSERT_TRUE(fft.calculateFrame(samples));
        const std::vector<float>& frame = log.fftFrames.back();
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < frame.size(); ++i)
            ASSERT_EQ(frame[i], i < samples.size() ? static_cast<float>(samples[i]) : 0.0f) << i;
    }
    EXPECT_EQ(log.calls["CalculateFFT"], 4);
}

TEST_F(FftContextTest, ReadsTheSpectrumAndTheMainPeakOfTheLastCalculation)
{
    // An even and an odd length with the same line count: 8 / 2 + 1 and 9 / 2 + 1 are both 5 in
    // integer division.
    for (int n : {8, 9}) {
        SCOPED_TRACE(n);
        FftContext fft;
        fft.createFftContext(n, 1000, "g", WindowType::rectangle, SpectrumType::fourier, SpectrumUnit::rms,
                             AverageMode::Exp, 4);
        ASSERT_TRUE(fft.calculateFrame(std::vector<double>(static_cast<std::size_t>(n), 1.0)));
        // The fake answers (3 j, 4 j) for line j.
        const std::vector<double> magnitudes = fft.spectrumMagnitudes();
        ASSERT_EQ(magnitudes.size(), 5u);
        for (std::size_t j = 0; j < magnitudes.size(); ++j)
            EXPECT_DOUBLE_EQ(magnitudes[j], 5.0 * static_cast<double>(j));
        EXPECT_EQ(fft.mainFrequency(), 1234.5);
        EXPECT_EQ(fft.mainAmplitude(), 0.25);
    }
}

TEST_F(FftContextTest, WithoutAContextNothingIsCalledOrRead)
{
    // The fake now answers a create with null, which must leave the wrapper empty rather than
    // holding a null handle.
    log.createAnswersNull = true;
    FftContext fft;
    fft.createFftContext(1024, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                         AverageMode::Linear, 1);
    EXPECT_FALSE(fft.hasContext());
    EXPECT_FALSE(fft.calculateFrame(std::vector<double>(1024, 1.0)));
    EXPECT_TRUE(fft.spectrumMagnitudes().empty());
    EXPECT_EQ(fft.fftUnitText(), "");
    EXPECT_EQ(fft.mainFrequency(), 0.0);
    EXPECT_EQ(fft.mainAmplitude(), 0.0);
    fft.releaseFftContext();
    EXPECT_EQ(log.calls["CalculateFFT"], 0);
    EXPECT_EQ(log.calls["ReleaseFFTContext"], 0);
}

TEST_F(FftContextTest, EveryContextIsReleasedExactlyOnce)
{
    {
        FftContext fft;
        fft.createFftContext(16, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                             AverageMode::Linear, 1);
        fft.releaseFftContext();
        // The second release finds nothing to give back, so the count stays at 1.
        fft.releaseFftContext();
        EXPECT_EQ(log.calls["ReleaseFFTContext"], 1);
        EXPECT_FALSE(fft.calculateFrame(std::vector<double>(16, 1.0)));

        FftContext other;
        other.createFftContext(16, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                               AverageMode::Linear, 1);
        // fft is empty here, so the move releases nothing; other gives up its context, and its own
        // release adds nothing to the count.
        fft = std::move(other);
        other.releaseFftContext();
        EXPECT_EQ(log.calls["ReleaseFFTContext"], 1);
        EXPECT_TRUE(fft.calculateFrame(std::vector<double>(16, 1.0)));
    }
    // The second release is that of the moved context, made when fft leaves the scope.
    EXPECT_EQ(log.calls["ReleaseFFTContext"], 2);
}

} // namespace
} // namespace sonvarex
