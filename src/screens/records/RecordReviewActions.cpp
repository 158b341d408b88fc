#include "screens/records/RecordReviewActions.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <system_error>

#include "engine/record/ExportJob.h"
#include "engine/record/RecordExport.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/RecordLevelJob.h"
#include "engine/record/WavRecordReader.h"
#include "forms/ConfirmDialog.h"
#include "forms/FormDialog.h"
#include "forms/SteppedJobRun.h"
#include "model/FailureCause.h"
#include "model/TextUtilities.h"
#include "model/UiContext.h"
#include "screens/records/RunRecordJob.h"
#include "storage/PreferencesStore.h"
#include "storage/RecordStore.h"
#include "ui/ElidedLabel.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace fs = std::filesystem;

namespace {

// A message with a path in it: long enough to be read.
constexpr std::chrono::milliseconds longMessageDuration{8000};

std::string shareFailureText(const AppLocalizations& l, const ShareResult& shared)
{
    return shared.status == ShareFileRFlag::PlatformUnsupport
               ? std::string(localized(l, "Can't share this file on current platform", "当前平台上无法分享该文件"))
               : shared.message;
}

} // namespace

QString dialogName(const QWidget* near, const std::string& name)
{
    return near->fontMetrics().elidedText(toQString(name), Qt::ElideRight, 360);
}

QString quotedQuestion(const QWidget* near, const AppLocalizations& l, const std::string& name)
{
    return localizedText(l, "Delete", "删除") + QStringLiteral(" \"") + dialogName(near, name) +
           QStringLiteral("\"?");
}

std::optional<QString> askText(QWidget* parent, const AppLocalizations& l, const QString& title, const QString& initial,
                               const QStringList& lines, const QString& fieldLabel, bool withCancel)
{
    FormDialog dialog(parent, title);
    for (const QString& line : lines)
        dialog.body()->addWidget(new ElidedLabel(line, dialog.widget()));
    if (!fieldLabel.isEmpty())
        dialog.body()->addWidget(new QLabel(fieldLabel, dialog.widget()));
    auto* field = new QLineEdit(initial, dialog.widget());
    field->setObjectName(QStringLiteral("nameField"));
    QString kept = initial;
    QObject::connect(field, &QLineEdit::textChanged, dialog.widget(), [&kept](const QString& t) { kept = t; });
    dialog.body()->addWidget(field);
    if (withCancel)
        dialog.addButton(localizedText(l, "Cancel", "取消"), [&] { dialog.widget()->reject(); });
    dialog.addButton(okText(l), {}, true);
    if (!dialog.exec())
        return std::nullopt;
    return kept;
}

RecordReviewActions::RecordReviewActions(Page& page, RecordReviewState& state, AppServices* services)
    : page(page), state(state), services(services)
{
}

void RecordReviewActions::message(std::string_view text)
{
    if (page.navigator())
        showMessage(page.context(), text);
}

void RecordReviewActions::extractRecordRange()
{
    if (!page.navigator())
        return;
    const AppLocalizations& l = page.localizations();
    if (const auto refusal = recordFileRefusal(*state.record)) {
        message(failureText(l, localized(l, "Cannot extract this record", "无法提取记录数据"),
                            wavRefusalText(l, *refusal)));
        return;
    }
    const auto range = state.extractRange(l);
    if (!range)
        return;
    QPointer<Page> self(&page);
    const auto name = askText(&page, l, localizedText(l, "Extract this record", "提取记录数据"),
                              QStringLiteral("New Record"), {toQString(range->fromText), toQString(range->toText)},
                              localizedText(l, "New Record Name", "新记录名称"));
    if (!self || !name)
        return;
    const std::string newName = toStdString(*name);
    const fs::path destination = state.extractDestination(epochMillisecondsNow());

    WavRecordReader reader;
    ExtractJob job(reader, state.recordFilePath(), destination, range->a, range->b);
    const SteppedJobRun ran =
        runSteppedJob(&page, page.context(), localizedText(l, "Extract this record", "提取记录数据"), {}, job);
    if (!self)
        return;
    const std::string extractTo = std::string(localized(l, "Extract to", "提取至")) + " " + newName + " ";
    if (!job.succeeded()) {
        // A cancelled job ends with an error too ("cancelled"): the request decides what the user is told.
        if (ran.cancelRequested)
            message(localized(l, "Extraction cancelled", "提取已取消"));
        else
            message(failureText(l, extractTo + std::string(localized(l, "failed", "失败")), job.failureCause(l)));
        return;
    }
    const RecordInfoPtr cut = state.extractedRecord(*range, newName, destination.filename().string());
    bool added = false;
    std::string why;
    try {
        const WriteOutcome outcome = state.store.addRecord(cut);
        added = outcome.written();
        if (!added)
            why = failureCauseText(l, outcome.failure());
    } catch (const std::exception& e) {
        why = failureCauseText(l, e);
    }
    if (!added) {
        // Not in the saved list: its file does not stay either, or it would be an orphan.
        std::error_code ignored;
        fs::remove(destination, ignored);
        message(failureText(l, extractTo + std::string(localized(l, "failed", "失败")), why));
        return;
    }
    message(extractTo + std::string(localized(l, "success", "成功")));
}

void RecordReviewActions::renameReviewedRecord()
{
    if (!page.navigator())
        return;
    const AppLocalizations& l = page.localizations();
    QPointer<Page> self(&page);
    const auto text =
        askText(&page, l, localizedText(l, "Rename", "重命名"), toQString(state.record->name), {}, {}, false);
    if (!self || !text)
        return;
    const std::string wanted = toStdString(*text);
    if (const auto refusal = state.renameRefusal(l, wanted)) {
        message(*refusal);
        return;
    }
    const std::string_view failed = localized(l, "Rename failed", "重命名失败");
    try {
        const WriteOutcome renamed = renameRecord(state.store, *state.record, std::string(trimmedText(wanted)));
        if (!renamed) {
            message(failureText(l, failed, failureCauseText(l, renamed.failure())));
            return;
        }
    } catch (const std::exception& e) {
        message(failureText(l, failed, failureCauseText(l, e)));
        return;
    }
    emit page.titleChanged();
}

void RecordReviewActions::exportRecord()
{
    if (!page.navigator())
        return;
    const AppLocalizations& l = page.localizations();
    exportPath_.clear();
    const fs::path source = state.recordFilePath();
    const bool isUff = getPreferences().wavExportFormat == "uff";
    const fs::path output = exportOutputPath(source, isUff);
    std::unique_ptr<RecordExporter> exporter;
    if (isUff)
        exporter = std::make_unique<UffFileExporter>();
    else
        exporter = std::make_unique<CsvExporter>();
    ExportJob job(isUff);
    std::string failure;
    QPointer<Page> self(&page);
    // Started by the first slice; until then the bar shows 0 % and a cancel stops the export.
    const auto start = [&] {
        if (output == source) {
            failure = localized(l, "the output would replace the record", "导出文件会覆盖记录");
            return false;
        }
        job.start(source, output, *state.record, *exporter);
        return true;
    };
    const SteppedJobRun ran = runSteppedJob(&page, page.context(), localizedText(l, "Export", "导出"),
                                            localizedText(l, "Exporting...", "正在导出..."), job, start);
    if (!self)
        return;
    const ExportStatus status = ran.started ? job.result().status
                                            : (ran.cancelRequested ? ExportStatus::Cancelled : ExportStatus::Failed);
    if (status == ExportStatus::Cancelled) {
        message(localized(l, "Export cancelled", "导出已取消"));
        return;
    }
    if (status == ExportStatus::Failed) {
        if (failure.empty() && ran.started)
            failure = job.failureCause(l);
        message(failureText(l, localized(l, "Export failed", "导出失败"), failure));
        return;
    }
    exportPath_ = job.result().path;
    // The written file is named, and a folder the platform cannot show is added to it rather than replacing it.
    // The folder and the file's name each cut to a line of the message, where the message wraps.
    const auto line = [this](const std::string& text) {
        return toStdString(page.fontMetrics().elidedText(toQString(text), Qt::ElideMiddle, 560));
    };
    std::string told = std::string(localized(l, "Export success", "导出成功")) + ": " +
                       line(exportPath_.parent_path().string()) + "/" + line(exportPath_.filename().string());
    if (services) {
        const ShareResult shared = shareRecordFile(services->folderOpener, exportPath_, state.record->name);
        if (shared.status != ShareFileRFlag::Success)
            told += "\n" + shareFailureText(l, shared);
    }
    if (page.navigator())
        page.context().showSnackBar(told, longMessageDuration);
}

void RecordReviewActions::shareRecord()
{
    if (!page.navigator() || !services)
        return;
    const AppLocalizations& l = page.localizations();
    // A file that is gone is told as such, not as a platform that cannot show it.
    std::error_code error;
    if (!fs::exists(state.recordFilePath(), error)) {
        WavRefusal missing;
        missing.problem = error ? WavProblem::unreadable : WavProblem::missing;
        missing.errorNumber = error.value();
        message(failureText(l, localized(l, "Cannot show the record file", "无法显示记录文件"),
                            wavRefusalText(l, missing)));
        return;
    }
    const ShareResult shared =
        shareRecordFile(services->folderOpener, state.recordFilePath(), state.record->name);
    if (shared.status == ShareFileRFlag::Success)
        return;
    message(shareFailureText(l, shared));
}

void RecordReviewActions::deleteRecord()
{
    if (!page.navigator())
        return;
    const AppLocalizations& l = page.localizations();
    QPointer<Page> self(&page);
    const auto answer =
        showConfirmDialog(&page, localizedText(l, "Confirm", "确认"), quotedQuestion(&page, l, state.record->name),
                          localizedText(l, "Cancel", "取消"), okText(l));
    if (!self || answer != true)
        return;
    // The file goes first: when it cannot, the entry stays, so the list never points at half a deletion.
    const fs::path path = state.recordFilePath();
    std::error_code error;
    fs::remove(path, error);
    if (error && fs::exists(path)) {
        message(failureText(l, localized(l, "Cannot delete the record file", "无法删除记录文件"),
                            systemCauseText(l, error.value())));
        return;
    }
    WriteOutcome saved;
    try {
        saved = state.store.removeRecord(state.record);
    } catch (const std::exception& e) {
        saved = WriteOutcome::of(e);
    }
    if (!saved)
        message(failureText(l, localized(l, "The list of records could not be saved", "无法保存记录列表"),
                            failureCauseText(l, saved.failure())));
    page.finish(true);
}

void RecordReviewActions::computeSoundLevels()
{
    const AppLocalizations& l = page.localizations();
    state.soundLevelFailure.clear();
    // A file that is gone or cannot be a record's is told at once, without a progress that closes as it opens.
    if (const auto refusal = recordFileRefusal(*state.record)) {
        state.soundLevelFailure = wavRefusalText(l, *refusal);
        return;
    }
    RecordLevelJob job;
    const bool ran = runRecordJob(page, localizedText(l, "Sound Levels", "声级"),
                                  localizedText(l, "Computing sound levels...", "正在计算声级..."), job,
                                  [&] { job.start(state.recordFilePath(), *state.record, getPreferences()); });
    if (ran)
        state.soundLevelsEnded(job, l);
}

void RecordReviewActions::showRecordDetails()
{
    if (!page.navigator())
        return;
    if (!state.soundLevels && state.carriesSoundLevels()) {
        QPointer<Page> self(&page);
        computeSoundLevels();
        if (!self || !page.navigator())
            return;
    }
    FormDialog dialog(&page, dialogName(&page, state.record->name));
    dialog.widget()->setObjectName(QStringLiteral("recordDetails"));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [label, value] : state.detailRows(page.localizations())) {
        grid->addWidget(new QLabel(toQString(label), dialog.widget()), row, 0, Qt::AlignLeft | Qt::AlignTop);
        // Names are one line each and cut to the dialog; the dates hold two lines.
        QLabel* shown = value.find('\n') == std::string::npos ? new ElidedLabel(toQString(value), dialog.widget())
                                                               : new QLabel(toQString(value), dialog.widget());
        grid->addWidget(shown, row, 1, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    dialog.body()->addLayout(grid);
    dialog.body()->addSpacing(24);
    dialog.addButton(okText(page.localizations()), {}, true);
    dialog.exec();
}

} // namespace sonvarex::ui
