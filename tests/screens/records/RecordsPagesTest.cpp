#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "RecordsTestSupport.h"
#include "charts/RecordWaveformChart.h"
#include "charts/SpectrogramChart.h"
#include "charts/SpectrogramColorMap.h"
#include "storage/AnalysisSettingsStore.h"
#include "screens/records/RecordReviewPage.h"
#include "engine/record/Recorder.h"
#include "engine/record/WavBytes.h"
#include "screens/records/RecordsListPage.h"
#include "forms/ProgressDialog.h"
#include "ui/ElidedLabel.h"
#include "storage/DataFolder.h"
#include "storage/PreferencesStore.h"
#include "support/StoreWriteFailure.h"
#include "support/TestSupport.h"
#include "support/ToneRecords.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

namespace fs = std::filesystem;
using testing::addTestRecord;
using testing::clickButton;
using testing::onNextModal;
using testing::RecordSpec;
using testing::waitUntil;

// Types the text into the dialog's name field and presses its default button.
void answerName(QWidget* dialog, const QString& text)
{
    // A failed ASSERT leaves this helper alone, not the test that called it, and gtest allows it
    // in void functions only. The dialog then stays open with its name unanswered.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    field->setText(text);
    ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
}

// The mark rows on screen: the tile texts, and the menu buttons in row order.
QStringList shownMarkTiles(QWidget* page)
{
    // A tile is told from the page's other buttons by its leading bracket, as in "[ ]  Seg 1" or
    // "[A]  Impact". Visibility is asked relative to the page, so tiles hidden within it are left
    // out even when they are still its children.
    QStringList texts;
    for (auto* tile : page->findChildren<QPushButton*>())
        if (tile->isVisibleTo(page) && tile->text().startsWith(QLatin1Char('[')))
            texts.push_back(tile->text());
    return texts;
}

// Opens the menu of a mark row and clicks its entry as a user does, so that the entry's action runs inside
// the menu's own mouse handling, inside the menu's exec loop.
void chooseFromMarkMenu(QWidget* page, int row, const QString& entry)
{
    // The click on the row's button does not return until the menu has closed, so whatever picks
    // the entry must already be running. A timer does this: it fires inside the menu's own loop,
    // finds the popup and clicks in it. A dialog that the entry opens needs its answer queued
    // before this helper is called.
    QList<QToolButton*> buttons;
    // The rows are made by a queued rebuild and shown by their layout after it.
    waitUntil([&] {
        // Each pass starts from nothing, because a rebuild between two passes may have deleted the
        // buttons found before.
        buttons.clear();
        for (auto* button : page->findChildren<QToolButton*>(QStringLiteral("markMenu")))
            if (button->isVisibleTo(page))
                buttons.push_back(button);
        // The row counts from 0, so row 1 needs at least two buttons. After a timeout the ASSERT
        // below returns before the list is indexed out of range.
        return row < buttons.size();
    });
    ASSERT_LT(row, buttons.size());
    // The timer's lambda holds this by reference. That is sound because the timer is deleted
    // before the function returns.
    bool clicked = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, entry, &clicked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the click, since the entry's action may open a dialog with an event loop
        // of its own. A timer still running would fire in there and could click a second time.
        poll->stop();
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                clicked = true;
                // Through the window, as the platform delivers a click: the popup's own handling runs.
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
                // Returns without another look at the menu: the action may have rebuilt the row
                // that holds it, so the menu can be gone by now.
                return;
            }
        // No entry has this text. Closing the menu ends its loop, so the helper goes on to fail at
        // its last check instead of hanging in the button's click.
        menu->close();
    });
    poll->start(5);
    // A press on the row's button opens its menu and waits in it, as a user's press does.
    QToolButton* button = buttons[row];
    // A click sent to a window handle takes window coordinates, so the button's centre is mapped
    // from the button to its top-level window.
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
    delete poll;
    EXPECT_TRUE(clicked) << entry.toStdString();
}

// Waits for the mark rows to show these tiles.
bool tilesBecome(QWidget* page, const QStringList& expected)
{
    // The tiles follow a queued rebuild, so they can lag behind markTexts, which the tests read
    // straight after an edit. The comparison is made once more after the wait, so that a timeout
    // reports both lists and not a bare false.
    const bool shown = waitUntil([&] { return shownMarkTiles(page) == expected; });
    EXPECT_EQ(shownMarkTiles(page), expected);
    return shown;
}

// The details dialog's rows as label and value texts, whole as they stand beside it; then closes it.
std::vector<std::pair<QString, QString>> readDetails(QWidget* dialog, const QString& ok = QStringLiteral("OK"))
{
    // Rows are rebuilt from the flat run of labels: a text that ends in a colon is a label, and
    // the text right after it is its value. The texts "LAeq:", "91.0 dB(A)" give one pair, while a
    // heading without a colon gives none, and a label at the very end is dropped. This relies on
    // the dialog creating each value directly after its label.
    std::vector<std::pair<QString, QString>> rows;
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // An elided label may show a cut text, so its full text is taken; a plain label has just
        // the one.
        auto* elided = qobject_cast<ElidedLabel*>(label);
        texts.push_back(elided ? elided->fullText() : label->text());
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].endsWith(QLatin1Char(':')) && i + 1 < texts.size())
            rows.emplace_back(texts[i], texts[i + 1]);
    // Ends the dialog's modal loop, which lets the page's showRecordDetails return to the test.
    // The button's text depends on the language, so Chinese tests pass their own.
    EXPECT_TRUE(clickButton(dialog, ok));
    return rows;
}

QString detailValue(const std::vector<std::pair<QString, QString>>& rows, const QString& label)
{
    // The first row with the label wins. A missing row comes back as an empty string, the same as
    // a row with an empty value, and the tests use this to check that a level is not listed.
    for (const auto& [shown, value] : rows)
        if (shown == label)
            return value;
    return {};
}

// Each action that opens the record's file tells a file that is gone as missing, in the page's language.
struct MissingFileCase {
    const char* action;
    // Called with no dialog answer queued, so the action has to refuse the missing file before it
    // asks for a name or a mode. A dialog opened first would wait with nobody to close it.
    std::function<void(RecordReviewPage&)> run;
    QString english;
    QString chinese;
};

std::vector<MissingFileCase> missingFileCases()
{
    return {
        {"export", [](RecordReviewPage& p) { p.exportRecord(); }, QStringLiteral("Export failed: the file is missing."),
         QStringLiteral("导出失败：文件不存在。")},
        {"extract", [](RecordReviewPage& p) { p.extractRecordRange(); },
         QStringLiteral("Cannot extract this record: the file is missing."),
         QStringLiteral("无法提取记录数据：文件不存在。")},
        {"share", [](RecordReviewPage& p) { p.shareRecord(); },
         QStringLiteral("Cannot show the record file: the file is missing."),
         QStringLiteral("无法显示记录文件：文件不存在。")},
        {"replay", [](RecordReviewPage& p) { p.chooseAnalysisMode(); },
         QStringLiteral("Cannot analyse this record: the file is missing."),
         QStringLiteral("无法分析该记录：文件不存在。")},
    };
}

class RecordsPagesTest : public ::testing::Test {
protected:
    // The navigator gets its language at construction, which is why the choice goes through the
    // constructor and not through SetUp.
    explicit RecordsPagesTest(const AppLocalizations& localizations = AppLocalizations::english())
        : navigator(localizations)
    {}

    void SetUp() override
    {
        // The width of 480 is the bound that the long-name test later holds the window and its
        // pages to.
        navigator.resize(480, 800);
        navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        navigator.show();
        links.services = &fakes.services;
        // The two playback factories note the record, the range and a mode, 1 for vibration and 2
        // for acoustic, and return a plain titled page. A replay can so be checked without running
        // an analysis.
        links.vibrationPlaybackPage = [this](const RecordInfoPtr& record, std::int64_t start, std::int64_t end) {
            replays.push_back({record, start, end, 1});
            return new testing::TitledPage("Vibration");
        };
        links.acousticPlaybackPage = [this](const RecordInfoPtr& record, std::int64_t start, std::int64_t end) {
            replays.push_back({record, start, end, 2});
            return new testing::TitledPage("Acoustic");
        };
    }

    RecordReviewPage* openReview(const RecordInfoPtr& record)
    {
        // The page works on the same record object that the test holds. Marks set on it before
        // this call are there when the page opens, and a rename made by the page shows in the
        // test's pointer.
        auto* page = new RecordReviewPage(store, record, links);
        navigator.push(page, [this](const std::any& result) { closedWith = result; });
        QApplication::processEvents();
        return page;
    }
    RecordsListPage* openList()
    {
        // The list loads as it opens, so a test puts its records, missing files or interrupted
        // recordings in place before this call.
        auto* page = new RecordsListPage(store, links);
        navigator.push(page);
        QApplication::processEvents();
        return page;
    }
    QString snack() const { return navigator.snackBarText(); }

    // Runs every action on a record whose file is gone and expects the text of the page's language.
    void expectMissingFileTold(QString MissingFileCase::*text)
    {
        // A default spec is stored as Run.wav. The file goes before the page opens, so the record
        // is listed while its file is missing. The expected texts of the four actions differ from
        // one another, so a message left over from the action before cannot pass for the next
        // one's.
        const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
        fs::remove(recordsFolder() / "Run.wav");
        RecordReviewPage* page = openReview(record);
        for (const MissingFileCase& c : missingFileCases()) {
            SCOPED_TRACE(c.action);
            c.run(*page);
            EXPECT_EQ(snack(), c.*text);
        }
    }

    // The range is in frames, not seconds: at 1000 frames per second, marks at 2 s and 6 s give
    // start 2000 and end 6000.
    struct Replay {
        RecordInfoPtr record;
        std::int64_t start, end;
        int mode;
    };
    // Members are destroyed in reverse order, so this order matters. The navigator goes first,
    // while the links, the store and the services its pages were given still stand, and the
    // temporary folder goes last.
    testing::TempDataFolder folder;
    testing::FakeServices fakes;
    RecordStore store;
    RecordReviewLinks links;
    std::vector<Replay> replays;
    std::any closedWith;
    PageNavigator navigator;
};

// The same fixture with Chinese texts. Buttons are found by their caption, so tests on it look for
// 确定 where the others look for OK.
class RecordsPagesChineseTest : public RecordsPagesTest {
protected:
    RecordsPagesChineseTest() : RecordsPagesTest(AppLocalizations::chinese()) {}
};

// Cards run from the newest record to the oldest. "older" is dated 1 January 2024 and "newer"
// keeps the spec's default of March 2024, so card 0 is "newer" and openRecord(1) opens "older".
// After the confirmed delete the review has closed itself, the list is on top again with one card,
// and the WAV file is gone too.
TEST_F(RecordsPagesTest, ListOpensTheTappedRecordAndReloadsAfterADelete)
{
    RecordSpec older;
    older.name = "older";
    older.createAt = LocalDateTime{2024, 1, 1};
    addTestRecord(store, older);
    RecordSpec newer;
    newer.name = "newer";
    addTestRecord(store, newer);
    RecordsListPage* list = openList();
    ASSERT_EQ(list->cardCount(), 2);
    EXPECT_TRUE(testing::findByText(list->cardAt(0), QStringLiteral("newer")));

    list->openRecord(1);
    QApplication::processEvents();
    auto* review = dynamic_cast<RecordReviewPage*>(navigator.top());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->title(), QStringLiteral("older"));
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    review->deleteRecord();
    QApplication::processEvents();
    EXPECT_EQ(navigator.top(), list);
    ASSERT_EQ(list->cardCount(), 1);
    EXPECT_TRUE(testing::findByText(list->cardAt(0), QStringLiteral("newer")));
    EXPECT_FALSE(fs::exists(recordsFolder() / "older.wav"));
}

TEST_F(RecordsPagesTest, TheListAdoptsARecordingInterruptedSinceTheStart)
{
    // A live page whose run ended without a stop.
    ASSERT_NO_FATAL_FAILURE(testing::leaveInterruptedRecording(RecordAppMode::Acoustic, 1600));
    // The fixture's store was built before the recording was left behind, so it is the opening of
    // the list that takes it in, not the store's own start.
    RecordsListPage* list = openList();
    EXPECT_EQ(list->cardCount(), 1);
    EXPECT_EQ(snack(), QStringLiteral("1 interrupted recording was recovered."));
    // The recovered recording must be in the store as well as on a card.
    EXPECT_EQ(store.heldRecords().size(), 1u);
}

TEST_F(RecordsPagesTest, ALongNameIsCutInTheTitleTheCardsAndTheDialogsAndWidensNothing)
{
    // Two hundred wide letters would stretch a label that asks for the width of its whole text.
    // The mark's 120 letters do the same for the dialog that deletes a mark, opened at the end of
    // the test.
    RecordSpec spec;
    spec.name = std::string(200, 'W');
    spec.frames = 3000;
    const RecordInfoPtr record = addTestRecord(store, spec);
    record->segments = {{std::string(120, 'M'), 1.0, 1000}};
    const QString whole = QString::fromStdString(spec.name);

    RecordsListPage* list = openList();
    ASSERT_EQ(list->cardCount(), 1);
    QWidget* card = list->cardAt(0);
    auto* name = card->findChild<QLabel*>(QStringLiteral("recordName"));
    ASSERT_TRUE(name);
    waitUntil([&] { return name->toolTip() == whole; }); // once the cards are laid out
    EXPECT_LE(navigator.minimumSizeHint().width(), 480);
    EXPECT_NE(name->text(), whole);
    EXPECT_EQ(name->toolTip(), whole);
    // The length stays inside the card.
    QLabel* length = nullptr;
    // The length label is found by its text: 3000 frames at 1000 per second are 3 s, shown as
    // 00:00:03.
    for (auto* label : card->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("00:00:03"))
            length = label;
    ASSERT_TRUE(length);
    // Maps the label's right edge into the card, so a name that pushed the length out of sight
    // would fail here.
    EXPECT_LE(length->mapTo(card, QPoint(length->width(), 0)).x(), card->width());

    list->openRecord(0);
    QApplication::processEvents();
    auto* review = dynamic_cast<RecordReviewPage*>(navigator.top());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->title(), whole);
    // Minimum size hints are checked beside the actual width, because a page whose minimum exceeds
    // 480 would force the window to grow.
    EXPECT_LE(review->minimumSizeHint().width(), 480);
    EXPECT_LE(navigator.minimumSizeHint().width(), 480);
    EXPECT_LE(navigator.width(), 480);
    auto* title = navigator.findChild<QLabel*>(QStringLiteral("pageTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->toolTip(), whole);
    for (const QString& entry : {QStringLiteral("Show detail")}) {
        onNextModal([&](QWidget* dialog) {
            EXPECT_LE(dialog->sizeHint().width(), 800) << entry.toStdString();
            dialog->close();
        });
        review->showRecordDetails();
    }
    onNextModal([](QWidget* dialog) {
        EXPECT_LE(dialog->sizeHint().width(), 800);
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel")));
    });
    review->deleteRecord();
    onNextModal([](QWidget* dialog) {
        EXPECT_LE(dialog->sizeHint().width(), 800);
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel")));
    });
    // The arguments are the row and the menu entry, where entry 1 renames and entry 2 deletes.
    // Called this way the page's handler runs without a menu; the menu itself is covered by a test
    // of its own.
    review->onMarkMenuSelected(0, 2);
}

// Runs the action on the import's summary once the progress dialog before it has gone. A watch of its own, apart
// from onNextModal's queue, so that it may be set from inside an action of that queue.
void onImportSummary(std::function<void(QWidget* dialog)> action)
{
    // The caller returns long before the summary opens, so the timer belongs to the application
    // and the action is held by value. Whatever the action captures by reference must live until
    // the import call has returned.
    auto* poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, deadline] {
        // The progress dialog is modal as well and comes first, so the object name decides. The
        // watch tries again every 5 ms and reports a failure after 10 s without a summary.
        QWidget* modal = QApplication::activeModalWidget();
        const bool shown = modal && modal->objectName() == QStringLiteral("importSummary");
        if (!shown && !deadline->hasExpired())
            return;
        // Stopped before the action runs: an action may process events, as the picker test does
        // for 100 ms, and a running timer would then start the action again. The deletion is
        // deferred because this code runs in the timer's own signal.
        poll->stop();
        poll->deleteLater();
        if (shown)
            action(modal);
        else
            ADD_FAILURE() << "no import summary opened";
    });
    poll->start(5);
}

// The paths and reasons the summary lists, in order.
std::vector<std::pair<QString, QString>> summaryRows(QWidget* dialog)
{
    // Paths and reasons are looked up as two lists and joined by position. Paths come as their
    // full text, since the label on screen may be cut. Should the lists differ in length, the
    // surplus is left out and the caller's comparison shows the gap.
    std::vector<std::pair<QString, QString>> rows;
    const auto paths = dialog->findChildren<ElidedLabel*>(QStringLiteral("refusedFile"));
    const auto reasons = dialog->findChildren<QLabel*>(QStringLiteral("refusedReason"));
    for (qsizetype i = 0; i < std::min(paths.size(), reasons.size()); ++i)
        rows.emplace_back(paths[i]->fullText(), reasons[i]->text());
    return rows;
}

TEST_F(RecordsPagesTest, ImportThroughThePickerShowsAllRecordsAndNamesTheFailuresUntilDismissed)
{
    addTestRecord(store, RecordSpec{});
    RecordsListPage* list = openList();
    // A search that matches nothing empties the list. When both records show after the import, it
    // is the import that put the search aside, not a filter that happened to fit.
    list->search(QStringLiteral("nothing matches"));
    ASSERT_EQ(list->cardCount(), 0);

    // A second store writes a proper WAV file into the shared records folder, and the rename below
    // moves it to the documents folder. It is then a file from outside that the page's own store
    // does not hold.
    RecordStore elsewhere;
    RecordSpec picked;
    picked.name = "picked";
    picked.createAt = LocalDateTime{2020, 1, 1};
    addTestRecord(elsewhere, picked);
    const fs::path good = folder.documents() / "picked.wav";
    fs::rename(recordsFolder() / "picked.wav", good);
    const fs::path bad = folder.documents() / "shaft.wav";
    std::ofstream(bad) << "not audio";

    list->pickWavFiles = [](QWidget*) { return QStringList{}; };
    list->pickAndImportWavFiles();
    EXPECT_EQ(list->cardCount(), 0); // nothing picked, nothing changes

    list->pickWavFiles = [&](QWidget*) {
        // The empty path in the middle is passed over and not counted, so the headline speaks of 2
        // files, not 3.
        return QStringList{QString::fromStdString(good.string()), QString(), QString::fromStdString(bad.string())};
    };
    QString headline;
    std::vector<std::pair<QString, QString>> rows;
    bool openAfterAWhile = false;
    onImportSummary([&](QWidget* dialog) {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("importHeadline"));
        ASSERT_TRUE(label);
        headline = label->text();
        // Everything is copied out of the dialog before OK is pressed, because the comparisons run
        // after the import has returned and the dialog has closed.
        rows = summaryRows(dialog);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("importCancelled")), nullptr);
        testing::processEventsFor(100); // not a message that goes by itself
        openAfterAWhile = dialog->isVisible();
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    list->pickAndImportWavFiles();
    EXPECT_EQ(headline, QStringLiteral("1 of 2 files imported"));
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{
                        {QString::fromStdString(bad.string()), QStringLiteral("not a WAV file (no RIFF/WAVE header)")}}));
    EXPECT_TRUE(openAfterAWhile);
    ASSERT_TRUE(list->lastImportSummary());
    EXPECT_EQ(list->cardCount(), 2); // every record, though the field still holds its text
    EXPECT_TRUE(fs::exists(recordsFolder() / "picked.wav"));

    // Every file came in: nothing to dismiss.
    const fs::path again = folder.documents() / "again.wav";
    // The copy has the same contents as a record already listed and still comes in as a third one.
    // No summary watch is set this time, so a summary that opened would also block the call.
    fs::copy_file(recordsFolder() / "picked.wav", again);
    list->importWavFiles({QString::fromStdString(again.string())});
    EXPECT_FALSE(list->lastImportSummary());
    EXPECT_EQ(list->cardCount(), 3);
}

// The progress dialog's Cancel drops the file under way and starts no other: the folder holds no temporary,
// nothing is listed, and the summary says the import was cancelled.
TEST_F(RecordsPagesTest, CancelOfTheImportLeavesNoTemporaryAndNoEntryAndIsSummarised)
{
    std::vector<QString> picked;
    for (const char* name : {"big", "two", "three"}) {
        RecordStore elsewhere;
        RecordSpec spec;
        spec.name = name;
        // True for the first name alone, since the list is still empty then. "big" gets 48000 * 60
        // = 2,880,000 frames of 4 channels, while the other two keep the small default.
        if (picked.empty()) { // many copy steps: the cancel comes while it is under way
            spec.rate = 48000;
            spec.channels = 4;
            spec.frames = 48000 * 60;
        }
        addTestRecord(elsewhere, spec);
        const fs::path path = folder.documents() / (std::string(name) + ".wav");
        fs::rename(recordsFolder() / (std::string(name) + ".wav"), path);
        // Drops the list that the helper store saved. Its entries would otherwise still be listed
        // when the folder is read again at the end, though their files have been moved away.
        fs::remove(folder.file("records.json"));
        picked.push_back(QString::fromStdString(path.string()));
    }
    RecordsListPage* list = openList();
    QString title;
    QString shownMessage;
    std::vector<std::pair<QString, QString>> rows;
    // Runs inside the progress dialog. The message is read after the press, so it must already say
    // that the import is cancelling. The watch for the summary is set from here because the
    // summary follows once this dialog has gone.
    onNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* progress = dialog->findChild<ProgressDialog*>();
        ASSERT_TRUE(progress);
        progress->cancelButton()->click();
        shownMessage = progress->messageText();
        onImportSummary([&rows](QWidget* summary) {
            rows = summaryRows(summary);
            ASSERT_TRUE(clickButton(summary, QStringLiteral("OK")));
        });
    });
    list->importWavFiles({picked[0], picked[1], picked[2]});
    EXPECT_EQ(title, QStringLiteral("Import Wav"));
    EXPECT_EQ(shownMessage, QStringLiteral("Cancelling"));
    const auto& summary = list->lastImportSummary();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->cancelled.empty()) << "the import ended before the cancel";
    std::vector<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(recordsFolder()))
        inFolder.push_back(entry.path().filename().string());
    std::vector<std::string> listed;
    RecordStore reread;
    for (const RecordInfoPtr& record : reread.allRecords())
        listed.push_back(record->dataFile);
    // A folder is walked in no defined order, so both lists are sorted before the comparison.
    // Equality then catches a temporary left in the folder as well as an entry without a file.
    std::sort(inFolder.begin(), inFolder.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(inFolder, listed);
    // Pressed while the first file was under way (or before it began): nothing came in.
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(summary->headline, "0 of 3 files imported");
    EXPECT_EQ(list->cardCount(), 0);
    // The files it did not start are named, each under its whole path.
    ASSERT_GE(rows.size(), 2u);
    // The last two rows are compared and not the whole list, because it depends on the moment of
    // the cancel whether the first file has a row of its own.
    EXPECT_EQ(std::vector(rows.end() - 2, rows.end()),
              (std::vector<std::pair<QString, QString>>{{picked[1], QStringLiteral("not started")},
                                                         {picked[2], QStringLiteral("not started")}}));
}

// Follows one record of 10,000 frames, 10 s at 1000 per second, through tabs, marks, renaming,
// replay and deletion. The record starts at 10:15:30 and the window is one second wide, so
// position 0 reads 10:15:30 to 10:15:31 and position 6.0 reads 10:15:36 to 10:15:37.
TEST_F(RecordsPagesTest, ReviewShowsChannelsWindowAndMarksAndReplaysTheABRange)
{
    RecordSpec spec;
    spec.channels = 2;
    spec.frames = 10'000;
    const RecordInfoPtr record = addTestRecord(store, spec);
    RecordReviewPage* page = openReview(record);
    EXPECT_EQ(page->channelTabTexts(), (QStringList{"Input 1", "Input 2"}));
    EXPECT_EQ(page->captionText(), QStringLiteral("Input 1 (g)"));
    EXPECT_EQ(page->positionText(), QStringLiteral("Position: 10:15:30.000 -  10:15:31.000"));
    page->selectChannel(1);
    EXPECT_EQ(page->captionText(), QStringLiteral("Input 2 (g)"));
    RecordWaveformChart* detail = page->detailWaveform();
    RecordWaveformChart* overview = page->overviewWaveform();
    ASSERT_TRUE(detail && overview);
    EXPECT_EQ(detail->channel(), 1);
    EXPECT_EQ(overview->channel(), 1);

    // The suggested name is accepted both times, which gives Seg 1 at 2 s and Seg 2 at 6 s. The
    // loop leaves the page at 6.0, and the checks of the window further down count on that.
    for (double at : {2.0, 6.0}) {
        page->setPosition(at);
        onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
        page->addMark();
    }
    EXPECT_EQ(page->positionText(), QStringLiteral("Position: 10:15:36.000 -  10:15:37.000"));
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->addMark(); // the same frame again
    EXPECT_EQ(snack(), QStringLiteral("Position already exist in marks"));
    EXPECT_EQ(page->markTexts(), (QStringList{"  Seg 1", "  Seg 2"}));
    // Tapped in reverse on purpose: the letters go by time, not by the order of taps, so the mark
    // at 2 s is A although it was tapped last.
    page->tapMark(1);
    page->tapMark(0);
    EXPECT_EQ(page->markTexts(), (QStringList{"A Seg 1", "B Seg 2"}));
    // The detail chart reads the window, the overview shows it and the A-B band.
    EXPECT_EQ(detail->viewStart(), 6.0);
    EXPECT_EQ(detail->viewEnd(), 7.0);
    EXPECT_EQ(overview->windowStart(), 6.0);
    EXPECT_EQ(overview->windowEnd(), 7.0);
    EXPECT_EQ(overview->selectionStart(), 2.0);
    EXPECT_EQ(overview->selectionEnd(), 6.0);

    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Impact")); });
    // The letter belongs to the mark and not to its name, so A stays in front of the new text.
    page->onMarkMenuSelected(0, 1);
    EXPECT_EQ(page->markTexts(), (QStringList{"A Impact", "B Seg 2"}));

    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Acoustic"))); });
    page->chooseAnalysisMode();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].mode, 2);
    EXPECT_EQ(replays[0].record, record);
    // The range between the marks in frames: 2.0 s * 1000 = 2000 and 6.0 s * 1000 = 6000.
    EXPECT_EQ(replays[0].start, 2000);
    EXPECT_EQ(replays[0].end, 6000);
    navigator.back();

    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->onMarkMenuSelected(0, 2);
    EXPECT_EQ(page->markTexts(), (QStringList{"B Seg 2"}));
    // Deleting A leaves B without a partner. The overview needs both for a band and reports -1.0
    // when there is none.
    EXPECT_EQ(overview->selectionStart(), -1.0);
}

TEST_F(RecordsPagesTest, MarkMenuRenamesAndDeletesThroughTheMenuItself)
{
    RecordSpec spec;
    spec.frames = 10'000;
    const RecordInfoPtr record = addTestRecord(store, spec);
    RecordReviewPage* page = openReview(record);
    for (double at : {1.0, 4.0}) {
        page->setPosition(at);
        onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
        page->addMark();
    }
    // The menu is opened from a row's button on screen, so the rows have to be there first.
    tilesBecome(page, {"[ ]  Seg 1", "[ ]  Seg 2"});

    // The row that holds the menu is rebuilt while the menu is still handling the click.
    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Impact")); });
    chooseFromMarkMenu(page, 1, QStringLiteral("Rename"));
    EXPECT_EQ(page->markTexts(), (QStringList{"  Seg 1", "  Impact"}));
    tilesBecome(page, {"[ ]  Seg 1", "[ ]  Impact"});

    onNextModal([](QWidget* dialog) {
        EXPECT_TRUE(testing::findByText(dialog, QStringLiteral("Delete \"Seg 1\"?")));
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    chooseFromMarkMenu(page, 0, QStringLiteral("Delete"));
    EXPECT_EQ(page->markTexts(), (QStringList{"  Impact"}));
    tilesBecome(page, {"[ ]  Impact"});
    // A new store reads the list from disk, which proves that the rename and the delete were saved
    // and not just shown.
    RecordStore reread;
    ASSERT_EQ(reread.allRecords().size(), 1u);
    ASSERT_EQ(reread.allRecords()[0]->segments.size(), 1u);
    EXPECT_EQ(reread.allRecords()[0]->segments[0].name, "Impact");

    // A tap on a tile rebuilds the row it sits in, after the click.
    auto tiles = page->findChildren<QPushButton*>();
    // The buttons were collected before the click. As the rebuild waits until the click is over,
    // the remaining pointers in the list stay valid for the rest of the loop.
    for (auto* tile : tiles)
        if (tile->isVisibleTo(page) && tile->text() == QStringLiteral("[ ]  Impact"))
            QTest::mouseClick(tile, Qt::LeftButton);
    tilesBecome(page, {"[A]  Impact"});
}

// Marks that cannot be saved are not shown as made: the page says why and shows the marks of the file; a record
// whose list entry cannot be removed says so with the cause.
TEST_F(RecordsPagesTest, EditsThatCannotBeSavedSayWhyAndShowWhatTheFileHolds)
{
    RecordSpec spec;
    spec.frames = 10'000;
    const RecordInfoPtr record = addTestRecord(store, spec);
    RecordReviewPage* page = openReview(record);
    page->setPosition(1.0);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->addMark();
    tilesBecome(page, {"[ ]  Seg 1"});
    // Switched on after the first mark was saved, so the file holds exactly Seg 1. That is the
    // state the page has to return to after each refused edit.
    testing::makeStoreWritesFail(folder);
    const QString cause = QStringLiteral("The mark could not be saved: File name too long.");

    page->setPosition(4.0);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->addMark();
    EXPECT_EQ(snack(), cause);
    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Impact")); });
    page->onMarkMenuSelected(0, 1);
    EXPECT_EQ(snack(), cause);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->onMarkMenuSelected(0, 2);
    EXPECT_EQ(snack(), cause);
    // Adding, renaming and deleting were each refused, so one mark remains, under its old name.
    EXPECT_EQ(page->markTexts(), (QStringList{"  Seg 1"}));
    tilesBecome(page, {"[ ]  Seg 1"});

    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK"))); });
    page->deleteRecord();
    EXPECT_EQ(snack(), QStringLiteral("The list of records could not be saved: File name too long."));
}

TEST_F(RecordsPagesTest, ExtractListsTheCutFirstAndAFailedCutLeavesNothing)
{
    RecordSpec spec;
    spec.frames = 5000;
    const RecordInfoPtr record = addTestRecord(store, spec);
    // A mark carries its position in seconds and again as a frame, and the two have to agree with
    // the rate: at 1000 frames per second, 3.0 s is frame 3000.
    record->segments = {{"Seg 1", 1.0, 1000}, {"Seg 2", 3.0, 3000}};
    record->markA = record->segments[0];
    record->markB = record->segments[1];
    RecordReviewPage* page = openReview(record);

    onNextModal([](QWidget* dialog) {
        EXPECT_TRUE(testing::findByText(dialog, QStringLiteral("From: Seg 1 (2024-03-05 10:15:31)")));
        answerName(dialog, QStringLiteral("Cut"));
    });
    // The cut runs from A to B, frames 1000 to 3000, and so holds 2000 frames. It starts 1 s after
    // the source's 10:15:30, at 10:15:31, and being the later record it heads the list.
    page->extractRecordRange();
    EXPECT_EQ(snack(), QStringLiteral("Extract to Cut success"));
    RecordsListState list(store);
    list.loadRecordList();
    ASSERT_EQ(list.records().size(), 2u);
    const RecordInfoPtr cut = list.records()[0];
    EXPECT_EQ(cut->name, "Cut");
    EXPECT_EQ(dateTimeText(cut->start), "2024-03-05 10:15:31.000");
    WavRecordReader reader;
    ASSERT_TRUE(reader.openWav(resolveRecordPath(cut->dataFile)));
    EXPECT_EQ(reader.frameCount(), 2000);
    reader.closeWav();

    // The source is gone: the cut is refused before a name is asked, says why and leaves no file.
    fs::remove(recordsFolder() / "Run.wav");
    // Counts the folder's entries after the source has been removed. An equal count later means
    // that the refused cut left neither a result nor a temporary.
    const auto before = std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator());
    // No answer is queued, so a name dialog here would block the test.
    page->extractRecordRange();
    EXPECT_EQ(snack(), QStringLiteral("Cannot extract this record: the file is missing."));
    EXPECT_EQ(std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator()), before);
    EXPECT_EQ(store.allRecords().size(), 2u);
}

TEST_F(RecordsPagesTest, ACancelledCutSaysCancelledAndLeavesNothing)
{
    RecordSpec spec;
    spec.rate = 48000;
    spec.channels = 2;
    // One minute of stereo at 48 kHz, so that the cut is still running when the queued Cancel
    // finds its progress dialog.
    spec.frames = 48000 * 60;
    const RecordInfoPtr record = addTestRecord(store, spec);
    record->segments = {{"Seg 1", 1.0, 48000}};
    // With A alone set the page still offers a cut, so the name dialog and then the progress
    // follow.
    record->markA = record->segments[0];
    RecordReviewPage* page = openReview(record);
    const auto before = std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator());

    // The answers are used in the order they are queued: the first names the cut, the second meets
    // the progress dialog. Swapped, the Cancel would close the name dialog and no cut would start.
    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Cut")); });
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    page->extractRecordRange();
    EXPECT_EQ(snack(), QStringLiteral("Extraction cancelled"));
    EXPECT_EQ(store.allRecords().size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator()), before);
}

TEST_F(RecordsPagesTest, ACutThatCannotBeListedIsNotReportedAsDone)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    record->segments = {{"Seg 1", 0.5, 500}};
    record->markA = record->segments[0];
    RecordReviewPage* page = openReview(record);
    // The list cannot be saved: a folder stands where records.json goes.
    fs::remove(folder.file("records.json"));
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear it out
    // of the way either.
    fs::create_directories(folder.file("records.json") / "in the way");
    const auto before = std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator());

    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Unlisted")); });
    page->extractRecordRange();
    // Compares the 24 characters up to "fail" and leaves the cause after them open.
    EXPECT_EQ(snack().left(24), QStringLiteral("Extract to Unlisted fail"));
    EXPECT_EQ(store.allRecords().size(), 1u);
    // The cut's file had been written or begun before the list failed to save, and it must not
    // stay behind without an entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(recordsFolder()), fs::directory_iterator()), before);
}

TEST_F(RecordsPagesTest, RenameRefusesWithAMessageAndMovesTheFileOtherwise)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    RecordSpec other;
    other.name = "Other";
    addTestRecord(store, other);
    RecordReviewPage* page = openReview(record);

    // Four ways to be refused: blanks alone, the present name once its leading blank is trimmed,
    // the name of another record, and a name of characters that leave nothing usable for a file.
    // The name on the record must stay "Run" after each.
    const struct {
        QString typed;
        QString message;
    } refused[] = {
        {QStringLiteral("  "), QStringLiteral("The name must not be empty")},
        {QStringLiteral(" Run"), QStringLiteral("The name is unchanged")},
        {QStringLiteral("Other"), QStringLiteral("Another record has this name")},
        {QStringLiteral("///"), QStringLiteral("This name cannot be used as a file name")},
    };
    for (const auto& c : refused) {
        onNextModal([&](QWidget* dialog) { answerName(dialog, c.typed); });
        page->renameReviewedRecord();
        EXPECT_EQ(snack(), c.message) << c.typed.toStdString();
        EXPECT_EQ(record->name, "Run");
    }
    // The blanks around the name are trimmed before it goes to the record, the title and the file.
    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral(" Bearing test ")); });
    page->renameReviewedRecord();
    EXPECT_EQ(record->name, "Bearing test");
    EXPECT_EQ(page->title(), QStringLiteral("Bearing test"));
    EXPECT_EQ(record->dataFile, "Bearing test.wav");
    EXPECT_TRUE(fs::exists(recordsFolder() / "Bearing test.wav"));
    EXPECT_FALSE(fs::exists(recordsFolder() / "Run.wav"));

    // A long name stays whole on the record; its file name is cut to what the file system takes.
    const std::string longName(300, 'x');
    onNextModal([&](QWidget* dialog) { answerName(dialog, QString::fromStdString(longName)); });
    page->renameReviewedRecord();
    EXPECT_EQ(record->name, longName);
    EXPECT_LE(record->dataFile.size(), 255u);
    // The shortened name has to be the one on the record too, or the record would no longer find
    // its file.
    EXPECT_TRUE(fs::exists(resolveRecordPath(record->dataFile)));

    // A list that cannot be saved: the page says so with the cause, and the record keeps its name and file.
    const std::string kept = record->dataFile;
    fs::remove(dataFilePath("records.json"));
    // A folder in place of the list makes saving fail. The rename is then as good as not made: the
    // old name, the old file name and the file under it must all still match.
    fs::create_directories(dataFilePath("records.json"));
    onNextModal([](QWidget* dialog) { answerName(dialog, QStringLiteral("Pump")); });
    page->renameReviewedRecord();
    EXPECT_EQ(snack(), QStringLiteral("Rename failed: a folder stands where the file belongs."));
    EXPECT_EQ(record->name, longName);
    EXPECT_EQ(record->dataFile, kept);
    EXPECT_TRUE(fs::exists(resolveRecordPath(kept)));
}

TEST_F(RecordsPagesTest, ExportWritesBesideTheRecordAndShowsItsFolder)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    RecordReviewPage* page = openReview(record);
    for (const char* format : {"csv", "uff"}) {
        // The page is already open when the format changes, so the export has to read the
        // preference when it runs.
        getPreferences().wavExportFormat = format;
        page->exportRecord();
        const fs::path expected = recordsFolder() / (std::string("Run.") + format);
        EXPECT_EQ(page->exportPath(), expected);
        EXPECT_TRUE(fs::exists(expected));
        EXPECT_EQ(snack(), QStringLiteral("Export success: ") + QString::fromStdString(expected.string()));
        ASSERT_FALSE(fakes.folderOpener.shown.empty());
        EXPECT_EQ(fakes.folderOpener.shown.back(), expected);
    }
    EXPECT_TRUE(fs::exists(recordsFolder() / "Run.wav"));

    // No file manager answers: the success and where the file went stay, the share failure is added.
    fakes.folderOpener.answer = false;
    getPreferences().wavExportFormat = "csv";
    // Run.csv is still there from the loop above, so this also exports over an existing file.
    page->exportRecord();
    EXPECT_EQ(snack(), QStringLiteral("Export success: ") +
                           QString::fromStdString((recordsFolder() / "Run.csv").string()) +
                           QStringLiteral("\nCan't share this file on current platform"));
    fakes.folderOpener.answer = true;

    fakes.folderOpener.answer = false;
    page->shareRecord();
    EXPECT_EQ(snack(), QStringLiteral("Can't share this file on current platform"));
    // Sharing hands over the record's own WAV file, not the file exported last.
    EXPECT_EQ(fakes.folderOpener.shown.back(), recordsFolder() / "Run.wav");
}

TEST_F(RecordsPagesTest, CancelledOrFailedExportSaysSoAndLeavesNoFile)
{
    RecordSpec spec;
    spec.rate = 48000;
    spec.channels = 2;
    // Long enough for the queued Cancel to reach the progress dialog while the export is still
    // writing.
    spec.frames = 48000 * 60;
    const RecordInfoPtr record = addTestRecord(store, spec);
    RecordReviewPage* page = openReview(record);
    getPreferences().wavExportFormat = "csv";
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    page->exportRecord();
    EXPECT_EQ(snack(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(fs::exists(recordsFolder() / "Run.csv"));
    // The export path is set by a finished export alone, and without one no folder may be opened.
    EXPECT_TRUE(page->exportPath().empty());
    EXPECT_TRUE(fakes.folderOpener.shown.empty());

    fs::remove(recordsFolder() / "Run.wav");
    page->exportRecord();
    // The message goes on with a cause, so just its first 13 characters are compared.
    EXPECT_EQ(snack().left(13), QStringLiteral("Export failed"));
    EXPECT_FALSE(fs::exists(recordsFolder() / "Run.csv"));
}

TEST_F(RecordsPagesTest, AMissingRecordFileIsToldAsMissingWhereverItIsOpened)
{
    expectMissingFileTold(&MissingFileCase::english);
    // Besides telling the user, the actions must stop: no playback page was made and no folder was
    // opened.
    EXPECT_TRUE(replays.empty());
    EXPECT_TRUE(fakes.folderOpener.shown.empty());
}

// Forty refused files with long paths: the summary fits a 1366 x 768 screen, scrolls, and cuts each path in
// the middle with the whole path in its tooltip.
TEST_F(RecordsPagesChineseTest, ALongImportSummaryScrollsWithinALaptopScreen)
{
    // The two folder names keep under the usual limit of 255 bytes for one name, yet together they
    // make a path much too long for a row.
    const fs::path deep = folder.documents() / std::string(120, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    QStringList picked;
    for (int i = 0; i < 40; ++i) {
        const fs::path path = deep / ("振动记录-" + std::to_string(i) + "-" + std::string(40, 'x') + ".wav");
        std::ofstream(path) << "not audio";
        picked.push_back(QString::fromStdString(path.string()));
    }
    RecordsListPage* list = openList();
    QSize hint;
    int scrollRange = 0;
    int rowCount = 0;
    QString firstShown;
    QString firstTip;
    QString headline;
    onImportSummary([&](QWidget* dialog) {
        hint = dialog->sizeHint();
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("refusedFiles"));
        ASSERT_TRUE(scroll);
        // Lets the dialog finish its layout. Before that the scroll bar may not know its range
        // yet.
        QApplication::processEvents();
        scrollRange = scroll->verticalScrollBar()->maximum();
        const auto paths = dialog->findChildren<ElidedLabel*>(QStringLiteral("refusedFile"));
        rowCount = static_cast<int>(paths.size());
        ASSERT_FALSE(paths.isEmpty());
        firstShown = paths[0]->text();
        firstTip = paths[0]->toolTip();
        headline = dialog->findChild<QLabel*>(QStringLiteral("importHeadline"))->text();
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("确定")));
    });
    list->importWavFiles(picked);
    EXPECT_EQ(headline, QStringLiteral("已导入 0/40 个文件"));
    EXPECT_EQ(rowCount, 40);
    // These bounds are tighter than the screen's 1366 x 768 and leave room for the window frame
    // and a task bar.
    EXPECT_LE(hint.width(), 800);
    EXPECT_LE(hint.height(), 640);
    EXPECT_GT(scrollRange, 0) << "the rows scroll";
    EXPECT_EQ(firstTip, picked[0]);
    EXPECT_NE(firstShown, picked[0]);
    EXPECT_TRUE(firstShown.endsWith(QStringLiteral(".wav"))) << "cut in the middle, the file name in sight";
}

TEST_F(RecordsPagesChineseTest, AMissingRecordFileIsToldAsMissingInThePagesLanguage)
{
    expectMissingFileTold(&MissingFileCase::chinese);
}

// A file whose data holds less than one frame (listed before such files were refused) would replay for ever.
TEST_F(RecordsPagesChineseTest, AReplayThatCouldNeverEndIsRefusedWithItsReason)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    // A 24-bit sample takes three bytes and the data chunk holds two, so the file has a proper
    // header and not one whole frame.
    testing::writeBytes(recordsFolder() / "Run.wav",
                        testing::wavFile({{"fmt ", testing::fmtPayload(1, 1000, 24)}, {"data", "ab"}}));
    RecordReviewPage* page = openReview(record);
    testing::dismissNextModal(); // a mode dialog would be the fault
    page->chooseAnalysisMode();
    EXPECT_EQ(snack(), QStringLiteral("无法分析该记录：data块中没有完整的采样帧。"));
    EXPECT_TRUE(replays.empty());
    // The dismissal is still waiting, which proves that no dialog came to use it up.
    ASSERT_EQ(testing::pendingModalActions(), 1) << "the page asked for an analysis mode";
    QDialog unasked; // takes the dismissal no dialog of the page took
    unasked.exec();
}

// A rate or channel count of a damaged list would size the review's tabs and charts: the list tells it instead.
TEST_F(RecordsPagesTest, ARecordTheReviewCannotHoldIsToldAndNotOpened)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    // The store shares this record object, so the list sees the damaged count without the file
    // being touched.
    record->chs = 1'000'000'000;
    RecordsListPage* list = openList();
    list->openRecord(0);
    EXPECT_EQ(navigator.top(), list);
    EXPECT_EQ(snack(), QStringLiteral("Cannot open this record: 1000000000 channels are out of range (1 to 64)."));
}

// A record whose file is gone still opens, so that it can be deleted, and the review tells why it shows nothing.
TEST_F(RecordsPagesTest, AReviewOfARecordWhoseFileIsGoneTellsItIsMissing)
{
    addTestRecord(store, RecordSpec{});
    fs::remove(recordsFolder() / "Run.wav");
    RecordsListPage* list = openList();
    list->openRecord(0);
    // The type of the top page is what counts here: unlike a record with an impossible channel
    // count, this one is let through.
    EXPECT_NE(dynamic_cast<RecordReviewPage*>(navigator.top()), nullptr);
    EXPECT_EQ(snack(), QStringLiteral("Cannot read the record file: the file is missing."));
}

TEST_F(RecordsPagesTest, DeleteKeepsTheEntryWhenTheFileCannotGo)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    // A folder with content in place of the file: no plain file deletion removes it.
    fs::remove(recordsFolder() / "Run.wav");
    fs::create_directories(recordsFolder() / "Run.wav");
    std::ofstream(recordsFolder() / "Run.wav" / "inside") << "x";
    RecordReviewPage* page = openReview(record);

    // Cancel comes first, to show that the confirmation alone removes nothing and leaves the page
    // open.
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    page->deleteRecord();
    EXPECT_EQ(navigator.top(), page);

    onNextModal([](QWidget* dialog) {
        EXPECT_TRUE(testing::findByText(dialog, QStringLiteral("Delete \"Run\"?")));
        ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
    });
    page->deleteRecord();
    // The cause follows these 29 characters and is left out of the comparison.
    EXPECT_EQ(snack().left(29), QStringLiteral("Cannot delete the record file"));
    EXPECT_EQ(navigator.top(), page);
    EXPECT_EQ(store.allRecords().size(), 1u);
    // Read from disk again, since an entry could survive in memory and still be missing from the
    // saved list.
    RecordStore reread;
    EXPECT_EQ(reread.allRecords().size(), 1u);
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

using testing::TonePiece;
using testing::ToneRecordSpec;
using testing::writeToneRecord;

// The 94/74 dB step of the standard's example: LAeq 94 + 10 lg ((1 + 0.01) / 2) = 91.03 dB, LAFmax 94.0 dB.
RecordInfoPtr addLevelStepRecord(RecordStore& store)
{
    // The pieces are frequency, amplitude and seconds. A tenth of the amplitude is 20 dB less,
    // hence 94 and 74 dB. The helper that writes the WAV file does not list the record, so it is
    // added to the store here.
    ToneRecordSpec spec;
    spec.name = "Step";
    spec.pieces = {{1000.0, 1.0, 10.0}, {1000.0, 0.1, 10.0}};
    spec.fadeInSeconds = 0.05;
    const RecordInfoPtr record = writeToneRecord(spec);
    store.addRecord(record);
    return record;
}

double levelOf(const QString& value)
{
    // Takes the text before the first blank, so "91.0 dB(A)" gives 91.0. A value that is no number
    // is reported and comes back as NaN, which fails the caller's comparison as well, since NaN is
    // near to nothing.
    bool number = false;
    const double level = value.section(QLatin1Char(' '), 0, 0).toDouble(&number);
    EXPECT_TRUE(number) << value.toStdString();
    return number ? level : std::nan("");
}

TEST_F(RecordsPagesTest, DetailsOfAnAcousticRecordCarryItsLevelsComputedOnceUnderProgress)
{
    const RecordInfoPtr record = addLevelStepRecord(store);
    RecordReviewPage* page = openReview(record);
    bool progressShown = false;
    // The first dialog is the progress and is just looked at. It closes by itself when the levels
    // are done, and the second answer then meets the details.
    onNextModal([&](QWidget* dialog) { progressShown = dialog->findChild<ProgressDialog*>() != nullptr; });
    std::vector<std::pair<QString, QString>> rows;
    onNextModal([&](QWidget* dialog) { rows = readDetails(dialog); });
    page->showRecordDetails();
    EXPECT_TRUE(progressShown);
    EXPECT_NEAR(levelOf(detailValue(rows, QStringLiteral("LAeq:"))), 91.0, 0.1);
    EXPECT_NEAR(levelOf(detailValue(rows, QStringLiteral("LAFmax:"))), 94.0, 0.1);
    // Slow weighting has a time constant of 1 s, so ten seconds of the loud tone are ample for it
    // to settle at 94 dB. The peak of a sine lies 20 lg √2 = 3.01 dB above its RMS level, hence
    // 97.0.
    EXPECT_NEAR(levelOf(detailValue(rows, QStringLiteral("LASmax:"))), 94.0, 0.1);
    EXPECT_NEAR(levelOf(detailValue(rows, QStringLiteral("LCpeak:"))), 97.0, 0.1);
    EXPECT_TRUE(detailValue(rows, QStringLiteral("LAeq:")).endsWith(QStringLiteral(" dB(A)")));
    EXPECT_TRUE(detailValue(rows, QStringLiteral("LCpeak:")).endsWith(QStringLiteral(" dB(C)")));

    // Kept while the page is open: the next details open at once, with the same rows.
    std::vector<std::pair<QString, QString>> again;
    // Only one answer is queued. If the levels were computed again, the progress dialog would take
    // it and the rows would not match.
    onNextModal([&](QWidget* dialog) { again = readDetails(dialog); });
    page->showRecordDetails();
    EXPECT_EQ(again, rows);
    // The files other tools read stay as they were.
    getPreferences().wavExportFormat = "csv";
    page->exportRecord();
    EXPECT_TRUE(std::filesystem::exists(page->exportPath()));
}

TEST_F(RecordsPagesTest, DetailsOfAVibrationRecordHaveNoLevelsAndComputeNothing)
{
    const RecordInfoPtr record = addTestRecord(store, RecordSpec{});
    RecordReviewPage* page = openReview(record);
    std::vector<std::pair<QString, QString>> rows;
    onNextModal([&](QWidget* dialog) { rows = readDetails(dialog); });
    page->showRecordDetails();
    // Seven rows are the details without levels. The sensitivity being last shows that nothing was
    // added after it.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().first, QStringLiteral("Sensitivity:"));
    EXPECT_FALSE(page->state().soundLevels);
}

TEST_F(RecordsPagesTest, ACancelOfTheLevelsShowsTheDetailsSayingSoAndKeepsNothing)
{
    ToneRecordSpec spec;
    spec.name = "Long";
    spec.pieces = {{1000.0, 1.0, 120.0}};
    const RecordInfoPtr record = writeToneRecord(spec);
    store.addRecord(record);
    RecordReviewPage* page = openReview(record);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    std::vector<std::pair<QString, QString>> rows;
    onNextModal([&](QWidget* dialog) { rows = readDetails(dialog); });
    page->showRecordDetails();
    // The seven usual rows and one that stands in for the levels and gives the reason. The
    // cancelled result is not kept in the page's state.
    EXPECT_EQ(rows.size(), 8u);
    EXPECT_EQ(detailValue(rows, QStringLiteral("Sound Levels:")),
              QStringLiteral("Not computed: cancelled."));
    EXPECT_TRUE(detailValue(rows, QStringLiteral("LAeq:")).isEmpty());
    EXPECT_FALSE(page->state().soundLevels);
}

TEST_F(RecordsPagesChineseTest, LevelsThatCannotBeComputedSayWhyInTheDetails)
{
    const RecordInfoPtr record = addLevelStepRecord(store);
    RecordReviewPage* page = openReview(record);
    // Removed once the page is open, so the reason must come from the attempt to compute the
    // levels and not from the opening.
    std::filesystem::remove(resolveRecordPath(record->dataFile));
    // Told at once: no progress opens before the details.
    std::vector<std::pair<QString, QString>> rows;
    onNextModal([&](QWidget* dialog) { rows = readDetails(dialog, QStringLiteral("确定")); });
    page->showRecordDetails();
    EXPECT_EQ(detailValue(rows, QStringLiteral("声级:")), QStringLiteral("文件不存在"));
    EXPECT_TRUE(detailValue(rows, QStringLiteral("LAeq:")).isEmpty());
    EXPECT_FALSE(page->state().soundLevels);
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

// Whether a progress dialog was shown at all: a job as short as a few frames closes it before a modal poll
// could see it. And whether a spectrogram chart was to be seen behind it when it showed.
class ProgressSeen : public QObject {
public:
    // A function and not a pointer, because the chart is looked up at the moment the dialog shows
    // and may not exist when this watch is set up. Left empty, the check for a chart is skipped.
    explicit ProgressSeen(std::function<const QWidget*()> behind = {}) : behind(std::move(behind))
    {
        // A filter on the application sees events before their receivers do, so even a dialog that
        // closes at once is noticed by its show event.
        qApp->installEventFilter(this);
    }
    ~ProgressSeen() override { qApp->removeEventFilter(this); }
    bool seen = false;
    bool chartBehind = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ProgressDialog*>(object)) {
            seen = true;
            if (behind && behind() && behind()->isVisible())
                chartBehind = true;
        }
        // Lets the event go on to the dialog; returning true would swallow it.
        return false;
    }

private:
    std::function<const QWidget*()> behind;
};

// Two inputs, 4 s of a 1 kHz tone at 8 kHz.
RecordInfoPtr addToneRecord(RecordStore& store, double seconds = 4.0, const std::string& name = "Tones")
{
    ToneRecordSpec spec;
    spec.name = name;
    spec.rate = 8000;
    spec.channels = 2;
    spec.pieces = {{1000.0, 1.0, seconds}};
    const RecordInfoPtr record = writeToneRecord(spec);
    store.addRecord(record);
    return record;
}

TEST_F(RecordsPagesTest, TheSpectrogramShowsEveryInputComputedOnceWhileThePageIsOpenWithTheMarks)
{
    // Set before the page computes anything, as the frame length comes from it. At 8000 samples
    // per second, 4 s are 32,000 samples, and 32,000 / 1024 = 31.25 frames, which makes 32
    // columns.
    getAnalysisSettings().lines = 1024;
    const RecordInfoPtr record = addToneRecord(store);
    record->segments = {{"Seg 1", 1.0, 8000}, {"Seg 2", 3.0, 24000}};
    RecordReviewPage* page = openReview(record);
    EXPECT_EQ(page->viewTabTexts(), QStringList({"Waveform", "Spectrogram"}));
    // The watch has to stand before the view is chosen, because the whole computation runs inside
    // selectView.
    ProgressSeen progress([page] { return page->spectrogramChart(); });
    page->selectView(ReviewView::spectrogram);
    EXPECT_TRUE(progress.seen);
    EXPECT_FALSE(progress.chartBehind) << "no empty chart behind the progress";
    SpectrogramChart* chart = page->spectrogramChart();
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->isVisibleTo(page));
    EXPECT_FALSE(page->detailWaveform()->isVisibleTo(page));
    EXPECT_EQ(chart->laneCount(), 2);
    ASSERT_TRUE(page->state().spectrogram);
    // Reduced to the chart's pixels at most, 31 whole frames of 1024 samples and the last 0.25 of one, to the
    // record's end at 4 s.
    EXPECT_LE(page->state().spectrogram->columns, chart->pixelColumns());
    EXPECT_EQ(page->state().spectrogram->columns, 32);
    EXPECT_NEAR(chart->timeRange().upper, 4.0, 1e-9);
    // A tone of 1 Pa RMS, named by its reference.
    const QCPAxisRect* lane = chart->colorMap()->keyAxis()->axisRect();
    // On a logarithmic axis the coordinate is the power of ten, so 1000 Hz lies at 3.0 and not at
    // 1000.0.
    const bool log = page->state().spectrogramRows->mode == AxisMode::log;
    const QStringList lines = chart->cursorLines({lane->axis(QCPAxis::atBottom)->coordToPixel(2.0),
                                                  lane->axis(QCPAxis::atLeft)->coordToPixel(log ? 3.0 : 1000.0)});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(" dB re 20 uPa, peak")) << lines[2].toStdString();
    EXPECT_EQ(chart->marks().size(), 4u) << "a line at each mark on each lane, no span without A or B";

    page->tapMark(0); // A
    page->tapMark(1); // B
    // Two marks on two lanes give 4 lines. With A and B set, each lane gains a bar at its top and
    // bottom, 4 more.
    ASSERT_EQ(chart->marks().size(), 8u);
    int shades = 0;
    for (QCPAbstractItem* item : chart->marks())
        if (auto* shade = qobject_cast<QCPItemRect*>(item)) {
            ++shades;
            EXPECT_DOUBLE_EQ(shade->topLeft->coords().x(), 1.0);
            EXPECT_DOUBLE_EQ(shade->bottomRight->coords().x(), 3.0);
        }
    EXPECT_EQ(shades, 4) << "a bar at the top and the bottom of each lane";

    page->selectView(ReviewView::waveform);
    EXPECT_TRUE(page->detailWaveform()->isVisibleTo(page));
    EXPECT_FALSE(chart->isVisibleTo(page));
    page->selectView(ReviewView::spectrogram); // no progress: nothing is computed again
    // Going back and forth leaves the count at 1: the result is kept while the page is open.
    EXPECT_EQ(page->spectrogramComputations(), 1);
    EXPECT_TRUE(chart->isVisibleTo(page));
    EXPECT_EQ(testing::pendingModalActions(), 0);
}

TEST_F(RecordsPagesTest, ACancelledSpectrogramReturnsToTheWaveformAndIsComputedAgainWhenChosen)
{
    // Four minutes of tone keep the computation running long enough to be cancelled.
    const RecordInfoPtr record = addToneRecord(store, 240.0, "Long");
    RecordReviewPage* page = openReview(record);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    page->selectView(ReviewView::spectrogram);
    EXPECT_EQ(page->state().view, ReviewView::waveform);
    EXPECT_TRUE(page->detailWaveform()->isVisibleTo(page));
    EXPECT_FALSE(page->state().spectrogram);
    // The chart object is there but has no lanes, as no result was given to it.
    EXPECT_EQ(page->spectrogramChart()->laneCount(), 0);
    onNextModal([](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, QStringLiteral("Cancel"))); });
    page->selectView(ReviewView::spectrogram);
    // A cancelled run counts too, so choosing the view again brings the count to 2. Had the
    // cancelled result been kept, it would have stayed at 1.
    EXPECT_EQ(page->spectrogramComputations(), 2);
}

// Lines 0 take a second of the rate, as the FFT does: the spectrogram shows, its levels named in Chinese.
TEST_F(RecordsPagesChineseTest, ASpectrogramOfLinesZeroTakesTheFftsFrames)
{
    getAnalysisSettings().lines = 0;
    getPreferences().fftAxisX.mode = AxisMode::log;
    const RecordInfoPtr record = addToneRecord(store);
    RecordReviewPage* page = openReview(record);
    page->selectView(ReviewView::spectrogram);
    EXPECT_EQ(snack(), QString());
    ASSERT_EQ(page->state().view, ReviewView::spectrogram);
    ASSERT_TRUE(page->state().spectrogram);
    // Frames of one second, 8000 samples at this rate, divide the 4 s record into 4 columns.
    EXPECT_EQ(page->state().spectrogram->columns, 4);
    EXPECT_DOUBLE_EQ(page->state().spectrogram->frameSeconds, 1.0);
    ASSERT_TRUE(page->state().spectrogramRows);
    // The rows end at the rate divided by 2.56, here 8000 / 2.56 = 3125 Hz.
    EXPECT_DOUBLE_EQ(page->state().spectrogramRows->max, 8000.0 / 2.56);
    const SpectrogramChart* chart = page->spectrogramChart();
    // The axis was set to logarithmic above, so the point read is 2 s across and 10 to the power
    // 3.0 = 1000 Hz up.
    const QCPAxisRect* lane = chart->colorMap()->keyAxis()->axisRect();
    const QStringList lines = chart->cursorLines(
        {lane->axis(QCPAxis::atBottom)->coordToPixel(2.0), lane->axis(QCPAxis::atLeft)->coordToPixel(3.0)});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(" dB re 20 uPa, 峰值")) << lines[2].toStdString();
}

TEST_F(RecordsPagesChineseTest, ASpectrogramThatCannotBeComputedSaysWhyAndStaysOnTheWaveform)
{
    const RecordInfoPtr record = addToneRecord(store);
    RecordReviewPage* page = openReview(record);
    // The page opened with its file in place, so the message can come only from choosing the
    // spectrogram. The view must then fall back to the waveform and not stay on an empty chart.
    std::filesystem::remove(resolveRecordPath(record->dataFile));
    page->selectView(ReviewView::spectrogram);
    EXPECT_EQ(snack(), QStringLiteral("无法显示时频图：文件不存在。"));
    EXPECT_EQ(page->state().view, ReviewView::waveform);
    EXPECT_EQ(page->viewTabTexts(), QStringList({"波形", "时频图"}));
}

} // namespace
} // namespace sonvarex::ui
