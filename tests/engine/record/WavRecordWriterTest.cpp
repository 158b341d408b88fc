/*
 * Checks a WAV writer from the outside: each test fills in the writer's fields, creates a file,
 * appends samples, finishes or updates it, and compares the bytes on disk with values worked out
 * by hand. Little-endian helpers build the expected bytes and read size fields back, and the plain
 * header without calibration chunks is 172 bytes, with the RIFF size at offset 4 and the data size
 * at 168. Other tests read the files back through the matching reader or through sox. The failure
 * tests lower the process's file size limit to force short writes, then restore it.
 */
#include "engine/record/WavRecordWriter.h"
#include "engine/record/WavRecordReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>

#include "model/Transducer.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fileBytes(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty result, so the size checks in the tests catch
    // it.
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The expected layout, written out field by field.
struct ByteBuilder {
    Bytes bytes;
    ByteBuilder& text(std::string_view t)
    {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    ByteBuilder& u32(std::uint32_t v)
    {
        // Lowest byte first, whatever the host's byte order: 96284 is 0x0001781C and becomes 1C 78
        // 01 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    ByteBuilder& u16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
};

std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    // Each byte is widened to unsigned 32 bits before its shift, because a plain byte would be
    // promoted to signed int and shifting it by 24 could reach the sign bit. The caller must make
    // sure that at + 3 lies inside the vector, since the index is not checked.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Returns the standard output of a shell command, or an empty string if the pipe cannot be opened.
// The exit status is dropped, so callers judge a command by its text or by the file it leaves.
std::string runCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 256> buffer{};
    // Reads at most 255 characters at a time; a longer line arrives in several pieces that are
    // joined again here.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        out += buffer.data();
    ::pclose(pipe);
    return out;
}

class WavRecordWriterTest : public testing::DataFolderTest {
protected:
    std::filesystem::path file(const std::string& name)
    {
        // The folder has to exist before the writer opens a file in it; repeating the call for a
        // folder that is already there does no harm.
        std::filesystem::create_directories(folder.data());
        return folder.data() / name;
    }
};

TEST_F(WavRecordWriterTest, StereoSixteenBitRecordWithBothChunksIsByteExact)
{
    WavRecordWriter writer;
    writer.name = "Record 5";
    writer.sensorName = "VX-100-1234";
    writer.sensorId = "Maker-VX-1234";
    // Start and end time differ by one second, so swapped time fields would show up in the byte
    // comparison.
    writer.startTime = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
    writer.channels = 2;
    writer.sampleRate = 48000;
    writer.bitsPerSample = 16;
    writer.sensorModel = "VX100";
    // 37 characters is deliberately not a multiple of four: the expected chunk carries three fill
    // spaces after it.
    writer.descriptor = std::string(37, 'd');
    TransducerLink first{1.0, "", "mV/g", nullptr};
    auto stored = std::make_shared<Transducer>();
    stored->sensitivity = 12.5;
    stored->input = "mV";
    stored->measure = "g";
    TransducerLink second{99.0, "x", "y", stored}; // the stored transducer's values are written
    writer.calibrations = std::vector<TransducerLink>{first, second};

    const auto path = file("exact.wav");
    ASSERT_TRUE(writer.createWav(path));
    // The two bytes of 0x0102 differ, so the first data bytes also reveal the byte order.
    const std::vector<std::int32_t> samples(48000, 0x0102);
    // The count is in samples over both channels, not in frames: 48000 samples of 2 bytes are
    // 96000 data bytes, or 24000 stereo frames.
    writer.writeWavSamples(samples, 48000);
    // Set after the header was first written, so the end time can only reach the file if finishWav
    // writes the metadata again.
    writer.endTime = LocalDateTime{2024, 3, 5, 7, 8, 10, 0, 0};
    ASSERT_TRUE(writer.finishWav());

    ByteBuilder expected;
    // The RIFF size leaves out its own first 8 bytes: 292 header bytes + 96000 data bytes - 8 =
    // 96284.
    expected.text("RIFF").u32(96284).text("WAVE");
    // A frame is 2 channels x 2 bytes = 4 bytes, and the byte rate is 48000 x 4 = 192000.
    expected.text("fmt ").u32(16).u16(1).u16(2).u32(48000).u32(192000).u16(4).u16(16);
    // The payload is 8 bytes of model, 37 of descriptor and 3 of fill, 48 in all.
    expected.text("CAL1").u32(48).text("VX100   ").text(std::string(37, 'd')).text("   ");
    // One 28-byte entry per channel: a 4-byte number and three 8-byte texts, so 2 x 28 = 56.
    expected.text("CALS").u32(56);
    expected.u32(1).text("1.000000").text("        ").text("mV/g    ");
    expected.u32(1).text("12.50000").text("mV      ").text("g       ");
    // 4 bytes for the number, 36 for the name, 24 each for sensor name and sensor id, and 16 for
    // each time make 120.
    expected.text("RMET").u32(120).u32(1);
    expected.text("Record 5").text(std::string(28, ' '));
    expected.text("VX-100-1234").text(std::string(13, ' '));
    expected.text("Maker-VX-1234").text(std::string(11, ' '));
    expected.text("20240305070809  ").text("20240305070810  ");
    expected.text("data").u32(96000);
    ASSERT_EQ(expected.bytes.size(), 292u);

    const Bytes written = fileBytes(path);
    ASSERT_EQ(written.size(), 292u + 96000u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 292), expected.bytes);
    EXPECT_EQ(writer.headerSize(), 292);
    EXPECT_EQ(written[292], 0x02);
    EXPECT_EQ(written[293], 0x01);
}

TEST_F(WavRecordWriterTest, ChunksAppearOnlyWhenComplete)
{
    struct Case {
        std::string descriptor;
        std::size_t links;
        // No samples are written, so this is also the size of the whole file.
        std::int64_t header;
    };
    // The base of 172 is 12 for RIFF and WAVE, 24 for the format chunk, 128 for RMET and 8 for the
    // data chunk's header. In the last case CAL1 adds 8 + 8 + 3 + 1 fill byte = 20.
    const std::vector<Case> cases{
        {"", 2, 172 + 64},                   // no descriptor: no CAL1, even with a model
        {std::string(48, 'x'), 0, 172 + 64}, // 48 characters need no fill
        {"abc", 1, 172 + 20},                // fewer links than channels: no CALS
    };
    for (const Case& c : cases) {
        WavRecordWriter writer;
        writer.channels = 2;
        writer.sensorModel = "MODEL";
        writer.descriptor = c.descriptor;
        // With no links the member stays as constructed, which must leave out CALS just as a list
        // that is too short does.
        if (c.links > 0)
            writer.calibrations = std::vector<TransducerLink>(c.links);
        // The name is reused for each case, and the last file is shorter than the one before it
        // (192 against 236 bytes), so creation has to discard the old content.
        const auto path = file("chunks.wav");
        writer.createWav(path);
        writer.finishWav();
        const Bytes bytes = fileBytes(path);
        ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), c.header) << c.descriptor;
        EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
        // Offset 36 is where the format chunk ends (12 + 24), so the id found here tells whether
        // CAL1 was written.
        const std::string ids(bytes.begin() + 36, bytes.begin() + 40);
        EXPECT_EQ(ids == "CAL1", !c.descriptor.empty()) << c.descriptor;
        if (c.descriptor.size() == 48) {
            // 8 bytes of model + 48 of descriptor.
            EXPECT_EQ(u32At(bytes, 40), 56u);
        }
    }
}

// Plain notation is cut, not rounded, to eight characters: 1234.5678 becomes 1234.567. Once the
// integer part needs nine digits, as 1e8 does, cutting would lose a power of ten, so an exponent
// is used. Very small values also take an exponent, and a sign or a longer exponent costs digits
// of the mantissa: -1.5e9 becomes -1.50e+9.
TEST(CalsSensitivityText, KeepsTheMostSignificantDigitsInEightCharacters)
{
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases{
        {1.0, "1.000000"},        {12.5, "12.50000"},       {1234.5678, "1234.567"},  {0.0, "0.000000"},
        {12345678.9, "12345678"}, {99999999.0, "99999999"}, {4.194304e8, "4.194e+8"}, {1e8, "1.000e+8"},
        {-2.5, "-2.50000"},       {1.234e-5, "1.234e-5"},   {-1.5e9, "-1.50e+9"},     {1e-12, "1.00e-12"},
    };
    for (const Case& c : cases) {
        const std::string text = calsSensitivityText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        ASSERT_EQ(text.size(), 8u);
        // Both forms read back within the precision that 8 characters allow.
        EXPECT_NEAR(std::strtod(text.c_str(), nullptr), c.value, std::abs(c.value) * 1e-3 + 1e-6) << c.value;
    }
}

TEST(FixedWidthText, CutsUtf8OnACharacterBoundaryAndFillsWithSpaces)
{
    EXPECT_EQ(fixedWidthText("abc", 6), "abc   ");
    EXPECT_EQ(fixedWidthText("abcdefgh", 4), "abcd");
    // "传感器" is three 3-byte characters: 8 bytes hold two of them.
    EXPECT_EQ(fixedWidthText("传感器", 8), std::string("传感") + "  ");
    // The second character takes two bytes and only one is left, so it is dropped whole and
    // replaced by a space.
    EXPECT_EQ(fixedWidthText("aé", 2), "a ");
}

TEST(RecordTimeText, FourteenDigitsOrDashes)
{
    // The 999 in the seventh field neither appears nor rounds the seconds up. Two spaces bring the
    // 14 digits to the field's 16 bytes, the same width as the dashes for a missing time.
    EXPECT_EQ(recordTimeText(LocalDateTime{2023, 11, 14, 22, 13, 20, 999, 0}), "20231114221320  ");
    EXPECT_EQ(recordTimeText(std::nullopt), "----------------");
}

TEST_F(WavRecordWriterTest, SamplesAreStoredAsWavToolsReadThem)
{
    struct Case {
        int bits;
        std::vector<std::int32_t> samples;
        Bytes bytes;
    };
    // Widths above 8 bits are stored as signed two's complement, lowest byte first, so -2 in 24
    // bits is FE FF FF. In 8 bits, -1 + 128 = 127 gives 7F. Each case fills an even number of
    // bytes, so no pad byte follows the data.
    const std::vector<Case> cases{
        {8, {-1, -128, 0, 127}, {0x7F, 0x00, 0x80, 0xFF}}, // unsigned with the offset 128
        {16, {-2, 0x1234}, {0xFE, 0xFF, 0x34, 0x12}},
        {24, {-2, 0x123456}, {0xFE, 0xFF, 0xFF, 0x56, 0x34, 0x12}},
        {32, {-2, 0x12345678}, {0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        WavRecordWriter writer;
        writer.channels = 1;
        writer.bitsPerSample = c.bits;
        const auto path = file("samples.wav");
        writer.createWav(path);
        writer.writeWavSamples(c.samples, static_cast<std::int64_t>(c.samples.size()));
        writer.finishWav();
        const Bytes bytes = fileBytes(path);
        EXPECT_EQ(Bytes(bytes.begin() + 172, bytes.end()), c.bytes) << c.bits << " bits";
        EXPECT_EQ(writer.bytesWritten, static_cast<std::int64_t>(c.bytes.size()));
    }
}

TEST_F(WavRecordWriterTest, SoxReadsEveryFormat)
{
    // The shell's own lookup returns a nonzero status when sox is absent, and the test is then
    // skipped instead of failing.
    if (std::system("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    for (const int bits : {8, 16, 24, 32}) {
        WavRecordWriter writer;
        writer.channels = 3;
        writer.sampleRate = 11025;
        writer.bitsPerSample = bits;
        writer.sensorModel = "M";
        writer.descriptor = "descriptor of a sensor";
        writer.calibrations = std::vector<TransducerLink>(3);
        const auto path = file("sox-" + std::to_string(bits) + ".wav");
        writer.createWav(path);
        std::vector<std::int32_t> samples;
        for (int i = 0; i < 1000; ++i)
            samples.insert(samples.end(), {-100, 0, 100});
        writer.writeWavSamples(samples, 3 * 1000);
        writer.finishWav();

        // The quotes keep a path with spaces together as one shell argument.
        const std::string quoted = "'" + path.string() + "'";
        std::string info;
        // Each option makes soxi print one value on its own line: rate, channels, bits and samples
        // per channel. Error output is merged in, so a complaint from soxi breaks the comparison
        // and appears in the failure message.
        for (const char* option : {"-r", "-c", "-b", "-s"})
            info += runCommand(std::string("soxi ") + option + " " + quoted + " 2>&1");
        EXPECT_EQ(info, "11025\n3\n" + std::to_string(bits) + "\n1000\n") << bits << " bits";

        // sox's own decoding of the first frame gives back the signed device values.
        const auto raw = path.string() + ".raw";
        runCommand("sox " + quoted + " -t raw -e signed-integer -b " + std::to_string(bits) + " -L '" + raw + "'");
        const Bytes decoded = fileBytes(raw);
        ASSERT_EQ(decoded.size(), std::size_t(3000 * bits / 8)) << bits << " bits";
        const std::size_t width = static_cast<std::size_t>(bits / 8);
        // Rebuilds a signed value from its highest byte down. In 8 bits, -100 arrives as 156,
        // which is at least 128, so 256 is subtracted. The 64-bit type is needed because the range
        // for 32 bits is 2^32.
        const auto sampleAt = [&](std::size_t index) {
            std::int64_t value = 0;
            for (std::size_t b = width; b-- > 0;)
                value = value * 256 + decoded[index * width + b];
            const std::int64_t range = std::int64_t{1} << bits;
            return value >= range / 2 ? value - range : value;
        };
        EXPECT_EQ(sampleAt(0), -100) << bits << " bits";
        EXPECT_EQ(sampleAt(1), 0) << bits << " bits";
        EXPECT_EQ(sampleAt(2), 100) << bits << " bits";
    }
}

TEST_F(WavRecordWriterTest, SizesOnDiskFollowEachUpdateWhileTheFileStaysOpen)
{
    WavRecordWriter writer;
    writer.channels = 2;
    const auto path = file("open.wav");
    writer.createWav(path);
    // 9600 samples at the default 2 bytes each give the 19200 expected below.
    const std::vector<std::int32_t> samples(9600, 1);
    writer.writeWavSamples(samples, 9600);
    EXPECT_EQ(u32At(fileBytes(path), 168), 0u); // not yet brought up to date
    writer.updateWavSizes();
    Bytes bytes = fileBytes(path);
    EXPECT_EQ(u32At(bytes, 168), 19200u);
    EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
    // Takes only the first 4800 values: the count decides how much is written, not the vector's
    // length. The data then totals 14400 x 2 = 28800 bytes.
    writer.writeWavSamples(samples, 4800);
    writer.updateWavSizes();
    bytes = fileBytes(path);
    EXPECT_EQ(u32At(bytes, 168), 28800u);
    EXPECT_EQ(bytes.size(), 172u + 28800u);
}

TEST_F(WavRecordWriterTest, AMovedWriterGoesOnWithTheSameOpenFileAndTheOldOneLetsItBe)
{
    const auto path = file("moved.wav");
    const std::vector<std::int32_t> samples(4800, 1);
    WavRecordWriter first;
    first.name = "moved";
    first.createWav(path);
    first.writeWavSamples(samples, 4800);

    // Besides the open file, the move must carry over the fields and the byte count, as the checks
    // on the third writer show.
    WavRecordWriter second(std::move(first));
    first.closeWav(); // the moved-from writer holds nothing to close
    EXPECT_TRUE(isBeingWritten(path));
    second.writeWavSamples(samples, 2400);

    WavRecordWriter third;
    third.createWav(file("other.wav"));
    // The target already has a file open, so the assignment must release that one before it takes
    // over the other.
    third = std::move(second); // lets go of other.wav, takes moved.wav
    EXPECT_FALSE(isBeingWritten(file("other.wav")));
    EXPECT_EQ(third.name, "moved");
    // 4800 samples from the first writer and 2400 from the second, 2 bytes each.
    EXPECT_EQ(third.bytesWritten, 2 * 7200);
    EXPECT_TRUE(third.finishWav());
    EXPECT_FALSE(isBeingWritten(path));
    EXPECT_EQ(fileBytes(path).size(), 172u + 2u * 7200u);
}

TEST_F(WavRecordWriterTest, AppendPastFourGibibytesIsRefusedAndWritesNothing)
{
    WavRecordWriter writer;
    writer.channels = 2;
    writer.bitsPerSample = 16;
    const auto path = file("big.wav");
    writer.createWav(path);
    // The RIFF size 164 + D must stay within 32 bits, in whole frames of 4 bytes.
    EXPECT_EQ(writer.maxDataBytes(), (std::int64_t{0xFFFFFFFF} - 164) / 4 * 4);
    // The counter is set by hand to avoid writing 4 GiB; the file itself still holds just its
    // header.
    writer.bytesWritten = writer.maxDataBytes() - 4; // as after a long recording
    const std::vector<std::int32_t> frame{1, 2, 3, 4};
    // Four samples need 8 bytes and 4 are left. One frame would fit, but the append is refused as
    // a whole instead of being cut short.
    EXPECT_THROW(writer.writeWavSamples(frame, 4), WavWriteError);
    EXPECT_EQ(writer.bytesWritten, writer.maxDataBytes() - 4);
    EXPECT_EQ(fileBytes(path).size(), 172u);
}

TEST_F(WavRecordWriterTest, FailedAppendRaisesAndKeepsTheFileWhole)
{
    WavRecordWriter writer;
    writer.channels = 1;
    const auto path = file("limited.wav");
    writer.createWav(path);
    const std::vector<std::int32_t> samples(1000, 7);
    writer.writeWavSamples(samples, 100);

    // A file size limit makes the next append fail part way, as a full disk would.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write call returns an error that the writer can turn into an exception.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Header, the 200 bytes already stored, and 500 of the 2000 bytes the next append wants. Only
    // the soft limit is lowered, so the process can raise it again afterwards.
    limited.rlim_cur = 172 + 200 + 500;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // A non-fatal check, so the limit and the signal handler are restored even if it fails; both
    // apply to the whole process and would disturb later tests.
    EXPECT_THROW(writer.writeWavSamples(samples, 1000), WavWriteError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(writer.bytesWritten, 200);
    // The part of the append that did reach the disk has been cut off again, so the file length
    // agrees with the writer's counter.
    EXPECT_EQ(fileBytes(path).size(), 172u + 200u);
    // The writer must still be usable after the failure: it can finish the file with the data from
    // before it.
    writer.finishWav();
    EXPECT_EQ(u32At(fileBytes(path), 168), 200u);
}

TEST_F(WavRecordWriterTest, OurReaderReadsBackWhatWasWritten)
{
    for (const int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        WavRecordWriter writer;
        writer.name = "Messung Gebläse 7 über Nacht, Halle Nord, Linie 3"; // longer than 36 bytes
        writer.sensorName = "a传感器甲乙丙丁戊己"; // 1 + 3 x 9 bytes: 24 bytes end inside the 8th character
        writer.sensorId = "Maker-VX-1234";
        writer.startTime = LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0};
        writer.endTime = LocalDateTime{2024, 3, 5, 7, 9, 10, 0, 0};
        writer.channels = 2;
        writer.sampleRate = 44100;
        writer.bitsPerSample = bits;
        writer.calibrations = std::vector<TransducerLink>{{4.194304e8, "", "g", nullptr}, {12.5, "mV", "g", nullptr}};
        const auto path = file("readback.wav");
        writer.createWav(path);
        // The highest value of each width, for example 127 for 8 bits. 32 bits is a separate case
        // because shifting 1 by 31 and subtracting 1 would overflow an int.
        const std::int32_t top = bits == 32 ? 0x7FFFFFFF : (1 << (bits - 1)) - 1;
        // The lowest value is written as -top - 1, since negating top + 1 would overflow at 32
        // bits.
        const std::vector<std::int32_t> samples{-1, top, -top - 1, 0, 5, -5};
        writer.writeWavSamples(samples, 6);
        writer.finishWav();

        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(path));
        EXPECT_EQ(reader.channels, 2);
        EXPECT_EQ(reader.sampleRate, 44100);
        EXPECT_EQ(reader.bitsPerSample, bits);
        EXPECT_EQ(reader.frameCount(), 3);
        std::vector<std::int32_t> back(6);
        // The reader counts in frames while the writer counts in samples: 3 frames of 2 channels
        // fill the 6 values.
        EXPECT_EQ(reader.readRawFrames(back, 0, 3), 3);
        EXPECT_EQ(back, samples);
        EXPECT_EQ(reader.name, "Messung Gebläse 7 über Nacht, Hall"); // 36 bytes, whole characters
        // 1 + 7 x 3 = 22 bytes are kept, and the two fill spaces up to 24 are removed on reading.
        EXPECT_EQ(reader.sensorName, "a传感器甲乙丙丁");
        EXPECT_EQ(reader.sensorId, "Maker-VX-1234");
        EXPECT_EQ(reader.startTime, writer.startTime);
        EXPECT_EQ(reader.endTime, writer.endTime);
        ASSERT_TRUE(reader.calibrations);
        ASSERT_EQ(reader.calibrations->size(), 2u);
        // 4.194e+8 keeps its order of magnitude (a cut "%f" would read 41943040).
        EXPECT_NEAR((*reader.calibrations)[0].sens, 4.194304e8, 0.001 * 4.194304e8);
        EXPECT_EQ((*reader.calibrations)[0].right, "g");
        EXPECT_DOUBLE_EQ((*reader.calibrations)[1].sens, 12.5);
        EXPECT_EQ((*reader.calibrations)[1].left, "mV");
    }
}

TEST_F(WavRecordWriterTest, AFileBroughtUpToDateReadsUpToTheLastUpdate)
{
    WavRecordWriter writer;
    writer.channels = 1;
    const auto path = file("growing.wav");
    writer.createWav(path);
    const std::vector<std::int32_t> samples(1000, 3);
    writer.writeWavSamples(samples, 1000);
    WavRecordReader unfinished;
    EXPECT_FALSE(unfinished.openWav(path)); // data size 0 until the first update
    writer.updateWavSizes();
    writer.writeWavSamples(samples, 500); // after the update: not yet described
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(path));
    // 1500 frames are on disk, but the reader goes by the size field, which still says 1000 x 2
    // bytes.
    EXPECT_EQ(reader.frameCount(), 1000);
    writer.finishWav();
}

TEST_F(WavRecordWriterTest, AnOddDataChunkIsPaddedSoThatTheChunksAfterItAreFound)
{
    struct Case {
        int bits;
        std::int64_t frames;
        std::size_t pad;
    };
    // 8 bits x 5 frames is 5 bytes and 24 bits x 3 frames is 9, both odd; 16 bits x 3 frames is 6
    // and needs no pad byte.
    for (const Case& c : {Case{8, 5, 1}, Case{24, 3, 1}, Case{16, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.frames) + " frames");
        WavRecordWriter writer;
        writer.channels = 1;
        writer.bitsPerSample = c.bits;
        const auto path = file("odd.wav");
        writer.createWav(path);
        const std::vector<std::int32_t> samples(static_cast<std::size_t>(c.frames), -3);
        writer.writeWavSamples(samples, c.frames);
        writer.finishWav();
        const std::size_t data = static_cast<std::size_t>(c.frames * c.bits / 8);
        Bytes bytes = fileBytes(path);
        ASSERT_EQ(bytes.size(), 172 + data + c.pad);
        // The pad byte counts towards the RIFF size but not towards the data chunk's own size,
        // checked next.
        EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(u32At(bytes, 168), data);
        if (c.pad != 0) {
            EXPECT_EQ(bytes.back(), 0u);
        }

        // A tool that appends a chunk after the data, as the RIFF rules have it; a reader that walks the chunks
        // must land on it.
        ByteBuilder list;
        list.text("LIST").u32(4).text("INFO");
        bytes.insert(bytes.end(), list.bytes.begin(), list.bytes.end());
        // The outer size has to grow by the 12 appended bytes, or the new chunk would lie beyond
        // the declared end of the RIFF data.
        const std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::vector<std::string> ids;
        // Starts after RIFF, size and WAVE, and goes on while a full 8-byte chunk header still
        // fits.
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            ids.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
            const std::uint32_t size = u32At(bytes, at + 4);
            // Chunks start at even offsets. With 5 data bytes, the data chunk at 164 leads to 164
            // + 8 + 5 + 1 = 178, where LIST begins.
            at += 8 + size + (size & 1u);
        }
        EXPECT_THAT(ids, ::testing::ElementsAre("fmt ", "RMET", "data", "LIST"));
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(path));
        std::vector<std::int32_t> back(static_cast<std::size_t>(c.frames));
        EXPECT_EQ(reader.readRawFrames(back, 0, c.frames), c.frames);
        EXPECT_EQ(back, samples);
    }
}

TEST_F(WavRecordWriterTest, ACreationThatCannotWriteItsHeaderLeavesNoFile)
{
    WavRecordWriter writer;
    const auto path = file("full.wav");
    // Room for less than the header, as on a full disk.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Below the 172 bytes of the smallest header, so creation fails after the file has been
    // opened; the writer then has to remove it.
    limited.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(writer.createWav(path), WavWriteError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WavRecordWriterTest, FileErrorsRaise)
{
    WavRecordWriter writer;
    // The writer does not create missing parent folders; it raises instead.
    EXPECT_THROW(writer.createWav(folder.data() / "no-such-folder" / "x.wav"), WavWriteError);
    WavRecordWriter closed;
    // This writer never created a file and has just a path that leads nowhere, so finishing must
    // raise and not pass quietly.
    closed.path = folder.data() / "missing.wav";
    EXPECT_THROW(closed.finishWav(), WavWriteError);
}

} // namespace
} // namespace sonvarex
