#include "screens/records/RecordsListPage.h"

#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/record/RecordRecovery.h"
#include "forms/FormDialog.h"
#include "forms/PageScroll.h"
#include "forms/SteppedJobRun.h"
#include "model/FailureCause.h"
#include "model/UiContext.h"
#include "storage/RecordStore.h"
#include "ui/ElidedLabel.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// A card: the record's name over its start time and length; a click opens it.
class RecordCard : public QFrame {
public:
    RecordCard(const RecordInfo& record, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), onTap(std::move(onTap))
    {
        setFrameShape(QFrame::StyledPanel);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 8);
        // A long name is cut, so the start time and the length stay in sight.
        auto* name = new ElidedLabel(toQString(record.name), this);
        name->setObjectName(QStringLiteral("recordName"));
        QFont font = name->font();
        font.setBold(true);
        name->setFont(font);
        layout->addWidget(name);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 0);
        row->addWidget(new QLabel(toQString(recordStartText(record)), this));
        row->addStretch();
        row->addWidget(new QLabel(toQString(recordLengthText(record)), this));
        layout->addLayout(row);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (onTap)
            QTimer::singleShot(0, this, onTap);
    }

private:
    std::function<void()> onTap;
};

// Every file the import passed over or did not start, by its whole path (cut in the middle when long, whole in
// the tooltip) over its reason, in a list that scrolls: a long list stays readable on a small screen.
void showImportSummary(QWidget* parent, const AppLocalizations& l, const ImportSummary& summary)
{
    FormDialog dialog(parent, localizedText(l, "Import Wav", "导入记录"), 440);
    QDialog* window = dialog.widget();
    window->setObjectName(QStringLiteral("importSummary"));
    auto* headline = new QLabel(toQString(summary.headline), window);
    headline->setObjectName(QStringLiteral("importHeadline"));
    headline->setWordWrap(true);
    dialog.body()->addWidget(headline);
    if (!summary.cancelled.empty()) {
        auto* cancelled = new QLabel(toQString(summary.cancelled), window);
        cancelled->setObjectName(QStringLiteral("importCancelled"));
        cancelled->setWordWrap(true);
        dialog.body()->addWidget(cancelled);
    }
    // The files not started after those passed over, under their own line.
    std::vector<ImportSummary::Refused> listed = summary.refused;
    for (const std::string& path : summary.notStarted)
        listed.push_back({path, summary.notStartedReason});
    if (!listed.empty()) {
        auto* rows = new QWidget;
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(6, 4, 6, 4);
        rowsLayout->setSpacing(8);
        for (const ImportSummary::Refused& refused : listed) {
            auto* path = new ElidedLabel(toQString(refused.path), rows);
            path->setObjectName(QStringLiteral("refusedFile"));
            path->setElideMode(Qt::ElideMiddle);
            QFont font = path->font();
            font.setBold(true);
            path->setFont(font);
            auto* reason = new QLabel(toQString(refused.reason), rows);
            reason->setObjectName(QStringLiteral("refusedReason"));
            reason->setWordWrap(true);
            reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto* row = new QVBoxLayout;
            row->setSpacing(2);
            row->addWidget(path);
            row->addWidget(reason);
            rowsLayout->addLayout(row);
        }
        rowsLayout->addStretch();
        auto* scroll = new QScrollArea(window);
        scroll->setObjectName(QStringLiteral("refusedFiles"));
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        // A few rows open whole and no taller; more scroll within a height that keeps the dialog on a 768-pixel
        // screen.
        const int whole = rows->sizeHint().height() + 2 * scroll->frameWidth();
        scroll->setMinimumHeight(std::min(whole, 240));
        scroll->setMaximumHeight(whole);
        dialog.body()->addWidget(scroll, 1);
    }
    dialog.addButton(okText(l), [&dialog] { dialog.accept(); }, true);
    dialog.exec();
}

} // namespace

QStringList pickWavFilesWithDialog(QWidget* parent, const AppLocalizations& l)
{
    return QFileDialog::getOpenFileNames(parent, localizedText(l, "Import wav file", "导入wav记录文件"), QString(),
                                         QStringLiteral("WAV (*.wav *.WAV)"));
}

RecordsListPage::RecordsListPage(RecordStore& store, RecordReviewLinks links, QWidget* parent)
    : Page(parent), state_(store), links(std::move(links))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    auto* searchRow = new QHBoxLayout;
    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("search"));
    searchField->setPlaceholderText(QStringLiteral("Search"));
    auto* searchButton = new QToolButton(this);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(searchField, &QLineEdit::returnPressed, this, [this] { search(searchField->text()); });
    connect(searchButton, &QToolButton::clicked, this, [this] { search(searchField->text()); });
    searchRow->addWidget(searchField);
    searchRow->addWidget(searchButton);
    layout->addLayout(searchRow);

    QWidget* area = new QWidget(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area, 1);
    auto* scrollHost = new QWidget(area);
    areaLayout->addWidget(scrollHost, 1);
    // The cards scroll; the import button stays at the foot.
    auto* scrollLayout = new QVBoxLayout(scrollHost);
    scrollLayout->setContentsMargins(0, 8, 0, 0);
    cardsScroll = new QScrollArea(scrollHost);
    cardsScroll->setWidgetResizable(true);
    cardsScroll->setFrameShape(QFrame::NoFrame);
    scrollLayout->addWidget(cardsScroll);
    rebuildCards();

    importButton = new QPushButton(this);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(importButton, &QPushButton::clicked, this, [this] { guard([this] { pickAndImportWavFiles(); }); });
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(importButton);
    layout->addLayout(foot);
}

QString RecordsListPage::title() const
{
    return navigator() ? localizedText(localizations(), "Records", "记录的数据") : QStringLiteral("Records");
}

void RecordsListPage::started()
{
    importButton->setToolTip(localizedText(localizations(), "Import wav file", "导入wav记录文件"));
    importButton->setText(importButton->toolTip());
    guard([this] {
        // A recording interrupted since the start (a live page whose run died) is listed before the list shows.
        if (const auto message = recoveredRecordingsMessage(localizations(), adoptInterruptedRecordings(state_.store)))
            showMessage(context(), *message);
        reload();
    });
}

void RecordsListPage::reload()
{
    state_.loadRecordList();
    rebuildCards();
}

void RecordsListPage::rebuildCards()
{
    cards = new QWidget;
    cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->addStretch();
    const auto& records = state_.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* card = new RecordCard(
            *records[i], [this, index] { guard([this, index] { openRecord(index); }); }, cards);
        cardsLayout->insertWidget(index, card);
    }
    replaceScrollContent(cardsScroll, cards);
}

void RecordsListPage::search(const QString& text)
{
    guard([&] {
        state_.setSearchText(toStdString(text));
        rebuildCards();
    });
}

QWidget* RecordsListPage::cardAt(int index) const
{
    if (index < 0 || index >= cardCount())
        return nullptr;
    return cardsLayout->itemAt(index)->widget();
}

int RecordsListPage::cardCount() const
{
    return cardsLayout->count() - 1;
}

void RecordsListPage::openRecord(int index)
{
    const RecordInfoPtr record = state_.recordAt(index);
    if (!record || !navigator())
        return;
    const AppLocalizations& l = localizations();
    // A listed rate or channel count out of range would size the review's charts and tabs: told instead. A
    // file that is gone still opens the review, where the record can be deleted, and is told there.
    const auto refusal = recordFileRefusal(*record);
    const bool shapeRefused =
        refusal && (refusal->problem == WavProblem::sampleRate || refusal->problem == WavProblem::channelCount);
    if (shapeRefused) {
        showMessage(context(), failureText(l, localized(l, "Cannot open this record", "无法打开该记录"),
                                           wavRefusalText(l, *refusal)));
        return;
    }
    QPointer<RecordsListPage> self(this);
    navigator()->push(new RecordReviewPage(state_.store, record, links), [self](const std::any&) {
        if (self)
            self->guard([&] { self->reload(); });
    });
    if (refusal)
        showMessage(context(), failureText(l, localized(l, "Cannot read the record file", "无法读取记录文件"),
                                           wavRefusalText(l, *refusal)));
}

void RecordsListPage::pickAndImportWavFiles()
{
    if (!navigator())
        return;
    const QStringList picked = pickWavFiles ? pickWavFiles(this) : pickWavFilesWithDialog(this, localizations());
    QStringList paths;
    for (const QString& path : picked)
        if (!path.isEmpty())
            paths.push_back(path);
    if (paths.isEmpty())
        return;
    importWavFiles(paths);
}

void RecordsListPage::importWavFiles(const QStringList& paths)
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    std::vector<std::filesystem::path> files;
    for (const QString& path : paths)
        files.emplace_back(path.toStdString());
    WavImportRun run(state_.store, std::move(files));
    QPointer<RecordsListPage> self(this);
    const SteppedJobRun ran = runSteppedJob(this, context(), localizedText(l, "Import Wav", "导入记录"),
                                            localizedText(l, "Loading...", "正在导入..."), run.stepped());
    if (!self)
        return;
    // A run that failed on the way still dropped the file under way; its cause was told, and it has no summary.
    importSummary = ran.interrupted ? std::nullopt : run.summary(l);
    if (importSummary)
        showImportSummary(this, l, *importSummary);
    if (!self)
        return;
    // The field keeps its text; the list shows every record again.
    state_.setSearchText("");
    rebuildCards();
}

} // namespace sonvarex::ui

#include "moc_RecordsListPage.cpp"
