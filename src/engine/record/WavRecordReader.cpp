#include "engine/record/WavRecordReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "engine/device/SampleRateGain.h"
#include "engine/record/WavChunks.h"

namespace sonvarex {
namespace {

// Frames are read through one reused buffer of about this size.
constexpr std::int64_t readChunkBytes = std::int64_t{1} << 20;

// Samples as the WAV standard stores them: 8-bit unsigned with the offset 128, wider ones signed little-endian.
template <int Bits>
std::int32_t sampleAt(const unsigned char* p)
{
    if constexpr (Bits == 8) {
        return static_cast<std::int32_t>(p[0]) - 128;
    } else if constexpr (Bits == 16) {
        return static_cast<std::int16_t>(littleEndian16(p));
    } else if constexpr (Bits == 24) {
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16);
        return static_cast<std::int32_t>(u << 8) >> 8;
    } else {
        return static_cast<std::int32_t>(littleEndian32(p));
    }
}

// Calls body.template operator()<Bits>() for the reader's width.
template <class Body>
void withWidth(int bits, Body&& body)
{
    switch (bits) {
    case 8:
        body.template operator()<8>();
        break;
    case 16:
        body.template operator()<16>();
        break;
    case 24:
        body.template operator()<24>();
        break;
    default:
        body.template operator()<32>();
        break;
    }
}

} // namespace

WavRecordReader::~WavRecordReader()
{
    closeWav();
}

void WavRecordReader::clearFields()
{
    channels = 0;
    sampleRate = 0;
    bitsPerSample = 0;
    dataSize = 0;
    sensorModel.clear();
    descriptor.clear();
    dataOffset = 0;
    blockAlign = 0;
    identity.reset();
    inputSensitivities.clear();
    calibrations.reset();
    name.clear();
    sensorName.clear();
    sensorId.clear();
    startTime.reset();
    endTime.reset();
}

bool WavRecordReader::openWav(const std::filesystem::path& path)
{
    return open(path, false);
}

bool WavRecordReader::openUnfinishedWav(const std::filesystem::path& path)
{
    return open(path, true);
}

bool WavRecordReader::open(const std::filesystem::path& path, bool unfinished)
{
    closeWav();
    clearFields();
    refusal_ = {};
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        refusal_.problem = errno == ENOENT ? WavProblem::missing : WavProblem::unreadable;
        refusal_.errorNumber = errno;
        return false;
    }
    WavChunks parsed;
    if (auto why = readWavChunks(file, unfinished, parsed)) {
        std::fclose(file);
        refusal_ = std::move(*why);
        return false;
    }
    channels = parsed.format.channels;
    sampleRate = parsed.format.sampleRate;
    bitsPerSample = parsed.format.bitsPerSample;
    blockAlign = parsed.format.blockAlign;
    dataSize = parsed.dataSize;
    dataOffset = parsed.dataOffset;
    sensorModel = std::move(parsed.sensorModel);
    descriptor = std::move(parsed.descriptor);
    identity = std::move(parsed.identity);
    inputSensitivities = std::move(parsed.inputSensitivities);
    if (parsed.calibrations.size() == static_cast<std::size_t>(channels))
        calibrations = std::move(parsed.calibrations);
    name = std::move(parsed.name);
    sensorName = std::move(parsed.sensorName);
    sensorId = std::move(parsed.sensorId);
    startTime = parsed.startTime;
    endTime = parsed.endTime;
    file_ = file;
    return true;
}

void WavRecordReader::closeWav()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::int64_t WavRecordReader::frameCount() const
{
    return blockAlign > 0 ? dataSize / blockAlign : 0;
}

std::int64_t WavRecordReader::framesAvailable(std::int64_t startFrame, std::int64_t count) const
{
    if (file_ == nullptr || startFrame < 0 || count <= 0)
        return 0;
    const std::int64_t total = frameCount();
    if (startFrame >= total)
        return 0;
    return std::min(count, total - startFrame);
}

std::int64_t WavRecordReader::readFrameBytes(std::int64_t startFrame, std::int64_t maxFrames)
{
    const auto bytes = static_cast<std::size_t>(maxFrames * blockAlign);
    if (bytes_.size() < bytes)
        bytes_.resize(bytes);
    if (fseeko(file_, static_cast<off_t>(dataOffset + startFrame * blockAlign), SEEK_SET) != 0)
        return 0;
    return static_cast<std::int64_t>(std::fread(bytes_.data(), 1, bytes, file_)) / blockAlign;
}

WavRecordReader::ChannelScale WavRecordReader::channelScale(int channel,
                                                            const std::vector<TransducerLink>& links) const
{
    if (!calibrations || calibrations->empty())
        return {};
    double sens = 1.0;
    if (channel >= 0 && static_cast<std::size_t>(channel) < links.size()) {
        const TransducerLink& link = links[static_cast<std::size_t>(channel)];
        sens = link.transducer ? link.transducer->sensitivity : link.sens;
    }
    if (!std::isfinite(sens) || sens == 0.0)
        sens = 1.0;
    double fullScale = 1.0;
    switch (bitsPerSample) {
    case 8:
        fullScale = 65536.0;
        break;
    case 16:
        fullScale = 256.0;
        break;
    case 32:
        fullScale = 1.0 / 256.0;
        break;
    default:
        break;
    }
    // The live pipeline corrects only the samples of sensors and conditioners; a microphone record is true.
    double gain = identity ? sampleRateGain(sampleRate) : 1.0;
    if (!std::isfinite(gain) || gain <= 0.0)
        gain = 1.0;
    // A sensitivity so small that the scale overflows is as unusable as 0.
    if (!std::isfinite(fullScale / (sens * gain)))
        return {fullScale, gain};
    return {fullScale, sens * gain};
}

std::int64_t WavRecordReader::readRawFrames(std::span<std::int32_t> out, std::int64_t startFrame, std::int64_t count)
{
    if (channels <= 0)
        return 0;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(out.size() / static_cast<std::size_t>(channels)));
    const std::int64_t wanted = framesAvailable(startFrame, count);
    const std::int64_t perRead = std::max<std::int64_t>(1, readChunkBytes / blockAlign);
    std::int64_t done = 0;
    while (done < wanted) {
        const std::int64_t got = readFrameBytes(startFrame + done, std::min(perRead, wanted - done));
        std::int32_t* dest = out.data() + done * channels;
        const std::int64_t samples = got * channels;
        const int step = bitsPerSample / 8;
        withWidth(bitsPerSample, [&]<int Bits>() {
            const unsigned char* p = bytes_.data();
            for (std::int64_t i = 0; i < samples; ++i, p += step)
                dest[i] = sampleAt<Bits>(p);
        });
        done += got;
        if (got == 0)
            break;
    }
    return done;
}

std::int64_t WavRecordReader::readChannelBlock(int channel, std::span<double> out, std::int64_t startFrame,
                                               std::int64_t count, const std::vector<TransducerLink>& links)
{
    if (channel < 0 || channel >= channels)
        return 0;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(out.size()));
    const std::int64_t wanted = framesAvailable(startFrame, count);
    const ChannelScale scale = channelScale(channel, links);
    const std::int64_t perRead = std::max<std::int64_t>(1, readChunkBytes / blockAlign);
    const std::size_t offset = static_cast<std::size_t>(channel) * static_cast<std::size_t>(bitsPerSample / 8);
    std::int64_t done = 0;
    while (done < wanted) {
        const std::int64_t got = readFrameBytes(startFrame + done, std::min(perRead, wanted - done));
        double* dest = out.data() + done;
        const std::size_t frameBytes = static_cast<std::size_t>(blockAlign);
        withWidth(bitsPerSample, [&]<int Bits>() {
            const unsigned char* p = bytes_.data() + offset;
            for (std::int64_t i = 0; i < got; ++i, p += frameBytes)
                dest[i] = scale(sampleAt<Bits>(p));
        });
        done += got;
        if (got == 0)
            break;
    }
    return done;
}

std::int64_t WavRecordReader::readAllChannels(std::span<std::vector<double>> buffers, std::int64_t startFrame,
                                              std::int64_t count, const std::vector<TransducerLink>& links)
{
    if (file_ == nullptr || buffers.size() != static_cast<std::size_t>(channels))
        return 0;
    for (const auto& buffer : buffers)
        count = std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t wanted = framesAvailable(startFrame, count);
    std::vector<ChannelScale> scales(buffers.size());
    for (std::size_t c = 0; c < buffers.size(); ++c)
        scales[c] = channelScale(static_cast<int>(c), links);
    const std::int64_t perRead = std::max<std::int64_t>(1, readChunkBytes / blockAlign);
    const int step = bitsPerSample / 8;
    std::int64_t done = 0;
    while (done < wanted) {
        const std::int64_t got = readFrameBytes(startFrame + done, std::min(perRead, wanted - done));
        withWidth(bitsPerSample, [&]<int Bits>() {
            for (std::size_t c = 0; c < buffers.size(); ++c) {
                double* dest = buffers[c].data() + done;
                const ChannelScale scale = scales[c];
                const unsigned char* p = bytes_.data() + c * static_cast<std::size_t>(step);
                for (std::int64_t i = 0; i < got; ++i, p += blockAlign)
                    dest[i] = scale(sampleAt<Bits>(p));
            }
        });
        done += got;
        if (got == 0)
            break;
    }
    return done;
}

} // namespace sonvarex
