/*
 * Keeps one settings object for the whole program and moves it to and from its JSON file. A single
 * guard, shared by all readers, records how the last read went, and every save passes it on to the
 * file rewrite. Page edits go through AnalysisSettingsEdit: copy the shared values, change the
 * copy, then commit, which writes first and updates the shared object afterwards.
 */
#include "storage/AnalysisSettingsStore.h"

#include <memory>
#include <string>

#include "model/Console.h"
#include "storage/DataFolder.h"
#include "storage/FileIo.h"

namespace sonvarex {

namespace {

// Handed out as the pointer itself so that it can be filled and emptied; references from
// getAnalysisSettings stay valid until resetSharedAnalysisSettings.
std::unique_ptr<AnalysisSettings>& sharedSettings()
{
    static std::unique_ptr<AnalysisSettings> settings;
    return settings;
}

// The damage belongs to the file, whichever settings object read it.
DamagedFileGuard& fileGuard()
{
    static DamagedFileGuard guard;
    return guard;
}

} // namespace

AnalysisSettings& getAnalysisSettings()
{
    auto& settings = sharedSettings();
    if (!settings)
        settings = std::make_unique<AnalysisSettings>();
    // Once per start, as the preferences.
    if (!settings->loaded) {
        settings->loaded = true;
        if (!readAnalysisSettings(*settings))
            fileGuard().markDamaged();
    }
    return *settings;
}

// True does not mean that the file was read: it is also returned when there is none or when its
// content failed to read, which the guard records. Only an unreachable data folder gives false.
bool readAnalysisSettings(AnalysisSettings& settings)
{
    std::filesystem::path path;
    try {
        path = analysisSettingsPath();
    } catch (const DataFolderError& e) {
        consoleLine(std::string("analysis.json not read: ") + e.what());
        return false;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!exists)
        return true; // the first start: the defaults stand until the first save
    ReadLog log;
    try {
        // Reading the text, decoding it and filling the settings share one try, so a failure in
        // any of them is reported the same way.
        readAnalysisSettingsJson(settings, decodeJson(readTextFile(path)), &log);
    } catch (const std::exception& e) {
        fileGuard().readFailed(path, "analysis.json", "not read", e);
        return true;
    }
    if (log.lossy())
        fileGuard().readInPart(path, log, "analysis.json");
    else
        fileGuard().readWhole();
    return true;
}

WriteOutcome saveAnalysisSettings(AnalysisSettings& settings)
{
    // Comes before the check below, so that the current trigger is looked up in the normalised
    // list.
    normalizeTriggers(settings);
    if (!settings.trigger || !containsTrigger(settings.triggers, *settings.trigger))
        settings.trigger = settings.triggers.builtIn.front();
    try {
        return rewriteJsonFile(analysisSettingsPath(), analysisSettingsToJson(settings), fileGuard());
    } catch (const DataFolderError& e) {
        consoleLine(std::string("analysis.json not written: ") + e.what());
        return WriteOutcome::of(e);
    }
}

AnalysisSettingsEdit::AnalysisSettingsEdit()
{
    candidate_.loaded = true;
    // Through the file's form: the candidate's triggers and conditions are its own objects, linked among themselves.
    readAnalysisSettingsJson(candidate_, analysisSettingsToJson(getAnalysisSettings()));
    // Taken from the candidate and not from the shared settings, so a difference brought in by the
    // conversion itself does not pass for an edit.
    written = analysisSettingsToJson(candidate_);
}

WriteOutcome AnalysisSettingsEdit::commit()
{
    try {
        if (analysisSettingsToJson(candidate_) == written)
            return {};
        WriteOutcome outcome = saveAnalysisSettings(candidate_);
        // The baseline is left as it was, so another commit tries the write again.
        if (!outcome)
            return outcome;
        // Taken anew because saving may have changed the candidate's triggers. A second commit
        // without further edits then finds nothing to write.
        written = analysisSettingsToJson(candidate_);
        // Passing the values on as JSON gives the shared settings objects of their own, so later
        // edits of the candidate do not show through before they are written.
        readAnalysisSettingsJson(getAnalysisSettings(), written);
        return outcome;
    } catch (const std::exception& e) {
        consoleLine(std::string("analysis.json not written: ") + e.what());
        return WriteOutcome::of(e);
    }
}

std::filesystem::path analysisSettingsPath()
{
    return dataFilePath("analysis.json");
}

const DamagedFileGuard& analysisSettingsFileGuard()
{
    return fileGuard();
}

void resetSharedAnalysisSettings()
{
    // Every reference from getAnalysisSettings is invalid after this. The guard is reset along
    // with the settings, since its state describes a read that no longer counts.
    sharedSettings().reset();
    fileGuard() = DamagedFileGuard();
}

} // namespace sonvarex
