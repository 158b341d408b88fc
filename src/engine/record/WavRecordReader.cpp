#include "engine/record/WavRecordReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/device/DeviceIdentity.h"
#include "engine/device/SampleRateGain.h"
#include "model/JsonText.h"
#include "model/TextUtilities.h"

namespace sonvarex {
namespace {

// Frames are read through one reused buffer of about this size.
constexpr std::int64_t readChunkBytes = std::int64_t{1} << 20;
// A descriptor is an identity of a few dozen characters; a CAL1 chunk larger than this is not read.
constexpr std::uint32_t maxCal1Payload = 65536;
constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM, as it lies in the file.
constexpr std::array<unsigned char, 16> pcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t u16At(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool idIs(const unsigned char* p, const char (&id)[5])
{
    return std::memcmp(p, id, 4) == 0;
}

// A fixed-width text field: UTF-8 with bad bytes replaced, blanks trimmed at both ends.
std::string fieldText(const unsigned char* p, std::size_t size)
{
    const std::string valid = toValidUtf8(std::string_view(reinterpret_cast<const char*>(p), size));
    return std::string(trimmedText(valid));
}

bool readAt(std::FILE* file, std::int64_t offset, void* out, std::size_t size)
{
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, size, file) == size;
}

struct Format {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
};

// The "fmt " payload: plain PCM, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format. Anything the frame reads
// could not use (no channel, no rate, a width we do not decode, a block align that is not one frame) is not
// a record.
std::optional<Format> readFormat(const unsigned char* p, std::uint32_t size)
{
    const std::uint16_t tag = u16At(p);
    if (tag == formatExtensible) {
        if (size < 40 || u16At(p + 16) < 22 || !std::equal(pcmSubFormat.begin(), pcmSubFormat.end(), p + 24))
            return std::nullopt;
    } else if (tag != formatPcm) {
        return std::nullopt;
    }
    Format f;
    f.channels = u16At(p + 2);
    const std::uint32_t rate = u32At(p + 4);
    f.blockAlign = u16At(p + 12);
    f.bitsPerSample = u16At(p + 14);
    if (f.channels < 1 || rate == 0 || rate > static_cast<std::uint32_t>(INT_MAX))
        return std::nullopt;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
        return std::nullopt;
    if (f.blockAlign != f.channels * (f.bitsPerSample / 8))
        return std::nullopt;
    f.sampleRate = static_cast<int>(rate);
    return f;
}

// Samples as the WAV standard stores them: 8-bit unsigned with the offset 128, wider ones signed little-endian.
template <int Bits>
std::int32_t sampleAt(const unsigned char* p)
{
    if constexpr (Bits == 8) {
        return static_cast<std::int32_t>(p[0]) - 128;
    } else if constexpr (Bits == 16) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    } else if constexpr (Bits == 24) {
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16);
        return static_cast<std::int32_t>(u << 8) >> 8;
    } else {
        return static_cast<std::int32_t>(u32At(p));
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

// What a walk over the chunks found, taken over by the reader only when the whole file is valid.
struct Parsed {
    Format format;
    std::int64_t dataOffset = 0;
    std::int64_t dataSize = 0;
    std::string sensorModel;
    std::string descriptor;
    std::optional<SensorIdentity> identity;
    std::vector<DigitalSensitivity> inputSensitivities;
    std::vector<TransducerLink> calibrations;
    std::string name;
    std::string sensorName;
    std::string sensorId;
    std::optional<LocalDateTime> startTime;
    std::optional<LocalDateTime> endTime;
};

// A later chunk of the same id replaces what an earlier one gave.
void readCal1(const std::vector<unsigned char>& payload, Parsed& out)
{
    out.identity.reset();
    out.inputSensitivities.clear();
    out.sensorModel = fieldText(payload.data(), 8);
    out.descriptor = fieldText(payload.data() + 8, payload.size() - 8);
    DeviceInfo device;
    try {
        if (!applySensorIdentity(device, out.descriptor))
            return;
    } catch (const std::exception&) {
        return; // an identity that does not read only costs the sensitivities
    }
    out.identity = device.identity;
    if (device.inputs.size() != static_cast<std::size_t>(out.format.channels))
        return;
    for (const DeviceInput& input : device.inputs)
        out.inputSensitivities.push_back(DigitalSensitivity{input.count, input.value, input.unit, nullptr});
}

void readCals(const std::vector<unsigned char>& payload, Parsed& out)
{
    out.calibrations.clear();
    for (std::size_t at = 0; at + 28 <= payload.size(); at += 28) {
        const unsigned char* entry = payload.data() + at;
        const auto sens = parseCalibrationText(fieldText(entry + 4, 8));
        if (!sens)
            return; // the entries before it stay
        TransducerLink link;
        link.sens = *sens;
        link.left = fieldText(entry + 12, 8);
        link.right = fieldText(entry + 20, 8);
        out.calibrations.push_back(std::move(link));
    }
}

void readRmet(const std::vector<unsigned char>& payload, Parsed& out)
{
    const unsigned char* p = payload.data();
    out.name = fieldText(p + 4, 36);
    out.sensorName = fieldText(p + 40, 24);
    out.sensorId = fieldText(p + 64, 24);
    out.startTime = parseRecordTimestamp(fieldText(p + 88, 16));
    out.endTime = parseRecordTimestamp(fieldText(p + 104, 16));
}

bool readPayload(std::FILE* file, std::int64_t offset, std::uint32_t size, std::vector<unsigned char>& payload)
{
    payload.resize(size);
    return size == 0 || readAt(file, offset, payload.data(), size);
}

// Walks the chunks from the first after "WAVE" to "data". A chunk is followed by its pad byte when its size
// is odd; every chunk but "data" must leave room for another chunk header after it.
// Unfinished: the data chunk is the last one and reaches to the end of the file, in whole frames, whatever its
// size says (a recording whose process died after its last size update).
bool parseFile(std::FILE* file, std::int64_t length, Parsed& out, bool unfinished)
{
    if (length <= 44)
        return false;
    unsigned char header[12];
    if (!readAt(file, 0, header, sizeof header))
        return false;
    if (!idIs(header, "RIFF") || u32At(header + 4) > length - 8 || !idIs(header + 8, "WAVE"))
        return false;

    bool haveFormat = false;
    std::vector<unsigned char> payload;
    std::int64_t pos = 12;
    while (true) {
        unsigned char chunk[8];
        if (pos + 8 > length || !readAt(file, pos, chunk, sizeof chunk))
            return false;
        const std::uint32_t size = u32At(chunk + 4);
        const std::int64_t start = pos + 8;
        const std::int64_t next = start + size + (size & 1u);
        if (idIs(chunk, "data")) {
            if (unfinished && haveFormat) {
                out.dataOffset = start;
                out.dataSize = (length - start) / out.format.blockAlign * out.format.blockAlign;
                return true;
            }
            if (!haveFormat || size == 0 || start + size > length)
                return false;
            out.dataOffset = start;
            out.dataSize = size;
            return true;
        }
        if (length < next + 8)
            return false;
        if (idIs(chunk, "fmt ")) {
            if (haveFormat || size < 16 || !readPayload(file, start, std::min<std::uint32_t>(size, 40), payload))
                return false;
            const auto format = readFormat(payload.data(), size);
            if (!format)
                return false;
            out.format = *format;
            haveFormat = true;
        } else if (idIs(chunk, "CAL1") || idIs(chunk, "CALS") || idIs(chunk, "RMET")) {
            // Our own chunks follow the format, whose channel count they rely on.
            if (!haveFormat)
                return false;
            if (idIs(chunk, "RMET")) {
                if (size != 120 || !readPayload(file, start, size, payload) || u32At(payload.data()) != 1)
                    return false;
                readRmet(payload, out);
            } else if (idIs(chunk, "CAL1")) {
                // Shorter than the model field, or far longer than any descriptor: passed over.
                if (size >= 8 && size <= maxCal1Payload) {
                    if (!readPayload(file, start, size, payload))
                        return false;
                    readCal1(payload, out);
                }
            } else if (size % 28 == 0 && size / 28 == static_cast<std::uint32_t>(out.format.channels)) {
                if (!readPayload(file, start, size, payload))
                    return false;
                readCals(payload, out);
            }
        }
        pos = next;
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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    Parsed parsed;
    bool valid = false;
    try {
        if (fseeko(file, 0, SEEK_END) == 0) {
            const off_t length = ftello(file);
            valid = length >= 0 && parseFile(file, static_cast<std::int64_t>(length), parsed, unfinished);
        }
    } catch (const std::exception&) {
        valid = false; // out of memory on a hostile size: not a record
    }
    if (!valid) {
        std::fclose(file);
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

std::optional<LocalDateTime> parseRecordTimestamp(std::string_view text)
{
    if (text.size() != 14)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t size) {
        int value = 0;
        for (std::size_t i = at; i < at + size; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    LocalDateTime t;
    t.year = part(0, 4);
    t.month = part(4, 2);
    t.day = part(6, 2);
    t.hour = part(8, 2);
    t.minute = part(10, 2);
    t.second = part(12, 2);
    if (!t.valid())
        return std::nullopt;
    return t;
}

std::optional<double> parseCalibrationText(std::string_view text)
{
    text = trimmedText(text);
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace sonvarex
