#include "screens/records/RecordsListState.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "model/Enumerations.h"
#include "model/TextUtilities.h"
#include "screens/measurement/RecordControlState.h"
#include "storage/RecordStore.h"

namespace sonvarex::ui {

namespace fs = std::filesystem;

void RecordsListState::loadRecordList()
{
    std::vector<RecordInfoPtr> found = store.searchRecords(search);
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
    return formatElapsedTime(std::chrono::milliseconds(microsecondsBetween(record.start, record.stop) / 1000));
}

// --- import ---------------------------------------------------------------------------------------------

WavImportRun::WavImportRun(RecordStore& store, std::vector<fs::path> picked)
    : files(picked), job(store, std::move(picked))
{
    if (files.empty())
        end();
}

int WavImportRun::count() const
{
    return static_cast<int>(job.imported().size() + job.skipped().size());
}

bool WavImportRun::step()
{
    if (status_ == WavsLoadStatus::finished || status_ == WavsLoadStatus::cancelled)
        return false;
    job.step();
    if (job.finished() || (handledAtCancel >= 0 && count() > handledAtCancel)) {
        end();
        return false;
    }
    return true;
}

void WavImportRun::cancel()
{
    if (status_ != WavsLoadStatus::loading)
        return;
    status_ = WavsLoadStatus::cancelling;
    handledAtCancel = count();
}

void WavImportRun::end()
{
    status_ = handledAtCancel >= 0 ? WavsLoadStatus::cancelled : WavsLoadStatus::finished;
}

std::string WavImportRun::statusText(const AppLocalizations& l) const
{
    switch (status_) {
    case WavsLoadStatus::loading: {
        std::string text(localized(l, "Loading...", "正在导入..."));
        if (count() > 0)
            text += " " + std::to_string(count()) + "/" + std::to_string(fileCount());
        return text;
    }
    case WavsLoadStatus::cancelling:
        return std::string(localized(l, "Cancelling", "正在取消"));
    case WavsLoadStatus::cancelled:
        return std::string(localized(l, "Cancelled", "已取消"));
    case WavsLoadStatus::finished:
        return std::string(localized(l, "Finished", "已完成"));
    }
    return {};
}

std::string WavImportRun::endMessage(const AppLocalizations& l) const
{
    if (failures().empty())
        return {};
    std::string text = isChinese(l)
                           ? "已导入 " + std::to_string(importedCount()) + "/" + std::to_string(fileCount()) + " 个文件"
                           : std::to_string(importedCount()) + " of " + std::to_string(fileCount()) + " files imported";
    for (const ImportFailure& failure : failures())
        text += "; " + toValidUtf8(failure.file.filename().string()) + ": " + importFailureText(l, failure);
    return text;
}

} // namespace sonvarex::ui
