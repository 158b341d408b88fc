#pragma once
// The shared analysis settings and their file "analysis.json" in the data folder.

#include <filesystem>

#include "model/AnalysisSettings.h"
#include "storage/FileIo.h"

namespace sonvarex {

// The shared settings, read from "analysis.json" on the first call (and again after a call that could
// not reach the data folder).
AnalysisSettings& getAnalysisSettings();

// Fills the settings from "analysis.json" key by key; a file with a bad key keeps the other keys, and one that
// did not read whole is kept at once and said on the console. Never fails towards the caller; false when the data folder could not be
// reached, so that the next use reads again instead of saving defaults over the user's file.
bool readAnalysisSettings(AnalysisSettings& settings);

// Normalises the triggers (falling back to the free-run trigger when the current one is not in the
// list) and rewrites "analysis.json": written, or why not (also a data folder that cannot be found). A
// file that was not read completely is kept as "analysis.json.bad" first. Never raises.
WriteOutcome saveAnalysisSettings(AnalysisSettings& settings);

// data folder + "/analysis.json"; the shared preferences load first.
std::filesystem::path analysisSettingsPath();

// What the last read of "analysis.json" came to (DamagedFileGuard::readWhole...), whichever settings read it.
const DamagedFileGuard& analysisSettingsFileGuard();

// A page's edit of the shared settings, made on a candidate: their stored values, with triggers and conditions of
// its own. The shared settings take the candidate's values only once they are written.
class AnalysisSettingsEdit {
public:
    // A candidate of the shared settings as they are now.
    AnalysisSettingsEdit();

    AnalysisSettings& candidate() { return candidate_; }

    // Writes a candidate that was changed (saveAnalysisSettings) and, once it is written, the shared settings take
    // its values, the same object kept, so whoever holds it sees them. An untouched candidate writes nothing: a save
    // over a file that was not read whole would lose what it still holds. A failed write leaves the shared settings
    // and the file as they were. Written, nothing to write, or why not; never raises.
    WriteOutcome commit();

private:
    AnalysisSettings candidate_;
    Json written; // the candidate's values as the file holds them
};

// Drops the shared settings and what the last read of the file came to, so that the next use starts afresh (tests).
void resetSharedAnalysisSettings();

} // namespace sonvarex
