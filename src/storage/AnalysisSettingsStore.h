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

// Drops the shared settings and what the last read of the file came to, so that the next use starts afresh (tests).
void resetSharedAnalysisSettings();

} // namespace sonvarex
