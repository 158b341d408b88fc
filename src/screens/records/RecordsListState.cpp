/*
 * Filters and orders the records behind the list page, and drives a WAV import one step at a time.
 * Searching replaces the shown list as a whole, so card indexes hold only until the next load. In
 * an import, Stepping passes the dialog's calls to WavImportRun, which passes them to the job and
 * keeps its own status beside it. The summary reads its counts from the job, so it belongs after
 * the end.
 */
#include "screens/records/RecordsListState.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "model/ElapsedTime.h"
#include "model/EnumerationLabels.h"
#include "model/Enumerations.h"
#include "model/TextUtilities.h"
#include "storage/RecordStore.h"

namespace sonvarex::ui {

namespace fs = std::filesystem;

void RecordsListState::loadRecordList()
{
    std::vector<RecordInfoPtr> found = store.searchRecords(search);
    // Stable, so records with equal creation times keep the order the store gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const RecordInfoPtr& a, const RecordInfoPtr& b) { return a->createAt > b->createAt; });
    shown = std::move(found);
}

void RecordsListState::setSearchText(std::string text)
{
    search = std::move(text);
    loadRecordList();
}

RecordInfoPtr RecordsListState::recordAt(int index) const
{
    // The negative test comes first, since the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size())
        return nullptr;
    return shown[static_cast<std::size_t>(index)];
}

std::string recordStartText(const RecordInfo& record)
{
    return formatDateTime(record.start);
}

std::string recordLengthText(const RecordInfo& record)
{
    // The division drops any part of a millisecond: 1999 microseconds count as 1 ms.
    return formatElapsedTime(std::chrono::milliseconds(microsecondsBetween(record.start, record.stop) / 1000));
}

// --- import ---------------------------------------------------------------------------------------------

WavImportRun::WavImportRun(RecordStore& store, std::vector<fs::path> picked)
    : files(picked), job(store, std::move(picked))
{
    // With nothing picked the run is ended from the start, so step() returns false without
    // touching the job.
    if (files.empty())
        end();
}

int WavImportRun::count() const
{
    return static_cast<int>(job.imported().size() + job.skipped().size());
}

bool WavImportRun::step()
{
    if (ended())
        return false;
    job.step();
    if (job.finished()) {
        end();
        return false;
    }
    return true;
}

void WavImportRun::cancel()
{
    if (status_ != WavsLoadStatus::loading)
        return;
    // Not an end yet: ended() stays false until a later step() finds the job finished, so stepping
    // must go on after a cancel.
    status_ = WavsLoadStatus::cancelling;
    job.cancel();
}

void WavImportRun::end()
{
    // The job decides, not status_, which may still read cancelling here.
    status_ = job.cancelled() ? WavsLoadStatus::cancelled : WavsLoadStatus::finished;
}

std::string WavImportRun::statusText(const AppLocalizations& l) const
{
    return wavsLoadStatusLabel(l, status_, count(), fileCount());
}

double WavImportRun::Stepping::step()
{
    run.step();
    return run.progress();
}

JobStatus WavImportRun::Stepping::outcome() const
{
    // Cancelling still counts as running.
    if (!run.ended())
        return JobStatus::Running;
    return run.status() == WavsLoadStatus::cancelled ? JobStatus::Cancelled : JobStatus::Done;
}

std::string WavImportRun::Stepping::failureCause(const AppLocalizations&) const
{
    // Each file passed over has its own reason, in the summary: the import as a whole does not fail.
    return {};
}

std::string WavImportRun::Stepping::statusText(const AppLocalizations& l) const
{
    return run.statusText(l);
}

std::optional<ImportSummary> WavImportRun::summary(const AppLocalizations& l) const
{
    const bool cancelled = status_ == WavsLoadStatus::cancelled;
    if (failures().empty() && !cancelled)
        return std::nullopt;
    ImportSummary summary;
    const std::string imported = std::to_string(importedCount());
    const std::string total = std::to_string(fileCount());
    summary.headline = isChinese(l) ? "已导入 " + imported + "/" + total + " 个文件"
                                    : imported + " of " + total + " files imported";
    if (cancelled) {
        // With 10 files picked and 7 handled, 3 were not started, and the loop below lists indexes
        // 7 to 9.
        const int notStarted = fileCount() - count();
        const std::string n = std::to_string(notStarted);
        if (notStarted == 0)
            summary.cancelled = localized(l, "Cancelled", "已取消");
        else if (isChinese(l))
            summary.cancelled = "已取消：" + n + " 个文件未开始导入";
        else
            summary.cancelled = "Cancelled: " + n + (notStarted == 1 ? " file was" : " files were") + " not started";
    }
    for (const ImportFailure& failure : failures())
        summary.refused.push_back({toValidUtf8(failure.file.string()), importFailureText(l, failure)});
    // The files are handled in the order picked: those past the handled ones were never begun.
    if (cancelled) {
        for (std::size_t i = static_cast<std::size_t>(count()); i < files.size(); ++i)
            summary.notStarted.push_back(toValidUtf8(files[i].string()));
        summary.notStartedReason = localized(l, "not started", "未开始导入");
    }
    return summary;
}

} // namespace sonvarex::ui
