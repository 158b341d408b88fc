// Our record files against an outside WAV reader and writer (sox): every width must read there with the right
// rate, channels, bits, length and sample values, and what sox writes must import here.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WavBytes.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/WavRecordReader.h"
#include "engine/record/WavRecordWriter.h"
#include "storage/RecordStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using namespace sonvarex::testing;
namespace fs = std::filesystem;

// The standard output of a command, or none when it could not run or failed.
std::optional<std::string> commandOutput(const std::string& command)
{
    // popen hands the line to a shell, so quoting counts and a missing program still gives a pipe:
    // that failure shows only in the status pclose returns.
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    // Read to the end before pclose; a child still writing into a closed pipe would fail and its
    // output be lost.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

bool soxInstalled()
{
    // Both programs are needed: sox decodes and makes files, soxi reads headers. The static keeps
    // the answer, so the shell is asked once per run.
    static const bool installed = commandOutput("command -v sox && command -v soxi").has_value();
    return installed;
}

// A macro, since GTEST_SKIP returns from the function it stands in: inside a helper it would leave
// only the helper, and the test would go on without sox.
#define SKIP_WITHOUT_SOX()                                                                                             \
    if (!soxInstalled())                                                                                               \
    GTEST_SKIP() << "sox is not installed: the record files cannot be checked against an outside WAV reader "          \
                    "(scripts/debian-packages lists it)"

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'"; // temporary folders of our own: no quote inside
}

// Gives the tests a data folder and two views through sox of a file: its decoded samples, and
// single header values as text.
class WavInteropTest : public DataFolderTest {
protected:
    void SetUp() override { fs::create_directories(folder.data()); }

    // The samples sox decodes, as 32-bit signed integers (full scale kept at the top bits).
    std::vector<std::int32_t> soxSamples(const fs::path& file)
    {
        const fs::path raw = folder.data() / "decoded.raw";
        const auto ran = commandOutput("sox " + quoted(file) + " -t raw -e signed-integer -b 32 -L " + quoted(raw));
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
        // function must return one.
        EXPECT_TRUE(ran.has_value()) << "sox could not decode " << file;
        const std::string bytes = readBytes(raw);
        std::vector<std::int32_t> out(bytes.size() / 4);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Low byte first, as -L asked. The cast through unsigned char matters: a byte 0xFF
            // held in a signed char would widen to 0xFFFFFFFF and set all the higher bits.
            std::uint32_t u = 0;
            for (int b = 0; b < 4; ++b)
                u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * i + b])) << (8 * b);
            out[i] = static_cast<std::int32_t>(u);
        }
        return out;
    }

    static std::string trimmedTextOf(const std::string& text)
    {
        const auto begin = text.find_first_not_of(" \n\r\t");
        const auto end = text.find_last_not_of(" \n\r\t");
        return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
    }
    // A failed soxi gives a text that equals no expected value, so the comparing line fails and
    // names the reason.
    std::string soxi(const std::string& option, const fs::path& file)
    {
        const auto out = commandOutput("soxi " + option + " " + quoted(file));
        return out ? trimmedTextOf(*out) : "(soxi failed)";
    }
};

TEST_F(WavInteropTest, SoxReadsOurRecordFilesOfEveryWidth)
{
    SKIP_WITHOUT_SOX();
    const int frames = 1000;
    for (const int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const fs::path file = folder.data() / ("rec" + std::to_string(bits) + ".wav");
        WavRecordWriter writer;
        writer.channels = 2;
        writer.sampleRate = 44100;
        writer.bitsPerSample = bits;
        writer.sensorModel = "ABC";
        writer.descriptor = sensorIdentity30;
        writer.calibrations = std::vector<TransducerLink>{{1.0, "", "m/s^2", nullptr}, {4.194e8, "", "Pa", nullptr}};
        writer.name = "Interop";
        writer.startTime = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
        writer.endTime = LocalDateTime{2024, 3, 5, 7, 8, 10, 0, 0};
        writer.createWav(file);
        // A ramp over the whole range of the width, both signs, so that an offset or sign error shows.
        const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1;
        // Frame f holds top * f / 999 on the left and its negative on the right: at 8 bits top is
        // 127, so the last frame is 127 and -127. The product is taken in 64 bits, since at 32
        // bits top times 999 leaves the range of an int.
        std::vector<std::int32_t> samples(2 * frames);
        for (int i = 0; i < 2 * frames; ++i)
            samples[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>((i % 2 == 0 ? 1 : -1) * (top * (i / 2) / (frames - 1)));
        writer.writeWavSamples(samples, 2 * frames);
        writer.finishWav();

        EXPECT_EQ(soxi("-r", file), "44100");
        EXPECT_EQ(soxi("-c", file), "2");
        EXPECT_EQ(soxi("-b", file), std::to_string(bits));
        EXPECT_EQ(soxi("-s", file), std::to_string(frames));
        EXPECT_EQ(soxi("-e", file), bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");

        const std::vector<std::int32_t> decoded = soxSamples(file);
        ASSERT_EQ(decoded.size(), samples.size());
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(file));
        std::vector<std::int32_t> ours(samples.size());
        ASSERT_EQ(reader.readRawFrames(ours, 0, frames), frames);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // sox's 32-bit output holds a narrower sample in its top bits: 127 at 8 bits becomes
            // 127 << 24 = 2130706432. The shift runs on the unsigned value because shifting a
            // negative int left was undefined before C++20.
            ASSERT_EQ(decoded[i], static_cast<std::int32_t>(static_cast<std::uint32_t>(samples[i]) << (32 - bits)))
                << "sample " << i;
            ASSERT_EQ(ours[i], samples[i]) << "sample " << i;
        }
    }
}

TEST_F(WavInteropTest, TwentyFourBitFilesOfSoxImport)
{
    SKIP_WITHOUT_SOX();
    const fs::path picked = folder.documents() / "sox24.wav";
    // Two sines, one for each channel, over 0.1 s: 48000 * 0.1 = 4800 frames, or 9600 samples.
    ASSERT_TRUE(commandOutput("sox -n -r 48000 -c 2 -b 24 " + quoted(picked) + " synth 0.1 sine 1000 sine 250"));
    // sox writes a 24-bit file as WAVE_FORMAT_EXTENSIBLE.
    ASSERT_EQ(static_cast<unsigned char>(readBytes(picked)[20]), 0xFE);

    RecordStore store;
    const RecordInfoPtr record = importWavFile(store, picked);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "sox24");
    EXPECT_EQ(record->dataFile, "sox24.wav");
    EXPECT_EQ(record->freq, 48000);
    EXPECT_EQ(record->chs, 2);
    EXPECT_EQ(record->format, SampleFormat::PCM24);
    // 4800 frames / 48000 Hz = 0.1 s, in microseconds.
    EXPECT_EQ(microsecondsBetween(record->start, record->stop), 100000);

    WavRecordReader reader;
    // The import has placed its own file under records; its samples are compared with what sox
    // decodes from the picked one.
    ASSERT_TRUE(reader.openWav(folder.data() / "records" / "sox24.wav"));
    ASSERT_EQ(reader.frameCount(), 4800);
    const std::vector<std::int32_t> decoded = soxSamples(picked);
    ASSERT_EQ(decoded.size(), 9600u);
    std::vector<std::int32_t> ours(9600);
    ASSERT_EQ(reader.readRawFrames(ours, 0, 4800), 4800);
    for (std::size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(ours[i]) << 8), decoded[i]) << i;
}

TEST_F(WavInteropTest, SoxFilesOfOtherWidthsReadAsSoxDecodesThem)
{
    SKIP_WITHOUT_SOX();
    for (const int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        const fs::path file = folder.data() / ("sox" + std::to_string(bits) + ".wav");
        // 8000 Hz * 0.05 s = 400 frames, and with one channel the sample count equals the frame
        // count checked below.
        ASSERT_TRUE(commandOutput("sox -n -r 8000 -c 1 -b " + std::to_string(bits) + " " + quoted(file) +
                                  " synth 0.05 sine 300 vol 0.9"));
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(file));
        const std::vector<std::int32_t> decoded = soxSamples(file);
        ASSERT_EQ(static_cast<std::int64_t>(decoded.size()), reader.frameCount());
        std::vector<std::int32_t> ours(decoded.size());
        ASSERT_EQ(reader.readRawFrames(ours, 0, reader.frameCount()), reader.frameCount());
        for (std::size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(ours[i]) << (32 - bits)), decoded[i]) << i;
    }
}

} // namespace
} // namespace sonvarex
