#pragma once
// The records list: a search field, one card per record (newest first), and the import of WAV files picked
// in the desktop's file dialog under the shared progress dialog, with a summary of what did not come in.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "screens/records/RecordReviewPage.h"
#include "screens/records/RecordsListState.h"
#include "ui/Page.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sonvarex::ui {

class RecordsListPage : public Page {
    Q_OBJECT
public:
    // The store and the links' targets must outlive the page.
    RecordsListPage(RecordStore& store, RecordReviewLinks links, QWidget* parent = nullptr);

    QString title() const override;
    void started() override;

    const RecordsListState& state() const { return state_; }

    // The files the user picks; the desktop's file dialog unless a test puts its own.
    std::function<QStringList(QWidget* parent)> pickWavFiles;

    // The user's actions, also for tests.
    void search(const QString& text);
    void openRecord(int index);
    void pickAndImportWavFiles();
    void importWavFiles(const QStringList& paths);
    QWidget* cardAt(int index) const;
    int cardCount() const;
    // What the last import told when it ended; none when every file came in.
    const std::optional<ImportSummary>& lastImportSummary() const { return importSummary; }

private:
    void reload();
    void rebuildCards();

    RecordsListState state_;
    RecordReviewLinks links;
    QLineEdit* searchField = nullptr;
    QPushButton* importButton = nullptr;
    QScrollArea* cardsScroll = nullptr;
    QWidget* cards = nullptr;
    QVBoxLayout* cardsLayout = nullptr;
    std::optional<ImportSummary> importSummary;
};

// The desktop's open-file dialog for several WAV files.
QStringList pickWavFilesWithDialog(QWidget* parent, const AppLocalizations& localizations);

} // namespace sonvarex::ui
