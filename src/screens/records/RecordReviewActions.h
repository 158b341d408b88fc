#pragma once
// The actions on a reviewed record as a whole, each a flow with its dialogs and jobs: extract A-B into a new
// record, rename, export, share (show in its folder), delete, details. The review page shows the record and
// offers these; the dialogs and messages show over the page.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/UiContext.h"
#include "screens/records/RecordReviewState.h"
#include "ui/AppServices.h"
#include "ui/Page.h"

class QWidget;

namespace sonvarex::ui {

// A name cut to a width a dialog can hold: a dialog's size follows its texts.
QString dialogName(const QWidget* near, const std::string& name);
// "Delete "name"?", with the name cut as in dialogName.
QString quotedQuestion(const QWidget* near, const AppLocalizations& localizations, const std::string& name);
// A modal dialog with one text field; the field's text at "OK", or none.
std::optional<QString> askText(QWidget* parent, const AppLocalizations& localizations, const QString& title,
                               const QString& initial, const QStringList& lines = {}, const QString& fieldLabel = {},
                               bool withCancel = true);

class RecordReviewActions {
public:
    // The page, the state and the services (none: nothing is shared) must outlive the actions. After a dialog
    // that outlived the page an action does nothing more.
    RecordReviewActions(Page& page, RecordReviewState& state, AppServices* services);

    void extractRecordRange();
    void renameReviewedRecord();
    void exportRecord();
    void shareRecord();
    // Closes the page with true once the record is gone.
    void deleteRecord();
    // For a record that reads as sound, first the meter's readouts over the whole record under a progress
    // dialog, once while the page is open (again after a cancel or a failure).
    void showRecordDetails();

    // The path the last export wrote; empty before one, while one runs and after one that did not complete.
    const std::filesystem::path& exportPath() const { return exportPath_; }

private:
    void message(std::string_view text);
    void computeSoundLevels();

    Page& page;
    RecordReviewState& state;
    AppServices* services;
    std::filesystem::path exportPath_;
};

} // namespace sonvarex::ui
