/*
 * Checks WavRecordReader on WAV bytes that are built in memory, written to a temporary folder and
 * opened from there, and on a few installed files where the system has them. openWav either fills
 * the reader's public fields or returns false and leaves the cause in refusal(); the sample reads
 * then work on the open file. The tests cover files to be refused and why, foreign or odd files
 * that must still open, and the numbers the reads give, raw or scaled. Expected offsets and frame
 * counts follow from the chunk sizes the helpers build, so a change to a helper moves them.
 */
#include "engine/record/WavRecordReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <vector>

#include "WavBytes.h"
#include "engine/device/SampleRateGain.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using namespace sonvarex::testing;
namespace fs = std::filesystem;

class WavRecordReaderTest : public DataFolderTest {
protected:
    // Creates the data folder if needed and returns the path, so a call can stand inside openWav.
    // Files with the default name replace one another; a test that needs two at a time must name
    // one of them.
    fs::path write(const std::string& bytes, const std::string& fileName = "r.wav")
    {
        fs::create_directories(folder.data());
        const fs::path path = folder.data() / fileName;
        writeBytes(path, bytes);
        return path;
    }
};

// A stereo 16-bit record at 48000 Hz with all three own chunks and the given frames.
std::string fullRecord(const std::vector<std::int32_t>& samples)
{
    // Chunk payloads before the data are 16, 40, 56 and 120 bytes, so the samples begin at byte
    // 284. The identity's 30 characters are padded to 32 after the 8 of the model, which gives
    // CAL1 its 40.
    return wavFile(
        {{"fmt ", fmtPayload(2, 48000, 16)},
         {"CAL1", cal1Payload("ABC", sensorIdentity30)},
         {"CALS", calsPayload({{"12.50000", "", "m/s^2"}, {"4.194e+8", "mV", "g"}})},
         {"RMET", rmetPayload("Run 1", "ABC-123456", "Vudorarov-ABC-123456", "20240305070809", "20240305071009")},
         {"data", sampleBytes(samples, 16)}});
}

TEST_F(WavRecordReaderTest, ReadsTheHeaderAndEveryOwnChunkOfARecord)
{
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(write(fullRecord({1, -1, 2, -2, 3, -3}))));
    EXPECT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.channels, 2);
    EXPECT_EQ(reader.sampleRate, 48000);
    EXPECT_EQ(reader.bitsPerSample, 16);
    EXPECT_EQ(reader.blockAlign, 4);
    EXPECT_EQ(reader.dataSize, 12);
    EXPECT_EQ(reader.frameCount(), 3);
    // The 12 bytes of RIFF, size and WAVE, then each chunk's 8-byte header and payload, up to the
    // first sample: 284. A chunk added to fullRecord or resized moves this.
    EXPECT_EQ(reader.dataOffset, 12 + 24 + 8 + 40 + 8 + 56 + 8 + 120 + 8);
    EXPECT_EQ(reader.sensorModel, "ABC");
    // The blanks that pad CAL1 to a multiple of 4 are not part of the descriptor read back.
    EXPECT_EQ(reader.descriptor, sensorIdentity30);
    ASSERT_TRUE(reader.identity.has_value());
    EXPECT_EQ(reader.identity->serial, "123456");
    // The counts come out of the CAL1 identity, while calibrations come from CALS; the 12.5 there
    // does not touch the value 1.0 here.
    ASSERT_EQ(reader.inputSensitivities.size(), 2u);
    EXPECT_EQ(reader.inputSensitivities[0].count, 12345);
    EXPECT_EQ(reader.inputSensitivities[1].count, 23456);
    EXPECT_EQ(reader.inputSensitivities[0].value, 1.0);
    EXPECT_EQ(reader.inputSensitivities[0].unit, "m/s^2");
    ASSERT_TRUE(reader.calibrations.has_value());
    ASSERT_EQ(reader.calibrations->size(), 2u);
    EXPECT_EQ((*reader.calibrations)[0].sens, 12.5);
    EXPECT_EQ((*reader.calibrations)[0].left, "");
    EXPECT_EQ((*reader.calibrations)[0].right, "m/s^2");
    // The exponent form keeps the factor a plain 8-character text would lose.
    EXPECT_EQ((*reader.calibrations)[1].sens, 4.194e8);
    EXPECT_EQ((*reader.calibrations)[1].left, "mV");
    EXPECT_EQ(reader.name, "Run 1");
    EXPECT_EQ(reader.sensorName, "ABC-123456");
    EXPECT_EQ(reader.sensorId, "Vudorarov-ABC-123456");
    ASSERT_TRUE(reader.startTime.has_value());
    EXPECT_EQ(*reader.startTime, (LocalDateTime{2024, 3, 5, 7, 8, 9, 0, 0}));
    ASSERT_TRUE(reader.endTime.has_value());
    EXPECT_EQ(reader.endTime->minute, 10);

    std::vector<std::int32_t> raw(6);
    EXPECT_EQ(reader.readRawFrames(raw, 0, 3), 3);
    EXPECT_EQ(raw, (std::vector<std::int32_t>{1, -1, 2, -2, 3, -3}));
    reader.closeWav();
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.readRawFrames(raw, 0, 3), 0);
}

// One refused file: value is the number behind the refusal, such as the 12 of a 12-bit file, and
// stays 0 where the problem has no number to report.
struct FileCase {
    const char* what;
    std::string bytes;
    WavProblem problem; // why the reader refuses it
    std::int64_t value = 0;
};

std::string pcm16(int frames = 4)
{
    return sampleBytes(std::vector<std::int32_t>(static_cast<std::size_t>(frames), 7), 16);
}

// The smallest whole file: format, then data. With a 16-byte format and the default 8 bytes of
// data it is 52 long, 12 + 24 + 16.
std::string plainWav(const std::string& fmt, const std::string& data = pcm16())
{
    return wavFile({{"fmt ", fmt}, {"data", data}});
}

// Entries spoil one thing in a file, or two to fix which is told first: 0 bits with block align 0
// is reported as the width, 4-bit ADPCM as the encoding, and a float file cut after its format as
// float, not as truncated. The order of the reader's checks is thus part of what the table holds.
std::vector<FileCase> damagedFiles()
{
    // 52 bytes long with a RIFF size of 44, which counts from WAVE on. The cuts below keep that
    // size field, so it promises bytes that are gone.
    const std::string good = plainWav(fmtPayload(1, 48000, 16));
    std::string notRiff = good;
    notRiff[0] = 'X';
    std::string notWave = good;
    notWave[8] = 'X';
    // Byte 12 opens the first chunk id. Once damaged, the format is an unknown chunk to walk over,
    // so the data chunk arrives with no format known.
    std::string badIdBytes = good;
    badIdBytes[12] = '\xC3';
    badIdBytes[13] = '\x28'; // not UTF-8: not an exception, just not a record
    std::string truncatedData = good;
    truncatedData.resize(truncatedData.size() - 1);
    return {
        {"44 bytes", std::string(44, '\0'), WavProblem::notRiffWave},
        {"exactly 44 bytes of header", good.substr(0, 44), WavProblem::truncated},
        {"empty file", "", WavProblem::notRiffWave},
        {"not RIFF", notRiff, WavProblem::notRiffWave},
        {"not WAVE", notWave, WavProblem::notRiffWave},
        {"chunk id bytes that are not UTF-8", badIdBytes, WavProblem::noFormat},
        {"RIFF size past the end", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", pcm16()}}, 100000),
         WavProblem::truncated},
        {"fmt shorter than 16", plainWav(fmtPayload(1, 48000, 16).substr(0, 14)), WavProblem::damagedChunk},
        {"float format tag 3", plainWav(fmtPayload(1, 48000, 32, -1, 3)), WavProblem::floatSamples},
        {"format tag 0", plainWav(fmtPayload(1, 48000, 16, -1, 0)), WavProblem::otherEncoding, 0},
        {"no channels", plainWav(fmtPayload(0, 48000, 16, 2)), WavProblem::channelCount, 0},
        {"rate 0", plainWav(fmtPayload(1, 0, 16)), WavProblem::sampleRate, 0},
        {"rate beyond an int", plainWav(fmtPayload(1, 0x80000000u, 16)), WavProblem::sampleRate, 0x80000000},
        {"12 bits", plainWav(fmtPayload(1, 48000, 12, 2)), WavProblem::sampleWidth, 12},
        {"0 bits and block align 0", plainWav(fmtPayload(1, 48000, 0, 0)), WavProblem::sampleWidth, 0},
        {"64 bits", plainWav(fmtPayload(1, 48000, 64)), WavProblem::sampleWidth, 64},
        {"block align 0", plainWav(fmtPayload(2, 48000, 16, 0)), WavProblem::blockAlign, 0},
        {"block align not a frame", plainWav(fmtPayload(2, 48000, 16, 2)), WavProblem::blockAlign, 2},
        {"extensible with a float sub-format", plainWav(extensibleFmtPayload(1, 48000, 32, false)),
         WavProblem::floatSamples},
        {"extensible of 18 bytes", plainWav(fmtPayload(1, 48000, 24, -1, 0xFFFE) + le16(0)), WavProblem::damagedChunk},
        {"two format chunks",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"fmt ", fmtPayload(1, 8000, 16)}, {"data", pcm16()}}),
         WavProblem::damagedChunk},
        {"data before the format", wavFile({{"data", pcm16()}, {"fmt ", fmtPayload(1, 48000, 16)}}),
         WavProblem::noFormat},
        {"data chunk of size 0", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", ""}, {"LIST", "abcd"}}),
         WavProblem::emptyData},
        {"16-bit data chunk of 1 byte", plainWav(fmtPayload(1, 48000, 16), "x"), WavProblem::emptyData},
        {"stereo 24-bit data chunk of 5 bytes", plainWav(fmtPayload(2, 48000, 24), "abcde"), WavProblem::emptyData},
        // Cut short of its RIFF size before any data chunk: the cut is the cause, not a chunk it lost.
        {"cut inside the first chunk header", good.substr(0, 13), WavProblem::truncated},
        {"cut inside the format", good.substr(0, 30), WavProblem::truncated},
        {"cut after the format", good.substr(0, 36), WavProblem::truncated},
        {"cut inside a chunk after the format",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"LIST", "abcdefgh"}, {"data", pcm16()}}).substr(0, 48),
         WavProblem::truncated},
        {"cut float file after its format", plainWav(fmtPayload(1, 48000, 32, -1, 3)).substr(0, 36),
         WavProblem::floatSamples},
        {"cut inside the data", truncatedData, WavProblem::truncated},
        {"data size field past the end", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"data", pcm16(), 0xFFFFFFF0u}}),
         WavProblem::dataPastEnd},
        {"no data chunk", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"LIST", "abcd"}, {"JUNK", "abcdefgh"}}),
         WavProblem::noData},
        {"a chunk that runs past the end",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"LIST", "abcd", 0xFFFFFFFFu}, {"data", pcm16()}}),
         WavProblem::noData},
        {"CAL1 without room for the next header",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                  {"CAL1", cal1Payload("ABC", sensorIdentity30), 5000},
                  {"data", pcm16()}}),
         WavProblem::noData},
        {"CALS without room",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                  {"CALS", calsPayload({{"1.000000", "", "V"}}), 1000},
                  {"data", pcm16()}}),
         WavProblem::noData},
        {"RMET of version 2",
         wavFile(
             {{"fmt ", fmtPayload(1, 48000, 16)}, {"RMET", rmetPayload("a", "", "", "", "", 2)}, {"data", pcm16()}}),
         WavProblem::damagedChunk},
        {"RMET of 124 bytes",
         wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                  {"RMET", rmetPayload("a", "", "", "", "") + "    "},
                  {"data", pcm16()}}),
         WavProblem::damagedChunk},
        {"RMET of 4 bytes", wavFile({{"fmt ", fmtPayload(1, 48000, 16)}, {"RMET", le32(1)}, {"data", pcm16()}}),
         WavProblem::damagedChunk},
        {"own chunk before the format",
         wavFile(
             {{"CAL1", cal1Payload("ABC", sensorIdentity30)}, {"fmt ", fmtPayload(2, 48000, 16)}, {"data", pcm16()}}),
         WavProblem::noFormat},
        // An odd-sized chunk whose writer left out the pad byte: the walk lands on its last byte.
        {"odd chunk without its pad byte",
         [] {
             // The RIFF size is the true one, so nothing counts as cut. Skipping a pad byte that
             // is not there swallows the d of data: the next id reads as "ata" and the byte 8, and
             // its size as 00 00 00 07, low byte first, or 0x07000000. That runs past the end, and
             // no data chunk is found.
             std::string bytes = "WAVE" + std::string("fmt ") + le32(16) + fmtPayload(1, 48000, 16) + "LIST" + le32(3) +
                                 "abc" + "data" + le32(8) + pcm16();
             return "RIFF" + le32(static_cast<std::uint32_t>(bytes.size())) + bytes;
         }(),
         WavProblem::noData},
        {"RIFX", "RIFX" + good.substr(4), WavProblem::bigEndian},
        {"A-law", plainWav(fmtPayload(1, 8000, 8, -1, 6)), WavProblem::aLaw},
        {"u-law", plainWav(fmtPayload(1, 8000, 8, -1, 7)), WavProblem::muLaw},
        {"ADPCM", plainWav(fmtPayload(1, 8000, 4, -1, 2)), WavProblem::otherEncoding, 2},
        {"rate 2147483647", plainWav(fmtPayload(1, 2147483647u, 16)), WavProblem::sampleRate, 2147483647},
        {"rate one above the limit", plainWav(fmtPayload(1, maxRecordSampleRate + 1, 16)), WavProblem::sampleRate,
         maxRecordSampleRate + 1},
        {"a channel more than the analysis holds",
         plainWav(fmtPayload(maxRecordChannels + 1, 8000, 8), std::string(maxRecordChannels + 1, '\x80')),
         WavProblem::channelCount, maxRecordChannels + 1},
    };
}

TEST_F(WavRecordReaderTest, DamagedFilesAreNotRecordsAndLeaveTheReaderEmpty)
{
    for (const FileCase& c : damagedFiles()) {
        SCOPED_TRACE(c.what);
        WavRecordReader reader;
        // A reader that held a record before must not keep any of it.
        ASSERT_TRUE(reader.openWav(write(fullRecord({1, 2}), "good.wav")));
        // The damaged bytes go to r.wav, so the good file the reader held is not overwritten under
        // it.
        EXPECT_FALSE(reader.openWav(write(c.bytes)));
        EXPECT_EQ(reader.refusal().problem, c.problem);
        EXPECT_EQ(reader.refusal().value, c.value);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.channels, 0);
        EXPECT_EQ(reader.dataSize, 0);
        EXPECT_EQ(reader.blockAlign, 0);
        EXPECT_TRUE(reader.name.empty());
        EXPECT_FALSE(reader.calibrations.has_value());
        EXPECT_FALSE(reader.identity.has_value());
        EXPECT_TRUE(reader.inputSensitivities.empty());
        EXPECT_EQ(reader.frameCount(), 0);
        // Room for 16 values here and 4 below, so the 0 frames come from the refused file and not
        // from a lack of space.
        std::vector<std::int32_t> raw(16);
        EXPECT_EQ(reader.readRawFrames(raw, 0, 4), 0);
        std::vector<double> values(4);
        EXPECT_EQ(reader.readChannelBlock(0, values, 0, 4, {}), 0);
    }
}

// A record cut anywhere after its RIFF header, inside a chunk header, a chunk of ours or the data: the cause is
// the cut. Only a data size that alone overruns a file of its RIFF size says the data runs past the end.
TEST_F(WavRecordReaderTest, ACutRecordIsToldTruncatedWhereverItEnds)
{
    const std::string whole = fullRecord({1, -1, 2, -2, 3, -3, 4, -4});
    const std::size_t dataStart = whole.size() - 16;
    struct Cut {
        const char* where;
        std::size_t length;
    };
    // The record is 300 bytes, with payloads from 20 (format), 44 (CAL1), 92 (CALS), 156 (RMET)
    // and 284 (data). So 60 cuts CAL1 after 16 of its 40 bytes, 300 - 16 - 8 - 128 - 8 - 30 = 110
    // cuts CALS after 18 of 56, and 284 - 8 - 60 = 216 leaves half of RMET.
    const Cut cuts[] = {{"after WAVE", 12},
                        {"inside the format's header", 16},
                        {"inside the format", 30},
                        {"after the format", 44},
                        {"inside CAL1", 60},
                        {"inside CALS", whole.size() - 16 - 8 - 128 - 8 - 30},
                        {"inside RMET", dataStart - 8 - 60},
                        {"inside the data's header", dataStart - 4},
                        {"after the data's header", dataStart},
                        {"inside the first frame", dataStart + 3},
                        {"after three frames", dataStart + 12},
                        {"one byte short", whole.size() - 1}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.where);
        // Some lengths are worked out by unsigned subtraction, and substr clips one that is too
        // long to the whole file. Such a case would test an uncut record; this stops it with a
        // clear message.
        ASSERT_LT(cut.length, whole.size());
        WavRecordReader reader;
        EXPECT_FALSE(reader.openWav(write(whole.substr(0, cut.length))));
        EXPECT_EQ(reader.refusal().problem, WavProblem::truncated);
    }
    // Then every length from 12, the first that holds both RIFF and WAVE, to 299. A shorter file
    // lacks the marks that make it a WAV.
    for (std::size_t length = 12; length < whole.size(); ++length) {
        WavRecordReader reader;
        EXPECT_FALSE(reader.openWav(write(whole.substr(0, length))));
        EXPECT_EQ(reader.refusal().problem, WavProblem::truncated) << length << " bytes";
    }

    // The RIFF size agrees with the file: nothing was cut, the data chunk's own size is wrong.
    std::string overrun = whole;
    // The size field fills the last 4 bytes before the samples. It now says 20 where 16 follow, so
    // the data would end at 304 in a file of 300, while the RIFF size of 292 still matches.
    overrun.replace(dataStart - 4, 4, le32(20));
    WavRecordReader reader;
    EXPECT_FALSE(reader.openWav(write(overrun)));
    EXPECT_EQ(reader.refusal().problem, WavProblem::dataPastEnd);
}

TEST_F(WavRecordReaderTest, MissingFileIsNotARecord)
{
    WavRecordReader reader;
    EXPECT_FALSE(reader.openWav(folder.data() / "none.wav"));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.refusal().problem, WavProblem::missing);
    EXPECT_EQ(wavRefusalText(AppLocalizations::english(), reader.refusal()), "the file is missing");
    EXPECT_EQ(wavRefusalText(AppLocalizations::chinese(), reader.refusal()), "文件不存在");
}

struct ForeignCase {
    const char* what;
    std::string bytes;
    int channels;
    int bits;
    std::int64_t frames;
};

// Oddities a walk over the chunks must bear. With a stray byte the 9 bytes of data still hold 4
// whole 2-byte frames; four 24-bit stereo samples are 12 bytes, or 2 frames of 6. The chunk named
// bad! claims 0xFFFFFFFF bytes but comes after the data, where such a size does not stop the file
// from opening, unlike the LIST of that size before the data in damagedFiles.
std::vector<ForeignCase> foreignFiles()
{
    const std::string fmt = fmtPayload(1, 44100, 16);
    return {
        {"fmt of 18 bytes with an empty extension", plainWav(fmtPayload(1, 44100, 16) + le16(0)), 1, 16, 4},
        {"extensible PCM 24-bit", plainWav(extensibleFmtPayload(2, 44100, 24), sampleBytes({1, 2, 3, 4}, 24)), 2, 24,
         2},
        {"LIST of even size", wavFile({{"fmt ", fmt}, {"LIST", "INFOabcd"}, {"data", pcm16()}}), 1, 16, 4},
        {"LIST of odd size with its pad byte", wavFile({{"fmt ", fmt}, {"LIST", "INFOabc"}, {"data", pcm16()}}), 1, 16,
         4},
        {"JUNK before the format", wavFile({{"JUNK", std::string(28, '\0')}, {"fmt ", fmt}, {"data", pcm16()}}), 1, 16,
         4},
        {"odd data size (a stray byte)", plainWav(fmt, pcm16() + "x"), 1, 16, 4},
        {"chunks after the data",
         wavFile({{"fmt ", fmt}, {"data", pcm16()}, {"LIST", "whatever"}, {"bad!", "", 0xFFFFFFFFu}}), 1, 16, 4},
        {"8-bit", plainWav(fmtPayload(1, 8000, 8), sampleBytes({0, 1, -1}, 8)), 1, 8, 3},
        {"32-bit", plainWav(fmtPayload(1, 8000, 32), sampleBytes({1, 2}, 32)), 1, 32, 2},
        {"the highest rate", plainWav(fmtPayload(1, maxRecordSampleRate, 16)), 1, 16, 4},
        {"the lowest rate", plainWav(fmtPayload(1, minRecordSampleRate, 16)), 1, 16, 4},
        {"as many channels as the analysis holds",
         plainWav(fmtPayload(maxRecordChannels, 8000, 8), std::string(maxRecordChannels, '\x80')), maxRecordChannels, 8,
         1},
    };
}

TEST_F(WavRecordReaderTest, ForeignPcmFilesRead)
{
    for (const ForeignCase& c : foreignFiles()) {
        SCOPED_TRACE(c.what);
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(write(c.bytes)));
        EXPECT_EQ(reader.channels, c.channels);
        EXPECT_EQ(reader.bitsPerSample, c.bits);
        EXPECT_EQ(reader.frameCount(), c.frames);
        EXPECT_TRUE(reader.name.empty());
        EXPECT_FALSE(reader.startTime.has_value());
        EXPECT_FALSE(reader.calibrations.has_value());
        EXPECT_TRUE(reader.inputSensitivities.empty());
    }
}

// Files another tool wrote to test its own reader, where this system has them.
TEST_F(WavRecordReaderTest, FilesOfAnotherToolAreRefusedWithTheirReason)
{
    const fs::path data = "/usr/lib/python3/dist-packages/scipy/io/tests/data";
    struct Case {
        const char* file;
        WavProblem problem;
        std::int64_t value = 0;
    };
    const std::vector<Case> cases = {
        {"test-44100Hz-2ch-32bit-float-le.wav", WavProblem::floatSamples},
        {"test-48000Hz-2ch-64bit-float-le-wavex.wav", WavProblem::floatSamples},
        {"test-44100Hz-2ch-32bit-float-be.wav", WavProblem::bigEndian},
        {"test-8000Hz-be-3ch-5S-24bit.wav", WavProblem::bigEndian},
        {"test-8000Hz-le-1ch-1byte-ulaw.wav", WavProblem::muLaw},
        {"test-8000Hz-le-4ch-9S-12bit.wav", WavProblem::sampleWidth, 12},
        {"test-8000Hz-le-1ch-10S-20bit-extra.wav", WavProblem::sampleWidth, 20},
        {"test-8000Hz-le-3ch-5S-36bit.wav", WavProblem::sampleWidth, 36},
        {"test-8000Hz-le-3ch-5S-24bit-inconsistent.wav", WavProblem::blockAlign, 4},
        {"test-44100Hz-le-1ch-4bytes-early-eof.wav", WavProblem::truncated},
        {"test-44100Hz-le-1ch-4bytes-early-eof-no-data.wav", WavProblem::truncated},
        {"test-44100Hz-le-1ch-4bytes-incomplete-chunk.wav", WavProblem::truncated},
    };
    int found = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!fs::exists(data / c.file))
            continue;
        ++found;
        WavRecordReader reader;
        EXPECT_FALSE(reader.openWav(data / c.file));
        EXPECT_EQ(reader.refusal().problem, c.problem);
        EXPECT_EQ(reader.refusal().value, c.value);
    }
    WavRecordReader reader;
    // One file of the same set must open: without it a reader that refuses everything would still
    // satisfy the table.
    if (fs::exists(data / "test-8000Hz-le-2ch-1byteu.wav")) {
        EXPECT_TRUE(reader.openWav(data / "test-8000Hz-le-2ch-1byteu.wav"));
    }
    if (found == 0)
        GTEST_SKIP() << "the files are not installed (python3-scipy); the crafted files cover the same reasons";
}

// A CAL1 or CALS whose content does not fit leaves its fields unset while the file still opens; an
// RMET of a wrong size or version instead refuses the file, as damagedFiles shows. CALS counts as
// a whole: it needs 28 bytes for each channel and a finite number in each, so one bad text of two
// drops both.
TEST_F(WavRecordReaderTest, OwnChunksThatDoNotFitArePassedOver)
{
    const std::string fmt = fmtPayload(2, 48000, 16);
    struct Case {
        const char* what;
        std::vector<WavChunk> chunks;
        bool calibrations;
        std::size_t sensitivities;
        std::string model;
    };
    // The last two entries guard against adding up: a second CAL1 must give 2 sensitivities and
    // not 4, and a second CALS, if appended, would make 4 entries for 2 channels.
    const std::vector<Case> cases = {
        {"CAL1 shorter than its model field", {{"CAL1", "ABC"}}, false, 0, ""},
        {"CAL1 of a model alone", {{"CAL1", field("XYZ", 8)}}, false, 0, "XYZ"},
        {"CAL1 that is no identity", {{"CAL1", cal1Payload("ABC", "not an identity")}}, false, 0, "ABC"},
        {"CAL1 of a kind-0 identity in 25 characters",
         {{"CAL1", cal1Payload("", "123456    0 000012 000034")}},
         false,
         2,
         ""},
        {"CALS with a size that is no multiple of 28",
         {{"CALS", calsPayload({{"1.000000", "", "V"}}) + "ab"}},
         false,
         0,
         ""},
        {"CALS for one channel of two", {{"CALS", calsPayload({{"1.000000", "", "V"}})}}, false, 0, ""},
        {"CALS whose second text is no number",
         {{"CALS", calsPayload({{"1.000000", "", "V"}, {"abc", "", "V"}})}},
         false,
         0,
         ""},
        {"CALS that is not finite", {{"CALS", calsPayload({{"1.000000", "", "V"}, {"inf", "", "V"}})}}, false, 0, ""},
        {"CALS of two good entries", {{"CALS", calsPayload({{"1.000000", "", "V"}, {"2", "", "V"}})}}, true, 0, ""},
        // Found by fuzzing: a second chunk of an id appended to the first one's list.
        {"CAL1 twice: the last one holds",
         {{"CAL1", cal1Payload("ABC", sensorIdentity30)}, {"CAL1", cal1Payload("XYZ", sensorIdentity30)}},
         false,
         2,
         "XYZ"},
        {"CALS twice: the last one holds",
         {{"CALS", calsPayload({{"1.000000", "", "V"}, {"2", "", "V"}})},
          {"CALS", calsPayload({{"3", "", "V"}, {"4", "", "V"}})}},
         true,
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Own chunks go between format and data; ahead of the format they would get the file
        // refused.
        std::vector<WavChunk> chunks = {{"fmt ", fmt}};
        chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
        chunks.push_back({"data", pcm16()});
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(write(wavFile(chunks))));
        EXPECT_EQ(reader.calibrations.has_value(), c.calibrations);
        EXPECT_EQ(reader.inputSensitivities.size(), c.sensitivities);
        EXPECT_EQ(reader.sensorModel, c.model);
        // The 8 bytes of pcm16 are 2 frames here, stereo at 2 bytes a sample. A chunk passed over
        // must not shift where the data is found.
        EXPECT_EQ(reader.frameCount(), 2);
    }
}

TEST_F(WavRecordReaderTest, TextsThatAreNotUtf8AreReplacedNotThrown)
{
    // Neither byte can occur in UTF-8; each turns into one U+FFFD of its own, the bytes EF BF BD,
    // so the name ends in two of them.
    const std::string bad = "Run\xFF\xFE";
    const std::string bytes = wavFile({{"fmt ", fmtPayload(1, 48000, 16)},
                                       {"CAL1", cal1Payload("\xC3", "\x80\x80")},
                                       {"CALS", calsPayload({{"1.0\xFF", "", "V"}})},
                                       {"RMET", rmetPayload(bad, "S\xE4", "id", "20240305070809", "2024030507\xFF")},
                                       {"data", pcm16()}});
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(write(bytes)));
    EXPECT_EQ(reader.name, "Run\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(reader.sensorName, "S\xEF\xBF\xBD");
    EXPECT_EQ(reader.sensorId, "id");
    EXPECT_TRUE(reader.startTime.has_value());
    EXPECT_FALSE(reader.endTime.has_value());
    EXPECT_FALSE(reader.calibrations.has_value());
    EXPECT_FALSE(reader.identity.has_value());
}

struct SampleCase {
    const char* what;
    int bits;
    std::string bytes;
    std::vector<std::int32_t> expected;
};

TEST_F(WavRecordReaderTest, DecodesEveryWidthAsTheWavStandardStoresIt)
{
    // In the 8-bit row 0x00 is 0 - 128 = -128 and 0x7F is 127 - 128 = -1. In the 24-bit row FE FF
    // FF is 0xFFFFFE, which must be extended by its sign to -2, or it would read as 16777214. The
    // lengths given to std::string are needed, since a zero byte would otherwise end the literal.
    const std::vector<SampleCase> cases = {
        {"8-bit unsigned with offset 128", 8, std::string("\x00\x80\xFF\x7F", 4), {-128, 0, 127, -1}},
        {"16-bit", 16, std::string("\xFF\xFF\x00\x80\xFF\x7F\x01\x00", 8), {-1, -32768, 32767, 1}},
        {"24-bit", 24, std::string("\xFE\xFF\xFF\x00\x00\x80\xFF\xFF\x7F\x01\x00\x00", 12), {-2, -8388608, 8388607, 1}},
        {"32-bit",
         32,
         std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x80\xFF\xFF\xFF\x7F\x02\x00\x00\x00", 16),
         {-1, INT32_MIN, INT32_MAX, 2}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(write(plainWav(fmtPayload(1, 48000, c.bits), c.bytes))));
        std::vector<std::int32_t> raw(4);
        ASSERT_EQ(reader.readRawFrames(raw, 0, 4), 4);
        EXPECT_EQ(raw, c.expected);
        // Without calibrations the channel values are the raw integers.
        std::vector<double> values(4);
        ASSERT_EQ(reader.readChannelBlock(0, values, 0, 4, {}), 4);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], static_cast<double>(c.expected[i]));
    }
}

TEST_F(WavRecordReaderTest, FrameReadsStopAtTheEndOfTheDataChunk)
{
    // Each sample is its own index, so frame n holds 2n and 2n + 1 and a read shows by its values
    // where it began.
    std::vector<std::int32_t> samples(2000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(i);
    // A chunk after the data: its bytes are not frames.
    const std::string bytes = wavFile(
        {{"fmt ", fmtPayload(2, 48000, 16)}, {"data", sampleBytes(samples, 16)}, {"LIST", std::string(4000, '\x11')}});
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(write(bytes)));
    ASSERT_EQ(reader.frameCount(), 1000);

    // Room for all that is asked, so the first reads are cut by the end of the data: 1000 frames
    // from 0, and 10 from 990, whose first value is 990 * 2 = 1980.
    std::vector<std::int32_t> raw(65536 * 2);
    EXPECT_EQ(reader.readRawFrames(raw, 0, 65536), 1000);
    EXPECT_EQ(raw[1999], 1999);
    EXPECT_EQ(reader.readRawFrames(raw, 990, 65536), 10);
    EXPECT_EQ(raw[0], 1980);
    EXPECT_EQ(reader.readRawFrames(raw, 1000, 10), 0);
    EXPECT_EQ(reader.readRawFrames(raw, -1, 10), 0);
    EXPECT_EQ(reader.readRawFrames(raw, 0, 0), 0);
    // Start plus count would overflow 64 bits in this call and the next, so the end must not be
    // found by adding them: the first begins past the data, the second still gives the 990 frames
    // from frame 10 on.
    EXPECT_EQ(reader.readRawFrames(raw, INT64_MAX / 2, INT64_MAX), 0);
    EXPECT_EQ(reader.readRawFrames(raw, 10, INT64_MAX), 990);
    // The count is cut at the room of the buffer.
    std::vector<std::int32_t> small(5);
    // 5 values at 2 a frame: 2 whole frames fit, and the fifth value gets no half frame.
    EXPECT_EQ(reader.readRawFrames(small, 0, 100), 2);

    std::vector<double> values(2000, -1.0);
    // Frames 995 to 999 remain. The last value of channel 1 is 999 * 2 + 1 = 1999, and the -1.0
    // set beforehand shows that nothing is written past the 5 given.
    EXPECT_EQ(reader.readChannelBlock(1, values, 995, 2000, {}), 5);
    EXPECT_EQ(values[4], 1999.0);
    EXPECT_EQ(values[5], -1.0);
    EXPECT_EQ(reader.readChannelBlock(2, values, 0, 10, {}), 0);
    EXPECT_EQ(reader.readChannelBlock(-1, values, 0, 10, {}), 0);
}

TEST_F(WavRecordReaderTest, LongReadsCrossTheInternalBlocks)
{
    // 24-bit stereo, more than one internal read of 1 MiB.
    const std::int64_t frames = 300000;
    // 300000 frames of 6 bytes are 1.8 MB. 1 MiB does not divide by 6 (1048576 leaves 4), so a
    // read that split a frame at a block's end and lost its place would show as shifted samples.
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(i % 2 == 0 ? i : -static_cast<std::int64_t>(i));
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(write(plainWav(fmtPayload(2, 48000, 24), sampleBytes(samples, 24)))));
    std::vector<std::int32_t> raw(samples.size());
    ASSERT_EQ(reader.readRawFrames(raw, 0, frames), frames);
    EXPECT_EQ(raw, samples);
    std::vector<double> right(static_cast<std::size_t>(frames));
    ASSERT_EQ(reader.readChannelBlock(1, right, 0, frames, {}), frames);
    std::vector<std::vector<double>> both(2, std::vector<double>(static_cast<std::size_t>(frames)));
    ASSERT_EQ(reader.readAllChannels(both, 0, frames, {}), frames);
    for (std::int64_t i = 0; i < frames; i += 997) {
        const auto f = static_cast<std::size_t>(i);
        EXPECT_EQ(right[f], samples[2 * f + 1]);
        EXPECT_EQ(both[0][f], samples[2 * f]);
        EXPECT_EQ(both[1][f], samples[2 * f + 1]);
    }
}

// The scale of a calibrated value: divided by the sensitivity, brought to 24-bit full scale, and divided by
// the sample-rate gain for a sensor's or conditioner's record only.
TEST_F(WavRecordReaderTest, CalibratedValuesAreScaledAndOnlySensorRecordsAreGainCorrected)
{
    const std::uint32_t rate = 96000;
    const std::string cals = calsPayload({{"2.000000", "", "m/s^2"}, {"4.000000", "", "m/s^2"}});
    const std::string data = sampleBytes({1000, -1000, 2000, -2000}, 16);
    // The same samples three times: with CAL1 and CALS, with CALS alone, and with neither. CAL1 is
    // what makes a sensor's record here, and CALS is what turns the scaling on.
    const std::string sensor = wavFile({{"fmt ", fmtPayload(2, rate, 16)},
                                        {"CAL1", cal1Payload("ABC", sensorIdentity30)},
                                        {"CALS", cals},
                                        {"data", data}});
    const std::string microphone = wavFile({{"fmt ", fmtPayload(2, rate, 16)}, {"CALS", cals}, {"data", data}});
    const std::string plain = wavFile({{"fmt ", fmtPayload(2, rate, 16)}, {"data", data}});

    const std::vector<TransducerLink> links = {{2.0, "", "m/s^2", nullptr}, {4.0, "", "m/s^2", nullptr}};
    // The test can tell a corrected value from an uncorrected one only if the gain is clearly not
    // 1; hence the bound below.
    const double gain = sampleRateGain(static_cast<int>(rate));
    ASSERT_LT(gain, 0.97);

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<TransducerLink> links;
        double first;  // channel 0, frame 0
        double second; // channel 1, frame 0
    };
    // Its 8.0 stands against the 4.0 of the link that carries it, so the result tells which one
    // was used: -1000 / 8 * 256 = -32000, and not -64000.
    auto transducer = std::make_shared<Transducer>();
    transducer->sensitivity = 8.0;
    // The factor 256 lifts 16 bits to 24. So 1000 at a sensitivity of 2 gives 1000 / 2 * 256 =
    // 128000, and the sensor's record divides this once more by the gain. A channel without a
    // link, or with a sensitivity of 0, counts as 1, which keeps a division by zero out. For the
    // plain file links are given and have no effect.
    const std::vector<Case> cases = {
        {"sensor record", sensor, links, 1000.0 / 2.0 * 256.0 / gain, -1000.0 / 4.0 * 256.0 / gain},
        {"microphone record keeps its true level", microphone, links, 1000.0 / 2.0 * 256.0, -1000.0 / 4.0 * 256.0},
        {"plain WAV gives raw integers", plain, links, 1000.0, -1000.0},
        {"plain WAV without links", plain, {}, 1000.0, -1000.0},
        {"links shorter than the channels: unit sensitivity",
         microphone,
         {links[0]},
         1000.0 / 2.0 * 256.0,
         -1000.0 * 256.0},
        {"no links at all", microphone, {}, 1000.0 * 256.0, -1000.0 * 256.0},
        {"a stored transducer's sensitivity wins",
         microphone,
         {links[0], {4.0, "", "V", transducer}},
         1000.0 / 2.0 * 256.0,
         -1000.0 / 8.0 * 256.0},
        {"a sensitivity of 0 divides by 1",
         microphone,
         {{0.0, "", "V", nullptr}, links[1]},
         1000.0 * 256.0,
         -1000.0 / 4.0 * 256.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(write(c.bytes)));
        std::vector<double> values(2);
        ASSERT_EQ(reader.readChannelBlock(0, values, 0, 2, c.links), 2);
        EXPECT_DOUBLE_EQ(values[0], c.first);
        // Frame 1 holds twice the samples of frame 0, so the second value must be twice the first
        // at any scale.
        EXPECT_DOUBLE_EQ(values[1], 2.0 * c.first);
        ASSERT_EQ(reader.readChannelBlock(1, values, 0, 2, c.links), 2);
        EXPECT_DOUBLE_EQ(values[0], c.second);

        std::vector<std::vector<double>> all(2, std::vector<double>(2));
        ASSERT_EQ(reader.readAllChannels(all, 0, 2, c.links), 2);
        EXPECT_DOUBLE_EQ(all[0][0], c.first);
        EXPECT_DOUBLE_EQ(all[1][1], 2.0 * c.second);
    }
}

TEST_F(WavRecordReaderTest, FullScaleFollowsTheWidth)
{
    struct Case {
        int bits;
        double factor;
    };
    // The factor is 2 to the power of 24 - bits: 65536 at 8 bits, and 1/256 at 32, where samples
    // are wider than the target. The samples of 100 fit each width, so only the factor changes.
    for (const Case& c : {Case{8, 65536.0}, Case{16, 256.0}, Case{24, 1.0}, Case{32, 1.0 / 256.0}}) {
        SCOPED_TRACE(c.bits);
        const std::string bytes = wavFile({{"fmt ", fmtPayload(1, 48000, c.bits)},
                                           {"CALS", calsPayload({{"1.000000", "", "Pa"}})},
                                           {"data", sampleBytes({-100, 100}, c.bits)}});
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(write(bytes)));
        std::vector<double> values(2);
        ASSERT_EQ(reader.readChannelBlock(0, values, 0, 2, {{1.0, "", "Pa", nullptr}}), 2);
        EXPECT_DOUBLE_EQ(values[0], -100.0 * c.factor);
        EXPECT_DOUBLE_EQ(values[1], 100.0 * c.factor);
    }
}

TEST_F(WavRecordReaderTest, ReadAllChannelsWantsOneBufferPerChannel)
{
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(write(fullRecord({1, -1, 2, -2, 3, -3}))));
    // One buffer for two channels gives 0 frames, the shortest buffer limits all channels to 1
    // frame, and from frame 1 only 2 of the 3 frames are left although 8 were asked.
    std::vector<std::vector<double>> one(1, std::vector<double>(3));
    EXPECT_EQ(reader.readAllChannels(one, 0, 3, {}), 0);
    std::vector<std::vector<double>> uneven = {std::vector<double>(3), std::vector<double>(1)};
    EXPECT_EQ(reader.readAllChannels(uneven, 0, 3, {}), 1);
    std::vector<std::vector<double>> two(2, std::vector<double>(8));
    EXPECT_EQ(reader.readAllChannels(two, 1, 8, {}), 2);
    EXPECT_EQ(reader.readAllChannels(two, 3, 8, {}), 0);
}

} // namespace
} // namespace sonvarex

namespace sonvarex {
namespace {

// The extremes of runs read in one pass against a plain scan of readAllChannels' values: the first minimum and
// maximum with their frames whichever way the scale turns, runs across the internal 1 MiB reads, and no run
// that the data does not hold whole.
TEST_F(WavRecordReaderTest, RunExtremesAreThoseOfTheValuesReadAllChannelsGives)
{
    const std::int64_t frames = 200'003; // 24-bit stereo: 1.2 MB, more than one internal read
    std::vector<std::int32_t> samples(static_cast<std::size_t>(frames * 2));
    std::uint32_t seed = 5;
    for (auto& s : samples) {
        // A fixed seed makes the same samples each run. Shifting by 8 drops the low bits, which
        // repeat soonest in such a generator, and % 9 leaves the levels -4000 to 4000 in steps of
        // 1000.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int32_t>((seed >> 8) % 9) * 1000 - 4000; // few levels: ties everywhere
    }
    // CALS has to be in the file: without it the links would be ignored and no scale tried.
    const std::string cals = calsPayload({{"1.000000", "", "m/s^2"}, {"1.000000", "", "m/s^2"}});
    const fs::path path =
        write(wavFile({{"fmt ", fmtPayload(2, 48000, 24)}, {"CALS", cals}, {"data", sampleBytes(samples, 24)}}));
    // Each end is exclusive and is the next run's start: from 3 these are [3, 5), [5, 6), [6,
    // 180000), [180000, 180001) and [180001, 200003). Two hold a single frame, where first, last
    // and both extremes fall together. The third passes the first internal border, about 1048576 /
    // 6 = 174762 frames in. The run to 200004 lacks its only frame.
    const std::vector<std::int64_t> ends = {5, 6, 180'000, 180'001, 200'003, 200'004};
    const std::int64_t start = 3;
    // The negative sensitivity turns the order round: the largest sample becomes the smallest
    // value, so extremes found on raw integers would have to change places, and ties must still go
    // to the first frame.
    for (const double sens : {419430.4, -2.5}) {
        SCOPED_TRACE(sens);
        const std::vector<TransducerLink> links(2, {sens, "", "m/s^2", nullptr});
        WavRecordReader reader;
        ASSERT_TRUE(reader.openWav(path));
        // The extremes are compared with no tolerance below, so the scale must be one the reader
        // calls exact.
        ASSERT_TRUE(reader.runExtremesExact(links));
        std::vector<std::vector<WavRecordReader::RunExtremes>> runs(2);
        EXPECT_EQ(reader.readRunExtremes(ends, start, links, runs), frames - start);
        std::vector<std::vector<double>> values(2, std::vector<double>(static_cast<std::size_t>(frames)));
        ASSERT_EQ(reader.readAllChannels(values, 0, frames, links), frames);
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(runs[c].size(), ends.size() - 1); // the last run ends past the data
            std::int64_t from = start;
            for (std::size_t r = 0; r + 1 < ends.size(); ++r) {
                const auto& v = values[c];
                std::int64_t lowest = from;
                std::int64_t highest = from;
                // The strict comparison moves on only for a better value, so among equal ones the
                // first frame is kept; the reader's frames must follow the same rule.
                for (std::int64_t i = from; i < ends[r]; ++i) {
                    lowest = v[static_cast<std::size_t>(i)] < v[static_cast<std::size_t>(lowest)] ? i : lowest;
                    highest = v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(highest)] ? i : highest;
                }
                const auto& e = runs[c][r];
                EXPECT_EQ(e.first, v[static_cast<std::size_t>(from)]);
                EXPECT_EQ(e.last, v[static_cast<std::size_t>(ends[r] - 1)]);
                EXPECT_EQ(e.lowest, lowest);
                EXPECT_EQ(e.highest, highest);
                EXPECT_EQ(e.minimum, v[static_cast<std::size_t>(lowest)]);
                EXPECT_EQ(e.maximum, v[static_cast<std::size_t>(highest)]);
                from = ends[r];
            }
        }
    }
    // A scale under which samples would round together or overflow is not exact.
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(path));
    EXPECT_FALSE(reader.runExtremesExact(std::vector<TransducerLink>(2, {1e-303, "", "m/s^2", nullptr})));
    EXPECT_FALSE(reader.runExtremesExact(std::vector<TransducerLink>(2, {1e308, "", "m/s^2", nullptr})));
}

} // namespace
} // namespace sonvarex
