// The sensor screens on a navigator: the result page's delete question, the editors' saves with their
// failures and leave questions, the transducer chooser, and the sensors page's return from an editor.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "forms/FormRows.h"
#include "forms/ValueSelectors.h"
#include "screens/sensors/CalibrationResultPage.h"
#include "screens/sensors/SensorEditPage.h"
#include "screens/sensors/SensorsFixtures.h"
#include "screens/sensors/SensorsPage.h"
#include "screens/sensors/TransducerEditPage.h"
#include "storage/PreferencesStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using testing::blockWrites;
using testing::clickButton;
using testing::dismissNextModal;
using testing::findByText;
using testing::onNextModal;
using testing::processEventsFor;
using testing::sampleCalibration;
using testing::sampleConditioner;
using testing::sampleTransducer;

// A navigator with a root page; pushed pages report how they closed.
class SensorsPagesTest : public testing::DataFolderTest {
protected:
    // Home stays underneath the pages a test pushes, so a closed page has something to return to.
    // Tests that need another language or window size build their own navigator.
    void SetUp() override
    {
        navigator.resize(480, 900);
        navigator.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        navigator.show();
    }

    // The callback runs when the page closes and fills closed and closedWith. Neither is reset
    // here, so a test that pushes more than one page and checks closed again must first set it
    // back to false.
    template <class P>
    P* push(P* page)
    {
        navigator.push(page, [this](std::any result) {
            closed = true;
            // The pointer form of any_cast gives null instead of throwing when the result holds no
            // bool, so a page closed without an answer leaves closedWith empty.
            const bool* value = std::any_cast<bool>(&result);
            closedWith = value ? std::optional<bool>(*value) : std::nullopt;
        });
        QApplication::processEvents();
        return page;
    }

    // Taps the form row whose label is exactly label.
    static void tapRow(QWidget* page, const QString& label)
    {
        // Finds the caption and takes its parent as the row, so the caption must be a direct child
        // of a TappableRow. A failed ASSERT returns from this helper alone; the calling test runs
        // on.
        QWidget* text = findByText(page, label);
        ASSERT_TRUE(text) << label.toStdString();
        auto* row = qobject_cast<TappableRow*>(text->parentWidget());
        ASSERT_TRUE(row) << label.toStdString();
        row->activate();
        QApplication::processEvents();
    }

    // Has to be called before the action that opens the dialog, since it arms a handler for the
    // next modal. The text is captured by copy because the handler runs after this function has
    // returned.
    static void answerText(const QString& text)
    {
        onNextModal([text](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(text);
            ASSERT_TRUE(clickButton(dialog, QStringLiteral("OK")));
        });
    }

    // Armed before the question opens, like answerText, and good for one question: a test that
    // asks twice calls it twice.
    static void answerButton(const QString& button)
    {
        onNextModal([button](QWidget* dialog) { ASSERT_TRUE(clickButton(dialog, button)) << button.toStdString(); });
    }

    // The value text under a row's label.
    static QString rowValue(QWidget* page, const QString& label)
    {
        QWidget* text = findByText(page, label);
        if (!text)
            return {};
        // The caption is itself a QLabel, so a row needs at least two labels to have a value; the
        // last one found is taken. A missing caption or a lone label gives an empty string, which
        // then fails the caller's comparison.
        const auto labels = text->parentWidget()->findChildren<QLabel*>();
        return labels.size() > 1 ? labels.back()->text() : QString();
    }

    PageNavigator navigator{AppLocalizations::english()};
    // Goes to true in the callback of push and stays there until a test clears it.
    bool closed = false;
    std::optional<bool> closedWith;
};

// Asks three times on the same page: cancelled, dismissed, then confirmed. One check after the
// first two covers both refusals, because closed would have stayed true had either of them closed
// the page.
TEST_F(SensorsPagesTest, TheResultPageClosesWithTrueOnlyWhenTheDeletionIsConfirmed)
{
    auto transducer = sampleTransducer(1);
    transducer->calibrate = sampleCalibration();
    PreferencesStore preferences;
    auto* page = push(new CalibrationResultPage(preferences, {nullptr, nullptr, transducer}));
    EXPECT_TRUE(findByText(page, QStringLiteral("2024-3-5")) || findByText(page, QStringLiteral("Calibration Date")));

    answerButton(QStringLiteral("Cancel"));
    page->confirmDelete();
    dismissNextModal();
    page->confirmDelete();
    EXPECT_FALSE(closed);

    answerButton(QStringLiteral("OK"));
    page->confirmDelete();
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith, true);
    EXPECT_TRUE(transducer->calibrate); // the opener removes it
}

// Saves twice with one store, first to a writable file and then with a folder in its place. After
// the failure the edit must still count as modified and the typed value must still show, so that
// the user can try again.
TEST_F(SensorsPagesTest, ATransducerSaveTellsItsRealOutcome)
{
    auto store = std::make_shared<TransducerStore>();
    auto* page = push(new TransducerEditPage(nullptr, store));
    answerText(QStringLiteral("M7"));
    tapRow(page, QStringLiteral("Model"));
    EXPECT_TRUE(page->state().modified());

    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save transducer sucess"));
    // The shown name joins model and serial number with a dash. With M7 typed and no serial number
    // the part after the dash is empty, which gives "M7-".
    EXPECT_EQ(rowValue(page, QStringLiteral("Name")), QStringLiteral("M7-"));

    answerText(QStringLiteral("0.25"));
    tapRow(page, QStringLiteral("Sensitivity"));
    // Blocked after a successful save, so this store already knows the file's content and the
    // failure names the folder. A store that has not read the file yet reports "Cannot keep"
    // instead, as the leave test below expects.
    blockWrites(folder, "transducers.json");
    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save transducer failed: a folder stands where the file belongs."));
    EXPECT_TRUE(page->state().modified());
    EXPECT_EQ(rowValue(page, QStringLiteral("Sensitivity")), QStringLiteral("0.25"));
}

// At the window's first size Save lies below the rows; scrolled to, it shows whole inside the window, in both
// languages (the Chinese rows are taller).
TEST_F(SensorsPagesTest, TheTransducerSaveCanBeScrolledIntoSightAtTheFirstWindowSize)
{
    struct Case {
        const AppLocalizations* localizations;
        QString save;
    };
    const Case cases[] = {
        {&AppLocalizations::english(), QStringLiteral("Save")},
        {&AppLocalizations::chinese(), QStringLiteral("保存")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save.toStdString());
        // A window of its own for each language, as the fixture's navigator is English and has
        // another size.
        PageNavigator window{*c.localizations};
        window.resize(1024, 720);
        window.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        window.show();
        auto* page = new TransducerEditPage(nullptr, std::make_shared<TransducerStore>());
        window.push(page);
        // Lets the layout settle before positions are read; the geometry checks below depend on
        // it.
        processEventsFor(20);
        auto* save = qobject_cast<QPushButton*>(findByText(page, c.save));
        ASSERT_TRUE(save);
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // ensureWidgetVisible does nothing for a widget outside the scroll area's content, so this
        // is settled before the scrolling.
        ASSERT_TRUE(scroll->isAncestorOf(save));
        scroll->ensureWidgetVisible(save);
        processEventsFor(10);
        EXPECT_EQ(window.size(), QSize(1024, 720)) << "the page never grows the window";
        // The viewport's rectangle in window coordinates. It is checked on its own because Save
        // could lie whole inside a viewport that itself reaches past the window's edge.
        const QRect viewport(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
        EXPECT_TRUE(window.rect().contains(viewport)) << "the scrolled area lies inside the window";
        // Save's rectangle in viewport coordinates. contains needs all of it inside, so a button
        // cut by a single pixel row fails.
        const QRect shown(save->mapTo(scroll->viewport(), QPoint(0, 0)), save->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "Save shows whole";
    }
}

// Runs each answer to the leave question against an empty data folder and compares two outcomes:
// whether the page closed, and whether a fresh store finds a transducer on disk.
TEST_F(SensorsPagesTest, LeavingAnEditedTransducerAsksAndOnlyAFailedSaveKeepsThePageOpen)
{
    // answer arms the reply to the leave question, blocked puts a folder where the file belongs,
    // and closes and stored are the expected results.
    struct Case {
        const char* name;
        std::function<void()> answer;
        bool blocked;
        bool closes;
        bool stored;
    };
    const Case cases[] = {
        {"yes", [] { answerButton(QStringLiteral("Yes")); }, false, true, true},
        {"no", [] { answerButton(QStringLiteral("No")); }, false, true, false},
        {"dismissed", [] { dismissNextModal(); }, false, true, false},
        {"yes, but the write fails", [] { answerButton(QStringLiteral("Yes")); }, true, false, false},
    };
    for (const auto& c : cases) {
        // Clears what the case before left on disk. Otherwise the transducer stored by "yes" would
        // still be found in the "no" case, where nothing may be stored.
        std::filesystem::remove_all(folder.data());
        closed = false;
        auto store = std::make_shared<TransducerStore>();
        auto* page = push(new TransducerEditPage(nullptr, store));
        answerText(QStringLiteral("Probe"));
        tapRow(page, QStringLiteral("Name"));
        if (c.blocked)
            blockWrites(folder, "transducers.json");
        // Armed here and not earlier, because the text dialog opened by tapRow would have taken it
        // as the next modal.
        c.answer();
        navigator.back();
        QApplication::processEvents();
        EXPECT_EQ(closed, c.closes) << c.name;
        TransducerStore reread;
        // For the blocked case the left side is false without asking reread for its list, as there
        // is a folder and no file to read.
        EXPECT_EQ(!c.blocked && !reread.getTransducers().empty(), c.stored) << c.name;
        if (!c.closes) {
            // The file this store had not read yet is a folder now: not kept, so not written over.
            EXPECT_TRUE(navigator.snackBarText().startsWith(QStringLiteral("Save transducer failed: Cannot keep")))
                << navigator.snackBarText().toStdString();
            // This page refused to leave, so it is closed directly, with no answer armed, and the
            // navigator is back at its root.
            navigator.close(page);
            QApplication::processEvents();
        }
    }
}

// The editor works on a copy: deleting the result changes what the page shows, while the
// transducer passed in keeps its calibration until save. A second store then reads the file to
// prove that the removal reached the disk.
TEST_F(SensorsPagesTest, ADeletedTransducerCalibrationShowsDashesAndIsStoredOnlyBySave)
{
    auto store = std::make_shared<TransducerStore>();
    auto transducer = sampleTransducer(0);
    transducer->calibrate = sampleCalibration();
    ASSERT_TRUE(store->addTransducer(transducer));
    auto* page = push(new TransducerEditPage(transducer, store));
    // The sample date is 2024-03-05; month and day are shown without leading zeros.
    EXPECT_EQ(rowValue(page, QStringLiteral("Calibration")), QStringLiteral("2024-3-5"));

    page->openCalibration();
    auto* result = qobject_cast<CalibrationResultPage*>(navigator.top());
    ASSERT_TRUE(result);
    answerButton(QStringLiteral("OK"));
    result->confirmDelete();
    QApplication::processEvents();
    // The confirmed deletion closes the result page, which puts the editor back on top, where its
    // row can be read.
    ASSERT_EQ(navigator.top(), page);
    EXPECT_EQ(rowValue(page, QStringLiteral("Calibration")), QStringLiteral("--"));
    EXPECT_TRUE(transducer->calibrate);

    page->save();
    TransducerStore reread;
    EXPECT_FALSE(reread.findTransducer(transducer->id)->calibrate);
}

// Tries the same deletion twice on one page, first with the file blocked and then with the way
// clear. The first try must leave the page open and usable for the second.
TEST_F(SensorsPagesTest, ADeleteThatCannotBeWrittenKeepsTheTransducerEditorOpen)
{
    auto store = std::make_shared<TransducerStore>();
    auto transducer = sampleTransducer(0);
    ASSERT_TRUE(store->addTransducer(transducer));
    auto* page = push(new TransducerEditPage(transducer, store));
    blockWrites(folder, "transducers.json");
    answerButton(QStringLiteral("OK"));
    page->confirmDelete();
    EXPECT_FALSE(closed);
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Delete transducer failed: a folder stands where the file belongs."));

    // The folder put there by blockWrites is empty, so a plain remove takes it away and the next
    // write can create the file.
    std::filesystem::remove(folder.file("transducers.json"));
    answerButton(QStringLiteral("OK"));
    page->confirmDelete();
    QApplication::processEvents();
    EXPECT_TRUE(closed);
}

// Adds a data folder holding one transducer and one conditioner. Input 1 links the transducer,
// which has a calibration; input 2 has no transducer but a calibration of its own. The tests rely
// on this difference between the inputs.
class SensorEditPageTest : public SensorsPagesTest {
protected:
    void SetUp() override
    {
        SensorsPagesTest::SetUp();
        auto transducer = sampleTransducer(0);
        transducer->calibrate = sampleCalibration();
        // The transducer goes into its store before the sensor that links to it is saved, so the
        // link points to a stored entry.
        ASSERT_TRUE(transducers->addTransducer(transducer));
        auto conditioner = sampleConditioner(transducer, false);
        conditioner->inputs[1].sensitivity.vudorarov.calibrate = sampleCalibration();
        ASSERT_TRUE(sensors.saveSensor(*conditioner));
        ASSERT_TRUE(sensors.reloadSensors());
        // Taken from the store's list after the reload, so the tests edit the store's entry and
        // not the conditioner built above.
        stored = sensors.getSensors().at(0);
    }

    // input counts from 1, as the captions do, while the page's open methods count from 0: tile 2
    // belongs to openInputCalibration(1).
    ValuePickerTile* tile(QWidget* page, int input)
    {
        return page->findChild<ValuePickerTile*>(QStringLiteral("transducerTile%1").arg(input));
    }

    QPushButton* button(QWidget* page, const QString& name) { return page->findChild<QPushButton*>(name); }

    // One transducer store for both, as in a session.
    std::shared_ptr<TransducerStore> transducers = std::make_shared<TransducerStore>();
    // Must stay declared after transducers: members are initialised in declaration order, and this
    // one is built from that pointer.
    SensorStore sensors{transducers};
    SensorPtr stored;
};

TEST_F(SensorEditPageTest, AMicrophoneShowsNoChannelsAndCannotBeSaved)
{
    auto mic = std::make_shared<Sensor>();
    mic->deviceType = DeviceType::Mic;
    // One input is present, so the missing "Input 1" caption below cannot come from an empty list.
    mic->inputs.resize(1);
    auto* page = push(new SensorEditPage(sensors, mic, transducers));
    EXPECT_FALSE(page->findChild<QLineEdit*>(QStringLiteral("Name"))->isEnabled());
    EXPECT_FALSE(findByText(page, QStringLiteral("Input 1")));
    auto* save = qobject_cast<QPushButton*>(findByText(page, QStringLiteral("Save")));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
}

// Goes through the three kinds of choice in turn: a listed transducer for input 2, then no
// transducer and a new one for input 1. The calibration button beside a tile must follow the link.
TEST_F(SensorEditPageTest, TheChooserLinksUnlinksAndOpensTheTransducerEditor)
{
    auto* page = push(new SensorEditPage(sensors, stored, transducers));
    EXPECT_EQ(tile(page, 2)->value(), QStringLiteral("--"));
    EXPECT_EQ(button(page, QStringLiteral("transducerCalibration2"))->text(), QStringLiteral("None"));
    const QString label = QString::fromStdString(transducerLabel(*transducers->getTransducers()[0]));

    QStringList rows;
    // Collects the button texts while the dialog is open, since they are compared after it has
    // closed. The comparison fixes their order too: transducers first, then the two actions.
    onNextModal([&](QWidget* dialog) {
        for (auto* b : dialog->findChildren<QPushButton*>())
            rows << b->text();
        ASSERT_TRUE(clickButton(dialog, label));
    });
    tile(page, 2)->activate();
    QApplication::processEvents();
    EXPECT_EQ(rows, (QStringList{label, QStringLiteral("Add Transducer"), QStringLiteral("Don't use transducer")}));
    EXPECT_EQ(tile(page, 2)->value(), label);
    // Input 2 had no transducer and showed "None"; with the link it shows the date of the
    // transducer's calibration.
    EXPECT_EQ(button(page, QStringLiteral("transducerCalibration2"))->text(), QStringLiteral("2024-3-5"));

    answerButton(QStringLiteral("Don't use transducer"));
    tile(page, 1)->activate();
    QApplication::processEvents();
    EXPECT_EQ(tile(page, 1)->value(), QStringLiteral("--"));

    answerButton(QStringLiteral("Add Transducer"));
    tile(page, 1)->activate();
    QApplication::processEvents();
    EXPECT_TRUE(qobject_cast<TransducerEditPage*>(navigator.top()));
    // Nothing was typed in the new editor, so going back needs no armed answer. The abandoned
    // transducer leaves input 1 unlinked.
    navigator.back();
    QApplication::processEvents();
    EXPECT_EQ(navigator.top(), page);
    EXPECT_EQ(tile(page, 1)->value(), QStringLiteral("--"));
}

// Walks through the three messages of a save on one page: no edit, a failed write, and a success
// with the edit left over from the failure.
TEST_F(SensorEditPageTest, SavingTellsTheRealOutcome)
{
    auto* page = push(new SensorEditPage(sensors, stored, transducers));
    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Nothing changed"));

    auto* name = page->findChild<QLineEdit*>(QStringLiteral("Name"));
    ASSERT_TRUE(name && name->isEnabled());
    // The field already holds "COND-42", so without clearing it the typed text would be added to
    // that name. keyClicks then enters "Rig" as a user would, with the textEdited signal that
    // setText does not send.
    name->setText(QString());
    QTest::keyClicks(name, QStringLiteral("Rig"));
    blockWrites(folder, "sensors.json");
    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save sensor failed: a folder stands where the file belongs."));
    EXPECT_TRUE(page->state().modified());

    std::filesystem::remove(folder.file("sensors.json"));
    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save sensor success"));
    SensorStore reread;
    EXPECT_EQ(reread.findSensor(stored->databaseId)->name, "Rig");
}

// Makes three edits, an input switched off and two calibrations deleted, then saves once. Fresh
// stores read both files back, because the transducer's calibration is kept with the transducers
// and the rest with the sensor.
TEST_F(SensorEditPageTest, ChannelsAndCalibrationResultsChangeTheWorkingCopy)
{
    auto* page = push(new SensorEditPage(sensors, stored, transducers));
    auto* box = qobject_cast<QAbstractButton*>(findByText(page, QStringLiteral("Input 2")));
    ASSERT_TRUE(box);
    box->click();
    QApplication::processEvents();
    EXPECT_FALSE(page->state().workingCopy().inputs[1].enabled);

    // No device information: no reset offered, and a deleted result keeps the count.
    EXPECT_FALSE(findByText(page, QStringLiteral("Reset to Default")));
    // Index 1 is the second input, which the result page captions "Input 2".
    page->openInputCalibration(1);
    QApplication::processEvents();
    auto* result = qobject_cast<CalibrationResultPage*>(navigator.top());
    ASSERT_TRUE(result);
    EXPECT_TRUE(findByText(result, QStringLiteral("Input 2")));
    answerButton(QStringLiteral("OK"));
    result->confirmDelete();
    QApplication::processEvents();
    EXPECT_EQ(button(page, QStringLiteral("inputCalibration2"))->text(), QStringLiteral("None"));
    EXPECT_EQ(page->state().workingCopy().inputs[1].sensitivity.vudorarov.count, 8000);

    // The transducer's result, deleted here, leaves the transducers file at the save.
    page->openTransducerCalibration(0);
    result = qobject_cast<CalibrationResultPage*>(navigator.top());
    ASSERT_TRUE(result);
    answerButton(QStringLiteral("OK"));
    result->confirmDelete();
    QApplication::processEvents();
    EXPECT_EQ(button(page, QStringLiteral("transducerCalibration1"))->text(), QStringLiteral("None"));
    page->save();
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save sensor success"));
    TransducerStore reread;
    EXPECT_FALSE(reread.getTransducers().at(0)->calibrate);
    SensorStore again;
    const SensorPtr read = again.findSensor(stored->databaseId);
    EXPECT_FALSE(read->inputs[1].enabled);
    EXPECT_FALSE(read->inputs[1].sensitivity.vudorarov.calibrate);
}

// The sensor is passed in directly with device information, without going through the store. Reset
// replaces the input's settings with the device's values and then the button itself disappears.
TEST_F(SensorEditPageTest, ResetToDefaultIsOfferedForTheConnectedSensor)
{
    auto connected = sampleConditioner(nullptr, true);
    connected->inputs[0].sensitivity.vudorarov.calibrate = sampleCalibration();
    auto* page = push(new SensorEditPage(sensors, connected, transducers));
    ASSERT_TRUE(clickButton(page, QStringLiteral("Reset to Default")));
    QApplication::processEvents();
    EXPECT_FALSE(findByText(page, QStringLiteral("Reset to Default")));
    EXPECT_TRUE(findByText(page, QStringLiteral("Input 1")));
    auto* field = page->findChild<QLineEdit*>(QStringLiteral("Input 1"));
    ASSERT_TRUE(field);
    // Count, value and unit of the first device input: 1000, 1.0 and mV. Before the reset the
    // count was the fixture's 8000, so the text shows that the device's value was taken.
    EXPECT_EQ(field->text(), QStringLiteral("1000/1 mV"));
}

// A save that fails says why, in the page's language: what failed in its words, the system's cause after it.
TEST_F(SensorEditPageTest, AFailedSaveTellsItsCauseInThePagesLanguage)
{
    struct Case {
        const AppLocalizations* localizations;
        QString sensor;
        QString transducer;
    };
    const Case cases[] = {
        {&AppLocalizations::english(), QStringLiteral("Save sensor failed: a folder stands where the file belongs."),
         QStringLiteral("Save transducer failed: a folder stands where the file belongs.")},
        {&AppLocalizations::chinese(), QStringLiteral("保存传感器失败：应为文件的位置是一个文件夹。"),
         QStringLiteral("保存换能器失败：应为文件的位置是一个文件夹。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor.toStdString());
        PageNavigator window{*c.localizations};
        window.setRoot(new testing::TitledPage(QStringLiteral("Home")));
        window.show();
        auto* page = new SensorEditPage(sensors, stored, transducers);
        window.push(page);
        QApplication::processEvents();
        auto* name = page->findChild<QLineEdit*>(
            c.localizations == &AppLocalizations::chinese() ? QStringLiteral("名称") : QStringLiteral("Name"));
        ASSERT_TRUE(name);
        // An edit is needed to reach the write; without one the page would answer "Nothing
        // changed".
        QTest::keyClicks(name, QStringLiteral("X"));
        blockWrites(folder, "sensors.json");
        page->save();
        EXPECT_EQ(window.snackBarText(), c.sensor);
        std::filesystem::remove(folder.file("sensors.json"));

        // Unlike the sensor page, this editor is saved without an edit and still goes on to the
        // write, so the blocked file is enough to make it fail.
        auto* editor = new TransducerEditPage(transducers->getTransducers().at(0), transducers);
        window.push(editor);
        QApplication::processEvents();
        blockWrites(folder, "transducers.json");
        editor->save();
        EXPECT_EQ(window.snackBarText(), c.transducer);
        std::filesystem::remove(folder.file("transducers.json"));
        // Closed from the top down and directly, as the sensor page still has its unsaved "X" and
        // no answer is armed. That edit never reached the store, so the next language starts from
        // the same sensor.
        window.close(editor);
        window.close(page);
        QApplication::processEvents();
    }
}

// Answers "Yes" with the file blocked, then again with it free, and then declines twice. The same
// page serves both "Yes" rounds, so the second one saves the edit that the first could not.
TEST_F(SensorEditPageTest, LeavingWithUnsavedEditsAsksAndAFailedSaveStays)
{
    auto* page = push(new SensorEditPage(sensors, stored, transducers));
    auto* name = page->findChild<QLineEdit*>(QStringLiteral("Name"));
    QTest::keyClicks(name, QStringLiteral("X"));
    blockWrites(folder, "sensors.json");
    answerButton(QStringLiteral("Yes"));
    navigator.back();
    QApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Save sensor failed: a folder stands where the file belongs."));

    std::filesystem::remove(folder.file("sensors.json"));
    answerButton(QStringLiteral("Yes"));
    navigator.back();
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    SensorStore reread;
    // The sensor was stored without a name, so the field began with "COND-42" from product and
    // serial number, and the typed X was added at its end.
    EXPECT_EQ(reread.findSensor(stored->databaseId)->name, "COND-42X");

    // "No" and a dismissed question close without saving.
    for (const bool dismiss : {false, true}) {
        closed = false;
        // Takes the store's present entry, which carries the name saved above. A wrongly saved
        // edit would read "COND-42XY" in the check below.
        auto* again = push(new SensorEditPage(sensors, sensors.getSensors().at(0), transducers));
        QTest::keyClicks(again->findChild<QLineEdit*>(QStringLiteral("Name")), QStringLiteral("Y"));
        if (dismiss)
            dismissNextModal();
        else
            answerButton(QStringLiteral("No"));
        navigator.back();
        QApplication::processEvents();
        EXPECT_TRUE(closed);
        SensorStore unchanged;
        EXPECT_EQ(unchanged.findSensor(stored->databaseId)->name, "COND-42X");
    }
}

// Follows the page through two returns, from a sensor editor made by the callback and from a
// transducer editor it opens itself. After the second one the page's list must hold what the
// editor wrote.
TEST_F(SensorEditPageTest, TheSensorsPageListsBothCataloguesAndReadsThemAgainAfterAnEditor)
{
    int opened = 0;
    auto* page = push(new SensorsPage(sensors, std::make_shared<TransducerStore>(),
                                      [&](const SensorPtr& sensor, SensorStore& store) -> Page* {
                                          // Counts the calls and checks that the callback gets the
                                          // very object listed in the store, not a copy.
                                          ++opened;
                                          EXPECT_EQ(sensor, store.getSensors().at(0));
                                          return new SensorEditPage(store, sensor, std::make_shared<TransducerStore>());
                                      }));
    EXPECT_TRUE(findByText(page, QStringLiteral("COND-42")));
    EXPECT_TRUE(findByText(page, QStringLiteral("T10-77")));
    page->openSensorEditor(page->state().sensors().at(0));
    EXPECT_EQ(opened, 1);
    navigator.back();
    QApplication::processEvents();

    page->addTransducer();
    QApplication::processEvents();
    auto* editor = qobject_cast<TransducerEditPage*>(navigator.top());
    ASSERT_TRUE(editor);
    answerText(QStringLiteral("NEWMODEL"));
    tapRow(editor, QStringLiteral("Model"));
    editor->save();
    // The save has just taken in the edit, so going back asks nothing and no answer is armed.
    navigator.back();
    QApplication::processEvents();
    // The fixture's T10 and the new transducer; the new one comes last.
    ASSERT_EQ(page->state().transducers().size(), 2u);
    EXPECT_EQ(page->state().transducers().back()->model, "NEWMODEL");
    EXPECT_TRUE(findByText(page, QStringLiteral("NEWMODEL-")));
}

} // namespace
} // namespace sonvarex::ui
