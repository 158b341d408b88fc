#pragma once
// A record file taken apart byte by byte for the recorder tests: the header sizes as written and the samples.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sonvarex::testing {

struct RecordFileBytes {
    std::uint32_t riffSize = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::uint32_t dataSize = 0;  // as the header says
    std::int64_t dataOffset = 0; // first sample byte
    std::int64_t fileSize = 0;
    std::vector<std::int32_t> samples; // the samples the header's data size covers, decoded as written

    std::int64_t frames() const { return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
    // The value of sample c of frame f.
    std::int32_t at(std::int64_t f, int c) const { return samples[static_cast<std::size_t>(f * channels + c)]; }
};

inline std::uint32_t littleU32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Walks the chunks to "data"; an empty result (channels 0) when the file is not laid out as a record.
inline RecordFileBytes readRecordFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    RecordFileBytes out;
    out.fileSize = static_cast<std::int64_t>(b.size());
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF")
        return out;
    out.riffSize = littleU32(b, 4);
    const int channels = b[22] | b[23] << 8;
    out.rate = static_cast<int>(littleU32(b, 24));
    out.bits = b[34] | b[35] << 8;
    std::size_t at = 36;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = littleU32(b, at + 4);
        if (id == "data") {
            out.dataSize = size;
            out.dataOffset = static_cast<std::int64_t>(at + 8);
            break;
        }
        at += 8 + size;
    }
    if (out.dataOffset == 0)
        return out;
    out.channels = channels;
    const int width = out.bits / 8;
    const std::size_t end = std::min<std::size_t>(b.size(), static_cast<std::size_t>(out.dataOffset) + out.dataSize);
    for (std::size_t p = static_cast<std::size_t>(out.dataOffset); p + static_cast<std::size_t>(width) <= end;
         p += static_cast<std::size_t>(width)) {
        std::int64_t v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = v * 256 + b[p + static_cast<std::size_t>(k)];
        if (width == 1)
            v -= 128; // stored with the offset 128
        else if (v >= (std::int64_t{1} << (out.bits - 1)))
            v -= std::int64_t{1} << out.bits;
        out.samples.push_back(static_cast<std::int32_t>(v));
    }
    return out;
}

} // namespace sonvarex::testing
