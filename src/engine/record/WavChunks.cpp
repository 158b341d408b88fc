#include "engine/record/WavChunks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/device/DeviceIdentity.h"
#include "engine/record/RecordTimestamp.h"
#include "model/TextUtilities.h"

namespace sonvarex {
namespace {

// A descriptor is an identity of a few dozen characters; a CAL1 chunk larger than this is not read.
constexpr std::uint32_t maxCal1Payload = 65536;
constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM, as it lies in the file.
constexpr std::array<unsigned char, 16> pcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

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
std::optional<WavRefusal> readFormat(const unsigned char* p, std::uint32_t size, WavFormat& f)
{
    const std::uint16_t tag = littleEndian16(p);
    if (tag == formatExtensible) {
        if (size < 40 || littleEndian16(p + 16) < 22)
            return damaged("fmt ");
        if (!std::equal(pcmSubFormat.begin() + 2, pcmSubFormat.end(), p + 26))
            return refused(WavProblem::otherEncoding, tag);
        if (auto why = encodingRefusal(littleEndian16(p + 24)))
            return why;
    } else if (auto why = encodingRefusal(tag)) {
        return why;
    }
    const int channels = littleEndian16(p + 2);
    const std::uint32_t rate = littleEndian32(p + 4);
    f.blockAlign = littleEndian16(p + 12);
    f.bitsPerSample = littleEndian16(p + 14);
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

// A later chunk of the same id replaces what an earlier one gave.
void readCal1(const std::vector<unsigned char>& payload, WavChunks& out)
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

void readCals(const std::vector<unsigned char>& payload, WavChunks& out)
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

void readRmet(const std::vector<unsigned char>& payload, WavChunks& out)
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
std::optional<WavRefusal> walkChunks(std::FILE* file, std::int64_t length, WavChunks& out, bool unfinished)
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
    const bool shorterThanSaid = littleEndian32(header + 4) > length - 8;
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
        const std::uint32_t size = littleEndian32(chunk + 4);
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
                if (littleEndian32(payload.data()) != 1)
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

std::optional<WavRefusal> readWavChunks(std::FILE* file, bool unfinished, WavChunks& out)
{
    try {
        errno = 0;
        if (fseeko(file, 0, SEEK_END) != 0)
            return unreadable();
        const off_t length = ftello(file);
        return length < 0 ? unreadable() : walkChunks(file, static_cast<std::int64_t>(length), out, unfinished);
    } catch (const std::exception&) {
        WavRefusal why = refused(WavProblem::unreadable); // out of memory on a hostile size: not a record
        why.errorNumber = ENOMEM;
        return why;
    }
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
