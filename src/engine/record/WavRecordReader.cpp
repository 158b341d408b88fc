/*
 * Opens a WAV record and reads its frames back, either as raw integers or as scaled values per
 * channel. A successful open copies what readWavChunks parsed into the reader's fields and keeps
 * the file handle, and the frame reads depend on both. Each read clips its request to the frames
 * present, then loops over chunks of about 1 MiB: readFrameBytes seeks and fills the shared buffer
 * bytes_, and withWidth picks the decoder for the sample width. Scaled reads pass each decoded
 * sample through the factor that channelScale derives from the caller's links. Because the file
 * position and bytes_ are shared, one reader cannot serve two reads at once.
 */
#include "engine/record/WavRecordReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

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
        // The cast to 16 bits comes before the widening so that the sign is carried along: 0x8000
        // becomes -32768, not 32768.
        return static_cast<std::int16_t>(littleEndian16(p));
    } else if constexpr (Bits == 24) {
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16);
        // Moving the 24 bits to the top puts their sign bit in bit 31, and the signed shift back
        // copies it down. Bytes FF FF FF give 0x00FFFFFF, then 0xFFFFFF00, which is -256, and
        // shifted back -1.
        return static_cast<std::int32_t>(u << 8) >> 8;
    } else {
        return static_cast<std::int32_t>(littleEndian32(p));
    }
}

// sampleAt for a buffer that holds at least four bytes from p on: one load where the host is little-endian.
template <int Bits>
std::int32_t paddedSampleAt(const unsigned char* p)
{
    if constexpr (Bits == 24 && std::endian::native == std::endian::little) {
        std::uint32_t u = 0;
        // memcpy asks for no alignment, which 3-byte samples do not have. The fourth byte belongs
        // to whatever follows the sample; the shift below pushes it out, so its value does not
        // matter, but it must be inside the buffer.
        std::memcpy(&u, p, 4);
        return static_cast<std::int32_t>(u << 8) >> 8;
    } else {
        return sampleAt<Bits>(p);
    }
}

// The first minimum and first maximum of n >= 1 samples from p, stride bytes apart, with their indices: four
// lanes that do not wait on each other, then the lanes' first index among equal extremes.
struct RawExtremes {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    // Counted from the pointer given to rawExtremes, until readRunExtremes adds the frame number
    // where that part begins.
    std::int64_t lowestAt = 0;
    std::int64_t highestAt = 0;
};

template <int Bits>
RawExtremes rawExtremes(const unsigned char* p, std::size_t stride, std::int64_t n)
{
    // Sample 0 seeds every lane, so each lane holds a real value and index even when n is 1, and
    // the scan can start at 1.
    const std::int32_t first = paddedSampleAt<Bits>(p);
    std::int32_t low[4] = {first, first, first, first};
    std::int32_t high[4] = {first, first, first, first};
    std::int64_t lowAt[4] = {0, 0, 0, 0};
    std::int64_t highAt[4] = {0, 0, 0, 0};
    std::int64_t i = 1;
    // Only full groups of four are taken here. With n = 10 the groups cover samples 1 to 4 and 5
    // to 8, and sample 9 is left to the loop below.
    for (; i + 4 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            const std::int32_t y = paddedSampleAt<Bits>(p + static_cast<std::size_t>(i + lane) * stride);
            // The strict comparison keeps the earlier index when a lane meets the same value
            // again.
            if (y < low[lane]) {
                low[lane] = y;
                lowAt[lane] = i + lane;
            }
            if (y > high[lane]) {
                high[lane] = y;
                highAt[lane] = i + lane;
            }
        }
    // The leftover samples go to lane 0. They come after everything that lane has seen, so a
    // strict comparison still keeps its first index.
    for (; i < n; ++i) {
        const std::int32_t y = paddedSampleAt<Bits>(p + static_cast<std::size_t>(i) * stride);
        if (y < low[0]) {
            low[0] = y;
            lowAt[0] = i;
        }
        if (y > high[0]) {
            high[0] = y;
            highAt[0] = i;
        }
    }
    RawExtremes e{low[0], high[0], lowAt[0], highAt[0]};
    for (int lane = 1; lane < 4; ++lane) {
        // Lanes are merged by value and then by index, since lane order is not sample order. If
        // the minimum lies at samples 3 and 5, lane 0 reports 5 and lane 2 reports 3, and the
        // index test makes 3 win.
        if (low[lane] < e.lowest || (low[lane] == e.lowest && lowAt[lane] < e.lowestAt)) {
            e.lowest = low[lane];
            e.lowestAt = lowAt[lane];
        }
        if (high[lane] > e.highest || (high[lane] == e.highest && highAt[lane] < e.highestAt)) {
            e.highest = high[lane];
            e.highestAt = highAt[lane];
        }
    }
    return e;
}

// Calls body.template operator()<Bits>() for the reader's width.
template <class Body>
void withWidth(int bits, Body&& body)
{
    // The width is chosen once per chunk, outside the sample loops, so each loop is compiled for
    // one width. The default stands for 32 bits, as readFormat lets no width but 8, 16, 24 and 32
    // through.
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

// Run before each open, so that a refused file leaves zeros and empty texts instead of the values
// of the file before it.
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

// The previous file is closed and its fields are cleared first, so a failed open leaves the reader
// closed and empty, with the cause in refusal_. The fields are filled only after the whole walk
// over the chunks has succeeded.
bool WavRecordReader::open(const std::filesystem::path& path, bool unfinished)
{
    closeWav();
    clearFields();
    refusal_ = {};
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // errno is read before any other call can change it. A file that does not exist is told
        // apart from one that exists but cannot be opened.
        refusal_.problem = errno == ENOENT ? WavProblem::missing : WavProblem::unreadable;
        refusal_.errorNumber = errno;
        return false;
    }
    WavChunks parsed;
    if (auto why = readWavChunks(file, unfinished, parsed)) {
        // file_ does not hold the handle yet, so closeWav would not close it on this path.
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
    // Calibrations count only when there is one per channel. readCals stops at the first entry
    // whose number does not parse, so a two-channel file with a bad second entry yields one link,
    // and the record then stays uncalibrated.
    if (parsed.calibrations.size() == static_cast<std::size_t>(channels))
        calibrations = std::move(parsed.calibrations);
    name = std::move(parsed.name);
    sensorName = std::move(parsed.sensorName);
    sensorId = std::move(parsed.sensorId);
    startTime = parsed.startTime;
    endTime = parsed.endTime;
    // From here the reader owns the handle, and closeWav or the destructor closes it.
    file_ = file;
    return true;
}

// Only the handle goes; the format and the texts stay readable until the next open. Reads after
// this give 0 frames because framesAvailable checks file_. Calling it twice does no harm.
void WavRecordReader::closeWav()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::int64_t WavRecordReader::frameCount() const
{
    // Rounds down to whole frames, because the data size of a finished file is taken as it is
    // stated: 10 bytes in frames of 4 make 2 frames. The test avoids a division by zero when no
    // file has been read.
    return blockAlign > 0 ? dataSize / blockAlign : 0;
}

// Clips a request to the frames the record has: with 100 frames, asking for 20 from frame 90 gives
// 10. A closed file, a negative start, a start at or past the end, or a count of zero or less
// gives 0.
std::int64_t WavRecordReader::framesAvailable(std::int64_t startFrame, std::int64_t count) const
{
    if (file_ == nullptr || startFrame < 0 || count <= 0)
        return 0;
    const std::int64_t total = frameCount();
    if (startFrame >= total)
        return 0;
    return std::min(count, total - startFrame);
}

// Loads frames into bytes_ and answers how many whole ones arrived; a frame cut short by the end
// of the file is dropped by the division. Callers must have a file open and have clipped the range
// with framesAvailable. A failed seek gives 0, which ends the callers' loops. The buffer only
// grows, so spare room a caller added stays.
std::int64_t WavRecordReader::readFrameBytes(std::int64_t startFrame, std::int64_t maxFrames)
{
    const auto bytes = static_cast<std::size_t>(maxFrames * blockAlign);
    if (bytes_.size() < bytes)
        bytes_.resize(bytes);
    if (fseeko(file_, static_cast<off_t>(dataOffset + startFrame * blockAlign), SEEK_SET) != 0)
        return 0;
    return static_cast<std::int64_t>(std::fread(bytes_.data(), 1, bytes, file_)) / blockAlign;
}

double WavRecordReader::fullScaleValue(int channel, const std::vector<TransducerLink>& links) const
{
    // The largest positive sample of the width, for example 32767 for 16 bits, goes through the
    // same scale as the samples. The clamp keeps the exponent usable when no format has been read
    // and the width is 0.
    const int bits = std::clamp(bitsPerSample, 8, 32);
    return channelScale(channel, links)(std::ldexp(1.0, bits - 1) - 1.0);
}

// The record's own calibrations only decide whether scaling applies at all; the sensitivity comes
// from the links the caller passes. A channel without a link, or with a sensitivity of 0 or not
// finite, uses 1. A negative sensitivity is kept and turns the sign of the signal.
WavRecordReader::ChannelScale WavRecordReader::channelScale(int channel,
                                                            const std::vector<TransducerLink>& links) const
{
    if (!calibrations || calibrations->empty())
        return {};
    double sens = 1.0;
    if (channel >= 0 && static_cast<std::size_t>(channel) < links.size()) {
        const TransducerLink& link = links[static_cast<std::size_t>(channel)];
        // A transducer attached to the link takes precedence over the number stored in the link.
        sens = link.transducer ? link.transducer->sensitivity : link.sens;
    }
    if (!std::isfinite(sens) || sens == 0.0)
        sens = 1.0;
    // The factors bring each width to the range of 24-bit samples, 2 to the power of 24 minus the
    // width: 65536 for 8 bits, 256 for 16, 1 for 24 and 1/256 for 32.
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
    // Limits the count to the whole frames that fit in out: 7 values for 2 channels hold 3 frames.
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
        // Without this, a file that has become shorter than its header said would keep the loop
        // running forever. The caller sees the shortfall in the returned count.
        if (got == 0)
            break;
    }
    return done;
}

std::int64_t WavRecordReader::readChannelBlock(int channel, std::span<double> out, std::int64_t startFrame,
                                               std::int64_t count, const std::vector<TransducerLink>& links)
{
    // With no file read, channels is 0 and every channel is turned away here, before the division
    // by blockAlign below.
    if (channel < 0 || channel >= channels)
        return 0;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(out.size()));
    const std::int64_t wanted = framesAvailable(startFrame, count);
    const ChannelScale scale = channelScale(channel, links);
    const std::int64_t perRead = std::max<std::int64_t>(1, readChunkBytes / blockAlign);
    // Where this channel's sample lies inside a frame: channel 1 of a 24-bit record starts at byte
    // 3. The loop then steps by whole frames.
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

// Reads each chunk once and picks every channel out of it, instead of going through the file once
// per channel. There must be exactly one buffer per channel, already sized; the shortest one
// limits the count.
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

namespace sonvarex {

// Tells whether extremes found on raw integers are also those of the scaled values, as
// readRunExtremes assumes. If rounding made two different raw samples equal after scaling, the
// first position of an extreme could differ between the two.
bool WavRecordReader::runExtremesExact(const std::vector<TransducerLink>& links) const
{
    if (bitsPerSample < 8 || bitsPerSample > 32)
        return false;
    for (int c = 0; c < channels; ++c) {
        const ChannelScale scale = channelScale(c, links);
        const double d = std::fabs(scale.divisor);
        if (!std::isfinite(d) || d == 0.0)
            return false;
        // Distinct raw values at least a step apart that is a normal number, the largest far from overflow: their
        // quotients, rounded, stay distinct and in order.
        if (!(scale.fullScale / d >= DBL_MIN) || !(std::ldexp(scale.fullScale, bitsPerSample - 1) / d < DBL_MAX / 2))
            return false;
    }
    return true;
}

// Gives the first, last, lowest and highest value of consecutive runs of frames for each channel.
// ends holds absolute frame numbers, each one past its run: from frame 0, ends 3 and 8 mean frames
// 0 to 2 and 3 to 7. Comparisons are made on raw samples, and only the results are scaled. A run
// that the data does not complete is not put out, though its frames are in the returned count.
std::int64_t WavRecordReader::readRunExtremes(std::span<const std::int64_t> ends, std::int64_t startFrame,
                                              const std::vector<TransducerLink>& links,
                                              std::span<std::vector<RunExtremes>> out)
{
    if (file_ == nullptr || out.size() != static_cast<std::size_t>(channels))
        return 0;
    for (auto& runs : out)
        runs.clear();
    // Only runs that end after the one before them.
    std::size_t runCount = 0;
    // Stops at the first end that does not increase, so ends 5, 9, 9, 12 use only the first two.
    // This also guarantees that no run is empty, which rawExtremes requires.
    for (std::int64_t previous = startFrame; runCount < ends.size() && ends[runCount] > previous; ++runCount)
        previous = ends[runCount];
    if (runCount == 0)
        return 0;
    const std::int64_t wanted = framesAvailable(startFrame, ends[runCount - 1] - startFrame);
    const auto chs = static_cast<std::size_t>(channels);
    std::vector<ChannelScale> scales(chs);
    for (std::size_t c = 0; c < chs; ++c)
        scales[c] = channelScale(static_cast<int>(c), links);
    // The run under way in each channel, as raw samples.
    struct Partial {
        // Kept apart because the run's first frame may lie in an earlier chunk, whose bytes the
        // next read overwrites.
        std::int32_t first = 0;
        RawExtremes extremes;
    };
    std::vector<Partial> partial(chs);
    const std::int64_t perRead = std::max<std::int64_t>(1, readChunkBytes / blockAlign);
    const int step = bitsPerSample / 8;
    const auto frameBytes = static_cast<std::size_t>(blockAlign);
    // The one-load samples read up to three bytes past the last frame.
    const std::size_t room = static_cast<std::size_t>(std::min(perRead, wanted)) * frameBytes + 4;
    if (bytes_.size() < room)
        bytes_.resize(room);
    std::size_t run = 0;
    std::int64_t done = 0;
    while (done < wanted && run < runCount) {
        const std::int64_t got = readFrameBytes(startFrame + done, std::min(perRead, wanted - done));
        if (got == 0)
            break;
        const std::int64_t chunkStart = startFrame + done;
        const std::int64_t chunkEnd = chunkStart + got;
        // Each channel has to begin the chunk at the same run, so run itself moves on only after
        // all channels are done. They share the same ends and therefore stop at the same run.
        std::size_t nextRun = run;
        withWidth(bitsPerSample, [&]<int Bits>() {
            for (std::size_t c = 0; c < chs; ++c) {
                const unsigned char* samples = bytes_.data() + c * static_cast<std::size_t>(step);
                Partial& under = partial[c];
                const ChannelScale scale = scales[c];
                std::size_t r = run;
                std::int64_t from = chunkStart;
                while (r < runCount && from < chunkEnd) {
                    const std::int64_t runStart = r == 0 ? startFrame : ends[r - 1];
                    const std::int64_t to = std::min(ends[r], chunkEnd);
                    const unsigned char* p = samples + static_cast<std::size_t>(from - chunkStart) * frameBytes;
                    RawExtremes part = rawExtremes<Bits>(p, frameBytes, to - from);
                    part.lowestAt += from;
                    part.highestAt += from;
                    // A run that begins in this chunk replaces what the previous run left.
                    // Otherwise this is the continuation of a run begun in an earlier chunk, and
                    // its part is merged. With ends 3 and 8 and chunks of 5 frames, the second run
                    // takes frames 3 and 4 from the first chunk and merges 5 to 7 from the second.
                    if (from == runStart) {
                        under.first = paddedSampleAt<Bits>(p);
                        under.extremes = part;
                    } else {
                        // The earlier part wins ties.
                        if (part.lowest < under.extremes.lowest) {
                            under.extremes.lowest = part.lowest;
                            under.extremes.lowestAt = part.lowestAt;
                        }
                        if (part.highest > under.extremes.highest) {
                            under.extremes.highest = part.highest;
                            under.extremes.highestAt = part.highestAt;
                        }
                    }
                    // The run goes on in the next chunk; what is known of it waits in partial.
                    if (to < ends[r])
                        break;
                    const std::int32_t last =
                        paddedSampleAt<Bits>(samples + static_cast<std::size_t>(to - 1 - chunkStart) * frameBytes);
                    const RawExtremes& e = under.extremes;
                    // A negative scale turns the order of the raw samples round.
                    const bool turned = scale.divisor < 0.0;
                    // With a full scale of 1 and a divisor of -2, raw extremes -4 and 10 become 2
                    // and -5, so the raw highest gives the lowest value, and the positions are
                    // swapped along with the values.
                    out[c].push_back({scale(under.first), scale(last), scale(turned ? e.highest : e.lowest),
                                      scale(turned ? e.lowest : e.highest), turned ? e.highestAt : e.lowestAt,
                                      turned ? e.lowestAt : e.highestAt});
                    from = to;
                    ++r;
                }
                nextRun = r;
            }
        });
        run = nextRun;
        done += got;
    }
    return done;
}

} // namespace sonvarex
