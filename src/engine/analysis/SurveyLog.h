#pragma once
// The sound level meter survey's log: a CSV file per run in the data folder's "logs" folder, named after the
// run's start, with a row per finished interval appended and flushed to the disk as each finishes, so that a
// crash loses at most the interval under way.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/analysis/NoiseSurvey.h"
#include "engine/record/UniqueFd.h"
#include "model/AppLocalizations.h"
#include "storage/FileIo.h"

namespace sonvarex {

class SurveyLog {
public:
    // Logs into the folder given; without one, into the data folder's "logs", found at the first write.
    SurveyLog() = default;
    explicit SurveyLog(std::filesystem::path folder) : folder(std::move(folder)) {}

    // Writes the intervals the survey finished since the last call, a new file when the survey started a new
    // run. A failure comes back with its cause and keeps its rows for the next call; the rows written before it
    // stay whole in the file (a row cut short is taken back).
    WriteOutcome follow(const NoiseSurvey& survey);
    // The present run's file; empty before its first row.
    const std::filesystem::path& path() const { return current; }

private:
    WriteOutcome open(const NoiseSurvey& survey);

    std::filesystem::path folder;
    std::filesystem::path current;
    UniqueFd file;
    std::int64_t run = -1;
    std::int64_t written = 0; // intervals of the run in the file
    std::int64_t size = 0;    // bytes of whole rows in the file
    bool cut = false;         // the file may end on part of a row
};

// "Start,LAeq (dB),LAFmax (dB),LAFmin (dB),LAE (dB),L10 (dB(A)),...,31.5 Hz (dB(A)),..." and CRLF.
std::string surveyLogHeader(const NoiseSurvey& survey);
// The interval's start as ISO 8601 local time with its offset from UTC, then its levels as the record CSV
// export writes numbers (the shortest text that reads back, never the locale's), and CRLF.
std::string surveyLogRow(const SurveyInterval& interval);
// "2026-12-18T07:30:15.250+01:00": the offset is the local zone's at that time.
std::string isoLocalTimeText(const LocalDateTime& time);
// The file name of a run's log: its start in the basic ISO 8601 form, "20261218T073015.csv".
std::string surveyLogFileName(const LocalDateTime& start);

// "The level log could not be written: no space left on the disk." in the page's language.
std::string surveyLogFailureText(const AppLocalizations& localizations, const FileError& failure);

} // namespace sonvarex
