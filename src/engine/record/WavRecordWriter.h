#pragma once
// Writes a record file: a PCM WAV with the sensor identity ("CAL1"), the per-channel calibration ("CALS")
// and the record's metadata ("RMET") before the samples, which are appended while a recording runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record/UniqueFd.h"
#include "model/DateTime.h"
#include "model/FailureCause.h"
#include "model/Sensor.h"

namespace sonvarex {

// A record file that could not be created, appended to or rewritten; the text names the file and the cause, and
// the system's error number stays with it (0 when the system did not refuse).
class WavWriteError : public CausedError {
public:
    explicit WavWriteError(const std::string& message, int errorNumber = 0) : CausedError(message, errorNumber) {}
};

class WavRecordWriter {
public:
    WavRecordWriter() = default;

    // Creates or truncates the file and writes the whole header with the current sizes and times. The file
    // stays open (and locked, see isBeingWritten) for the appends. Raises WavWriteError, and removes the file
    // when it could not write the header.
    bool createWav(const std::filesystem::path& file);
    // Appends the first count samples (frames x channels, interleaved), each cut to the sample width; 8-bit
    // samples are stored unsigned with the offset 128. On a failure the file is cut back to the samples
    // counted before, so its content stays whole, and WavWriteError is raised. An append that would make the
    // data larger than maxDataBytes raises WavWriteError and writes nothing.
    void writeWavSamples(std::span<const std::int32_t> samples, std::int64_t count);
    // Drops the samples after the first bytes sample bytes (whole frames), as when the end of a record turns
    // out to lie before what was already appended, and brings the sizes up to date. Raises WavWriteError.
    void truncateWavSamples(std::int64_t bytes);
    // Writes the RIFF and data sizes of the samples appended so far into the file, so that a process that
    // dies leaves a file that reads up to here. Raises WavWriteError.
    void updateWavSizes();
    // The final header (data size = bytes written, the times as set now), a pad byte after an odd data size
    // (counted in the RIFF size) and nothing after it, flushed to the disk; the file is closed afterwards. It
    // also finishes an existing file whose header has this writer's length. Raises WavWriteError.
    bool finishWav();
    // Closes the file without touching it (a file that is deleted afterwards, or left to a later adoption).
    void closeWav();

    // Bytes before the first sample: 172, plus the CAL1 and CALS chunks when they are written.
    std::int64_t headerSize() const;
    // The most sample bytes the 32-bit RIFF size can describe, in whole frames.
    std::int64_t maxDataBytes() const;
    int bytesPerSample() const { return bitsPerSample / 8; }
    // The header bytes as createWav and finishWav write them, with dataSize as it is.
    std::vector<std::uint8_t> headerBytes() const;

    std::string name;       // RMET record name
    std::string sensorName; // RMET sensor name
    std::string sensorId;   // RMET sensor id
    std::optional<LocalDateTime> startTime;
    std::optional<LocalDateTime> endTime;
    int channels = 1;
    int sampleRate = 48000;
    int bitsPerSample = 16;
    std::int64_t dataSize = 0;                               // the data size written into the header
    std::int64_t bytesWritten = 0;                           // sample bytes appended so far
    std::string sensorModel;                                 // CAL1
    std::string descriptor;                                  // CAL1; no CAL1 chunk when empty
    std::optional<std::vector<TransducerLink>> calibrations; // CALS, written with one entry per channel
    std::filesystem::path path;

private:
    void openForWriting(bool truncate);
    void writeHeader();

    UniqueFd output;
    bool padded = false; // the header describes the pad byte after an odd data chunk
};

// Whether a writer (of this process or another) holds the file open for appending.
bool isBeingWritten(const std::filesystem::path& file);

// The 8 characters of a CALS sensitivity: the first 8 characters of "%f" while those hold the whole integer
// part and at least as many significant digits as an exponent form would ("1.000000", "12.50000",
// "1234.567"); otherwise the exponent form with as many digits as fit ("4.194e+8", "1.234e-5").
std::string calsSensitivityText(double sensitivity);

// The bytes of a fixed-width text field: the UTF-8 text cut on a character boundary to at most width bytes
// and filled with spaces.
std::string fixedWidthText(std::string_view text, std::size_t width);

// "%04d%02d%02d%02d%02d%02d" and two spaces, or 16 dashes when the time is absent.
std::string recordTimeText(const std::optional<LocalDateTime>& time);

} // namespace sonvarex
