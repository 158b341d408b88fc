#pragma once
// The adoption of interrupted recordings: a recording of ours in the records folder that the records list does
// not hold (the temporary file of a run that was killed, or a finished file whose listing failed) is listed
// with its start time and a length that follows its frames.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/AppLocalizations.h"
#include "model/FailureCause.h"
#include "model/RecordInfo.h"

namespace sonvarex {

class RecordStore;

struct RecordRecovery {
    std::vector<RecordInfoPtr> adopted;             // listed now, in file-name order
    // Those of adopted that their recorder stopped (its finish gives the file its final header and its name
    // with the end): only their listing had failed, they were not interrupted.
    std::vector<RecordInfoPtr> stoppedCleanly;
    std::vector<std::filesystem::path> damaged;     // ours by name, but not a record file: kept as they are
    bool listSaved = true;                          // false when records.json could not be written
    std::optional<CausedError> listFailure;         // why it could not, when that is known
};

// Whether a file name is one the recorder gives: "<ms>-.wav" while it records, "<ms>-<ms>.wav" once stopped
// (each with "-2", "-3"... when the name was taken).
bool isRecorderFileName(const std::string& fileName);

// The start a record file is listed with, to the millisecond: the epoch milliseconds of a recorder file name
// where the header has no start or its start is the same whole second, else the header's start; none with
// neither.
std::optional<LocalDateTime> recordFileStart(const std::string& fileName,
                                             const std::optional<LocalDateTime>& headerStart);

// Adopts every recording of ours under the records folder that the store does not list and that no writer
// holds open (the recording of this process or of another one is left alone). An unfinished file gets its
// final header (sizes, end time, no partial frame) and its final name; one without a frame is removed, as its
// stop would have; a damaged one is kept and named on the console. Nothing is adopted while records.json exists
// but cannot be read, since a list written now would replace what it holds. Never raises but for a data folder
// that cannot be found.
RecordRecovery adoptInterruptedRecordings(RecordStore& store);

// "2 interrupted recordings were recovered." (and of those stopped cleanly, that they are listed now) in the
// language of the localizations; none when nothing was.
std::optional<std::string> recoveredRecordingsMessage(const AppLocalizations& localizations,
                                                      const RecordRecovery& recovery);

} // namespace sonvarex
