// The calibration run page's rules without a window or a device: the trackers' points are set by hand, as a
// finished stable reading leaves them. Saving into the stored sensor or transducer, and what it refuses.
#include "screens/calibration/CalibrationRunState.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "engine/ManualScheduler.h"
#include "screens/calibration/CalibrationPoints.h"
#include "screens/calibration/CalibrationTestSupport.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/RecordingMessages.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using testing::ScriptedQuestions;

// Runs the calibration page's state against real stores in a test folder and checks what is saved,
// refused, asked and shown. A typical test stores a sensor, opens a run over it, writes measured
// values into a tracker and then saves with scripted answers in place of dialogs. The result is
// read back through a new store, so it is the file that is checked and not an object in memory.
// The page's sensor, the run's own copy and the stored one are three separate things, and many
// checks are about which of them changed. Later tests cover leaving the page, losing the sensor
// and schedules in dB.
CalibrationSchedulePtr runSchedule(std::vector<ScheduleItem> items)
{
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = "Shaker";
    schedule->unit = "g";
    schedule->id = 1;
    schedule->items = std::move(items);
    return schedule;
}

class CalibrationRunStateTest : public testing::DataFolderTest {
protected:
    // With the microphone denied, opening a run starts no acquisition, so no live reading can
    // overwrite the points that a test sets by hand.
    CalibrationRunStateTest() { permissions.microphone = PermissionStatus::denied; }

    // A two-input device of the given type, stored in sensors.json.
    SensorPtr storedSensor(DeviceType type, std::int64_t count, double value, const std::string& unit,
                           std::optional<TransducerLink> link = std::nullopt, const std::string& sn = "240517")
    {
        auto sensor = std::make_shared<Sensor>();
        sensor->manufacture = "Vudorarov";
        sensor->product = "VA3100";
        sensor->sn = sn;
        sensor->deviceType = type;
        for (int j = 0; j < 2; ++j) {
            InputChannel input;
            // The null last field means no calibration record yet. A save is expected to fill it.
            input.sensitivity.vudorarov = {count, value, unit, nullptr};
            // Both inputs get the same link, and a transducer inside it is shared between them,
            // not duplicated.
            input.sensitivity.transducer = link;
            sensor->inputs.push_back(input);
        }
        SensorStore store;
        // Saving also gives the sensor the databaseId by which the tests find it again in the
        // file.
        EXPECT_TRUE(store.saveSensor(*sensor));
        return sensor;
    }

    std::unique_ptr<CalibrationRunState> run(const SensorPtr& sensor, const CalibrationSchedulePtr& schedule,
                                             std::vector<bool> inputs = {true, false})
    {
        // The run's sensor has to be the monitor's current one, as on the real page. A different
        // one selected later counts as a loss.
        monitor.current = sensor;
        auto state = std::make_unique<CalibrationRunState>(PageEnvironment{scheduler, wakeLock, permissions}, sensor,
                                                           monitor, schedule, std::move(inputs));
        // The messages are attached before the run opens, so anything it reports from then on is
        // recorded. The state keeps this pointer, so the object must outlive it.
        state->setContext(&messages);
        state->open();
        return state;
    }

    // A finished run of input 0: every point measured with these values, the calibration stopped.
    static void measure(CalibrationRunState& state, std::vector<double> measured, std::size_t input = 0)
    {
        state.analysis().startCalibration();
        auto& items = state.analysis().tracker(input).schedule->items;
        // Stops at the shorter of the two lists: points without a value here stay as they are, and
        // surplus values are ignored.
        for (std::size_t i = 0; i < items.size() && i < measured.size(); ++i)
            items[i].measured = measured[i];
        state.analysis().stopCalibration();
    }

    // A new store is opened for each call, so the answer comes from the file and not from what
    // another store holds in memory. A sensor that is not found gives a default sensitivity, which
    // then fails the caller's count check instead of crashing.
    static DigitalSensitivity storedInput(std::int64_t id, std::size_t input = 0)
    {
        SensorStore fresh;
        const SensorPtr stored = fresh.findSensor(id);
        return stored ? stored->inputs.at(input).sensitivity.vudorarov : DigitalSensitivity{};
    }

    ManualScheduler scheduler;
    testing::FakeWakeLock wakeLock;
    testing::FakePermissionService permissions;
    SensorStore sensors;
    // Declared after the store and the scheduler, because it is constructed from both and must be
    // destroyed before them.
    DeviceMonitor monitor{sensors, scheduler};
    testing::RecordingMessages messages;
};

TEST_F(CalibrationRunStateTest, TheRunWorksOnACopyWithOnlyTheChosenInputsEnabled)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    // Input 0 is left out here so that the selected input has to be 1. A run that simply began at
    // the first input would fail.
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}), {false, true});
    EXPECT_EQ(state->participatingInputs(), std::vector<int>{1});
    EXPECT_EQ(state->selectedInputIndex(), 1);
    EXPECT_FALSE(state->sensorCopy().inputs[0].enabled);
    EXPECT_TRUE(state->sensorCopy().inputs[1].enabled);
    EXPECT_TRUE(sensor->inputs[0].enabled) << "the page's sensor keeps its own flags";
    EXPECT_EQ(state->runInputLabel(1), "Input 2");
    EXPECT_EQ(state->inputSensitivityText(1), "1000/1 g");
    EXPECT_EQ(state->sensitivityUnitText(1), "/1 g");
    // Without the microphone permission nothing runs, but the values are there.
    EXPECT_FALSE(state->analysis().running);
    // One value is the frequency and the other the amplitude of the main peak. Both exist before
    // any acquisition has run.
    EXPECT_EQ(state->values.size(), 2u);
}

TEST_F(CalibrationRunStateTest, SavingStoresTheWholeCountAndTheRecordIntoTheStoredSensor)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    auto state = run(sensor, runSchedule({{80.0, 1.0, 0.0}, {159.2, 1.0, 0.0}}));
    measure(*state, {1.1, 1.2009});
    ASSERT_TRUE(state->canSave(0));
    ScriptedQuestions questions;
    // Picks the second point offered, to show that the chosen result is stored and not simply the
    // first.
    questions.pick = 1;
    EXPECT_TRUE(state->saveResult(questions, 0));
    ASSERT_EQ(questions.offered.size(), 2u);
    // Whole counts without a transducer: 1100 and 1200.9 to the nearest, 1201.
    EXPECT_EQ(questions.offered[0].sensitivity, 1100.0);
    EXPECT_EQ(questions.offered[1].sensitivity, 1201.0);
    // The choice is written with the frequency of its point, which is how the user tells two
    // proposals apart.
    EXPECT_EQ(sensitivityChoiceText(questions.offered[1]), "1201 @ 159.2 Hz");

    const DigitalSensitivity stored = storedInput(sensor->databaseId);
    EXPECT_EQ(stored.count, 1201);
    EXPECT_EQ(stored.value, 1.0);
    EXPECT_EQ(stored.unit, "g");
    // The record keeps both measured points, not just the chosen one, and its origin is the
    // sensitivity from before this save, 1000.
    ASSERT_NE(stored.calibrate, nullptr);
    EXPECT_EQ(stored.calibrate->refUnit, "g");
    ASSERT_EQ(stored.calibrate->points.size(), 2u);
    EXPECT_EQ(stored.calibrate->origin.v, 1000.0);
    EXPECT_EQ(storedInput(sensor->databaseId, 1).count, 1000) << "only the saved input changes";
    EXPECT_EQ(sensor->inputs[0].sensitivity.vudorarov.count, 1000) << "the page's sensor is not changed";
    EXPECT_TRUE(state->saved()[0]);
    // A saved input is not offered again, although its points were measured.
    EXPECT_FALSE(state->canSave(0));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Saved: 1201 counts per g"});
    EXPECT_EQ(state->inputSensitivityText(0), "1201/1 g") << "the page shows what was stored";
    EXPECT_EQ(state->sensorCopy().inputs[0].sensitivity.vudorarov.count, 1201) << "and the run reads with it";
}

TEST_F(CalibrationRunStateTest, ABareTransducerLinkIsCalibratedThroughTheDigitalSensitivity)
{
    // The link names no transducer, so there is nothing in the transducer store to calibrate. The
    // result has to go into the input's own count.
    const SensorPtr sensor =
        storedSensor(DeviceType::Conditioner, 8000, 1.0, "V", TransducerLink{1.0, "V", "V", nullptr});
    auto state = run(sensor, runSchedule({{100.0, 1.0, 0.0}}));
    EXPECT_EQ(state->analysis().tracker(0).sensitivity->v, 8000.0) << "the link's bare 1.0 V/V is no sensitivity";
    measure(*state, {1.05});
    ScriptedQuestions questions;
    EXPECT_TRUE(state->saveResult(questions, 0));
    SensorStore fresh;
    const SensorPtr stored = fresh.findSensor(sensor->databaseId);
    ASSERT_NE(stored, nullptr);
    // 8000 * 1.05 / 1.0 = 8400 counts.
    EXPECT_EQ(stored->inputs[0].sensitivity.vudorarov.count, 8400);
    ASSERT_TRUE(stored->inputs[0].sensitivity.transducer);
    EXPECT_EQ(stored->inputs[0].sensitivity.transducer->sens, 1.0) << "the bare link is never overwritten";
}

TEST_F(CalibrationRunStateTest, MeasuredValuesThatAreNoMeasurementOfferNoSensitivity)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, infinity and a negative amplitude each differ from 0.0, so a plain test for "not
    // measured" would let them through. Each must give no sensitivity, no choice and no save.
    for (double measured : {nan, inf, -1.0}) {
        SCOPED_TRACE(measured);
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        measure(*state, {measured});
        const StabilityTracker& tracker = state->analysis().tracker(0);
        EXPECT_EQ(newSensitivityText(nullptr, tracker, tracker.schedule->items[0]), "--");
        EXPECT_FALSE(state->canSave(0));
        EXPECT_TRUE(state->sensitivityChoices(0).empty());
        ScriptedQuestions questions;
        EXPECT_FALSE(state->saveResult(questions, 0));
    }
    EXPECT_EQ(storedInput(sensor->databaseId).count, 1000);
}

// A perfect sensor calibrated again and again keeps its count: a reading a hair below the reference is no
// reason to lose a count each time.
TEST_F(CalibrationRunStateTest, TheProposedCountIsTheNearestWholeCount)
{
    struct Case {
        double measured;
        double proposed;
    };
    // The products lie around the half counts: 40960 * 0.99999999 is just under 40960 and would
    // drop to 40959 if cut off. 40960 * 1.0000122 is about 40960.4997 and stays, while 1.0000123
    // gives about 40960.504 and goes up to 40961. Downwards, 0.9999877 gives about 40959.496 and
    // so 40959.
    const Case cases[] = {{0.99999999, 40960.0}, {1.00000001, 40960.0}, {1.0000122, 40960.0}, {1.0000123, 40961.0},
                          {0.9999877, 40959.0}};
    for (const Case& c : cases) {
        const SensorPtr sensor = storedSensor(DeviceType::Sensor, 40960, 1.0, "g");
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        measure(*state, {c.measured});
        ScriptedQuestions questions;
        EXPECT_TRUE(state->saveResult(questions, 0)) << c.measured;
        ASSERT_EQ(questions.offered.size(), 1u);
        EXPECT_EQ(questions.offered[0].sensitivity, c.proposed) << c.measured;
        EXPECT_EQ(storedInput(sensor->databaseId).count, static_cast<std::int64_t>(c.proposed)) << c.measured;
    }
}

TEST_F(CalibrationRunStateTest, SavesThatCannotStoreTheResultSaySoAndLeaveTheInputUnsaved)
{
    struct Case {
        const char* what;
        // A function and not a ready sensor, because making one writes to the file. Each sensor is
        // thus stored when its case is reached and not while the list is built.
        std::function<SensorPtr()> sensor;
        double measured;
        bool failWrites;
        const char* message;
    };
    // In the first case 1 * 0.4 gives 0.4, whose nearest whole count is 0, and a sensitivity of
    // zero counts cannot be stored.
    const std::vector<Case> cases{
        {"a count below 1", [this] { return storedSensor(DeviceType::Sensor, 1, 1.0, "g"); }, 0.4, false,
         "is not a whole count of at least 1"},
        {"a sensor the file lacks",
         [] {
             auto s = std::make_shared<Sensor>();
             s->deviceType = DeviceType::Sensor;
             // An id is set but the sensor is never saved, so the lookup by id finds nothing.
             s->databaseId = 42;
             s->inputs.resize(2);
             s->inputs[0].sensitivity.vudorarov = {1000, 1.0, "g", nullptr};
             return s;
         },
         1.1, false, "is not in the sensors file"},
        {"another device under the same id",
         [this] {
             const SensorPtr stored = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
             auto other = std::make_shared<Sensor>(*stored);
             // The copy keeps the stored sensor's databaseId and changes just the serial number.
             // Matching by id alone would write this result into the wrong device.
             other->sn = "999999";
             return other;
         },
         1.1, false, "is another device"},
        {"a failed write", [this] { return storedSensor(DeviceType::Sensor, 1000, 1.0, "g"); }, 1.1, true,
         "could not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        const SensorPtr sensor = c.sensor();
        // Read after the case has stored its sensor and before writes are made to fail, so the
        // comparison below covers the save and nothing else.
        const std::string before = folder.read("sensors.json");
        if (c.failWrites)
            testing::makeStoreWritesFail(folder);
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        measure(*state, {c.measured});
        ScriptedQuestions questions;
        EXPECT_FALSE(state->saveResult(questions, 0));
        EXPECT_FALSE(state->saved()[0]);
        // A refused save must not use up the result: the user can try again, for example once the
        // folder takes writes.
        EXPECT_TRUE(state->canSave(0)) << "Save stays offered";
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].find(c.message), std::string::npos) << messages.shown[0];
        EXPECT_EQ(folder.read("sensors.json"), before);
        // The leave guard still counts the result as unsaved.
        questions.answers = {false};
        EXPECT_FALSE(state->confirmLeave(questions));
        // Points the documents lookup back at the fixture's folder, so a case that made writes
        // fail does not pass that on to whatever runs next.
        setDocumentsLookup([this]() -> std::optional<std::filesystem::path> { return folder.documents(); });
    }
}

TEST_F(CalibrationRunStateTest, ASensorNeverStoredIsStoredOnceWithItsResults)
{
    auto sensor = std::make_shared<Sensor>();
    sensor->deviceType = DeviceType::Sensor;
    sensor->sn = "777";
    sensor->inputs.resize(2);
    for (auto& input : sensor->inputs)
        input.sensitivity.vudorarov = {1000, 1.0, "g", nullptr};
    // Both inputs take part, so two results are saved one after the other in the same run.
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}), {true, true});
    ScriptedQuestions questions;
    measure(*state, {1.1}, 0);
    EXPECT_TRUE(state->saveResult(questions, 0));
    measure(*state, {0.9}, 1);
    EXPECT_TRUE(state->saveResult(questions, 1));
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Saved: 1100 counts per g", "Saved: 900 counts per g"}));
    // The page's sensor still has id 0 after both saves, so the second save cannot rely on that
    // object to know that the sensor is already in the file. Treating 0 as "new" again would add a
    // second sensor.
    EXPECT_EQ(sensor->databaseId, 0) << "the page's sensor is not changed";

    SensorStore fresh;
    const auto stored = fresh.getSensors();
    ASSERT_EQ(stored.size(), 1u) << "the second result finds the sensor the first one stored";
    EXPECT_EQ(stored[0]->sn, "777");
    // Each save has to keep the other's result: 1000 * 1.1 = 1100 for input 0 and 1000 * 0.9 = 900
    // for input 1.
    EXPECT_EQ(stored[0]->inputs[0].sensitivity.vudorarov.count, 1100);
    EXPECT_EQ(stored[0]->inputs[1].sensitivity.vudorarov.count, 900);
}

TEST_F(CalibrationRunStateTest, ACancelledOrDismissedSensitivityDialogStoresNothing)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    measure(*state, {1.1});
    // False is the cancel button and an empty answer is a dialog closed without a choice. Both
    // must count as a refusal, so an empty answer may not be taken for consent.
    for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        ScriptedQuestions questions;
        questions.modifyAnswer = answer;
        EXPECT_FALSE(state->saveResult(questions, 0));
    }
    EXPECT_FALSE(state->saved()[0]);
    EXPECT_EQ(storedInput(sensor->databaseId).count, 1000);
}

TEST_F(CalibrationRunStateTest, ATransducerIsCalibratedThroughTheTransducerStore)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->model = "A1";
    transducer->sn = "7";
    transducer->sensitivity = 10.0;
    transducer->input = "mV";
    transducer->measure = "g";
    {
        TransducerStore store;
        ASSERT_TRUE(store.addTransducer(transducer));
    }
    // The same 1.0 V/V link as in the bare case, but now with a transducer behind it. That alone
    // decides that the transducer's 10 mV/g is calibrated and the 8000 counts stay.
    const SensorPtr sensor =
        storedSensor(DeviceType::Conditioner, 8000, 1.0, "V", TransducerLink{1.0, "V", "V", transducer});
    const std::string sensorsBefore = folder.read("sensors.json");
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    EXPECT_EQ(state->runInputLabel(0), "A1-7");
    EXPECT_EQ(state->inputSensitivityText(0), "10.0 mV/g");
    EXPECT_EQ(state->sensitivityUnitText(0), "mV/g");
    measure(*state, {1.0123456});
    ScriptedQuestions questions;
    EXPECT_TRUE(state->saveResult(questions, 0));
    ASSERT_EQ(questions.offered.size(), 1u);
    // 10.0 * 1.0123456 = 10.123456, which becomes 10.1235. The rounding to whole counts does not
    // apply to a transducer.
    EXPECT_EQ(questions.offered[0].sensitivity, 10.1235) << "six significant digits";

    TransducerStore fresh;
    const TransducerPtr stored = fresh.findTransducer(transducer->id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->sensitivity, 10.1235);
    ASSERT_NE(stored->calibrate, nullptr);
    EXPECT_EQ(stored->calibrate->origin.v, 10.0);
    EXPECT_EQ(folder.read("sensors.json"), sensorsBefore) << "the sensors file is not touched";
    EXPECT_EQ(transducer->sensitivity, 10.0) << "the page's transducer is not changed";
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Saved: 10.1235 mV/g"});
    EXPECT_EQ(state->inputSensitivityText(0), "10.1235 mV/g");
    // Taken after the save, since the run's copy must by then lead to the new sensitivity while
    // the page's own transducer still reads 10.0.
    const TransducerLink& read = *state->sensorCopy().inputs[0].sensitivity.transducer;
    ASSERT_NE(read.transducer, nullptr);
    EXPECT_EQ(read.transducer->sensitivity, 10.1235) << "the run reads with what was stored";

    // The same save over a folder that no longer takes writes.
    auto again = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    measure(*again, {1.2});
    // Writes are made to fail once the run is open and measured, so the save is the step that
    // meets the failure.
    testing::makeStoreWritesFail(folder);
    messages.shown.clear();
    EXPECT_FALSE(again->saveResult(questions, 0));
    EXPECT_FALSE(again->saved()[0]);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The reason for the failed write is passed on to the user in the message, not just the fact
    // that it failed.
    EXPECT_EQ(messages.shown[0], "The calibration could not be saved: File name too long.");
}

// The points were read under the sensitivity the run began with; from a save on the input reads under the stored
// one, so the table shows "--" until the next stable reading, and that reading and the sensitivity it gives
// follow the stored count, as the values beside the table do.
TEST_F(CalibrationRunStateTest, AfterASaveThePointsReadUnderTheStoredSensitivity)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    auto now = std::chrono::system_clock::now();
    // Replaces the system clock, so the stable time further down passes by adding to a local
    // variable.
    state->analysis().setClock([&now] { return now; });
    PreferencesStore preferences;
    // Builds a new table at each call, so the same expression shows the state before the save,
    // after it and after the next reading.
    const auto table = [&] { return buildPointsTable(AppLocalizations::english(), state->analysis(), 0, &preferences,
                                                     state->sensitivityUnitText(0)); };
    measure(*state, {1.25});
    EXPECT_EQ(table().rows.at(0).measured, "1.25");
    EXPECT_EQ(table().rows.at(0).sensitivity, "1250");
    ScriptedQuestions questions;
    ASSERT_TRUE(state->saveResult(questions, 0));
    EXPECT_EQ(storedInput(sensor->databaseId).count, 1250);

    EXPECT_EQ(table().rows.at(0).measured, "--") << "1.25 g was read with the count of 1000";
    EXPECT_EQ(table().rows.at(0).sensitivity, "--");
    EXPECT_FALSE(state->canSave(0)) << "saved once";

    // The shaker's 1 g, read with the stored count, held for the stable time.
    StabilityTracker& tracker = state->analysis().tracker(0);
    // The first peak starts the timing and the second, one stable time later, stores the value.
    // The clock has to move between them or the point would stay unmeasured.
    state->analysis().startCalibration();
    tracker.onPeak(159.2, "Hz", 1.0, "g");
    now += std::chrono::seconds(static_cast<int>(tracker.stableTime));
    tracker.onPeak(159.2, "Hz", 1.0, "g");
    state->analysis().stopCalibration();
    EXPECT_EQ(table().rows.at(0).measured, "1");
    // 1250 * 1.0 / 1.0 = 1250. Worked out from the count the run began with, the same reading
    // would give 1000 and undo the calibration on screen.
    EXPECT_EQ(table().rows.at(0).sensitivity, "1250") << "the stored count confirmed, not 1000 again";
    EXPECT_FALSE(state->canSave(0));
}

TEST_F(CalibrationRunStateTest, OnlyOkResetsAPoint)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    struct Case {
        std::optional<bool> answer;
        double after;
    };
    // Dismissing and cancelling keep the 1.1. Only an explicit true puts the point back to 0.0,
    // the value that means not measured.
    for (const Case& c : {Case{std::nullopt, 1.1}, Case{false, 1.1}, Case{true, 0.0}}) {
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        measure(*state, {1.1});
        ScriptedQuestions questions;
        questions.answers = {c.answer};
        state->resetItem(questions, 0, 0);
        EXPECT_EQ(questions.asked, std::vector<std::string>{"Reset this item?"});
        EXPECT_EQ(state->analysis().tracker(0).schedule->items[0].measured, c.after);
    }
    // Nothing is asked for a point not measured, nor for a saved input.
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}, {300.0, 1.0, 0.0}}));
    // The second point stays at 0.0, so asking to reset it must do nothing.
    measure(*state, {1.1, 0.0});
    ScriptedQuestions questions;
    state->resetItem(questions, 0, 1);
    measure(*state, {1.1, 1.1});
    ASSERT_TRUE(state->saveResult(questions, 0));
    // The save leaves the points without a reading, so one is set by hand. Otherwise the reset
    // could be refused for the wrong reason, as a point not measured.
    state->analysis().tracker(0).schedule->items[0].measured = 1.05; // a reading under the stored count
    // A yes is kept ready: if the question were asked after all, the point would go to 0.0 and the
    // check on 1.05 would fail too.
    questions.answers = {true};
    state->resetItem(questions, 0, 0);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(state->analysis().tracker(0).schedule->items[0].measured, 1.05);
}

TEST_F(CalibrationRunStateTest, TheLeaveGuardAsksWhileCalibratingAndForUnsavedResults)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    const std::string running = "Calibration is running. Exit anyway?";
    const std::string unsaved = "Calibration result have not saved. Exit anyway?";
    struct Case {
        const char* what;
        bool calibrating;
        bool measured;
        // Used up in order, one for each question. The running question comes before the one about
        // unsaved results.
        std::vector<std::optional<bool>> answers;
        bool leaves;
        std::vector<std::string> asked;
        // Kept apart from whether the page is left: with OK and then cancel the user stays on the
        // page, yet the calibration has already been stopped by the first answer.
        bool calibratingAfter;
    };
    const std::vector<Case> cases{
        {"idle, nothing measured", false, false, {}, true, {}, false},
        {"calibrating, cancelled", true, false, {false}, false, {running}, true},
        {"calibrating, dismissed", true, false, {std::nullopt}, false, {running}, true},
        {"calibrating, OK", true, false, {true}, true, {running}, false},
        {"calibrating with a result, OK then cancel", true, true, {true, false}, false, {running, unsaved}, false},
        {"a result, dismissed", false, true, {std::nullopt}, false, {unsaved}, false},
        {"a result, OK", false, true, {true}, true, {unsaved}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        // Measuring comes first because the helper ends by stopping the calibration. In the other
        // order the cases that should be calibrating would be idle.
        if (c.measured)
            measure(*state, {1.1});
        if (c.calibrating)
            state->analysis().startCalibration();
        ScriptedQuestions questions;
        questions.answers = c.answers;
        EXPECT_EQ(state->confirmLeave(questions), c.leaves);
        EXPECT_EQ(questions.asked, c.asked);
        EXPECT_EQ(state->analysis().calibrating, c.calibratingAfter);
    }
}

TEST_F(CalibrationRunStateTest, AnotherSensorMadeCurrentStopsTheRunForGood)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    state->analysis().startCalibration();
    EXPECT_EQ(state->sensorLostText(), "");
    // A copy with the same databaseId and a different serial number: the run has to see it as
    // another sensor all the same.
    auto other = std::make_shared<Sensor>(*sensor);
    other->sn = "1";
    monitor.selectDevice(other);
    EXPECT_TRUE(state->sensorLost);
    EXPECT_FALSE(state->analysis().calibrating);
    EXPECT_EQ(state->sensorLostText(), "Another sensor was selected: the calibration stopped.");
    // The page's listener goes with it.
    const std::size_t listeners = monitor.listeners.size();
    // The count is compared with the one just before, so the check holds however many other
    // listeners the monitor has.
    state->close();
    EXPECT_EQ(monitor.listeners.size(), listeners - 1);
}

// The run's frequency is written as every value beside a chart is (20K at four digits, never 2E+04), and both
// readings go to "--" once the sensor is lost: what it read last is no reading of a sensor that is gone.
TEST_F(CalibrationRunStateTest, TheReadingsWriteFrequenciesAsTheChartsDoAndReadNothingAfterALoss)
{
    // The readings are not handed any preferences, so the digits are set on the shared ones.
    getPreferences().setDigits(4);
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    auto state = run(sensor, runSchedule({{20000.0, 1.0, 0.0}}));
    // No acquisition runs here, so the peak is filled in by hand where the readings look for it.
    MainPeakMeter& peak = state->analysis().calibrationChain(0).mainPeak;
    peak.frequency = 20000.0;
    peak.amplitude = 0.5;
    const auto reading = [&state](std::size_t row) {
        return state->values.at(row).valueFunction(*state->analysis().chains.at(0)).value;
    };
    EXPECT_EQ(reading(0), "20K");
    EXPECT_EQ(reading(1), "0.5");
    // Loops over a copy of the list, so a listener that adds or removes one during the call cannot
    // invalidate the loop.
    for (const auto& listener : std::vector(monitor.listeners))
        listener->onSensorLost();
    ASSERT_EQ(state->sensorLostText(), "Sensor lost");
    // The peak still holds 20000 Hz and 0.5. The dashes come from the loss itself and not from
    // cleared values.
    EXPECT_EQ(reading(0), "--");
    EXPECT_EQ(reading(1), "--");
}

// Play after the run's sensor went says why it cannot start, in the page's language.
TEST_F(CalibrationRunStateTest, AStartWithoutTheRunsSensorSaysWhy)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 1000, 1.0, "g");
    // Declared outside the block and before both runs, so it outlives each state that is given a
    // pointer to it.
    testing::RecordingMessages chinese(AppLocalizations::chinese());
    {
        auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
        for (const auto& listener : std::vector(monitor.listeners))
            listener->onSensorLost();
        EXPECT_EQ(state->startRefusalText(),
                  "Sensor lost: the calibration cannot start. Plug the sensor in again, then set up the calibration anew.");
        // The text is made at each call from the current context, so changing the context changes
        // the language without another loss.
        state->setContext(&chinese);
        EXPECT_EQ(state->startRefusalText(), "传感器已断开连接，无法开始校准。请重新连接传感器，再重新设置校准。");
    }
    // The same refusal with the other cause: here a sensor is present but it is not this run's, so
    // the advice is to go back and not to plug in again.
    auto state = run(sensor, runSchedule({{159.2, 1.0, 0.0}}));
    auto other = std::make_shared<Sensor>(*sensor);
    other->sn = "1";
    monitor.selectDevice(other);
    EXPECT_EQ(state->startRefusalText(),
              "Another sensor was selected: this calibration cannot start. Go back and set up one for that sensor.");
    state->setContext(&chinese);
    EXPECT_EQ(state->startRefusalText(), "已选择其他传感器，无法开始此次校准。请返回，为该传感器重新设置校准。");
}

} // namespace
} // namespace sonvarex::ui

namespace sonvarex::ui {
namespace {

TEST_F(CalibrationRunStateTest, ALevelInDecibelsIsNotComparedWithAnAmplitudeOfNoPressureUnit)
{
    const SensorPtr sensor = storedSensor(DeviceType::Sensor, 8388607, 1.0, "g");
    auto schedule = runSchedule({{1000.0, 94.0, 0.0}});
    schedule->unit = "dB";
    auto state = run(sensor, schedule);
    // 0.5 g has no level that could be set against 94 dB, since the reference level is one of
    // pressure.
    measure(*state, {0.5});
    // A measured point is enough for Save to be offered. That the units do not match comes out in
    // the save, which then explains itself in a message.
    ASSERT_TRUE(state->canSave(0));
    testing::ScriptedQuestions questions;
    EXPECT_FALSE(state->saveResult(questions, 0));
    EXPECT_TRUE(questions.offered.empty()) << "no choice is offered";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("cannot be compared"), std::string::npos);
    EXPECT_EQ(storedInput(sensor->databaseId).count, 8388607);
}

// A microphone has no unit: the run reads it as a pressure, full scale 1 Pa, and its result is a count per pascal.
TEST_F(CalibrationRunStateTest, AnInputOfNoUnitIsReadAsAPressureInADecibelRun)
{
    const SensorPtr sensor = storedSensor(DeviceType::Mic, 8388607, 1.0, "");
    auto schedule = runSchedule({{1000.0, 94.0, 0.0}});
    schedule->unit = "dB";
    schedule->specU = SpectrumUnit::rms;
    auto state = run(sensor, schedule);
    EXPECT_EQ(state->analysis().tracker(0).sensitivity->r, "Pa");
    EXPECT_EQ(state->sensitivityUnitText(0), "/1 Pa");
    EXPECT_EQ(sensor->inputs[0].sensitivity.vudorarov.unit, "") << "only the run's copy reads so";
    // The run shares this schedule object, so the unit is changed after the first run's checks are
    // done. The second run then starts from the same sensor with a schedule in g and leaves the
    // empty unit alone.
    schedule->unit = "g";
    auto other = run(sensor, schedule);
    EXPECT_EQ(other->analysis().tracker(0).sensitivity->r, "") << "only against a level in dB";
}

// What the user confirms, what the page then says and shows, and what the file holds, are the one count.
TEST_F(CalibrationRunStateTest, AMicrophonesSaveSaysAndShowsTheCountItStored)
{
    struct Case {
        const AppLocalizations& texts;
        const char* saved;
    };
    const Case cases[] = {{AppLocalizations::english(), "Saved: 4194305 counts per Pa"},
                          {AppLocalizations::chinese(), "已保存：每 Pa 4194305 个计数"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        const SensorPtr sensor = storedSensor(DeviceType::Mic, 8388607, 1.0, "");
        auto schedule = runSchedule({{1000.0, 94.0, 0.0}});
        schedule->unit = "dB";
        testing::RecordingMessages shown(c.texts);
        auto state = run(sensor, schedule);
        // Replaces the fixture's messages that the run was opened with, so the saved text is made
        // in this case's language.
        state->setContext(&shown);
        EXPECT_EQ(state->inputSensitivityText(0), "8388607/1 Pa");
        // As the start of acquisition attaches it: the meter reads the copy's pascals, the schedule dB.
        state->analysis().tracker(0).converter = findUnitConverter("Pa", "dB");
        // Half the assumed level: 94 dB + 20 log10(4194305 / 8388607).
        measure(*state, {94.0 + 20 * std::log10(4194305.0 / 8388607.0)});
        ScriptedQuestions questions;
        // In dB the ratio comes from the difference of levels: about 87.98 against 94 is -6.02 dB,
        // a factor of about 0.5, so 8388607 becomes 4194305. The way through the logarithm is not
        // exact, and rounding to a whole count brings the exact number back.
        ASSERT_TRUE(state->saveResult(questions, 0));
        ASSERT_EQ(questions.offered.size(), 1u);
        EXPECT_EQ(sensitivityChoiceText(questions.offered[0]), "4194305 @ 1000 Hz") << "whole, as it is stored";
        EXPECT_EQ(shown.shown, std::vector<std::string>{c.saved});
        EXPECT_EQ(state->inputSensitivityText(0), "4194305/1 Pa");
        const DigitalSensitivity stored = storedInput(sensor->databaseId);
        EXPECT_EQ(stored.count, 4194305);
        // The sensor was stored without a unit. Saving writes the pascal that the run assumed, so
        // the count in the file has its meaning with it.
        EXPECT_EQ(stored.unit, "Pa");
    }
}

} // namespace
} // namespace sonvarex::ui
