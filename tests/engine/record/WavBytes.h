#pragma once
// Builds WAV files byte by byte for the reader's tests: any chunk, any header value, also the wrong ones.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sonvarex::testing {

// A kind-1 sensor identity of 30 characters: model ABC, serial 123456, counts 12345 and 23456, date 23/4/5.
inline const std::string sensorIdentity30 = std::string("ABC    1") + "123456" + "12345" + "23456" + "230405";

inline std::string le16(std::uint32_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// A text field of a fixed width, filled with blanks.
inline std::string field(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

struct WavChunk {
    WavChunk(std::string chunkId, std::string chunkPayload, std::optional<std::uint32_t> sizeField = {})
        : id(std::move(chunkId)), payload(std::move(chunkPayload)), size(sizeField)
    {}
    std::string id;
    std::string payload;
    std::optional<std::uint32_t> size; // the size field when it must lie; else the payload's size
};

// The plain PCM format payload; blockAlign -1 means channels x bytes per sample.
inline std::string fmtPayload(int channels, std::uint32_t rate, int bits, int blockAlign = -1, int tag = 1)
{
    const int align = blockAlign >= 0 ? blockAlign : channels * (bits / 8);
    return le16(static_cast<std::uint32_t>(tag)) + le16(static_cast<std::uint32_t>(channels)) + le32(rate) +
           le32(rate * static_cast<std::uint32_t>(align)) + le16(static_cast<std::uint32_t>(align)) +
           le16(static_cast<std::uint32_t>(bits));
}

// WAVE_FORMAT_EXTENSIBLE with a sub-format GUID (PCM unless told).
inline std::string extensibleFmtPayload(int channels, std::uint32_t rate, int bits, bool pcm = true)
{
    const std::string pcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    std::string guid = pcmGuid;
    if (!pcm)
        guid[0] = 3; // IEEE float
    return fmtPayload(channels, rate, bits, -1, 0xFFFE) + le16(22) + le16(static_cast<std::uint32_t>(bits)) + le32(3) +
           guid;
}

inline std::string cal1Payload(const std::string& model, const std::string& descriptor)
{
    std::string d = descriptor;
    d.resize((d.size() + 3) / 4 * 4, ' ');
    return field(model, 8) + d;
}

struct CalsEntry {
    std::string sens;
    std::string left;
    std::string right;
};

inline std::string calsPayload(const std::vector<CalsEntry>& entries)
{
    std::string p;
    for (const CalsEntry& e : entries)
        p += le32(1) + field(e.sens, 8) + field(e.left, 8) + field(e.right, 8);
    return p;
}

inline std::string rmetPayload(const std::string& name, const std::string& sensorName, const std::string& sensorId,
                               const std::string& start, const std::string& end, std::uint32_t version = 1)
{
    return le32(version) + field(name, 36) + field(sensorName, 24) + field(sensorId, 24) + field(start, 16) +
           field(end, 16);
}

// RIFF, WAVE and the chunks, each odd-sized chunk followed by its pad byte; the RIFF size is the true one
// unless told.
inline std::string wavFile(const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> riffSize = {})
{
    std::string body = "WAVE";
    for (const WavChunk& c : chunks) {
        body += c.id + le32(c.size.value_or(static_cast<std::uint32_t>(c.payload.size()))) + c.payload;
        if (c.payload.size() % 2 == 1)
            body += '\0';
    }
    return "RIFF" + le32(riffSize.value_or(static_cast<std::uint32_t>(body.size()))) + body;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian samples of a width, as the WAV standard stores them (8 bits unsigned with offset 128).
inline std::string sampleBytes(const std::vector<std::int32_t>& samples, int bits)
{
    std::string out;
    for (const std::int32_t s : samples) {
        const auto u = static_cast<std::uint32_t>(bits == 8 ? s + 128 : s);
        for (int b = 0; b < bits / 8; ++b)
            out += static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    return out;
}

} // namespace sonvarex::testing
