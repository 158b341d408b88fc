#include "screens/records/RecordsListPage.h"

#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "engine/record/RecordRecovery.h"
#include "forms/FormDialog.h"
#include "forms/PageScroll.h"
#include "model/FailureCause.h"
#include "model/UiContext.h"
#include "storage/RecordStore.h"
#include "ui/BusyTurn.h"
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

// The import's mark, painted so that it shows with any font: a turning arc while files are imported, a green
// tick when all are done, a red cross after a cancel.
class ImportMark : public QWidget {
public:
    explicit ImportMark(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("importMark"));
        setFixedSize(40, 40);
        turn = busyTurn(this);
        turn->start();
    }
    void setStatus(WavsLoadStatus status)
    {
        if (status == shown)
            return;
        shown = status;
        const bool busy = status == WavsLoadStatus::loading || status == WavsLoadStatus::cancelling;
        if (busy)
            turn->start();
        else
            turn->stop();
        update();
    }
    WavsLoadStatus status() const { return shown; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
        switch (shown) {
        case WavsLoadStatus::loading:
        case WavsLoadStatus::cancelling:
            painter.setPen(QPen(primaryColor, 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(box, -turn->currentValue().toInt() * 16, 270 * 16);
            break;
        case WavsLoadStatus::finished: {
            painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF tick[] = {{box.left() + 3, box.center().y()},
                                    {box.center().x() - 3, box.bottom() - 5},
                                    {box.right() - 2, box.top() + 4}};
            painter.drawPolyline(tick, 3);
            break;
        }
        case WavsLoadStatus::cancelled:
            painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(box.topLeft() + QPointF(4, 4), box.bottomRight() - QPointF(4, 4));
            painter.drawLine(box.topRight() + QPointF(-4, 4), box.bottomLeft() + QPointF(4, -4));
            break;
        }
    }

private:
    QVariantAnimation* turn = nullptr;
    WavsLoadStatus shown = WavsLoadStatus::loading;
};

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
    auto run = std::make_shared<WavImportRun>(state_.store, std::move(files));

    QPointer<RecordsListPage> self(this);
    FormDialog dialog(this, localizedText(l, "Import Wav", "导入记录"));
    QDialog* window = dialog.widget();
    window->setObjectName(QStringLiteral("importDialog"));
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* mark = new ImportMark(window);
    auto* status = new QLabel(window);
    status->setObjectName(QStringLiteral("importStatus"));
    // Moves within a file as its copy goes on: a large file is not a still "Loading...".
    auto* progress = new QProgressBar(window);
    progress->setObjectName(QStringLiteral("importProgress"));
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    dialog.body()->addWidget(mark, 0, Qt::AlignHCenter);
    dialog.body()->addWidget(status, 0, Qt::AlignHCenter);
    dialog.body()->addWidget(progress);
    QPushButton* cancel = dialog.addButton(localizedText(l, "Cancel", "取消"), [run] { run->cancel(); });
    auto redraw = [run, mark, status, progress, cancel, &l] {
        status->setText(toQString(run->statusText(l)));
        cancel->setEnabled(run->status() == WavsLoadStatus::loading);
        mark->setStatus(run->status());
        progress->setValue(static_cast<int>(std::floor(run->progress() * 100.0)));
    };
    // Escape must not leave the import running: the dialog closes only when it has ended.
    class Filter : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* event) override
        {
            return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        }
    };
    window->installEventFilter(new Filter(window));
    auto* ticker = new QTimer(window);
    ticker->setInterval(0);
    QObject::connect(ticker, &QTimer::timeout, window, [run, ticker, redraw, window] {
        const int before = run->count();
        const WavsLoadStatus was = run->status();
        const int percent = static_cast<int>(std::floor(run->progress() * 100.0));
        const bool more = run->step();
        if (run->count() != before || run->status() != was ||
            static_cast<int>(std::floor(run->progress() * 100.0)) != percent)
            redraw();
        if (!more) {
            ticker->stop();
            redraw();
            QTimer::singleShot(1000, window, [window] { window->accept(); });
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, window, redraw);
    redraw();
    ticker->start();
    dialog.exec();
    if (!self)
        return;
    importMessage = run->endMessage(l);
    if (!importMessage.empty())
        showMessage(context(), importMessage);
    // The field keeps its text; the list shows every record again.
    state_.setSearchText("");
    rebuildCards();
}

} // namespace sonvarex::ui

#include "moc_RecordsListPage.cpp"
