#include "storage/CatalogueAtStart.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "model/Console.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/CatalogueFile.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex {

namespace {

void noteUnread(std::vector<UnreadCatalogueFile>& unread, const char* fileName, const DamagedFileGuard& guard,
                bool builtInsStandIn = false, const std::vector<UnreadEntry>& leftOut = {})
{
    if (guard.keptAs().empty() && !guard.isDamaged() && leftOut.empty())
        return;
    // An entry left out is told with its own cause.
    std::vector<ReadCause> causes;
    for (const ReadCause& cause : guard.causes())
        if (std::none_of(leftOut.begin(), leftOut.end(),
                         [&](const UnreadEntry& entry) { return unreadEntryCause(entry) == cause; }))
            causes.push_back(cause);
    unread.push_back({fileName, guard.keptAs(), guard.readInPart(), builtInsStandIn, leftOut, std::move(causes)});
}

} // namespace

// The transducers that inputs still use (each sensor embeds its own) and the transducer file lacks, after it
// was damaged or lost: stored again, so that they have their cards and are offered for the inputs again.
void adoptEmbeddedTransducers(SensorStore& sensors, TransducerStore& transducers)
{
    std::vector<TransducerPtr> lacking;
    for (const SensorPtr& sensor : sensors.getSensors())
        for (const InputChannel& input : sensor->inputs) {
            const auto& link = input.sensitivity.transducer;
            if (link && link->transducer && link->transducer->id > 0 &&
                !transducers.findTransducer(link->transducer->id))
                lacking.push_back(std::make_shared<Transducer>(*link->transducer));
        }
    if (lacking.empty())
        return;
    const std::size_t before = transducers.getTransducers().size();
    if (const WriteOutcome adopted = transducers.adoptTransducers(lacking); !adopted) {
        consoleLine(std::string("The transducers the sensors use were not stored again: ") + adopted.failure().what());
        return;
    }
    consoleLine("Stored again " + std::to_string(transducers.getTransducers().size() - before) +
                " transducer(s) that the sensors use");
    for (const SensorPtr& sensor : sensors.getSensors())
        relinkTransducers(*sensor, transducers);
}

std::vector<UnreadCatalogueFile> readCatalogueAtStart(SensorStore& sensors)
{
    std::vector<UnreadCatalogueFile> unread;
    sensors.reloadSensors();
    noteUnread(unread, "sensors.json", sensors.damagedFile, false, sensors.unreadEntries());
    TransducerStore& transducers = *sensors.linkedTransducers();
    const bool transducersRead = transducers.reloadTransducers();
    noteUnread(unread, "transducers.json", transducers.damagedFile, false, transducers.unreadEntries());
    // Only a file that is gone or did not read lost them: one that reads is what the user left, deletions
    // included.
    if (!transducersRead)
        adoptEmbeddedTransducers(sensors, transducers);
    ScheduleStore schedules;
    // The built-in schedules stand in for a file that did not read at all.
    const bool schedulesRead = schedules.readSchedules();
    noteUnread(unread, "schedules.json", schedules.damagedFile, !schedulesRead, schedules.unreadEntries());
    // Both are read once per start, on their first use (the data folder's path reads the preferences).
    noteUnread(unread, "preference.json", getPreferences().damagedFile);
    getAnalysisSettings();
    noteUnread(unread, "analysis.json", analysisSettingsFileGuard());
    return unread;
}

std::optional<UnwritableDataFolder> unwritableDataFolder()
{
    std::filesystem::path folder;
    std::optional<CausedError> cause;
    try {
        folder = dataFolder();
        // A file made and removed again: the only sure answer, whoever the user is.
        std::string pattern = (folder / ".write-test-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            ::unlink(pattern.c_str());
            return std::nullopt;
        }
        const int error = errno;
        cause.emplace(std::strerror(error), error);
    } catch (const DataFolderError& e) {
        folder = intendedDataFolder().value_or(std::filesystem::path());
        cause.emplace(e.what(), e.errorNumber());
    }
    consoleLine("The data folder " + folder.string() + " cannot be written, nothing will be kept: " + cause->what());
    return UnwritableDataFolder{folder, *cause};
}

} // namespace sonvarex
