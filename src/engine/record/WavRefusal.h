#pragma once
// Why a file is not a record file, and the reason as the user reads it.

#include <cstdint>
#include <optional>
#include <string>

#include "model/AppLocalizations.h"
#include "model/SampleRates.h"

namespace sonvarex {

// The rates (up to maxRecordSampleRate) and channel counts a record may have: the analysis of a record keeps
// windows of rate x seconds per meter and channel, and one processing chain per channel, so a header's numbers
// must not size them unchecked.
constexpr int minRecordSampleRate = 1;
constexpr int maxRecordChannels = 64;

// Why a file is not a record file.
enum class WavProblem {
    none,
    missing,      // no file at the path
    unreadable,   // the system's cause in errorNumber
    notRiffWave,  // no "RIFF" ... "WAVE" header
    bigEndian,    // "RIFX"
    floatSamples, // IEEE float
    aLaw,
    muLaw,
    otherEncoding, // another format tag, in value
    sampleWidth,   // bits per sample in value
    blockAlign,    // not channels x bytes per sample
    sampleRate,    // outside minRecordSampleRate .. maxRecordSampleRate, in value
    channelCount,  // outside 1 .. maxRecordChannels, in value
    noFormat,      // no "fmt " chunk before the data
    noData,        // no "data" chunk
    emptyData,     // a data chunk shorter than one frame
    dataPastEnd,   // the data chunk runs past the end of a file as long as its RIFF size says
    truncated,     // the file is shorter than its RIFF size, wherever the walk stops
    damagedChunk,  // a chunk of ours (or a second "fmt ") that does not read, named in chunk
};

struct WavRefusal {
    WavProblem problem = WavProblem::none;
    std::int64_t value = 0;
    std::string chunk;
    int errorNumber = 0;
};

// The reason as a phrase of the page's language: "not PCM: IEEE float samples" / "不是PCM：IEEE浮点采样".
std::string wavRefusalText(const AppLocalizations& localizations, const WavRefusal& refusal);
// Why a job over a record's file failed, in the page's language: the file's reason when it had one, else the
// job's message.
std::string recordJobFailureCause(const AppLocalizations& localizations, const WavRefusal& refusal,
                                  const std::string& message);
// Why a rate and channel count cannot be a record's, or none when they can.
std::optional<WavRefusal> recordShapeRefusal(std::int64_t sampleRate, std::int64_t channels);

} // namespace sonvarex
