#include "engine/record/WavRecordReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/device/DeviceIdentity.h"
#include "engine/device/SampleRateGain.h"
#include "model/FailureCause.h"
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

constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatALaw = 6;
constexpr std::uint16_t formatMuLaw = 7;

WavRefusal refused(WavProblem problem, std::int64_t value = 0)
{
    WavRefusal r;
    r.problem = problem;
    r.value = value;
    return r;
}

WavRefusal damaged(const char (&id)[5])
{
    WavRefusal r;
    r.problem = WavProblem::damagedChunk;
    r.chunk = id;
    return r;
}

// The encoding a format tag names; WAVE_FORMAT_EXTENSIBLE names it by the first two bytes of its sub-format.
std::optional<WavRefusal> encodingRefusal(std::uint16_t tag)
{
    switch (tag) {
    case formatPcm:
        return std::nullopt;
    case formatFloat:
        return refused(WavProblem::floatSamples);
    case formatALaw:
        return refused(WavProblem::aLaw);
    case formatMuLaw:
        return refused(WavProblem::muLaw);
    default:
        return refused(WavProblem::otherEncoding, tag);
    }
}

// The "fmt " payload: plain PCM, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format. Anything the frame reads
// could not use (no channel, a rate or channel count out of range, a width we do not decode, a block align that
// is not one frame) is not a record, with its reason.
std::optional<WavRefusal> readFormat(const unsigned char* p, std::uint32_t size, Format& f)
{
    const std::uint16_t tag = u16At(p);
    if (tag == formatExtensible) {
        if (size < 40 || u16At(p + 16) < 22)
            return damaged("fmt ");
        if (!std::equal(pcmSubFormat.begin() + 2, pcmSubFormat.end(), p + 26))
            return refused(WavProblem::otherEncoding, tag);
        if (auto why = encodingRefusal(u16At(p + 24)))
            return why;
    } else if (auto why = encodingRefusal(tag)) {
        return why;
    }
    const int channels = u16At(p + 2);
    const std::uint32_t rate = u32At(p + 4);
    f.blockAlign = u16At(p + 12);
    f.bitsPerSample = u16At(p + 14);
    if (auto why = recordShapeRefusal(rate, channels))
        return why;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
        return refused(WavProblem::sampleWidth, f.bitsPerSample);
    if (f.blockAlign != channels * (f.bitsPerSample / 8))
        return refused(WavProblem::blockAlign, f.blockAlign);
    f.channels = channels;
    f.sampleRate = static_cast<int>(rate);
    return std::nullopt;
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

WavRefusal unreadable()
{
    WavRefusal r;
    r.problem = WavProblem::unreadable;
    r.errorNumber = errno != 0 ? errno : EIO;
    return r;
}

// Walks the chunks from the first after "WAVE" to "data". A chunk is followed by its pad byte when its size
// is odd; every chunk but "data" must leave room for another chunk header after it. None when the file is a
// record, else why not.
// Unfinished: the data chunk is the last one and reaches to the end of the file, in whole frames, whatever its
// size says (a recording whose process died after its last size update).
std::optional<WavRefusal> parseFile(std::FILE* file, std::int64_t length, Parsed& out, bool unfinished)
{
    unsigned char header[12] = {};
    if (length < 12)
        return refused(WavProblem::notRiffWave);
    errno = 0;
    if (!readAt(file, 0, header, sizeof header))
        return unreadable();
    if (idIs(header, "RIFX") && idIs(header + 8, "WAVE"))
        return refused(WavProblem::bigEndian);
    if (!idIs(header, "RIFF") || !idIs(header + 8, "WAVE"))
        return refused(WavProblem::notRiffWave);
    // What the chunks say comes first: a cut file whose format is not ours is told by its format.
    const bool shorterThanSaid = u32At(header + 4) > length - 8;
    // The walk ran out of file before the data: a cut file's cause is the cut, not the chunks it lost.
    const auto walkEnded = [&](bool haveFormat) {
        if (shorterThanSaid)
            return refused(WavProblem::truncated);
        return refused(haveFormat ? WavProblem::noData : WavProblem::noFormat);
    };

    bool haveFormat = false;
    std::vector<unsigned char> payload;
    std::int64_t pos = 12;
    while (true) {
        unsigned char chunk[8];
        if (pos + 8 > length)
            return walkEnded(haveFormat);
        errno = 0;
        if (!readAt(file, pos, chunk, sizeof chunk))
            return unreadable();
        const std::uint32_t size = u32At(chunk + 4);
        const std::int64_t start = pos + 8;
        const std::int64_t next = start + size + (size & 1u);
        if (idIs(chunk, "data")) {
            if (!haveFormat)
                return refused(WavProblem::noFormat);
            // A cut file's data runs past its end too: the cut is the cause.
            if (shorterThanSaid)
                return refused(WavProblem::truncated);
            if (!unfinished && start + size > length)
                return refused(WavProblem::dataPastEnd);
            if (unfinished) {
                out.dataOffset = start;
                out.dataSize = (length - start) / out.format.blockAlign * out.format.blockAlign;
                return std::nullopt;
            }
            // Less than one frame: a replay of it would never reach its end.
            if (size < static_cast<std::uint32_t>(out.format.blockAlign))
                return refused(WavProblem::emptyData);
            out.dataOffset = start;
            out.dataSize = size;
            return std::nullopt;
        }
        if (idIs(chunk, "fmt ")) {
            if (haveFormat || size < 16)
                return damaged("fmt ");
            // A format that is not ours is told even when the file is cut after it.
            if (start + std::min<std::uint32_t>(size, 40) > length)
                return walkEnded(haveFormat);
            errno = 0;
            if (!readPayload(file, start, std::min<std::uint32_t>(size, 40), payload))
                return unreadable();
            if (auto why = readFormat(payload.data(), size, out.format))
                return why;
            haveFormat = true;
        }
        if (length < next + 8)
            return walkEnded(haveFormat);
        if (idIs(chunk, "CAL1") || idIs(chunk, "CALS") || idIs(chunk, "RMET")) {
            // Our own chunks follow the format, whose channel count they rely on.
            if (!haveFormat)
                return refused(WavProblem::noFormat);
            errno = 0;
            if (idIs(chunk, "RMET")) {
                if (size != 120)
                    return damaged("RMET");
                if (!readPayload(file, start, size, payload))
                    return unreadable();
                if (u32At(payload.data()) != 1)
                    return damaged("RMET");
                readRmet(payload, out);
            } else if (idIs(chunk, "CAL1")) {
                // Shorter than the model field, or far longer than any descriptor: passed over.
                if (size >= 8 && size <= maxCal1Payload) {
                    if (!readPayload(file, start, size, payload))
                        return unreadable();
                    readCal1(payload, out);
                }
            } else if (size % 28 == 0 && size / 28 == static_cast<std::uint32_t>(out.format.channels)) {
                if (!readPayload(file, start, size, payload))
                    return unreadable();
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
    refusal_ = {};
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        refusal_.problem = errno == ENOENT ? WavProblem::missing : WavProblem::unreadable;
        refusal_.errorNumber = errno;
        return false;
    }
    Parsed parsed;
    std::optional<WavRefusal> why;
    try {
        errno = 0;
        if (fseeko(file, 0, SEEK_END) != 0) {
            why = unreadable();
        } else {
            const off_t length = ftello(file);
            why = length < 0 ? unreadable() : parseFile(file, static_cast<std::int64_t>(length), parsed, unfinished);
        }
    } catch (const std::exception&) {
        why = refused(WavProblem::unreadable); // out of memory on a hostile size: not a record
        why->errorNumber = ENOMEM;
    }
    if (why) {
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

std::optional<WavRefusal> recordShapeRefusal(std::int64_t sampleRate, std::int64_t channels)
{
    if (sampleRate < minRecordSampleRate || sampleRate > maxRecordSampleRate)
        return refused(WavProblem::sampleRate, sampleRate);
    if (channels < 1 || channels > maxRecordChannels)
        return refused(WavProblem::channelCount, channels);
    return std::nullopt;
}

std::string recordJobFailureCause(const AppLocalizations& l, const WavRefusal& refusal, const std::string& message)
{
    if (refusal.problem != WavProblem::none)
        return wavRefusalText(l, refusal);
    return message;
}

std::string wavRefusalText(const AppLocalizations& l, const WavRefusal& r)
{
    const std::string value = std::to_string(r.value);
    const bool zh = isChinese(l);
    switch (r.problem) {
    case WavProblem::none:
        return {};
    case WavProblem::missing:
        return std::string(localized(l, "the file is missing", "文件不存在"));
    case WavProblem::unreadable: {
        const std::string cause = systemCauseText(l, r.errorNumber);
        return std::string(localized(l, "the file cannot be read", "无法读取文件")) +
               (cause.empty() ? "" : (zh ? "：" : ": ") + cause);
    }
    case WavProblem::notRiffWave:
        return std::string(localized(l, "not a WAV file (no RIFF/WAVE header)", "不是WAV文件（没有RIFF/WAVE文件头）"));
    case WavProblem::bigEndian:
        return std::string(localized(l, "not PCM: big-endian (RIFX)", "不是PCM：大端字节序（RIFX）"));
    case WavProblem::floatSamples:
        return std::string(localized(l, "not PCM: IEEE float samples", "不是PCM：IEEE浮点采样"));
    case WavProblem::aLaw:
        return std::string(localized(l, "not PCM: A-law", "不是PCM：A律编码"));
    case WavProblem::muLaw:
        return std::string(localized(l, "not PCM: u-law", "不是PCM：μ律编码"));
    case WavProblem::otherEncoding: {
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(r.value & 0xFFFF));
        return zh ? std::string("不是PCM：格式 ") + tag : std::string("not PCM: format ") + tag;
    }
    case WavProblem::sampleWidth:
        return zh ? "不支持" + value + "位采样（支持8、16、24、32位）"
                  : value + "-bit samples are not read (8, 16, 24 or 32 bits are)";
    case WavProblem::blockAlign:
        return zh ? "块对齐 " + value + " 与声道数和采样位数不符"
                  : "the block align " + value + " does not match the channels and the sample width";
    case WavProblem::sampleRate:
        return zh ? "采样率 " + value + " Hz 超出范围（1 Hz 至 384 kHz）"
                  : "the sample rate " + value + " Hz is out of range (1 Hz to 384 kHz)";
    case WavProblem::channelCount:
        return zh ? "声道数 " + value + " 超出范围（1 至 " + std::to_string(maxRecordChannels) + "）"
                  : value + " channels are out of range (1 to " + std::to_string(maxRecordChannels) + ")";
    case WavProblem::noFormat:
        return std::string(localized(l, "no fmt chunk before the data", "数据之前没有fmt块"));
    case WavProblem::noData:
        return std::string(localized(l, "no data chunk", "没有data块"));
    case WavProblem::emptyData:
        return std::string(localized(l, "the data chunk holds no frame", "data块中没有完整的采样帧"));
    case WavProblem::dataPastEnd:
        return std::string(localized(l, "the data chunk runs past the end of the file", "data块超出文件末尾"));
    case WavProblem::truncated:
        return std::string(localized(l, "the file is shorter than its header says", "文件比其文件头所述的短"));
    case WavProblem::damagedChunk:
        return zh ? "\"" + r.chunk + "\"块已损坏" : "the \"" + r.chunk + "\" chunk is damaged";
    }
    return {};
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
