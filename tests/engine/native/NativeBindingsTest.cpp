/*
 * Checks how the wrappers find, bind and leave the native library. The first tests point the
 * loader at a missing file and at a library without the wanted entries, and read the errors. The
 * typed tests run the same ownership checks on four wrappers, moving contexts between objects and
 * between the fake and the real library. The last group feeds the real library signals whose
 * results can be worked out by hand. The library name is process-wide state, so the fixtures reset
 * it after a test.
 */
#include "engine/native/NativeBindings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/native/CpbContext.h"
#include "engine/native/FakeLibrary.h"
#include "engine/native/FftContext.h"
#include "engine/native/ResamplerContext.h"
#include "engine/native/UffExportContext.h"

namespace sonvarex {
namespace {

namespace fs = std::filesystem;

fs::path executableFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A fresh folder, removed with the test; the library names of each test stay apart.
class ScratchFolder {
public:
    // The process id keeps parallel runs apart, and leftovers of an earlier process with the same
    // id are deleted before the folder is made.
    explicit ScratchFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("sonvarex-" + name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        // With an error code, remove_all reports a file system failure instead of throwing, which
        // in a destructor would end the process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    const fs::path path;
};

class NativeBindingsTest : public ::testing::Test {
protected:
    // Done in TearDown so that a test that stops at a fatal assertion still leaves the default
    // library name to the next one.
    void TearDown() override { setNativeLibraryFileNameForTesting({}); }
};

void configureFft()
{
    FftContext fft;
    fft.createFftContext(1024, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                         AverageMode::Linear, 1);
}

TEST_F(NativeBindingsTest, AMissingLibraryFailsNamingItAndBindsOnceTheFileIsInPlace)
{
    const ScratchFolder folder("late-library");
    const std::string library = (folder.path / "libquorvix_late.so").string();
    setNativeLibraryFileNameForTesting(library);

    try {
        configureFft();
        FAIL() << "configured without a library";
    } catch (const NativeLibraryError& error) {
        EXPECT_EQ(error.library(), library);
        EXPECT_EQ(error.entry(), "CreateFFTContext");
        const std::string text = error.what();
        EXPECT_NE(text.find(library), std::string::npos) << text;
        EXPECT_NE(text.find("CreateFFTContext"), std::string::npos) << text;
        EXPECT_NE(text.find("No such file"), std::string::npos) << text;
    }
    // A second try fails the same way, so the first left nothing behind that passes for a bound
    // library.
    EXPECT_THROW(configureFft(), NativeLibraryError);

    // The file appears under the name that has just failed, so creation succeeds only if a failed
    // load is tried again rather than remembered.
    fs::copy_file(executableFolder() / testing::fakeLibraryFileName, library);
    FftContext fft;
    ASSERT_NO_THROW(fft.createFftContext(1024, 48000, "g", WindowType::hanning, SpectrumType::fourier,
                                         SpectrumUnit::amplitude, AverageMode::Linear, 1));
    EXPECT_TRUE(fft.hasContext());
    EXPECT_EQ(fft.fftUnitText(), "fft:g");
}

TEST_F(NativeBindingsTest, AMissingEntryFailsNamingItAndTheGroupStaysUnbound)
{
    // A library that loads but has none of the entries.
    setNativeLibraryFileNameForTesting("libm.so.6");
    struct Case {
        std::string entry;
        std::function<void()> bind;
    };
    const std::vector<Case> cases = {{"CreateResamplerContext", [] { bindResampler(); }},
                                     {"CreateFFTContext", [] { bindSpectrum(); }},
                                     {"CreateUffExportContext", [] { bindUffExport(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Two attempts show that a failed bind leaves the group unbound: a half-filled group taken
        // for complete would let the second call return and reach FAIL.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                c.bind();
                FAIL() << "bound without the entry";
            } catch (const NativeLibraryError& error) {
                EXPECT_EQ(error.library(), "libm.so.6");
                EXPECT_EQ(error.entry(), c.entry);
                const std::string text = error.what();
                EXPECT_NE(text.find("libm.so.6"), std::string::npos) << text;
                // The loader's own message has to be carried in the text, since library and entry
                // alone do not tell a missing symbol from a missing file.
                EXPECT_NE(text.find("undefined symbol: " + c.entry), std::string::npos) << text;
            }
        }
    }
}

// Each wrapper, made as the other tests make it, with the release entry of its context.
struct ResamplerWrapper {
    using Type = ResamplerContext;
    static constexpr const char* releaseEntry = "ReleaseResamplerContext";
    static void create(Type& c) { c.createResampler("g", CalculusType::none, HighPassFilter::none, 48000.0, 6000.0); }
    static bool holds(const Type& c) { return c.hasContext(); }
};

struct FftWrapper {
    using Type = FftContext;
    static constexpr const char* releaseEntry = "ReleaseFFTContext";
    static void create(Type& c)
    {
        c.createFftContext(1024, 48000, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                           AverageMode::Linear, 1);
    }
    static bool holds(const Type& c) { return c.hasContext(); }
};

struct CpbWrapper {
    using Type = CpbContext;
    static constexpr const char* releaseEntry = "ReleaseCPBContext";
    static void create(Type& c)
    {
        c.createCpbContext(48000, "Pa", CPBAverageMode::Fast, 36, 48, SpectrumUnit::rms, AcousticWeightingMode::N,
                           CPBMode::cpb13);
    }
    static bool holds(const Type& c) { return c.hasContext(); }
};

struct UffWrapper {
    using Type = UffExportContext;
    static constexpr const char* releaseEntry = "ReleaseUffExportContext";
    static void create(Type& c)
    {
        // Static, so the folder outlives the contexts that write into it and is removed when the
        // process exits.
        static const ScratchFolder folder("context-uff");
        c.open(folder.path / "x.uff");
    }
    static bool holds(const Type& c) { return c.isOpen(); }
};

template <class Wrapper>
class NativeBindingsContextTest : public testing::FakeLibraryTest {};

using Wrappers = ::testing::Types<ResamplerWrapper, FftWrapper, CpbWrapper, UffWrapper>;
TYPED_TEST_SUITE(NativeBindingsContextTest, Wrappers);

// Two contexts pass through three objects. The context of first moves to second, third makes its
// own, and the move into third releases that one, count 1. At the end of the scope only third
// still owns a context, count 2. The two logged releases must differ, or one context was released
// twice and the other leaked.
TYPED_TEST(NativeBindingsContextTest, AMovedContextIsReleasedOnceByItsLastOwner)
{
    using Context = typename TypeParam::Type;
    {
        Context first;
        TypeParam::create(first);
        Context second(std::move(first));
        EXPECT_TRUE(TypeParam::holds(second));
        Context third;
        TypeParam::create(third);
        third = std::move(second);
        EXPECT_TRUE(TypeParam::holds(third));
        EXPECT_EQ(this->log.calls[TypeParam::releaseEntry], 1) << "the context third held before";
    }
    EXPECT_EQ(this->log.calls[TypeParam::releaseEntry], 2);
    ASSERT_EQ(this->log.released.size(), 2u);
    EXPECT_NE(this->log.released[0], this->log.released[1]);
}

TYPED_TEST(NativeBindingsContextTest, AContextGoesBackToTheLibraryThatMadeIt)
{
    using Context = typename TypeParam::Type;
    {
        Context fromFake;
        TypeParam::create(fromFake);
        ASSERT_TRUE(TypeParam::holds(fromFake));
        // From here new contexts come from the default library, while fromFake still holds one
        // made by the fake.
        setNativeLibraryFileNameForTesting({});
        Context fromReal;
        TypeParam::create(fromReal);
        ASSERT_TRUE(TypeParam::holds(fromReal));
        // The old context must go back through the release entry of the library that made it,
        // though the current name is another, and the moved context has to bring its own entry
        // along.
        fromFake = std::move(fromReal);
        EXPECT_EQ(this->log.calls[TypeParam::releaseEntry], 1);
    }
    EXPECT_EQ(this->log.calls[TypeParam::releaseEntry], 1) << "the real library's context went to the fake";
}

// The real library next to the executable, each group once, with signals whose answers are known.
class NativeBindingsRealLibraryTest : public NativeBindingsTest {
protected:
    void SetUp() override { setNativeLibraryFileNameForTesting({}); }

    static std::vector<double> tone(std::size_t count, double rate, double frequency, double amplitude)
    {
        std::vector<double> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        return samples;
    }
};

TEST_F(NativeBindingsRealLibraryTest, ResamplesAndIntegratesTwice)
{
    ResamplerContext resampler;
    resampler.createResampler("m/s^2", CalculusType::doubleintegral, HighPassFilter::tenHz, 48000.0, 6000.0);
    ASSERT_TRUE(resampler.hasContext());
    EXPECT_EQ(resampler.blockLength(), 6000);
    EXPECT_EQ(resampler.resamplerOutputRate(), 6000.0);
    EXPECT_EQ(resampler.resamplerOutputUnit(), "m");
    EXPECT_TRUE(resampler.feedResampler(tone(48000, 48000.0, 100.0, 1.0)));
    // Blocks are counted in input samples: 48000 samples fill 48000 / 6000 = 8 blocks, each queued
    // as one output.
    ASSERT_EQ(resampler.outputQueue().size(), 8u);
    // Settled after a second: the displacement of 1 m/s^2 at 100 Hz is 1 / (2 pi 100)^2 m.
    const std::vector<double>& last = resampler.outputQueue().back();
    ASSERT_FALSE(last.empty());
    // Compared by magnitude, since the largest excursion of the sine may be negative.
    const double peak = std::abs(*std::max_element(last.begin(), last.end(), [](double a, double b) {
        return std::abs(a) < std::abs(b);
    }));
    // (2 pi 100)^2 is about 394784, so the expected peak is about 2.53e-6 m, and the tolerance has
    // to scale with it.
    const double displacement = 1.0 / std::pow(2.0 * std::numbers::pi * 100.0, 2);
    EXPECT_NEAR(peak, displacement, 0.05 * displacement);
}

TEST_F(NativeBindingsRealLibraryTest, FindsTheMainPeakOfATone)
{
    FftContext fft;
    fft.createFftContext(4096, 4096, "g", WindowType::hanning, SpectrumType::fourier, SpectrumUnit::amplitude,
                         AverageMode::Linear, 1);
    ASSERT_TRUE(fft.hasContext());
    EXPECT_EQ(fft.fftUnitText(), "g");
    ASSERT_TRUE(fft.calculateFrame(tone(4096, 4096.0, 200.3, 2.0)));
    const std::vector<double> magnitudes = fft.spectrumMagnitudes();
    ASSERT_EQ(magnitudes.size(), 2049u);
    EXPECT_EQ(std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin(), 200);
    EXPECT_NEAR(fft.mainFrequency(), 200.3, 0.01);
    EXPECT_NEAR(fft.mainAmplitude(), 2.0, 0.002);
}

TEST_F(NativeBindingsRealLibraryTest, ReadsAToneInItsThirdOctave)
{
    CpbContext cpb;
    // Third octaves 250 Hz to 4 kHz; index 42 is 1 kHz.
    cpb.createCpbContext(48000, "Pa", CPBAverageMode::Fast, 36, 48, SpectrumUnit::rms, AcousticWeightingMode::N,
                         CPBMode::cpb13);
    ASSERT_TRUE(cpb.hasContext());
    EXPECT_EQ(cpb.cpbUnitText(), "Pa");
    EXPECT_FALSE(cpb.hasFrames());
    // A sine of amplitude sqrt(2) has an rms of 1, so the band at 1 kHz should read 0 dB and the
    // overall level 1. The 24000 samples last half a second.
    ASSERT_TRUE(cpb.feedCpb(tone(24000, 48000.0, 1000.0, std::sqrt(2.0))));
    ASSERT_TRUE(cpb.hasFrames());
    const std::vector<double> values = cpb.bandValues();
    const std::vector<double> centres = cpb.bandCentres();
    ASSERT_EQ(values.size(), 13u);
    ASSERT_EQ(centres.size(), 13u);
    // Bands 36 to 48 give 13 values, and index 42 sits at 42 - 36 = 6.
    EXPECT_NEAR(centres[6], 1000.0, 1e-3);
    EXPECT_NEAR(20.0 * std::log10(values[6]), 0.0, 0.1);
    EXPECT_NEAR(cpb.overallLevel(), 1.0, 0.02);
}

TEST_F(NativeBindingsRealLibraryTest, WritesAUffFile)
{
    const ScratchFolder folder("real-uff");
    const fs::path path = folder.path / "record.uff";
    UffExportContext uff;
    ASSERT_TRUE(uff.open(path));
    ASSERT_TRUE(uff.begin("Ch1", "g", 8, LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}, 1000.0));
    EXPECT_EQ(uff.writeData(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}), 8);
    EXPECT_TRUE(uff.end());
    uff.close();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 16u);
    // In the universal file format a line with -1 opens and closes a dataset, and 58 is the
    // dataset's type.
    EXPECT_EQ(lines[0], "    -1");
    EXPECT_EQ(lines[1], "    58");
    EXPECT_EQ(lines[2], "Ch1");
    EXPECT_EQ(lines[4], "05-Mar-24 07:08:09");
    EXPECT_EQ(lines.back(), "    -1");
}

} // namespace
} // namespace sonvarex
