/*
 * Writes a PCM WAV record: a header built in memory from the object's fields, then little-endian
 * samples placed directly after it. createWav makes the file with its header, writeWavSamples
 * appends and counts in bytesWritten, updateWavSizes rewrites the header to match that count, and
 * finishWav adds the padding, flushes and closes. Sample positions are computed from headerSize(),
 * so the descriptor, the calibrations and the channel count must stay as they were at creation
 * while samples are in the file. The descriptor is held under an exclusive lock where the file
 * system allows it, which isBeingWritten probes.
 */
#include "engine/record/WavRecordWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "model/NumberText.h"
#include "model/Transducer.h"
#include "storage/FileIo.h"

namespace sonvarex {
namespace {

// 12 bytes of RIFF, 24 of fmt, 128 of RMET and 8 of data chunk header make 172; the optional
// chunks come on top in headerSize.
constexpr std::int64_t kBaseHeader = 172; // RIFF, fmt, RMET and the data chunk header
// Counts the chunk's own 8-byte header, so the size field written for it is 120.
constexpr std::int64_t kRmetSize = 128;
// A 4-byte number and three 8-byte texts.
constexpr std::int64_t kCalsEntry = 28;

[[noreturn]] void raiseFileError(std::string_view what, const std::filesystem::path& file, int error)
{
    throw WavWriteError(std::string(what) + " \"" + file.string() + "\": " + std::strerror(error), error);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Copies without a terminator or a bounds check: the caller must have made room for the whole
// text.
void putText(std::vector<std::uint8_t>& out, std::size_t at, std::string_view bytes)
{
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

// Rounds the length up to a multiple of 4, so that the chunks after it stay aligned: 5 bytes take
// 8, and 8 stay 8.
std::int64_t descriptorField(const std::string& descriptor)
{
    return (static_cast<std::int64_t>(descriptor.size()) + 3) / 4 * 4;
}

// Digits that carry information in a plain text: from the first non-zero digit on.
int significantDigits(std::string_view text)
{
    int digits = 0;
    bool leading = true;
    for (const char c : text) {
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// "%.*e" with the exponent's leading zeros dropped ("4.194e+08" -> "4.194e+8").
std::string compactExponent(double value, int precision)
{
    std::string text = cformat("%.*e", precision, value);
    const std::size_t e = text.find('e');
    if (e == std::string::npos || e + 2 >= text.size())
        return text;
    // Starts behind the sign of the exponent; the loop leaves at least one digit, so "e+00"
    // becomes "e+0".
    std::size_t firstDigit = e + 2;
    while (firstDigit + 1 < text.size() && text[firstDigit] == '0')
        ++firstDigit;
    return text.substr(0, e + 2) + text.substr(firstDigit);
}

// Writes at a given offset instead of a shared file position, so rewriting the header does not
// move where samples go. Short writes continue with the rest and interrupted ones are repeated; on
// false, errno still holds the cause.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

std::string fixedWidthText(std::string_view text, std::size_t width)
{
    std::size_t length = std::min(text.size(), width);
    // Never end inside a character: back up over continuation bytes to the start of the cut character.
    if (length < text.size()) {
        // With width 4, "abcé" has its cut between the two bytes of "é"; stepping back once gives
        // "abc", which is then padded with a space.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::string out(text.substr(0, length));
    out.resize(width, ' ');
    return out;
}

// Both forms fill the 16 bytes of the field: dashes for an absent time, or 14 digits and two
// spaces.
std::string recordTimeText(const std::optional<LocalDateTime>& time)
{
    if (!time)
        return std::string(16, '-');
    return fixedWidthText(
        cformat("%04d%02d%02d%02d%02d%02d", time->year, time->month, time->day, time->hour, time->minute, time->second),
        16);
}

// Picks whichever of the plain and the exponent form keeps more significant digits in 8
// characters, the plain one on a tie. 0.000123456 gives "0.000123" with 3 digits against
// "1.235e-4" with 4, so the exponent form is written; 0.00123456 gives 4 digits both ways and
// stays "0.001235".
std::string calsSensitivityText(double sensitivity)
{
    constexpr std::size_t width = 8;
    if (!std::isfinite(sensitivity))
        return fixedWidthText(cformat("%f", sensitivity), width);

    std::string exponent;
    // Lowers the precision until the text fits. Precision 0 fits for any finite double, since even
    // "-2e+308" has 7 characters, so the final padding never cuts an exponent.
    for (int precision = 6; precision >= 0; --precision) {
        exponent = compactExponent(sensitivity, precision);
        if (exponent.size() <= width)
            break;
    }
    const int exponentDigits = significantDigits(exponent.substr(0, exponent.find('e')));

    const std::string full = cformat("%f", sensitivity);
    const std::size_t point = full.find('.');
    // Cutting inside the integer part would change the magnitude: 419400000 has 9 digits before
    // the point and must go out as "4.194e+8".
    const bool integerPartFits = point != std::string::npos && point <= width;
    if (integerPartFits) {
        const std::string plain = full.substr(0, width);
        // Zero has no significant digit in either form; the plain one is the familiar text.
        if (sensitivity == 0.0 || significantDigits(plain) >= exponentDigits)
            return fixedWidthText(plain, width);
    }
    return fixedWidthText(exponent, width);
}

// Must add up the same chunks, under the same conditions, as headerBytes writes: that buffer is
// allocated from this size, and the samples start right behind it.
std::int64_t WavRecordWriter::headerSize() const
{
    std::int64_t size = kBaseHeader;
    if (!descriptor.empty())
        size += 16 + descriptorField(descriptor);
    // A calibration list that does not have one entry per channel is left out altogether, here and
    // in headerBytes.
    if (calibrations && static_cast<std::int64_t>(calibrations->size()) == channels)
        size += 8 + kCalsEntry * channels;
    return size;
}

// The RIFF size field has 32 bits and leaves out its first 8 bytes, which bounds the data. With a
// 172-byte header the room is 4294967295 - 164 - 1 = 4294967130; for 4-byte frames it is cut to
// whole frames, 4294967128.
std::int64_t WavRecordWriter::maxDataBytes() const
{
    // Less one for the pad byte an odd data chunk takes.
    const std::int64_t room = std::int64_t{0xFFFFFFFF} - (headerSize() - 8) - 1;
    const std::int64_t frame = std::int64_t{channels} * bytesPerSample();
    return frame > 0 ? room / frame * frame : room;
}

// Builds the complete header from the current fields and touches no file, so bad fields throw
// before anything is written. The data size written is dataSize, which updateWavSizes and
// finishWav first set from bytesWritten.
std::vector<std::uint8_t> WavRecordWriter::headerBytes() const
{
    if (channels < 1 || channels > 0xFFFF || sampleRate <= 0 ||
        (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32))
        throw std::invalid_argument(
            "A record file needs 1 to 65535 channels, a positive rate and 8, 16, 24 or 32 bits");
    // Past this check the RIFF size, pad byte included, fits its 32-bit field without wrapping.
    if (dataSize < 0 || dataSize > maxDataBytes())
        throw WavWriteError("A record file cannot describe " + std::to_string(dataSize) + " sample bytes");

    const std::int64_t total = headerSize();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    const auto bytes = static_cast<std::uint32_t>(bytesPerSample());
    const auto chs = static_cast<std::uint32_t>(channels);
    const auto rate = static_cast<std::uint32_t>(sampleRate);

    putText(out, 0, "RIFF");
    // A finished file's odd data chunk is followed by its pad byte, which the RIFF size counts.
    putU32(out, 4, static_cast<std::uint32_t>(total - 8 + dataSize + (padded ? dataSize % 2 : 0)));
    putText(out, 8, "WAVE");
    putText(out, 12, "fmt ");
    putU32(out, 16, 16);
    putU16(out, 20, 1);
    putU16(out, 22, static_cast<std::uint16_t>(chs));
    putU32(out, 24, rate);
    putU32(out, 28, chs * rate * bytes);
    putU16(out, 32, static_cast<std::uint16_t>(chs * bytes));
    putU16(out, 34, static_cast<std::uint16_t>(bitsPerSample));

    std::size_t at = 36;
    if (!descriptor.empty()) {
        const auto field = static_cast<std::size_t>(descriptorField(descriptor));
        putText(out, at, "CAL1");
        putU32(out, at + 4, static_cast<std::uint32_t>(8 + field));
        putText(out, at + 8, fixedWidthText(sensorModel, 8));
        putText(out, at + 16, fixedWidthText(descriptor, field));
        at += 16 + field;
    }
    if (calibrations && calibrations->size() == chs) {
        putText(out, at, "CALS");
        putU32(out, at + 4, static_cast<std::uint32_t>(kCalsEntry * channels));
        std::size_t entry = at + 8;
        for (const TransducerLink& link : *calibrations) {
            // A link that points to a stored transducer takes all three texts from it; the link's
            // own values serve only without one.
            const bool stored = link.transducer != nullptr;
            putU32(out, entry, 1);
            putText(out, entry + 4, calsSensitivityText(stored ? link.transducer->sensitivity : link.sens));
            putText(out, entry + 12, fixedWidthText(stored ? link.transducer->input : link.left, 8));
            putText(out, entry + 20, fixedWidthText(stored ? link.transducer->measure : link.right, 8));
            entry += kCalsEntry;
        }
        at = entry;
    }
    putText(out, at, "RMET");
    putU32(out, at + 4, kRmetSize - 8);
    putU32(out, at + 8, 1);
    putText(out, at + 12, fixedWidthText(name, 36));
    putText(out, at + 48, fixedWidthText(sensorName, 24));
    putText(out, at + 72, fixedWidthText(sensorId, 24));
    putText(out, at + 96, recordTimeText(startTime));
    putText(out, at + 112, recordTimeText(endTime));
    at += kRmetSize;
    putText(out, at, "data");
    putU32(out, at + 4, static_cast<std::uint32_t>(dataSize));
    return out;
}

// Does nothing when a file is already open, even with truncate set, which is why createWav closes
// first. Without truncate the file must exist: a missing one raises an error rather than starting
// a new file that has no header.
void WavRecordWriter::openForWriting(bool truncate)
{
    if (output.isOpen())
        return;
    const int flags = O_WRONLY | O_CLOEXEC | (truncate ? O_CREAT | O_TRUNC : 0);
    output = UniqueFd(::open(path.c_str(), flags, 0644));
    if (!output.isOpen())
        raiseFileError(truncate ? "Cannot create the record file" : "Cannot open the record file", path, errno);
    // Tells the adoption of interrupted recordings, in this process or another, that the file is being written;
    // a file system without locks only loses that hint.
    if (::flock(output.get(), LOCK_EX | LOCK_NB) != 0) {
        // Nothing to do: the writer works the same without it.
    }
}

// Overwrites the header in place from offset 0; its length has to equal the one at creation, or it
// would run into the samples or leave a gap before them.
void WavRecordWriter::writeHeader()
{
    const std::vector<std::uint8_t> header = headerBytes();
    if (!writeAll(output.get(), header.data(), header.size(), 0))
        raiseFileError("Cannot write the header of the record file", path, errno);
}

bool WavRecordWriter::createWav(const std::filesystem::path& file)
{
    closeWav();
    path = file;
    padded = false;
    const std::vector<std::uint8_t> header = headerBytes(); // bad fields raise before the file is touched
    openForWriting(true);
    if (!writeAll(output.get(), header.data(), header.size(), 0)) {
        // Saved first, because closing and removing the file can change errno.
        const int error = errno;
        closeWav();
        // A start that fails (a full disk) leaves nothing that looks like a recording.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        raiseFileError("Cannot write the header of the record file", path, error);
    }
    return true;
}

// Appends count samples, interleaved values rather than frames, at the end of what bytesWritten
// covers. The sizes in the header are not updated here; that takes updateWavSizes or finishWav.
void WavRecordWriter::writeWavSamples(std::span<const std::int32_t> samples, std::int64_t count)
{
    if (count < 0 || count > static_cast<std::int64_t>(samples.size()))
        throw std::invalid_argument("writeWavSamples: count outside the samples given");
    const int width = bytesPerSample();
    const std::int64_t size = count * width;
    // Checked before anything is written, so a refused piece leaves the file and the count as they
    // were.
    if (bytesWritten + size > maxDataBytes())
        throw WavWriteError("The record file \"" + path.string() + "\" would pass the 4 GiB a WAV file can hold");
    if (count == 0)
        return;
    openForWriting(false);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::uint8_t* out = bytes.data();
    for (std::int64_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint32_t>(samples[static_cast<std::size_t>(i)]);
        if (width == 1) {
            *out++ = static_cast<std::uint8_t>(v + 128u); // unsigned, as every WAV reader expects 8-bit
            continue;
        }
        // Low byte first, and only as many bytes as the width: -2 in 24 bits is stored as FE FF
        // FF.
        for (int b = 0; b < width; ++b)
            *out++ = static_cast<std::uint8_t>(v >> (8 * b));
    }

    const auto offset = static_cast<off_t>(headerSize() + bytesWritten);
    if (!writeAll(output.get(), bytes.data(), bytes.size(), offset)) {
        const int error = errno;
        // A partial piece would shift every later frame: the file keeps only what was counted.
        if (::ftruncate(output.get(), offset) != 0) {
            // Nothing more to do: the sizes in the header still describe only the counted samples.
        }
        raiseFileError("Cannot append to the record file", path, error);
    }
    // Counted only after the whole piece is written, so a failed piece leaves the next one
    // starting at the same offset.
    bytesWritten += size;
}

// Drops the samples behind the given byte count and brings the header in line. A negative count,
// or one that would not shorten the data, changes nothing. The count is taken as it is, so the
// caller must give whole frames.
void WavRecordWriter::truncateWavSamples(std::int64_t bytes)
{
    if (bytes < 0 || bytes >= bytesWritten)
        return;
    openForWriting(false);
    if (::ftruncate(output.get(), static_cast<off_t>(headerSize() + bytes)) != 0)
        raiseFileError("Cannot shorten the record file", path, errno);
    bytesWritten = bytes;
    updateWavSizes();
}

void WavRecordWriter::updateWavSizes()
{
    dataSize = bytesWritten;
    // No pad byte exists while recording goes on, as the next sample takes its place. With a
    // 172-byte header and 3 data bytes the RIFF size is 167 here and 168 once finished.
    padded = false;
    openForWriting(false);
    writeHeader();
}

// Also works on a file that is not open, which it reopens at path, provided the fields and
// bytesWritten describe its content.
bool WavRecordWriter::finishWav()
{
    dataSize = bytesWritten;
    padded = true;
    openForWriting(false);
    writeHeader();
    // The pad byte after an odd data chunk, and nothing after it (a file adopted after a crash may hold part of
    // a frame there).
    const std::int64_t end = headerSize() + dataSize;
    const std::uint8_t zero = 0;
    if ((dataSize % 2 != 0 && !writeAll(output.get(), &zero, 1, static_cast<off_t>(end))) ||
        ::ftruncate(output.get(), static_cast<off_t>(end + dataSize % 2)) != 0) {
        const int error = errno;
        closeWav();
        raiseFileError("Cannot finish the record file", path, error);
    }
    if (!syncFile(output.get())) {
        const int error = errno;
        closeWav();
        raiseFileError("Cannot flush the record file", path, error);
    }
    // A write error may only be reported at close, so the result is checked before the record
    // counts as finished.
    if (output.close() != 0)
        raiseFileError("Cannot close the record file", path, errno);
    return true;
}

bool isBeingWritten(const std::filesystem::path& file)
{
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    // The lock belongs to the open file description, so this separate open also conflicts with a
    // writer in the same process. Failures other than a held lock count as not being written, as
    // does a file that cannot be opened.
    const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(probe); // also lets go of the lock it may have taken
    return held;
}

// Lets go of the file without updating the header or flushing; finishWav is the call that
// completes a record.
void WavRecordWriter::closeWav()
{
    output.reset();
}

} // namespace sonvarex
