/*
 * Drives the real header widget against a fake device platform, a scheduler the tests advance by
 * hand and a real page navigator. A test sets the connected devices, then calls the header
 * directly, clicks its buttons, or raises a plug event that reaches the header through the monitor
 * and its listener. The results are read from monitor.current, the header's lines and the snack
 * bar. Choice dialogs are modal, so their answer has to be arranged before the call that opens
 * them.
 */
#include "screens/measurement/SensorStatusHeader.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ui/PageNavigator.h"
#include "engine/ManualScheduler.h"
#include "engine/device/FakeDevicePlatform.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using namespace std::chrono_literals;
using testing::accelerometer;
using testing::conditioner;
using testing::microphone;
using testing::otherAccelerometer;

// Sets up one header on a host page for each test without starting it, so that a test can choose
// which devices are connected when start() runs. Members are destroyed in reverse order, so the
// navigator goes before the monitor, and the monitor before the scheduler and the store it was
// built with.
class SensorStatusHeaderTest : public testing::DataFolderTest {
protected:
    SensorStatusHeaderTest()
    {
        navigator.setRoot(host);
        // This answer supplies the system name in "No sensor connected on Debian 12", which
        // several tests compare word for word.
        platform->answer("getPlatformVersion", ChannelValue(std::string("Debian 12")));
        header = new SensorStatusHeader(*host, monitor, sensorStore, editorBuilder(), host);
    }

    SensorStatusHeader::EditorBuilder editorBuilder()
    {
        // Stands in for the real editor: it records which sensor was to be edited and returns a
        // fresh page on each call. The lambda holds the fixture's pointer, so it must not be used
        // after the fixture is gone.
        return [this](const SensorPtr& sensor, SensorStore&) -> Page* {
            edited = sensor;
            return new testing::TitledPage(QStringLiteral("host"));
        };
    }

    // Clicks the row of the open choice dialog at a position, or dismisses it; notes the rows it listed.
    void answerChoice(std::optional<int> position)
    {
        // The action runs later, inside the dialog's own event loop, so position is captured by
        // value; a reference would dangle once this function returns. Positions count from 0 over
        // the dialog's buttons in findChildren order, and the wanted one must exist.
        testing::onNextModal([this, position](QWidget* dialog) {
            listed.clear();
            for (auto* button : dialog->findChildren<QAbstractButton*>())
                listed.push_back(button->text().toStdString());
            // The rows are noted before this branch, so a test that dismisses the dialog can still
            // check how many devices it listed.
            if (!position) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            dialog->findChildren<QAbstractButton*>().at(*position)->click();
        });
    }

    QPushButton* choiceButton() const { return header->findChild<QPushButton*>(QStringLiteral("chooseSensor")); }
    // Most tests never show the window, and isVisible() would then be false for any child.
    // isHidden() tells only whether the button itself was hidden, and the null check covers a
    // header that has no such button.
    bool choiceOffered() const { return choiceButton() && !choiceButton()->isHidden(); }

    // What the plugin reports after a plug event, once the monitor has re-scanned.
    void plugEvent(std::vector<std::string> devices)
    {
        // The new device list must be in place before the event, because the re-scan reads it. The
        // re-scan itself happens only when the scheduler is advanced.
        platform->connect(std::move(devices));
        platform->callSystem("devicePlugin", "usb");
        scheduler.advance(1000ms);
    }

    testing::RegisteredFakePlatform platform;
    ManualScheduler scheduler;
    SensorStore sensorStore;
    DeviceMonitor monitor{sensorStore, scheduler};
    PageNavigator navigator{AppLocalizations::english()};
    testing::TitledPage* host = new testing::TitledPage(QStringLiteral("host"));
    SensorStatusHeader* header = nullptr;
    // The sensor last handed to the editor builder; null until an editor is opened.
    SensorPtr edited;
    // Button texts of the last dialog handled by answerChoice; replaced, not extended, by the next
    // one.
    std::vector<std::string> listed;
};

TEST_F(SensorStatusHeaderTest, ChoosesWithoutAskingWhenOnlyOneDeviceCanBeMeant)
{
    struct Case {
        const char* name;
        std::vector<std::string> devices;
        const char* chosenId;
    };
    const std::vector<Case> cases{
        {"one microphone", {microphone()}, "mic"},
        {"two microphones and a sensor", {microphone("m1"), accelerometer(), microphone("m2")}, "acc"},
    };
    // Starting with nothing connected keeps start() from choosing a device before the first case
    // does.
    platform->connect({});
    header->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the second case cannot pass or fail on the microphone chosen by the
        // first.
        monitor.current = nullptr;
        platform->connect(c.devices);
        header->chooseSensor();
        ASSERT_TRUE(monitor.current);
        EXPECT_EQ(monitor.current->devId, c.chosenId);
        EXPECT_EQ(header->sensor(), monitor.current);
    }
}

TEST_F(SensorStatusHeaderTest, AsksAmongEveryDeviceWithTheMicrophonesLast)
{
    header->start();
    // The microphone is reported second but listed last, so the rows are acc, acc2, mic: position
    // 1 gives acc2, and position 2 further down gives the microphone.
    platform->connect({accelerometer(), microphone(), otherAccelerometer()});
    answerChoice(1);
    header->chooseSensor();
    EXPECT_EQ(listed.size(), 3u);
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "acc2");

    // The microphone can be chosen while sensors stay connected.
    monitor.current = nullptr;
    answerChoice(2);
    header->chooseSensor();
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "mic");

    monitor.current = nullptr;
    // With microphones alone there is no sensor to prefer, so three of them still lead to a
    // question. They keep their reported order, which puts m3 at position 2.
    platform->connect({microphone("m1"), microphone("m2"), microphone("m3")});
    answerChoice(2);
    header->chooseSensor();
    EXPECT_EQ(listed.size(), 3u);
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "m3");
}

// A laptop's own microphone beside one accelerometer: the accelerometer is taken without asking, and the
// microphone is reached through the button.
TEST_F(SensorStatusHeaderTest, TheChoiceButtonMakesADevicePassedOverByTheAutomaticChoiceCurrent)
{
    platform->connect({microphone(), accelerometer()});
    header->start();
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "acc");
    // Taken now because the current sensor changes below, and the dialog's first row is compared
    // with this name afterwards.
    const std::string accelerometerName = displayName(*monitor.current);
    EXPECT_EQ(testing::pendingModalActions(), 0);
    ASSERT_TRUE(choiceOffered());
    EXPECT_EQ(choiceButton()->text(), QStringLiteral("Choose sensor"));

    // The accelerometer is listed first although the platform reports the microphone first, so
    // position 1 is the microphone.
    answerChoice(1);
    choiceButton()->click();
    EXPECT_EQ(listed, (std::vector<std::string>{accelerometerName, "Desk Mic"}));
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "mic");
    EXPECT_EQ(header->sensor(), monitor.current);
    EXPECT_EQ(header->lines().front(), QStringLiteral("Desk Mic"));
    EXPECT_FALSE(header->choosing());
    // The header's own tap still edits the current sensor.
    header->tap();
    EXPECT_EQ(edited, monitor.current);
}

TEST_F(SensorStatusHeaderTest, TheChoiceButtonShowsOnlyWhileMoreThanOneDeviceIsConnected)
{
    struct Case {
        const char* name;
        std::vector<std::string> devices;
        bool offered;
    };
    const std::vector<Case> cases{
        {"nothing", {}, false},
        {"one accelerometer", {accelerometer()}, false},
        {"one microphone", {microphone()}, false},
        {"two accelerometers", {accelerometer(), otherAccelerometer()}, true},
    };
    platform->connect({});
    header->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform->connect(c.devices);
        // Only a case with several devices opens a dialog. Arranging a dismissal for the others
        // would leave it waiting for a later, unrelated dialog.
        if (c.devices.size() > 1)
            testing::dismissNextModal();
        header->chooseSensor();
        // In the last case the dialog was dismissed, yet the button stays: it depends on how many
        // devices are connected, not on whether one was chosen.
        EXPECT_EQ(choiceOffered(), c.offered);
    }
    // The dismissal arranged above has been used, which shows that the case with two
    // accelerometers really did ask.
    EXPECT_EQ(testing::pendingModalActions(), 0);

    // A device that comes or goes beside the current sensor is counted without anything being asked.
    platform->connect({accelerometer()});
    header->chooseSensor();
    ASSERT_TRUE(monitor.current);
    // The accelerometer is already current, so the second device only changes the count from 1 to
    // 2 and brings the button up. Taking the microphone away again hides it.
    plugEvent({accelerometer(), microphone()});
    EXPECT_TRUE(choiceOffered());
    plugEvent({accelerometer()});
    EXPECT_FALSE(choiceOffered());
    EXPECT_EQ(monitor.current->devId, "acc");
}

TEST_F(SensorStatusHeaderTest, DismissingTheChoiceFromTheButtonKeepsTheCurrentSensor)
{
    platform->connect({accelerometer(), microphone()});
    header->start();
    // Compared by pointer below: dismissing must leave the very same object current, not an equal
    // one loaded again.
    const SensorPtr before = monitor.current;
    ASSERT_TRUE(before);
    ASSERT_TRUE(choiceOffered());
    answerChoice(std::nullopt);
    choiceButton()->click();
    // Two noted rows show that the dialog did open, so the unchanged sensor is the result of the
    // dismissal and not of a click that did nothing.
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(monitor.current, before);
    EXPECT_EQ(header->sensor(), before);
    EXPECT_FALSE(monitor.disconnected);
    EXPECT_FALSE(header->choosing());
}

TEST_F(SensorStatusHeaderTest, TheHeaderReadsWholeWhileTheFirstChoiceWaitsOnTheUser)
{
    platform->connect({accelerometer(), otherAccelerometer()});
    QStringList linesDuringChoice;
    // Arranged before start(), because with two accelerometers start() itself asks and does not
    // return until the dialog closes. That also keeps the captured references valid while the
    // action runs.
    testing::onNextModal([&](QWidget* dialog) {
        linesDuringChoice = header->lines();
        static_cast<QDialog*>(dialog)->reject();
    });
    header->start();
    // The list starts out empty, so this also fails if no dialog appeared during start().
    EXPECT_EQ(linesDuringChoice, QStringList{QStringLiteral("No sensor connected on Debian 12")});
}

TEST_F(SensorStatusHeaderTest, ADismissedChoiceSelectsNothing)
{
    platform->connect({accelerometer(), otherAccelerometer()});
    answerChoice(std::nullopt);
    header->chooseSensor();
    EXPECT_FALSE(monitor.current);
    // The flag must drop on a dismissal too, not only after a device was taken.
    EXPECT_FALSE(header->choosing());
}

TEST_F(SensorStatusHeaderTest, ARescanWhileTheChoiceIsOpenShowsNoPrompt)
{
    header->start();
    // Two sensors are needed here: with one, chooseSensor() would take it at once and no dialog
    // would be open during the re-scan.
    platform->connect({accelerometer(), otherAccelerometer()});
    bool promptedDuringChoice = false;
    testing::onNextModal([&](QWidget* dialog) {
        // Devices change while the choice is open: the monitor tells the listener, which must not ask.
        header->listener()->onDevicesChanged();
        promptedDuringChoice = testing::pendingModalActions() > 0;
        static_cast<QDialog*>(dialog)->reject();
    });
    header->chooseSensor();
    EXPECT_FALSE(promptedDuringChoice);
    EXPECT_FALSE(header->listener()->prompting);
}

// A run with no sensor: the header offers the simulated sensors; taking it adds them, says so, and chooses among
// them as at start, after which the offer is gone. A set that cannot be added is told with its cause.
TEST_F(SensorStatusHeaderTest, TheSimulatedSensorsOfferedWithNoSensorAreAddedAndChosen)
{
    struct Simulated : SimulatedSensors {
        // A local class cannot reach the fixture's members, so the fake platform is passed in by
        // reference.
        explicit Simulated(testing::FakeDevicePlatform& platform) : platform(platform) {}
        bool addable() const override { return !added; }
        std::size_t add() override
        {
            // Throws before anything is changed, so after a failure addable() is still true and
            // the header has reason to keep its offer.
            if (failure)
                throw std::runtime_error(failure);
            added = true;
            // Connects two accelerometers rather than one, so that the choice which follows has to
            // ask.
            platform.connect({accelerometer(), otherAccelerometer()});
            return 2;
        }
        testing::FakeDevicePlatform& platform;
        const char* failure = nullptr;
        bool added = false;
    } simulated(*platform);
    navigator.resize(640, 480);
    navigator.show();
    platform->connect({});
    header->setSimulatedSensors(&simulated);
    header->start();
    const QString offer = QStringLiteral("Try the simulated sensors");
    EXPECT_EQ(header->lines(), (QStringList{QStringLiteral("No sensor connected on Debian 12"), offer}));
    auto* button = header->findChild<QPushButton*>(QStringLiteral("trySimulatedSensors"));
    ASSERT_TRUE(button);

    simulated.failure = "no device file";
    button->click();
    // The events are processed before the snack bar is read, since the outcome of the click need
    // not be there as soon as click() returns.
    testing::processEventsFor(20);
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The simulated sensors could not be added: no device file."));
    EXPECT_TRUE(header->lines().contains(offer)) << "still offered";

    simulated.failure = nullptr;
    // Position 1 is the second accelerometer, acc2. The answer has to be in place before the
    // click, because adding the sensors leads straight to the choice dialog.
    answerChoice(1);
    // Looked up afresh, so the test does not depend on the first button surviving the failed
    // attempt.
    header->findChild<QPushButton*>(QStringLiteral("trySimulatedSensors"))->click();
    testing::processEventsFor(20);
    EXPECT_TRUE(simulated.added);
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("The simulated sensors are added for this run"));
    EXPECT_EQ(listed.size(), 2u) << "asked among them as at start";
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "acc2");
    EXPECT_FALSE(header->lines().contains(offer));
    EXPECT_FALSE(header->findChild<QPushButton*>(QStringLiteral("trySimulatedSensors")));

    // Added and the choice dismissed: no sensor, and nothing more to offer.
    monitor.current = nullptr;
    // The monitor's field was set directly, so the listener is called by hand to make the header
    // read it again. The simulated set now reports that it cannot be added, which leaves the
    // warning as the only line.
    header->listener()->onSensorSelected(nullptr);
    EXPECT_EQ(header->lines(), QStringList{QStringLiteral("No sensor connected on Debian 12")});
}

TEST_F(SensorStatusHeaderTest, SensorsFoundPromptChoosesOnOkOnly)
{
    header->start();
    platform->connect({accelerometer()});
    testing::onNextModal([](QWidget* dialog) { testing::clickButton(dialog, QStringLiteral("Cancel")); });
    monitor.current = nullptr;
    header->listener()->onDevicesChanged();
    EXPECT_FALSE(monitor.current);
    // After OK no second dialog is needed: the single accelerometer is the only possible device
    // and is taken at once.
    testing::onNextModal([](QWidget* dialog) { testing::clickButton(dialog, QStringLiteral("OK")); });
    header->listener()->onDevicesChanged();
    ASSERT_TRUE(monitor.current);
    EXPECT_EQ(monitor.current->devId, "acc");
}

// Without a current sensor every re-scan tells the header that the devices changed, also the one after the last
// device went: "Sensors found" is asked only while a device is there to be used, also when the question waited
// for the user to come back to the header and the devices went meanwhile.
TEST_F(SensorStatusHeaderTest, SensorsFoundIsNotAskedWithNothingPluggedIn)
{
    navigator.resize(640, 480);
    navigator.show();
    platform->connect({});
    header->start();
    // Each question the header asks is counted and cancelled; one it should not ask would not wait on a queue.
    int asked = 0;
    QTimer answerer;
    // The timer also fires inside a modal dialog's event loop, so it can cancel a question that
    // would otherwise block the test. It looks for any active dialog, which lets it catch
    // questions that were not expected as well as those that were.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ++asked;
            testing::clickButton(dialog, QStringLiteral("Cancel"));
        }
    });
    answerer.start(5);
    // Goes through the whole path: device list, system event, the monitor's delayed re-scan, then
    // a short spell of real events so that the answering timer can fire.
    const auto event = [&](const char* what, std::vector<std::string> devices) {
        platform->connect(std::move(devices));
        platform->callSystem(what, "usb");
        scheduler.advance(1000ms);
        testing::processEventsFor(10);
    };
    // Each question is cancelled, so no sensor ever becomes current and the next event could ask
    // again. The count therefore goes 1 with two devices, 2 with one left, and stays at 2 once
    // none is there.
    event("devicePlugin", {accelerometer(), otherAccelerometer()});
    EXPECT_EQ(asked, 1) << "two plugged in";
    event("deviceRemoved", {accelerometer()});
    EXPECT_EQ(asked, 2) << "one still there";
    event("deviceRemoved", {});
    EXPECT_EQ(asked, 2) << "nothing plugged in";
    event("devicePlugin", {});
    EXPECT_EQ(asked, 2) << "an event that brought nothing";

    // The question waits for the page over the header; the device goes before the user is back.
    auto* over = new testing::TitledPage(QStringLiteral("over"));
    navigator.push(over);
    testing::processEventsFor(5);
    event("devicePlugin", {accelerometer()});
    // The device must go before the page is closed, so that the waiting question finds an empty
    // list when the header is uncovered.
    event("deviceRemoved", {});
    EXPECT_EQ(asked, 2) << "nothing is asked over a page";
    navigator.close(over);
    testing::processEventsFor(20);
    EXPECT_EQ(asked, 2) << "nothing to use once back";
    EXPECT_FALSE(monitor.current);
}

TEST_F(SensorStatusHeaderTest, APulledSensorShowsDisconnectedAndTheQuestionWaitsForThePageOverTheHeader)
{
    navigator.resize(640, 480);
    navigator.show();
    platform->connect({accelerometer()});
    header->start();
    ASSERT_TRUE(monitor.current);
    // Kept from before the removal, since the expected line is this name followed by the
    // disconnected mark.
    const QString name = QString::fromStdString(displayName(*monitor.current));
    auto* over = new testing::TitledPage(QStringLiteral("host"));
    navigator.push(over);
    testing::processEventsFor(5);

    // The accelerometer goes, another sensor stays.
    int asked = 0;
    // Arranged before the removal, so a question asked too early, over the page, would raise the
    // count and fail the check for 0 below.
    testing::onNextModal([&](QWidget* dialog) {
        ++asked;
        testing::clickButton(dialog, QStringLiteral("Cancel"));
    });
    platform->connect({otherAccelerometer()});
    platform->callSystem("deviceRemoved", "usb");
    scheduler.advance(1000ms);
    // The header's text changes at once even though it is covered; only the question is held back.
    EXPECT_EQ(header->lines().front(), name + QStringLiteral(" (Disconnected)"));
    EXPECT_EQ(asked, 0) << "nothing is asked over a running page";

    navigator.close(over);
    testing::processEventsFor(20);
    EXPECT_EQ(asked, 1) << "asked once the user is back";
    EXPECT_EQ(testing::pendingModalActions(), 0);
    EXPECT_TRUE(monitor.disconnected) << "Cancel leaves the lost sensor current";
}

TEST_F(SensorStatusHeaderTest, ShowsTheStateOfTheCurrentSensor)
{
    platform->connect({});
    header->start();
    EXPECT_EQ(header->lines(), QStringList{QStringLiteral("No sensor connected on Debian 12")});

    platform->connect({accelerometer()});
    header->chooseSensor();
    ASSERT_TRUE(monitor.current);
    const QString name = QString::fromStdString(displayName(*monitor.current));
    EXPECT_EQ(header->lines().front(), name);
    // The flag is set before the listener is called because the header takes its text from the
    // monitor's state at that moment.
    monitor.disconnected = true;
    header->listener()->onSensorLost();
    EXPECT_EQ(header->lines().front(), name + QStringLiteral(" (Disconnected)"));
    EXPECT_EQ(navigator.snackBarText(), QStringLiteral("Sensor lost"));
}

TEST_F(SensorStatusHeaderTest, AConditionerListsTheStoredTransducerOfEachInput)
{
    platform->connect({conditioner()});
    header->start();
    ASSERT_TRUE(monitor.current);
    auto& inputs = monitor.current->inputs;
    // Three inputs give four lines, the name first. The inputs are changed after the sensor was
    // chosen, so the header shows them only after the listener call below.
    inputs.resize(3);
    auto transducer = std::make_shared<Transducer>();
    transducer->name = "Probe";
    // Covers the three states of an input: the first has no link, the second a link with a
    // transducer, the third a link whose transducer is null. The first and third both show "--".
    inputs[1].sensitivity.transducer = TransducerLink{};
    inputs[1].sensitivity.transducer->transducer = transducer;
    inputs[2].sensitivity.transducer = TransducerLink{}; // a bare sensitivity
    header->listener()->onSensorSelected(monitor.current);
    const QStringList lines = header->lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], QStringLiteral("--"));
    EXPECT_EQ(lines[2], QString::fromStdString(transducerLabel(*transducer)));
    EXPECT_EQ(lines[3], QStringLiteral("--"));
}

TEST_F(SensorStatusHeaderTest, WarnsOfHostsThatMayNotServeSensors)
{
    struct Case {
        DeviceType type;
        std::vector<int> freqs;
        bool warns;
    };
    // One rate of 16000 is enough to avoid the warning, even beside 8000, while 8000 alone or no
    // rate at all brings it. A microphone is not warned about even with an empty list.
    for (const Case& c : {Case{DeviceType::Sensor, {8000}, true}, Case{DeviceType::Sensor, {8000, 16000}, false},
                          Case{DeviceType::Sensor, {16000}, false}, Case{DeviceType::Mic, {}, false},
                          Case{DeviceType::Conditioner, {}, true}}) {
        Sensor sensor;
        sensor.deviceType = c.type;
        sensor.freqs = c.freqs;
        EXPECT_EQ(mayNotSupportSensors(sensor), c.warns) << enumName(c.type) << " " << c.freqs.size();
    }
}

TEST_F(SensorStatusHeaderTest, TheEditorClosingReloadsTheStoredSensor)
{
    platform->connect({accelerometer()});
    header->start();
    ASSERT_TRUE(monitor.current);
    header->openEditor();
    EXPECT_EQ(edited, monitor.current);
    // A copy, so the sensor held by the monitor keeps its old name. The new name is written
    // through a separate store and can reach the header only if it loads the sensor again.
    Sensor stored = *monitor.current;
    stored.name = "Left wing";
    SensorStore writer;
    ASSERT_TRUE(writer.saveSensor(stored));
    // The top page is the one returned by the fixture's editor builder; finishing it is what makes
    // the header reload.
    navigator.top()->finish();
    EXPECT_EQ(header->lines().front(), QStringLiteral("Left wing"));
}

TEST_F(SensorStatusHeaderTest, StopRemovesTheListenerOnce)
{
    header->start();
    ASSERT_EQ(monitor.listeners.size(), 1u);
    header->stop();
    // The second call must find nothing left to remove and do no harm. The check for one listener
    // after start() makes sure that the empty list at the end is the work of stop().
    header->stop();
    EXPECT_TRUE(monitor.listeners.empty());
}

} // namespace
} // namespace sonvarex::ui
