// The state objects of the sensor screens: the result view, the transducer and sensor editors, the sensors
// page, over a temporary data folder.
#include <gtest/gtest.h>

#include "screens/sensors/CalibrationResultState.h"
#include "screens/sensors/SensorEditState.h"
#include "screens/sensors/SensorsFixtures.h"
#include "screens/sensors/SensorsPageState.h"
#include "screens/sensors/TransducerEditState.h"
#include "storage/PreferencesStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"

namespace sonvarex {
namespace {

using testing::blockWrites;
using testing::sampleCalibration;
using testing::sampleConditioner;
using testing::sampleTransducer;

// The expected headings and labels below are the English texts. One check passes the Chinese
// localization instead, which shows that the label follows the argument.
const AppLocalizations& sensorsEnglish = AppLocalizations::english();

TEST(CalibrationResultView, ShowsAnInputCalibrationWithItsPositionAndThePointSensitivities)
{
    // The sensor gets an empty name in the next line, so the view has to fall back on the default
    // built from model and serial number.
    auto sensor = sampleConditioner(nullptr, false);
    sensor->name = "";
    sensor->inputs[1].sensitivity.vudorarov.calibrate = sampleCalibration();
    PreferencesStore preferences;
    // The second member must point into the sensor's own inputs, because the channel label comes
    // from the position of that very object. Index 1 reads "Input 2", as labels count from one.
    const auto view =
        calibrationResultView({sensor, &sensor->inputs[1].sensitivity.vudorarov, nullptr}, preferences, sensorsEnglish);
    EXPECT_EQ(view.name, "COND-42");
    EXPECT_EQ(view.modelSn, "COND-42");
    EXPECT_EQ(view.channelLabel, "Input 2");
    EXPECT_EQ(view.date, "2024-3-5");
    ASSERT_EQ(view.table.size(), 3u);
    EXPECT_EQ(view.table[0][0], "Frequency (Hz)");
    EXPECT_EQ(view.table[0][1], "Reference (m/s^2)");
    // The calibration has no output unit here, so nothing stands before the first slash. The case
    // with "mV" and "Pa" below fills both sides.
    EXPECT_EQ(view.table[0][2], "Sensitivity (/m/s^2)");
    // 2.0 x 9.5 / 10: the measured level itself is not shown.
    EXPECT_EQ(view.table[1][0], "159.2");
    EXPECT_EQ(view.table[1][1], "10");
    EXPECT_EQ(view.table[1][2], "1.9");
    EXPECT_EQ(view.table[2][2], "2.1");
}

TEST(CalibrationResultView, FollowsTheDecibelRuleAndTheTransducerCase)
{
    auto transducer = sampleTransducer(3);
    transducer->calibrate = sampleCalibration("dB", {50.0, "mV", "Pa"});
    // The values are frequency, measured level and reference level. With "dB" both levels are
    // logarithmic, so the plain ratio 100/94 would be wrong: the difference of 6 gives a factor of
    // 10^(6/20), about 1.995, and the sensitivity of 50 becomes about 99.8.
    transducer->calibrate->points = {{1000.0, 100.0, 94.0}};
    PreferencesStore preferences;
    const auto view = calibrationResultView({nullptr, nullptr, transducer}, preferences, sensorsEnglish);
    EXPECT_EQ(view.name, "T10-77");
    EXPECT_EQ(view.channelLabel, "");
    // The reference column shows the unit of the levels, dB, while the sensitivity column stays
    // per Pa, the unit of the sensitivity itself.
    EXPECT_EQ(view.table[0][1], "Reference (dB)");
    EXPECT_EQ(view.table[0][2], "Sensitivity (mV/Pa)");
    // 50 x 10^(100/20) / 10^(94/20)
    EXPECT_EQ(view.table[1][2], preferences.formatValue(50.0 * std::pow(10.0, 6.0 / 20.0)));

    // With no sensor, sensitivity or transducer the view still returns its heading row, so a
    // caller can read table[0] without checking for an empty table.
    const auto none = calibrationResultView({nullptr, nullptr, nullptr}, preferences, sensorsEnglish);
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.date, "--");
    ASSERT_EQ(none.table.size(), 1u);
    EXPECT_EQ(none.table[0][1], "Reference ()");
}

TEST(CalibrationResultView, ASensitivityOutsideTheSensorReadsInputZero)
{
    auto sensor = sampleConditioner(nullptr, false);
    const DigitalSensitivity stray = sensor->inputs[0].sensitivity.vudorarov; // a copy, not the input's own
    // The copy holds the same values as input 0 but lies at another address, so it matches no
    // input. Real inputs start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(resultChannelLabel(*sensor, &stray, sensorsEnglish), "Input 0");
    EXPECT_EQ(resultChannelLabel(*sensor, &sensor->inputs[0].sensitivity.vudorarov, AppLocalizations::chinese()),
              "输入 1");
}

TEST(CalibrationDateText, WritesMonthAndDayWithoutLeadingZeros)
{
    EXPECT_EQ(calibrationDateText(LocalDateTime{2026, 12, 16}), "2026-12-16");
    // The parts are not padded, so these texts do not sort by date: "2024-12-1" would come before
    // "2024-3-5".
    EXPECT_EQ(calibrationDateText(LocalDateTime{2024, 1, 9}), "2024-1-9");
}

TEST(TransducerMeasureTypes, FollowTheUnitsQuantity)
{
    struct Case {
        const char* unit;
        TransducerMeasureType type;
    };
    // Two kinds of fallback are covered: "dB" counts as a pressure unit, and a unit that is
    // unknown or empty is taken as voltage instead of being rejected.
    const Case cases[] = {{"m/s^2", TransducerMeasureType::accelerate}, {"mm/s", TransducerMeasureType::velocity},
                          {"um", TransducerMeasureType::displacement},  {"N", TransducerMeasureType::force},
                          {"dB", TransducerMeasureType::pressure},      {"mV", TransducerMeasureType::voltage},
                          {"furlong", TransducerMeasureType::voltage},  {"", TransducerMeasureType::voltage}};
    for (const auto& c : cases)
        EXPECT_EQ(measureTypeOfUnit(c.unit), c.type) << c.unit;
    const auto pressure = unitsOfSameQuantity("Pa");
    ASSERT_FALSE(pressure.empty());
    // The decibel comes last among the pressure units, so code that takes the first entry gets a
    // linear unit.
    EXPECT_EQ(pressure.back(), "dB");
    // An unknown unit has no list of related units, although measureTypeOfUnit calls it a voltage.
    // A caller must therefore handle an empty list.
    EXPECT_TRUE(unitsOfSameQuantity("furlong").empty());
}

class TransducerEditStateTest : public testing::DataFolderTest {
protected:
    // Editors in one test share this store. The tests open a second TransducerStore to see what
    // reached the file, since this one could answer from memory.
    std::shared_ptr<TransducerStore> store = std::make_shared<TransducerStore>();
};

TEST_F(TransducerEditStateTest, ANewTransducerGetsTheDefaultsAndKeepsAnEmptyNameWhenSaved)
{
    // A null transducer starts a new entry. It gets its id from the store at the first save, not
    // here.
    TransducerEditState state(nullptr, store);
    // The default name joins model and serial number with a dash, so two empty parts leave just
    // "-".
    EXPECT_EQ(state.fields().name, "-");
    EXPECT_EQ(state.fields().sensitivity, 1.0);
    EXPECT_EQ(state.fields().measureUnit, "mV");
    EXPECT_EQ(state.fields().measureType, TransducerMeasureType::voltage);
    EXPECT_FALSE(state.modified());

    state.setText(TransducerTextField::model, "M1");
    state.setText(TransducerTextField::mark, "X");
    ASSERT_TRUE(state.save());
    // The name field was not typed in, so the stored name stays empty and later changes of model
    // or mark still show in the displayed name.
    EXPECT_EQ(state.transducer()->name, "");
    EXPECT_EQ(state.transducer()->id, 1);
    // Model "M1", an empty serial number and mark "X" are joined by dashes; the empty middle part
    // leaves two dashes in a row.
    EXPECT_EQ(state.fields().name, "M1--X");
    EXPECT_FALSE(state.modified());

    // A second save rewrites the same entry.
    state.setSensitivity(-2.5);
    ASSERT_TRUE(state.save());
    TransducerStore fresh;
    ASSERT_EQ(fresh.getTransducers().size(), 1u);
    EXPECT_EQ(fresh.getTransducers()[0]->sensitivity, -2.5);
    // Only id 1 has been used, so the second save updated the entry and did not take a new id.
    EXPECT_EQ(fresh.nextId(), 2);
}

TEST_F(TransducerEditStateTest, ATypedNameEqualToTheOldDefaultNameIsStoredEmpty)
{
    struct Case {
        const char* typed;
        const char* newModel;
        const char* stored;
    };
    // The old default is "T10-77"; the new one would be "T20-77".
    const Case cases[] = {{"T10-77", "T20", ""}, {"T20-77", "T20", "T20-77"}, {"Probe", "T10", "Probe"}};
    for (const auto& c : cases) {
        auto transducer = sampleTransducer(0);
        TransducerEditState state(transducer, store);
        state.setText(TransducerTextField::name, c.typed);
        // The model changes after the name, so by the time of the save the default has moved on.
        // The typed name is still compared with the default from before the edit: "T10-77" is
        // dropped, while "T20-77" matches only the new default and is kept as typed.
        state.setText(TransducerTextField::model, c.newModel);
        ASSERT_TRUE(state.save());
        EXPECT_EQ(state.transducer()->name, c.stored) << c.typed;
    }
}

TEST_F(TransducerEditStateTest, AMeasureTypeSetsItsDefaultUnitOnlyWhenItChanges)
{
    TransducerEditState state(sampleTransducer(0), store);
    EXPECT_EQ(state.fields().measureType, TransducerMeasureType::accelerate);
    // Choosing the type already set returns false and touches nothing; resetting the unit here
    // would discard a unit the user had picked within the same quantity.
    EXPECT_FALSE(state.chooseMeasureType(TransducerMeasureType::accelerate));
    EXPECT_FALSE(state.modified());
    EXPECT_TRUE(state.chooseMeasureType(TransducerMeasureType::pressure));
    // Pressure defaults to "Pa", although "dB" belongs to the same quantity.
    EXPECT_EQ(state.fields().measureUnit, "Pa");
    EXPECT_TRUE(state.modified());
}

TEST_F(TransducerEditStateTest, AFailedSaveKeepsTheEditsUnsavedAndTheSharedTransducerAsItWas)
{
    auto transducer = sampleTransducer(0);
    auto other = sampleTransducer(0, "T20");
    ASSERT_TRUE(store->addTransducer(transducer));
    ASSERT_TRUE(store->addTransducer(other));
    // The mark is copied by value because the transducer is the object the store shares; comparing
    // it with itself later would prove nothing.
    const std::string mark = transducer->mark;
    TransducerEditState state(transducer, store);
    state.setText(TransducerTextField::mark, "new");
    state.setSensitivity(7.5);
    // Writes are blocked only after both transducers are stored, so the failure can come from the
    // editor's save alone.
    blockWrites(folder, "transducers.json");
    EXPECT_FALSE(state.save());
    EXPECT_TRUE(state.modified());
    EXPECT_EQ(state.fields().mark, "new");
    EXPECT_EQ(transducer->mark, mark) << "sensors linking it would show an edit the file lacks";
    // The store's entry keeps the sample's 100.0, not the 7.5 that is still waiting in the editor.
    EXPECT_EQ(store->findTransducer(transducer->id)->sensitivity, 100.0);

    // The next save of another transducer writes nothing of it.
    std::filesystem::remove(folder.file("transducers.json"));
    TransducerEditState otherEditor(other, store);
    otherEditor.setText(TransducerTextField::mark, "other");
    // This save writes the store's whole list, not just the edited entry. A failed edit left
    // behind in the shared transducer would reach the file here.
    ASSERT_TRUE(otherEditor.save());
    TransducerStore fresh;
    EXPECT_EQ(fresh.findTransducer(transducer->id)->mark, mark);
    EXPECT_EQ(fresh.findTransducer(transducer->id)->sensitivity, 100.0);
    EXPECT_EQ(fresh.findTransducer(other->id)->mark, "other");
}

TEST_F(TransducerEditStateTest, DeletingTheCalibrationTakesEffectOnlyAtTheSave)
{
    auto transducer = sampleTransducer(0);
    transducer->calibrate = sampleCalibration();
    ASSERT_TRUE(store->addTransducer(transducer));
    TransducerEditState state(transducer, store);
    state.deleteCalibration();
    EXPECT_FALSE(state.fields().calibration);
    // The editor's fields and the shared transducer differ until the save, so sensors linked to it
    // keep their calibration if the edit is abandoned.
    EXPECT_TRUE(transducer->calibrate);
    ASSERT_TRUE(state.save());
    TransducerStore fresh;
    EXPECT_FALSE(fresh.findTransducer(transducer->id)->calibrate);
}

TEST_F(TransducerEditStateTest, DeletesStoredTransducersAndReportsAFailedWrite)
{
    TransducerEditState unsaved(nullptr, store);
    // Deleting a transducer that was never stored succeeds without a write, which is why no file
    // appears.
    EXPECT_TRUE(unsaved.deleteTransducer());
    EXPECT_FALSE(folder.exists("transducers.json"));

    auto kept = sampleTransducer(0, "KEEP");
    auto gone = sampleTransducer(0, "GONE");
    ASSERT_TRUE(store->addTransducer(kept));
    ASSERT_TRUE(store->addTransducer(gone));
    blockWrites(folder, "transducers.json");
    TransducerEditState state(gone, store);
    EXPECT_FALSE(state.deleteTransducer());

    // The deletion did not reach the file, and a later save must not drop the transducer either.
    std::filesystem::remove(folder.file("transducers.json"));
    // The store must still hold the transducer after the failed deletion. Otherwise this save
    // would write a list with "KEEP" alone and finish the deletion that was reported as failed.
    ASSERT_TRUE(state.save());
    TransducerStore fresh;
    EXPECT_EQ(fresh.getTransducers().size(), 2u);
}

class SensorEditStateTest : public testing::DataFolderTest {
protected:
    // A conditioner stored in sensors.json whose input 1 links a stored, calibrated transducer.
    void SetUp() override
    {
        auto transducer = sampleTransducer(0);
        transducer->calibrate = sampleCalibration();
        // The transducer is stored before the conditioner is built, so the link refers to an entry
        // the catalogue already has. A failed assertion in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(transducers->addTransducer(transducer));
        auto conditioner = sampleConditioner(transducer, false);
        conditioner->inputs[1].sensitivity.vudorarov.calibrate = sampleCalibration();
        ASSERT_TRUE(sensors.saveSensor(*conditioner));
        // Reloading replaces the conditioner built above with the one read from the file, so the
        // tests start from what a later session would see.
        ASSERT_TRUE(sensors.reloadSensors());
        stored = sensors.getSensors().at(0);
    }

    // One transducer store for both, as in a session.
    std::shared_ptr<TransducerStore> transducers = std::make_shared<TransducerStore>();
    // Members are initialised in the order of their declaration, so this must stay below
    // transducers. Above it, the store would receive a pointer that is not yet constructed.
    SensorStore sensors{transducers};
    SensorPtr stored;
};

TEST_F(SensorEditStateTest, EditsTheWorkingCopyUntilSavedAndReadsBackFromTheFile)
{
    SensorEditState state(sensors, stored, transducers);
    state.setName("Bench conditioner");
    state.setInputEnabled(0, false);
    state.setInputEnabled(7, false); // no such input: ignored
    // The edits live in the working copy; the sensor shared through the store changes only with a
    // successful save.
    EXPECT_EQ(stored->name, "");
    EXPECT_TRUE(stored->inputs[0].enabled);
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);
    EXPECT_FALSE(state.modified());

    SensorStore fresh;
    const SensorPtr read = fresh.findSensor(stored->databaseId);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Bench conditioner");
    EXPECT_FALSE(read->inputs[0].enabled);
    EXPECT_TRUE(read->inputs[1].enabled);

    // Typing the default name stores an empty name.
    state.setName("COND-42");
    // The rule already applies when the name is set, with no save in between. The text shown still
    // gives the default name.
    EXPECT_EQ(state.workingCopy().name, "");
    EXPECT_EQ(state.nameText(), "COND-42");
}

TEST_F(SensorEditStateTest, NothingChangedWritesNothing)
{
    SensorEditState state(sensors, stored, transducers);
    // With the file gone, any write would create it again, so its absence after the save proves
    // that nothing was written.
    std::filesystem::remove(folder.file("sensors.json"));
    EXPECT_EQ(state.save(), SensorSaveOutcome::nothingChanged);
    EXPECT_FALSE(folder.exists("sensors.json"));
}

TEST_F(SensorEditStateTest, AFailedWriteIsReportedAndLeavesTheSharedSensorAsItWas)
{
    auto other = sampleConditioner(nullptr, false);
    other->sn = "43";
    ASSERT_TRUE(sensors.saveSensor(*other));
    SensorEditState state(sensors, stored, transducers);
    state.setName("renamed");
    state.setInputEnabled(0, false);
    blockWrites(folder, "sensors.json");
    EXPECT_EQ(state.save(), SensorSaveOutcome::failed);
    ASSERT_TRUE(state.saveFailure());
    EXPECT_TRUE(state.modified());
    EXPECT_EQ(stored->name, "");
    EXPECT_TRUE(stored->inputs[0].enabled);
    // This compares pointers: after a failed save the store must still hand out the same object,
    // since others may be holding it.
    EXPECT_EQ(sensors.findSensor(stored->databaseId), stored);

    // The next save of another sensor writes nothing of the failed edit.
    std::filesystem::remove(folder.file("sensors.json"));
    // Storing the sensor filled in its databaseId, which is used here to fetch the store's own
    // object for the second editor.
    SensorEditState otherEditor(sensors, sensors.findSensor(other->databaseId), transducers);
    otherEditor.setName("other");
    ASSERT_EQ(otherEditor.save(), SensorSaveOutcome::saved);
    SensorStore reread;
    EXPECT_EQ(reread.findSensor(stored->databaseId)->name, "");
    EXPECT_TRUE(reread.findSensor(stored->databaseId)->inputs[0].enabled);
    EXPECT_EQ(reread.findSensor(other->databaseId)->name, "other");
}

TEST_F(SensorEditStateTest, ASensorTheStoreLostFailsInsteadOfRaising)
{
    SensorEditState state(sensors, stored, transducers);
    state.setName("renamed");
    std::filesystem::remove(folder.file("sensors.json"));
    // Without the file, the reload leaves the store with no sensor under this id, while the editor
    // still holds the old one. The save has to report that as a failure.
    sensors.reloadSensors();
    EXPECT_EQ(state.save(), SensorSaveOutcome::failed);
}

TEST_F(SensorEditStateTest, ANewSensorIsAddedOnceAndUpdatedAfterwards)
{
    auto fresh = sampleConditioner(nullptr, false);
    fresh->sn = "43";
    SensorEditState state(sensors, fresh, transducers);
    state.setName("first");
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);
    // The fixture's conditioner has id 1, so the new sensor gets 2. The id is written back to the
    // object passed in, and this lets the second save update the entry instead of adding a third.
    EXPECT_EQ(fresh->databaseId, 2);
    state.setName("second");
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);
    SensorStore reread;
    ASSERT_EQ(reread.getSensors().size(), 2u);
    EXPECT_EQ(reread.findSensor(2)->name, "second");
}

TEST_F(SensorEditStateTest, ResetAndDeletedResultsRestoreTheDeviceSensitivityOnlyWithDeviceInformation)
{
    // Read from the file: no device information, so the count stays.
    SensorEditState fromFile(sensors, stored, transducers);
    EXPECT_FALSE(fromFile.canResetToDefault(1));
    fromFile.deleteInputCalibration(1);
    EXPECT_FALSE(fromFile.workingCopy().inputs[1].sensitivity.vudorarov.calibrate);
    EXPECT_EQ(fromFile.workingCopy().inputs[1].sensitivity.vudorarov.count, 8000);
    EXPECT_TRUE(stored->inputs[1].sensitivity.vudorarov.calibrate);

    // The connected sensor: its device's own count comes back, the transducer link stays.
    auto connected = sampleConditioner(nullptr, true);
    connected->inputs[1].sensitivity.vudorarov.calibrate = sampleCalibration();
    SensorEditState live(sensors, connected, transducers);
    EXPECT_FALSE(live.canResetToDefault(0)); // no calibration
    ASSERT_TRUE(live.canResetToDefault(1));
    live.resetInputToDefault(1);
    EXPECT_EQ(live.workingCopy().inputs[1].sensitivity.vudorarov.count, 2000);
    // A transducer link has two levels: a holder at each input and the transducer within it, which
    // may be null. This conditioner was built without a transducer, so the check concerns the
    // holder.
    EXPECT_TRUE(live.workingCopy().inputs[1].sensitivity.transducer);
    EXPECT_TRUE(live.modified());

    // A device listing other inputs than the sensor's is not used.
    connected->device->inputs.pop_back();
    SensorEditState mismatched(sensors, connected, transducers);
    EXPECT_FALSE(mismatched.canResetToDefault(1));
    // The free function refuses under the same condition and reports it by returning false.
    EXPECT_FALSE(restoreDefaultSensitivity(*connected, 1));
}

TEST_F(SensorEditStateTest, LinksAndUnlinksTransducersOfTheCatalogue)
{
    auto second = sampleTransducer(0, "T20");
    ASSERT_TRUE(transducers->addTransducer(second));
    SensorEditState state(sensors, stored, transducers);
    const auto choices = state.transducerChoices();
    ASSERT_EQ(choices.size(), 2u);
    // The choices come in the order of the store, so index 1 is the "T20" added above.
    state.linkTransducer(1, choices[1]);
    state.unlinkTransducer(0);
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);

    SensorStore reread;
    const SensorPtr read = reread.findSensor(stored->databaseId);
    // Unlinking clears the inner transducer but leaves the holder in place, so the first arrow can
    // be followed here.
    EXPECT_FALSE(read->inputs[0].sensitivity.transducer->transducer);
    ASSERT_TRUE(read->inputs[1].sensitivity.transducer->transducer);
    EXPECT_EQ(read->inputs[1].sensitivity.transducer->transducer->model, "T20");
}

TEST_F(SensorEditStateTest, ADeletedTransducerCalibrationIsGoneFromTheTransducersFileAfterTheSave)
{
    SensorEditState state(sensors, stored, transducers);
    const TransducerPtr linked = state.linkedTransducer(0);
    ASSERT_TRUE(linked && linked->calibrate);
    state.deleteTransducerCalibration(0);
    // After the deletion the editor returns its own changed version of the transducer, while the
    // pointer taken before still refers to the shared one.
    EXPECT_FALSE(state.linkedTransducer(0)->calibrate);
    EXPECT_TRUE(linked->calibrate) << "the shared transducer until the save";
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);
    // The save updates the shared object in place, so every holder of this pointer sees the
    // calibration disappear.
    EXPECT_FALSE(linked->calibrate);

    TransducerStore reread;
    ASSERT_EQ(reread.getTransducers().size(), 1u);
    EXPECT_FALSE(reread.getTransducers()[0]->calibrate);
    SensorStore again;
    EXPECT_FALSE(again.findSensor(stored->databaseId)->inputs[0].sensitivity.transducer->transducer->calibrate);
}

TEST_F(SensorEditStateTest, AFailedTransducerWriteFailsTheSaveAndIsRetried)
{
    SensorEditState state(sensors, stored, transducers);
    // Loading the catalogue first makes sure the blocked file gets in the way of the write and not
    // of an earlier read.
    transducers->ensureTransducersLoaded();
    state.deleteTransducerCalibration(0);
    blockWrites(folder, "transducers.json");
    EXPECT_EQ(state.save(), SensorSaveOutcome::failed);
    EXPECT_TRUE(state.modified());
    // The editor's version keeps the id of the original, so it can be used to look up the store's
    // entry, which still has its calibration.
    EXPECT_TRUE(transducers->findTransducer(state.linkedTransducer(0)->id)->calibrate);

    std::filesystem::remove(folder.file("transducers.json"));
    // The same editor is saved again: the failed attempt left it modified, so the deletion is
    // still pending and goes through now.
    ASSERT_EQ(state.save(), SensorSaveOutcome::saved);
    TransducerStore reread;
    ASSERT_EQ(reread.getTransducers().size(), 1u);
    EXPECT_FALSE(reread.getTransducers()[0]->calibrate);
}

TEST_F(SensorEditStateTest, AMicrophoneCannotBeEdited)
{
    auto mic = std::make_shared<Sensor>();
    mic->deviceType = DeviceType::Mic;
    EXPECT_FALSE(SensorEditState(sensors, mic, transducers).editable());
    // The editor may be built without a sensor; it then reports itself as not editable, like the
    // microphone.
    EXPECT_FALSE(SensorEditState(sensors, nullptr, transducers).editable());
    EXPECT_TRUE(SensorEditState(sensors, stored, transducers).editable());
}

TEST(SensorsCards, ShowDefaultNamesAndEffectiveSensitivities)
{
    auto transducer = sampleTransducer(1);
    auto conditioner = sampleConditioner(transducer, false);
    const CardTexts card = sensorCardTexts(*conditioner);
    EXPECT_EQ(card.title, "COND-42");
    EXPECT_EQ(card.second, "Maker-COND-42");
    // 8000 counts per mV through 100 mV per m/s^2; the second input without transducer keeps its own.
    EXPECT_EQ(card.third, "800000/1 m/s^2; 8000/1 mV");

    EXPECT_EQ(transducerCardTexts(*transducer).title, "T10-77");
    transducer->mark = "A";
    transducer->measure = "m/s";
    transducer->manu = "M";
    const CardTexts t = transducerCardTexts(*transducer);
    EXPECT_EQ(t.title, "T10-77-A");
    EXPECT_EQ(t.second, "M-T10-77-A");
    // A measured unit that contains a slash is put in brackets, because "mV/m/s" would be
    // ambiguous.
    EXPECT_EQ(t.third, "100.0 mV/(m/s)");
}

TEST(SensorsCards, ASensitivityOutOfRangeShowsDashesInsteadOfHidingTheCard)
{
    auto transducer = sampleTransducer(1);
    // Times 8000 this gives 8e303, which is still a finite double, so a check for infinity alone
    // would not catch it.
    transducer->sensitivity = 1e300;
    const CardTexts card = sensorCardTexts(*sampleConditioner(transducer, false));
    // Each input is formatted on its own: the first shows dashes while the second keeps its value.
    EXPECT_EQ(card.third, "--; 8000/1 mV");
}

TEST_F(SensorEditStateTest, TheSensorsPageReadsBothFilesAgain)
{
    SensorsPageState page(sensors, transducers);
    page.load();
    ASSERT_EQ(page.sensors().size(), 1u);
    ASSERT_EQ(page.transducers().size(), 1u);
    // The page holds the store's own objects and not copies, so an editor opened from it works on
    // the shared sensor.
    EXPECT_EQ(page.sensors()[0], sensors.getSensors()[0]);

    TransducerStore other;
    // A separate store writes to the same file, so the page's store knows nothing of this entry
    // until load reads the file again.
    ASSERT_TRUE(other.addTransducer(sampleTransducer(0, "LATE")));
    page.load();
    ASSERT_EQ(page.transducers().size(), 2u);
    EXPECT_EQ(page.transducers().back()->model, "LATE");
    EXPECT_EQ(page.transducers().back(), transducers->getTransducers().back());
}

} // namespace
} // namespace sonvarex
