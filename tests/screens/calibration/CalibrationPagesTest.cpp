// The calibration pages on the shipped simulated devices, with the scheduler driven by hand and the stability
// clock following it: full calibrations stored and read back, a sensor unplugged during a run, the set-up
// page's warning, the schedule pages and their dialogs.
#include "screens/calibration/CalibrationRunPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/analysis/AcousticLiveAnalysis.h"
#include "engine/analysis/Chains.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "screens/calibration/CalibrationPointsTable.h"
#include "screens/calibration/CalibrationSchedulesPage.h"
#include "screens/calibration/CalibrationSetupPage.h"
#include "screens/calibration/CalibrationSetupState.h"
#include "screens/calibration/CalibrationTestSupport.h"
#include "screens/calibration/CalibrationToggle.h"
#include "screens/calibration/ScheduleEditorPage.h"
#include "screens/measurement/InputSelector.h"
#include "screens/measurement/MeasurementPanel.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "simulated/SimulatedDeviceSet.h"
#include "storage/PreferencesStore.h"
#include "storage/ScheduleStore.h"
#include "storage/SensorStore.h"
#include "storage/TransducerStore.h"
#include "support/gui/GuiTestSupport.h"
#include "ui/AppSession.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;
using testing::clickButton;
using testing::dismissNextModal;
using testing::onNextModal;
using testing::processEventsFor;

// Finds a schedule by its exact name, or returns null. The store is local to the call; the shared
// pointer keeps the schedule alive after it is gone.
CalibrationSchedulePtr builtInSchedule(const std::string& name)
{
    ScheduleStore store;
    for (const CalibrationSchedulePtr& s : schedulesSnapshot(store))
        if (s->name == name)
            return s;
    return nullptr;
}

// Puts the simulated plugin behind the same channels a real platform would use. The plugin, the
// session and the run pages share one scheduler, which tests advance through run(), while
// processEventsFor lets Qt events through without moving that simulated time.
class CalibrationPagesTest : public testing::DataFolderTest {
protected:
    CalibrationPagesTest()
    {
        // A plugin left from an earlier test must be dropped before the new channels are
        // registered, or the session could go on using it.
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        plugin->loadDeviceText(defaultDeviceSetText(), "test");
        fakes.scheduler.runDue();
        navigator.setRoot(new testing::TitledPage(QStringLiteral("root")));
        navigator.resize(720, 1280);
        navigator.show();
    }
    ~CalibrationPagesTest() override
    {
        navigator.hide();
        // Closes from the top down and leaves the root page, which the navigator keeps.
        while (navigator.depth() > 1)
            navigator.close(navigator.top());
        processEventsFor(5);
        // The closed pages go now: their views hold this test's scheduler.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Dropped only after the pages are deleted, because a run page stops its acquisition as it
        // goes and needs the plugin for that.
        resetDevicePlugin();
        clearPlatformChannels();
    }

    // The connected device of that id, stored (so that a result has somewhere to go) and made current.
    SensorPtr current(const std::string& id, const std::function<void(Sensor&)>& edit = {})
    {
        for (const SensorPtr& s : session.deviceMonitor.devicesToSensors())
            if (s->devId == id) {
                // The edit comes before the save, so the stored sensor and the selected one agree.
                // The default argument is an empty function, which must not be called.
                if (edit)
                    edit(*s);
                EXPECT_TRUE(session.sensorStore.saveSensor(*s));
                session.deviceMonitor.selectDevice(s);
                return s;
            }
        // ADD_FAILURE records the failure but does not stop the test, so callers still have to
        // check the returned pointer.
        ADD_FAILURE() << "no device " << id;
        return nullptr;
    }

    // The flags in inputs follow the sensor's inputs: {true, false} calibrates the first of two
    // and leaves the second out.
    CalibrationRunPage* openRun(const SensorPtr& sensor, const CalibrationSchedulePtr& schedule,
                                std::vector<bool> inputs)
    {
        // The page's clock is a fixed start plus the scheduler's time, so 50 ms of advanced signal
        // is 50 ms for the stability tracker, however slow the machine. It refers to the fixture,
        // so the page must be deleted before the fixture is.
        auto* page = new CalibrationRunPage(fakes.services, sensor, session.deviceMonitor, schedule,
                                            std::move(inputs), [this] { return epoch + fakes.scheduler.now(); });
        navigator.push(page);
        processEventsFor(10);
        return page;
    }

    // Advances in steps of 50 ms and handles Qt events after each, so that queued work is done
    // near its simulated time and not in one lump at the end. Times are rounded up to whole steps:
    // 120 ms runs as 150 ms.
    void run(std::chrono::milliseconds time)
    {
        for (auto t = 0ms; t < time; t += 50ms) {
            fakes.scheduler.advance(50ms);
            QApplication::processEvents();
        }
    }

    // Calibrates until the shown input's points are all measured (at most 20 s of signal), then stops.
    bool calibrate(CalibrationRunPage& page)
    {
        // The same button starts and stops the calibration: this click starts it and the one after
        // the loop stops it.
        page.toggle()->button()->click();
        EXPECT_TRUE(page.toggle()->running());
        const auto input = static_cast<std::size_t>(page.state().selectedInputIndex());
        // The tracker is asked before each 250 ms portion, so the loop ends soon after the last
        // point is measured. If no stable reading comes, it gives up after 80 portions and the
        // function returns false.
        for (auto t = 0ms; t < 20000ms && !page.state().analysis().tracker(input).isScheduleMeasured(); t += 250ms)
            run(250ms);
        page.toggle()->button()->click();
        processEventsFor(10);
        return page.state().analysis().isInputCalibrated(input);
    }

    // Saves the shown input with the first offered sensitivity.
    void saveFirstChoice(CalibrationRunPage& page)
    {
        // The button exists only while there is a result to save. A failed assertion here leaves
        // just this helper, not the calling test.
        ASSERT_NE(page.saveButton(), nullptr);
        // The answer must be arranged before the click, because a modal dialog keeps click() from
        // returning until it is closed.
        onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
        page.saveButton()->click();
        processEventsFor(10);
    }

    // Declared first because the plugin and the session are built on its scheduler; it is
    // therefore also destroyed last.
    testing::FakeServices fakes;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(fakes.scheduler);
    AppSession session{fakes.scheduler};
    PageNavigator navigator{AppLocalizations::english()};
    const StabilityTracker::TimePoint epoch = std::chrono::system_clock::now();
};

TEST_F(CalibrationPagesTest, TheAccelerometerIsCalibratedAt1gAndTheNewCountReadBackFromTheFile)
{
    const SensorPtr sensor = current("sim-accelerometer-240517");
    ASSERT_NE(sensor, nullptr);
    // Copied by value, so that saving the new result cannot change the figures it is compared
    // with.
    const DigitalSensitivity before = sensor->inputs[0].sensitivity.vudorarov;
    auto* page = openRun(sensor, builtInSchedule("Vibration 1g @ 159.2Hz"), {true, false});
    // Sampling starts with the page, before the toggle is pressed, so live readings are available
    // ahead of the calibration.
    EXPECT_TRUE(plugin->sampling());
    EXPECT_EQ(page->bannerText(), "");
    EXPECT_EQ(page->selector()->tabTexts(), QStringList{"Input 1"});
    EXPECT_EQ(page->pointsTable()->shown().rows.size(), 1u);
    run(1000ms);
    // Only the leading digits are compared, so readings such as 158.9 and 159.2 both pass.
    EXPECT_TRUE(page->panel()->cardTexts().join(" ").contains("Frequency (Hz): 15")) << page->panel()->cardTexts().join(" | ").toStdString();
    EXPECT_EQ(page->saveButton(), nullptr);

    ASSERT_TRUE(calibrate(*page)) << "no stable reading";
    EXPECT_FALSE(page->toggle()->running());
    EXPECT_FALSE(page->toggle()->ticking());
    const StabilityTracker& tracker = page->state().analysis().tracker(0);
    // A sensitivity is a number of counts for a value, so the quotient is the counts per unit:
    // 8388607 counts for 2 would give 4194303.5. The simulated signal matches the stored figure,
    // so calibrating must find it again within 0.5 percent.
    const double expected = static_cast<double>(before.count) / before.value;
    EXPECT_NEAR(tracker.newSensitivity(tracker.schedule->items[0]), expected, 0.005 * expected);
    EXPECT_NE(page->pointsTable()->shown().rows[0].sensitivity, "--");

    saveFirstChoice(*page);
    EXPECT_EQ(page->saveButton(), nullptr) << "saved";
    // A store of its own has nothing cached from the session, so what it finds was read from the
    // file.
    SensorStore fresh;
    const SensorPtr stored = fresh.findSensor(sensor->databaseId);
    ASSERT_NE(stored, nullptr);
    const DigitalSensitivity& after = stored->inputs[0].sensitivity.vudorarov;
    // The result is stored for a value of 1.0, so the count alone now carries the counts per unit
    // and can be compared with the quotient above.
    EXPECT_NEAR(static_cast<double>(after.count), expected, 0.005 * expected);
    EXPECT_EQ(after.value, 1.0);
    EXPECT_EQ(after.unit, before.unit);
    ASSERT_NE(after.calibrate, nullptr);
    // The reference is recorded in the schedule's unit, g, while the sensitivity keeps the input's
    // own unit.
    EXPECT_EQ(after.calibrate->refUnit, "g");

    // Saved and idle: the page closes without a question, and the acquisition is stopped when it is gone.
    EXPECT_TRUE(navigator.back());
    processEventsFor(10);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(plugin->sampling());
    EXPECT_FALSE(fakes.wakeLock.on);
}

// The plain microphone as it is plugged in: no unit, full scale 1.0 (standing for 2 Pa), a 94 dB tone.
TEST_F(CalibrationPagesTest, AMicrophoneCalibratedAgainst94dBReadsSoundPressureLevels)
{
    // Runs a separate live analysis for 2.5 s and returns the overall level, the level of the 1
    // kHz band and the label of the levels. Without a valid result it returns zeros and an empty
    // label, which then fail the comparisons in the test.
    const auto soundLevels = [this](const SensorPtr& sensor) {
        AcousticLiveAnalysis live(sensor, nullptr, ChainKind::Acoustic, nullptr, fakes.scheduler);
        EXPECT_TRUE(live.startAcquisition());
        run(2500ms);
        const auto* chain = dynamic_cast<const AcousticChain*>(live.chains.at(0).get());
        std::pair<double, double> levels{0.0, 0.0};
        std::string unit;
        if (chain && chain->soundLevel.valid && chain->cpb.result && chain->cpb.bandLevel) {
            const auto& centres = chain->cpb.result->centres;
            // Picks the band whose centre lies nearest to 1000 Hz, so the centre need not be
            // exactly 1000. The position found among the centres is then used as the index into
            // the band values.
            const auto band = std::min_element(centres.begin(), centres.end(), [](double a, double b) {
                return std::abs(a - 1000.0) < std::abs(b - 1000.0);
            });
            levels = {chain->soundLevel.level,
                      chain->cpb.bandLevel(chain->cpb.result->values.at(static_cast<std::size_t>(band - centres.begin())))};
            unit = chain->soundLevel.label;
        }
        live.stopAcquisition();
        return std::make_pair(levels, unit);
    };
    const SensorPtr sensor = current("sim-microphone-m0001");
    ASSERT_NE(sensor, nullptr);
    ASSERT_EQ(sensor->inputs.at(0).sensitivity.vudorarov.unit, "");
    EXPECT_EQ(soundLevels(sensor).second, "dBFS") << "levels re full scale until calibrated";

    auto* page = openRun(sensor, builtInSchedule("Acoustic 94dB @ 1kHz"), {true});
    ASSERT_TRUE(calibrate(*page));
    // Read as 1 Pa at full scale: the tone's 0.5012 of full scale is 88.0 dB.
    EXPECT_NEAR(page->state().analysis().tracker(0).schedule->items.at(0).measured, 87.98, 0.05);
    saveFirstChoice(*page);
    EXPECT_TRUE(page->state().saved().at(0));
    SensorStore fresh;
    const SensorPtr stored = fresh.findSensor(sensor->databaseId);
    ASSERT_NE(stored, nullptr);
    const DigitalSensitivity& own = stored->inputs.at(0).sensitivity.vudorarov;
    EXPECT_EQ(own.unit, "Pa");
    EXPECT_EQ(own.value, 1.0);
    // 8388607 counts stand for 2 Pa.
    EXPECT_NEAR(static_cast<double>(own.count), 8388607 / 2.0, 0.005 * 8388607 / 2.0);
    // The page is closed first, so that its acquisition has ended before the next analysis starts
    // one.
    navigator.close(page);
    processEventsFor(5);

    // The result was written to the file, so the session's store reads its sensors again before
    // the connected devices are matched with them. The sensor found below then carries the new
    // count.
    session.sensorStore.reloadSensors();
    SensorPtr calibrated;
    for (const SensorPtr& s : session.deviceMonitor.devicesToSensors())
        if (s->devId == "sim-microphone-m0001")
            calibrated = s;
    ASSERT_NE(calibrated, nullptr);
    const auto [levels, unit] = soundLevels(calibrated);
    EXPECT_EQ(unit.substr(0, 2), "dB");
    // A label starting with "dB" could still be "dBFS"; this check is the one that shows the
    // levels no longer refer to full scale.
    EXPECT_EQ(unit.find("FS"), std::string::npos) << unit;
    EXPECT_NEAR(levels.first, 94.0, 0.1) << "overall";
    EXPECT_NEAR(levels.second, 94.0, 0.1) << "the 1 kHz band";
}

// The microphone's 94 dB tone, 0.5012 of full scale: read as 1 Pa at full scale until its count is saved, and
// as the 1.0024 Pa it is from then on; in between, no reading scaled by the old count.
TEST_F(CalibrationPagesTest, AfterASaveTheReadingsFollowTheStoredCount)
{
    const SensorPtr sensor = current("sim-microphone-m0001");
    ASSERT_NE(sensor, nullptr);
    auto* page = openRun(sensor, builtInSchedule("Acoustic 94dB @ 1kHz"), {true});
    CalibrationRunState& state = page->state();
    // Evaluates the second displayed value on the first input's chain. The value is text, and
    // std::stod would throw on the placeholder "--", so each numeric check comes after two seconds
    // of signal.
    const auto reading = [&state] { return state.values.at(1).valueFunction(*state.analysis().chains.at(0)); };
    run(2000ms);
    ASSERT_EQ(reading().unit, "Pa");
    EXPECT_NEAR(std::stod(reading().value), 0.5012, 0.002);

    // A finished run that found half the assumed count: 8388607 counts stood for 2 Pa, not 1 Pa.
    state.analysis().startCalibration();
    // Written by hand in place of a measurement. 20 * log10(0.5) is -6.02, so the point reads
    // 87.98 dB where 94 was expected: half the pressure. The counts per pascal are therefore
    // halved, and the same signal reads twice as much afterwards, 1.0024 instead of 0.5012.
    state.analysis().tracker(0).schedule->items.at(0).measured = 94.0 + 20 * std::log10(0.5);
    state.analysis().stopCalibration();
    testing::ScriptedQuestions questions;
    ASSERT_TRUE(state.saveResult(questions, 0));
    // Checked before the scheduler moves again: the save itself must discard the old reading, not
    // wait for the next block of signal to replace it.
    EXPECT_EQ(reading().value, "--") << "no reading under the stored count yet";
    EXPECT_EQ(state.values.at(0).valueFunction(*state.analysis().chains.at(0)).value, "--");

    run(2000ms);
    EXPECT_EQ(reading().unit, "Pa");
    EXPECT_NEAR(std::stod(reading().value), 1.0024, 0.004) << "94 dB re 20 uPa";
}

// The run samples at the Options rate where the device offers it: a point above the span of that rate (rate /
// 2.56) never shows in its spectrum, though it lies below half the rate, which the page says from the start.
TEST_F(CalibrationPagesTest, ARunSaysWhichPointItsRateCannotMeasure)
{
    const SensorPtr sensor = current("sim-microphone-m0001");
    ASSERT_NE(sensor, nullptr);
    auto schedule = builtInSchedule("Acoustic 94dB @ 1kHz");
    ASSERT_NE(schedule, nullptr);
    // An item holds the frequency, the reference amplitude and the measured value, where 0.0 means
    // not yet measured.
    schedule->items.push_back({7000.0, 94.0, 0.0});
    struct Case {
        int optionsRate;
        const char* banner;
    };
    // At 16000 Hz the spectrum ends at 16000 / 2.56 = 6250 Hz, which is below the 7000 Hz point
    // although half the rate, 8000 Hz, is above it. At 48000 Hz it ends at 18750 Hz, so there is
    // nothing to report.
    const Case cases[] = {
        {16000, "The point at 7000.0 Hz cannot be measured: the run samples at the rate set in Options, 16000 Hz, "
                "whose spectrum ends at 6250.0 Hz."},
        {48000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optionsRate);
        // Must be set before the page is opened, because the run takes its rate at the start.
        getPreferences().defSampleFreq = c.optionsRate;
        auto* page = openRun(sensor, schedule, {true});
        EXPECT_EQ(page->state().analysis().analysisSampleRate(), c.optionsRate);
        EXPECT_EQ(page->bannerText().toStdString(), c.banner);
        navigator.close(page);
        processEventsFor(5);
    }
}

TEST_F(CalibrationPagesTest, TheSimulatedDevicesTakeOnlyTheSchedulesOfTheirQuantity)
{
    struct Case {
        const char* id;
        const char* schedule;
        const char* hint; // "" when OK is enabled
        const char* chinese;
    };
    // The quantity has to match, not the unit: an input in m/s^2 accepts a schedule in g. The
    // microphone has no unit yet and still accepts the dB schedule, but not the one for
    // acceleration.
    const Case cases[] = {
        {"sim-microphone-m0001", "Acoustic 94dB @ 1kHz", "", ""},
        {"sim-microphone-m0001", "Vibration 1g @ 159.2Hz",
         "Input 1 (no unit) and the schedule (g, Acceleration) do not measure the same quantity: this schedule cannot "
         "calibrate the input.",
         "输入 1（无单位）与校准方案（g，加速度）测量的不是同一物理量，此方案无法校准该输入。"},
        {"sim-accelerometer-240517", "Vibration 1g @ 159.2Hz", "", ""},
        {"sim-accelerometer-240517", "Acoustic 94dB @ 1kHz",
         "Input 1 (m/s^2, Acceleration) and the schedule (dB, Pressure) do not measure the same quantity: this "
         "schedule cannot calibrate the input.",
         "输入 1（m/s^2，加速度）与校准方案（dB，压力）测量的不是同一物理量，此方案无法校准该输入。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " against " + c.schedule);
        const SensorPtr sensor = current(c.id);
        ASSERT_NE(sensor, nullptr);
        CalibrationSetupState state(sensor);
        state.load();
        state.chooseSchedule(builtInSchedule(c.schedule));
        EXPECT_EQ(state.hint(AppLocalizations::english()), c.hint);
        EXPECT_EQ(state.hint(AppLocalizations::chinese()), c.chinese);
        // Ties the two together: confirming is possible exactly in the rows that give no reason
        // against it.
        EXPECT_EQ(state.canConfirm(), std::string(c.hint).empty());
    }
}

TEST_F(CalibrationPagesTest, ATransducerOnTheConditionerIsCalibratedInTheTransducersFile)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->model = "PX";
    transducer->sn = "11";
    transducer->sensitivity = 1.0;
    transducer->input = "mV";
    transducer->measure = "mV";
    {
        // The transducer has to be in its file before the run, because that entry is where the
        // result is written.
        TransducerStore store;
        ASSERT_TRUE(store.addTransducer(transducer));
    }
    // The link is made through the edit callback, so the sensor is already stored with its
    // transducer when the calibration starts.
    const SensorPtr sensor = current("sim-conditioner-230911", [&](Sensor& s) {
        s.inputs[0].sensitivity.transducer = TransducerLink{1.0, "V", "V", transducer};
    });
    ASSERT_NE(sensor, nullptr);
    // Taken after current() has saved the sensor, so a difference at the end could only come from
    // the calibration.
    const std::string sensorsBefore = folder.read("sensors.json");
    // Input 1 carries 100 mV at 100 Hz.
    auto schedule = std::make_shared<CalibrationSchedule>();
    schedule->name = "Reference 100 mV";
    schedule->unit = "mV";
    schedule->items = {{100.0, 100.0, 0.0}};
    auto* page = openRun(sensor, schedule, {true, false});
    EXPECT_TRUE(page->inputLine().startsWith("Calibrating: PX-11")) << page->inputLine().toStdString();
    ASSERT_TRUE(calibrate(*page));
    saveFirstChoice(*page);
    TransducerStore fresh;
    const TransducerPtr stored = fresh.findTransducer(transducer->id);
    ASSERT_NE(stored, nullptr);
    // The input really carries the 100 mV that the schedule names, so the sensitivity stays near
    // its original 1.0. The calibration record checked next is what shows that a result was saved
    // at all.
    EXPECT_NEAR(stored->sensitivity, 1.0, 0.01);
    EXPECT_NE(stored->calibrate, nullptr);
    EXPECT_EQ(folder.read("sensors.json"), sensorsBefore);
}

TEST_F(CalibrationPagesTest, TheSensorUnpluggedDuringARunStopsItAndTheToggleWithIt)
{
    const SensorPtr sensor = current("sim-accelerometer-240517");
    ASSERT_NE(sensor, nullptr);
    auto* page = openRun(sensor, builtInSchedule("Vibration 1g @ 159.2Hz"), {true, true});
    EXPECT_EQ(page->selector()->tabTexts(), (QStringList{"Input 1", "Input 2"}));
    page->toggle()->button()->click();
    // The loss has to come in the middle of a run, so the toggle must be seen ticking before the
    // device is removed.
    run(500ms);
    ASSERT_TRUE(page->toggle()->ticking());
    // Only the accelerometer goes; the conditioner and the microphone stay.
    ASSERT_TRUE(plugin->removeDevice("sim-accelerometer-240517"));
    // Time has to pass before the loss reaches the page; removing the device does not by itself
    // advance the scheduler.
    run(1500ms);
    EXPECT_EQ(page->bannerText(), "Sensor lost");
    // The calibration and the acquisition beneath it are separate flags, and losing the sensor
    // must clear both.
    EXPECT_FALSE(page->state().analysis().calibrating);
    EXPECT_FALSE(page->state().analysis().running);
    EXPECT_FALSE(page->toggle()->running());
    EXPECT_FALSE(page->toggle()->ticking());
    EXPECT_FALSE(page->toggle()->progressBar()->isVisible());
    // A new start is refused, saying why.
    page->toggle()->button()->click();
    EXPECT_EQ(navigator.snackBarText(),
              "Sensor lost: the calibration cannot start. Plug the sensor in again, then set up the calibration anew.");
    EXPECT_FALSE(page->toggle()->running());
}

TEST_F(CalibrationPagesTest, ADismissedResetQuestionKeepsThePoint)
{
    const SensorPtr sensor = current("sim-accelerometer-240517");
    ASSERT_NE(sensor, nullptr);
    auto* page = openRun(sensor, builtInSchedule("Vibration 1g @ 159.2Hz"), {true, false});
    ASSERT_TRUE(calibrate(*page));
    // No signal runs after this, so the value can be compared exactly: a difference would mean
    // that the dismissed question had reset the point.
    const double measured = page->state().analysis().tracker(0).schedule->items[0].measured;
    dismissNextModal();
    page->pointsTable()->tapPoint(0);
    processEventsFor(10);
    EXPECT_EQ(page->state().analysis().tracker(0).schedule->items[0].measured, measured);
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "OK")); });
    page->pointsTable()->tapPoint(0);
    processEventsFor(10);
    // A confirmed reset puts the value back to 0.0, the mark of an unmeasured point.
    EXPECT_EQ(page->state().analysis().tracker(0).schedule->items[0].measured, 0.0);
}

TEST_F(CalibrationPagesTest, TheSetupWarningKeepsThePageUnlessContinued)
{
    const SensorPtr sensor = current("sim-accelerometer-240517");
    ASSERT_NE(sensor, nullptr);
    std::any result;
    // The result alone could not tell a page that is still open from one closed without a result,
    // so the callback also sets a flag.
    bool closed = false;
    auto* page = new CalibrationSetupPage(sensor);
    navigator.push(page, [&](std::any r) {
        result = std::move(r);
        closed = true;
    });
    processEventsFor(10);
    EXPECT_FALSE(page->okButton()->isEnabled());
    EXPECT_EQ(page->hintText(), "Please select calibrate schedule");
    page->state().chooseSchedule(page->state().schedules.front());
    // With input 2 left out, confirming asks a question first. It is answered three ways on the
    // same page: dismissed, "Go Back" and "Continue". The first two must leave the page open and
    // able to confirm again.
    page->state().setCheck(1, false);
    dismissNextModal();
    page->confirmCalibrationSetup();
    processEventsFor(10);
    EXPECT_FALSE(closed);
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "Go Back")); });
    page->confirmCalibrationSetup();
    processEventsFor(10);
    EXPECT_FALSE(closed);
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "Continue")); });
    page->confirmCalibrationSetup();
    processEventsFor(10);
    ASSERT_TRUE(closed);
    // The pointer form of any_cast returns null for another type instead of throwing, so the
    // assertion can report it.
    const auto* setup = std::any_cast<CalibrationSetupResult>(&result);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->schedule->name, "Vibration 1g @ 159.2Hz");
    EXPECT_EQ(setup->inputs, (std::vector<bool>{true, false}));
}

TEST_F(CalibrationPagesTest, ALongListOfSchedulesScrollsAndNeverGrowsTheWindow)
{
    {
        ScheduleStore store;
        // Loading first makes the twelve new schedules join the four already there, which gives
        // the 16 expected below. The store goes out of scope before the page opens, so the page
        // has to find them in the file.
        store.ensureSchedulesLoaded();
        for (int n = 0; n < 12; ++n)
            ASSERT_TRUE(store.addSchedule(store.newSchedule()));
    }
    navigator.resize(1024, 720);
    processEventsFor(5);
    auto* list = new CalibrationSchedulesPage;
    navigator.push(list);
    processEventsFor(20);
    EXPECT_EQ(list->schedules().size(), 16u);
    EXPECT_EQ(navigator.size(), QSize(1024, 720));
    auto* scroll = list->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range follows the rows' layout, which a slow build settles late.
    EXPECT_TRUE(testing::waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }))
        << "the rows run past the page and scroll";
    navigator.close(list);
    processEventsFor(5);
    EXPECT_EQ(navigator.size(), QSize(1024, 720)) << "and the window keeps its size";
}

TEST_F(CalibrationPagesTest, ANewScheduleIsStoredAtOnceAndItsEditsOnlyWhenSaved)
{
    auto* list = new CalibrationSchedulesPage;
    navigator.push(list);
    processEventsFor(10);
    EXPECT_EQ(list->schedules().size(), 4u);
    // Stores the new schedule and opens its editor in one step. Four schedules exist already,
    // hence the name "Schedule 5".
    list->createScheduleAndEdit();
    processEventsFor(10);
    auto* editor = dynamic_cast<ScheduleEditorPage*>(navigator.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().schedule->name, "Schedule 5");

    // The add dialog, with a frequency typed past every rate: kept as typed, with the reason beside it.
    onNextModal([](QWidget* dialog) {
        auto* frequency = dialog->findChild<QLineEdit*>("frequency");
        ASSERT_NE(frequency, nullptr);
        EXPECT_EQ(frequency->text(), "10.0");
        auto* range = dialog->findChild<QLabel*>("rangeLabel");
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->text(), "(0.0001 ~ 18750.0)") << "the span of a run at 48000 Hz";
        frequency->setText("50000");
        EXPECT_TRUE(clickButton(dialog, "OK"));
    });
    editor->addScheduleItem();
    processEventsFor(10);
    // 50000 Hz lies above the 18750 Hz limit, yet the point is kept and marked, not refused or cut
    // down to the limit. The 1.0 is the amplitude the dialog offered.
    const QString kept = QStringLiteral("50000.0 1.0 Not measurable: no device rate measures above 18750.0 Hz");
    EXPECT_EQ(editor->itemTexts(), QStringList{kept});
    // The same frequency again: said so, and nothing added.
    onNextModal([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("frequency")->setText("50000");
        EXPECT_TRUE(clickButton(dialog, "OK"));
    });
    editor->addScheduleItem();
    processEventsFor(10);
    EXPECT_EQ(editor->itemTexts(), QStringList{kept});
    EXPECT_EQ(navigator.snackBarText(), "The schedule already has a point at 50000.0 Hz: nothing was added.");
    // A frequency of 0 is refused with a message.
    onNextModal([](QWidget* dialog) {
        auto* range = dialog->findChild<QLabel*>("rangeLabel");
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->text(), "(0.0001 ~ 18750.0)");
        // Zero is below the lower end of the range and is refused outright, unlike a frequency
        // that is too high. The item keeps its former frequency, as the unchanged text shows.
        dialog->findChild<QLineEdit*>()->setText("0");
        EXPECT_TRUE(clickButton(dialog, "OK"));
    });
    editor->editItemFrequency(0);
    processEventsFor(10);
    EXPECT_EQ(editor->itemTexts(), QStringList{kept});
    EXPECT_TRUE(navigator.snackBarText().startsWith("The frequency must be a number above 0"));

    // A save that cannot write says so, and the leave question still follows.
    testing::makeStoreWritesFail(folder);
    editor->saveScheduleEdits();
    EXPECT_EQ(navigator.snackBarText(), "The schedule could not be saved: File name too long.");
    // A failed save must leave the edits marked as unsaved; otherwise the page could close without
    // asking and lose them.
    EXPECT_TRUE(editor->state().modified);
    dismissNextModal();
    EXPECT_FALSE(navigator.back()) << "a dismissed question keeps the editor";
    // Points the stores back to the test's own folder so that writing works again. The editor
    // still holds its edits, so the same call now succeeds.
    setDocumentsLookup([this]() -> std::optional<std::filesystem::path> { return folder.documents(); });
    editor->saveScheduleEdits();
    EXPECT_EQ(navigator.snackBarText(), "Save success");

    // Left with "No" after a further change: the list shows the schedule as saved.
    editor->state().setName("Unsaved");
    onNextModal([](QWidget* dialog) { EXPECT_TRUE(clickButton(dialog, "No")); });
    EXPECT_TRUE(navigator.back());
    processEventsFor(10);
    ASSERT_EQ(list->schedules().size(), 5u);
    // The name set after the last save was dropped with "No", so the list shows the stored one.
    EXPECT_EQ(list->schedules().back()->name, "Schedule 5");
    // The unit was never chosen, so its place is blank. With a single point, the lowest and the
    // highest frequency are the same.
    EXPECT_EQ(list->rowTexts().back(), "Schedule 5\nUnit:     Frequency (Hz): 50000.0 - 50000.0");
}

} // namespace
} // namespace sonvarex::ui
