#pragma once
// The chunks of a WAV file as a record reads them: the format, where the samples lie, and our own chunks, the
// sensor identity ("CAL1"), the per-channel calibration ("CALS") and the metadata ("RMET").

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record/WavRefusal.h"
#include "model/DateTime.h"
#include "model/DeviceInfo.h"
#include "model/Sensor.h"

namespace sonvarex {

// Numbers as the WAV standard stores them: little-endian.
inline std::uint16_t littleEndian16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t littleEndian32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
};

// What a walk over the chunks found, taken over by the reader only when the whole file is valid.
struct WavChunks {
    WavFormat format;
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

// Walks the chunks of the open file, from the first after "WAVE" to "data"; none when the file is a record, else
// why not. Unfinished: the data chunk is the last one and reaches to the end of the file, in whole frames,
// whatever its size says. Never throws: a size that would take more memory than there is makes no record either.
std::optional<WavRefusal> readWavChunks(std::FILE* file, bool unfinished, WavChunks& out);

// The sensitivity text of a CALS entry (plain "12.50000" or exponent "4.194e+8"); none unless the whole
// trimmed text is one finite number.
std::optional<double> parseCalibrationText(std::string_view text);

} // namespace sonvarex
