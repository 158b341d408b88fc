/*
 * Drives a DeviceMonitor through plug events on a fake platform and a clock moved by hand, and
 * checks what its listeners hear. An event starts no work at once: one second after the last event
 * the devices are listed again, compared with the current sensor, and the listeners are told. The
 * current sensor stays the same object through all re-scans; they change its device link and the
 * disconnected flag. Other tests cover building sensors from devices and merging them with the
 * stored ones. Tests list the devices before they report an event.
 */
#include "engine/device/DeviceMonitor.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "engine/ManualScheduler.h"
#include "engine/device/DevicePlugin.h"
#include "engine/device/FakeDevicePlatform.h"
#include "storage/DataFolder.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using namespace std::chrono_literals;
using testing::deviceDescription;

using testing::accelerometer;
using testing::conditioner;
using testing::microphone;
using testing::otherAccelerometer;

// Writes down what it is told, with its own tag.
class RecordingListener : public DeviceMonitorListener {
public:
    // Both listeners write to one log that they hold by reference, so the log also shows the order
    // in which they were told. The log must outlive any call to them.
    RecordingListener(std::string tag, std::vector<std::string>& log) : tag(std::move(tag)), log(log) {}
    void onSensorSelected(const SensorPtr& sensor) override
    {
        log.push_back(tag + ":selected " + displayName(*sensor));
    }
    void onDevicesChanged() override { log.push_back(tag + ":devicesChanged"); }
    void onSensorConnected() override { log.push_back(tag + ":connected"); }
    void onSensorLost() override { log.push_back(tag + ":lost"); }

    std::string tag;
    std::vector<std::string>& log;
};

// Builds an input with a value of 1.0 and no transducer; the count is what tells the inputs apart
// in the tests.
InputChannel input(std::int64_t count, bool enabled = true, std::string unit = "m/s^2")
{
    InputChannel channel;
    channel.sensitivity.vudorarov = DigitalSensitivity{count, 1.0, std::move(unit), nullptr};
    channel.enabled = enabled;
    return channel;
}

class DeviceMonitorTest : public testing::DataFolderTest {
protected:
    DeviceMonitorTest()
    {
        monitor.addListener(first);
        monitor.addListener(second);
    }

    // What the monitor says about the current sensor after the plugin reports `devices` and an event.
    std::vector<std::string> eventWith(std::vector<std::string> devices, const char* method = "devicePlugin")
    {
        // The new devices are in place before the event and the log is emptied, so the result
        // holds just what this event caused. The clock then moves exactly as far as the re-scan
        // waits.
        platform->connect(std::move(devices));
        log.clear();
        // The answer 0 shows that the event found a handler.
        EXPECT_EQ(platform->callSystem(method, "usb"), ChannelValue(0));
        scheduler.advance(1000ms);
        return log;
    }

    // Lists the devices (as the header does at start) and makes the one at `index` current.
    SensorPtr selectListed(std::vector<std::string> devices, std::size_t index)
    {
        platform->connect(std::move(devices));
        const auto sensors = monitor.devicesToSensors();
        // An assertion cannot be used in a function with a result. If the index is out of range,
        // the at() below throws and ends the test.
        EXPECT_LT(index, sensors.size());
        monitor.selectDevice(sensors.at(index));
        // Drops the "selected" lines, so the tests see only what happens afterwards.
        log.clear();
        return sensors.at(index);
    }

    // Saves a sensor into sensors.json through a store object of its own.
    static void store(Sensor sensor)
    {
        SensorStore writer;
        // Ends this helper alone when it fails; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(writer.saveSensor(sensor));
    }

    // Matches the fake accelerometer in manufacture, product, serial and type. It has three inputs
    // with small counts, the second switched off, where the device has two with 10000 and 20000,
    // so a merged sensor is easy to tell from a plain one.
    static Sensor storedAccelerometer(std::string name = "Left wing")
    {
        Sensor s;
        s.manufacture = "Acme";
        s.product = "ABC";
        s.sn = "123456";
        s.deviceType = DeviceType::Sensor;
        s.name = std::move(name);
        s.inputs = {input(7), input(8, false), input(9)};
        return s;
    }

    // The order of the members matters: the scheduler and the store must exist before the monitor
    // that is given them, and the log before the listeners that refer to it.
    testing::RegisteredFakePlatform platform;
    ManualScheduler scheduler;
    SensorStore sensorStore;
    DeviceMonitor monitor{sensorStore, scheduler};
    std::vector<std::string> log;
    std::shared_ptr<RecordingListener> first = std::make_shared<RecordingListener>("1", log);
    std::shared_ptr<RecordingListener> second = std::make_shared<RecordingListener>("2", log);
};

// A monitor without a sensor counts as disconnected until one is selected.
TEST_F(DeviceMonitorTest, StartsWithoutSensorAndDisconnected)
{
    EXPECT_FALSE(monitor.current);
    EXPECT_TRUE(monitor.disconnected);
}

// Without a current sensor there is nothing to lose or connect, so the listeners are asked to look
// at the devices again, even when the list is empty.
TEST_F(DeviceMonitorTest, APlugEventAtStartTellsEveryListenerOneSecondLaterEvenWithNothingConnected)
{
    platform->connect({});
    EXPECT_TRUE(monitor.devicesToSensors().empty());
    platform->callSystem("devicePlugin", "usb");
    scheduler.advance(999ms);
    EXPECT_TRUE(log.empty());
    scheduler.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"1:devicesChanged", "2:devicesChanged"}));
    // One listing by devicesToSensors and one by the re-scan; the event itself lists nothing.
    EXPECT_EQ(platform->callCount("getQuorvixDevice"), 2u);
}

// Events at 0, 400 and 800 ms move the re-scan to 1800 ms. At 1799 ms the log is still empty,
// although more than a second has passed since the first event.
TEST_F(DeviceMonitorTest, ABurstOfPlugEventsGivesOneRescanOneSecondAfterItsLastEvent)
{
    platform->connect({});
    monitor.devicesToSensors();
    monitor.removeListener(second);
    // A card brings its control and PCMs one after another.
    platform->callSystem("devicePlugin", "a");
    scheduler.advance(400ms);
    platform->callSystem("deviceRemoved", "b");
    scheduler.advance(400ms);
    platform->callSystem("devicePlugin", "c");
    scheduler.advance(999ms);
    EXPECT_TRUE(log.empty());
    scheduler.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"1:devicesChanged"}));
    // Long enough for a timer left over from the first two events to show itself by a second line.
    scheduler.advance(5000ms);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(platform->callCount("getQuorvixDevice"), 2u);

    // Events well apart each have their own.
    platform->callSystem("devicePlugin", "d");
    scheduler.advance(1000ms);
    platform->callSystem("devicePlugin", "e");
    scheduler.advance(1000ms);
    EXPECT_EQ(log.size(), 3u);
}

// A listener that waits in an event loop of its own while it is told, during which the plugin reports more.
class NestedLoopListener : public DeviceMonitorListener {
public:
    // Depth and deepest belong to the test and are shared by reference: depth is the number of
    // calls running now, deepest the highest it ever was.
    NestedLoopListener(testing::FakeDevicePlatform& platform, ManualScheduler& scheduler, int& depth, int& deepest)
        : platform(platform), scheduler(scheduler), depth(depth), deepest(deepest)
    {
    }
    void onSensorSelected(const SensorPtr&) override {}
    void onDevicesChanged() override
    {
        ++depth;
        deepest = std::max(deepest, depth);
        // Waits once, in the outermost call. Otherwise the follow-up re-scan would report another
        // event and the chain would not end.
        if (depth == 1 && !waited) {
            waited = true;
            platform.callSystem("devicePlugin", "again");
            // The event just reported is due after 1000 ms, so its time comes while this call is
            // still running.
            scheduler.advance(1500ms);
        }
        --depth;
    }
    void onSensorConnected() override {}
    void onSensorLost() override {}

    testing::FakeDevicePlatform& platform;
    ManualScheduler& scheduler;
    int& depth;
    int& deepest;
    bool waited = false;
};

TEST_F(DeviceMonitorTest, ARescanNeverRunsInsideAnotherAndOneAskedForMeanwhileFollowsIt)
{
    int depth = 0;
    int deepest = 0;
    // The fixture's listeners are taken out, so the nested one is the only one told.
    monitor.removeListener(first);
    monitor.removeListener(second);
    monitor.addListener(std::make_shared<NestedLoopListener>(*platform, scheduler, depth, deepest));
    platform->connect({});
    monitor.devicesToSensors();
    platform->callSystem("devicePlugin", "a");
    // The first re-scan runs at 1 s. Inside it an event is reported, which would be due at 2 s,
    // and the clock goes on to 2.5 s before the listener returns.
    scheduler.advance(1000ms);
    EXPECT_EQ(deepest, 1);
    // The first re-scan and the one that followed it; the one due inside the first did not list.
    EXPECT_EQ(platform->callCount("getQuorvixDevice"), 2u);
    // The nested loop ran the clock to 2.5 s; the follow-up is due one second after the first ended.
    scheduler.advance(2500ms);
    // The third listing: devicesToSensors at the start, the first re-scan, and the follow-up at
    // 3.5 s. The event reported meanwhile was postponed, not dropped.
    EXPECT_EQ(platform->callCount("getQuorvixDevice"), 3u);
    EXPECT_EQ(deepest, 1);
}

// The id changes with the USB port, so the sensor is recognised by manufacture, product and
// serial. The object stays the same; its devId and its device link move to the new device.
TEST_F(DeviceMonitorTest, ASensorThatComesBackUnderANewIdIsLinkedToTheNewDevice)
{
    const SensorPtr current = selectListed({accelerometer("usb-1-2")}, 0);
    EXPECT_EQ(eventWith({}, "deviceRemoved"), (std::vector<std::string>{"1:lost", "2:lost"}));
    EXPECT_EQ(eventWith({accelerometer("usb-1-4")}), (std::vector<std::string>{"1:connected", "2:connected"}));
    EXPECT_EQ(monitor.current, current);
    EXPECT_EQ(current->devId, "usb-1-4");
    ASSERT_TRUE(current->device);
    EXPECT_EQ(current->device->id, "usb-1-4");
}

// Loss and return are told on the change alone: a second event with the sensor still missing, or
// still present, says nothing.
TEST_F(DeviceMonitorTest, UnpluggingTheOnlySensorLosesItOnceAndPluggingItBackConnectsItOnce)
{
    const SensorPtr current = selectListed({accelerometer(), microphone()}, 0);
    ASSERT_EQ(current->deviceType, DeviceType::Sensor);
    EXPECT_FALSE(monitor.disconnected);

    // A microphone left behind is no sensor to offer.
    EXPECT_EQ(eventWith({microphone()}, "deviceRemoved"), (std::vector<std::string>{"1:lost", "2:lost"}));
    EXPECT_TRUE(monitor.disconnected);
    EXPECT_TRUE(eventWith({microphone()}, "deviceRemoved").empty());
    EXPECT_TRUE(monitor.disconnected);

    EXPECT_EQ(eventWith({microphone(), accelerometer("acc-new")}), (std::vector<std::string>{"1:connected", "2:connected"}));
    EXPECT_FALSE(monitor.disconnected);
    EXPECT_TRUE(eventWith({microphone(), accelerometer()}).empty()); // already connected
    EXPECT_EQ(monitor.current, current);                             // a re-scan never changes it
}

// A pulled sensor is lost whatever else stays connected; what stays is offered after that.
TEST_F(DeviceMonitorTest, UnpluggingTheCurrentSensorWhileAnotherStaysLosesItThenOffersTheOthers)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"another accelerometer", {accelerometer(), otherAccelerometer()}, {otherAccelerometer()}},
        {"the conditioner", {accelerometer(), conditioner()}, {conditioner()}},
        {"the conditioner and a microphone", {accelerometer(), conditioner(), microphone()},
         {microphone(), conditioner()}},
    };
    for (const auto& c : cases) {
        // Each round selects a newly built sensor, which is another object and so sets the monitor
        // back to connected after the round before.
        selectListed(c.before, 0);
        EXPECT_EQ(eventWith(c.after, "deviceRemoved"),
                  (std::vector<std::string>{"1:lost", "2:lost", "1:devicesChanged", "2:devicesChanged"}))
            << c.what;
        EXPECT_TRUE(monitor.disconnected) << c.what;
        // Lost once; what stays is offered again at the next event.
        EXPECT_EQ(eventWith(c.after), (std::vector<std::string>{"1:devicesChanged", "2:devicesChanged"})) << c.what;
        EXPECT_TRUE(monitor.disconnected) << c.what;
        EXPECT_EQ(eventWith(c.before), (std::vector<std::string>{"1:connected", "2:connected"})) << c.what;
        EXPECT_FALSE(monitor.disconnected) << c.what;
    }
}

// When a microphone is current and a sensor turns up beside it, the listeners hear
// "devicesChanged" in place of "connected", so that the sensor can be chosen. The flag is cleared
// all the same, because the microphone is back.
TEST_F(DeviceMonitorTest, WithAMicrophoneCurrentPluggingInASensorOffersIt)
{
    selectListed({microphone()}, 0);
    EXPECT_EQ(eventWith({}, "deviceRemoved"), (std::vector<std::string>{"1:lost", "2:lost"}));
    EXPECT_EQ(eventWith({microphone(), accelerometer()}),
              (std::vector<std::string>{"1:devicesChanged", "2:devicesChanged"}));
    EXPECT_FALSE(monitor.disconnected);
    // Another microphone only: the current one is simply still there.
    EXPECT_TRUE(eventWith({microphone(), microphone("mic2")}).empty());
}

// A device that comes or goes beside the current sensor changes nothing else, but the count is told all the same.
TEST_F(DeviceMonitorTest, EveryRescanTellsHowManyDevicesAreConnectedBeforeWhatItFound)
{
    struct Counting : DeviceMonitorListener {
        // Overrides the count alone; the other calls keep their empty defaults and leave no lines.
        explicit Counting(std::vector<std::string>& log) : log(log) {}
        void onDevicesListed(std::size_t count) override { log.push_back("listed " + std::to_string(count)); }
        std::vector<std::string>& log;
    };
    monitor.addListener(std::make_shared<Counting>(log));
    selectListed({accelerometer()}, 0);
    EXPECT_EQ(eventWith({accelerometer(), microphone()}), (std::vector<std::string>{"listed 2"}));
    EXPECT_EQ(eventWith({accelerometer()}, "deviceRemoved"), (std::vector<std::string>{"listed 1"}));
    // The counting listener was added last, yet its line comes first: all listeners are told the
    // count before any of them is told of the loss.
    EXPECT_EQ(eventWith({otherAccelerometer()}, "deviceRemoved"),
              (std::vector<std::string>{"listed 1", "1:lost", "2:lost", "1:devicesChanged", "2:devicesChanged"}));
}

// For finding the current sensor again, blanks around the texts are ignored and the type is not
// compared. Merging with stored sensors, tested further down, is stricter in both.
TEST_F(DeviceMonitorTest, TheCurrentSensorIsFoundByItsTrimmedKeyWhateverItsType)
{
    selectListed({accelerometer()}, 0);
    eventWith({}, "deviceRemoved");
    ASSERT_TRUE(monitor.disconnected);
    // Same manufacture, product and serial (with blanks), but a microphone this time.
    const auto lookalike =
        deviceDescription("x", "Plain", Json{{"manu", " Acme "}, {"prod", "ABC "}, {"sn", " 123456"}});
    EXPECT_EQ(eventWith({lookalike}), (std::vector<std::string>{"1:connected", "2:connected"}));
}

// Sensors are compared as objects and not by their contents, so a second listing of the same
// device gives a sensor that can be selected anew.
TEST_F(DeviceMonitorTest, SelectingTellsEveryListenerUnlessTheSensorAlreadyIsCurrent)
{
    platform->connect({accelerometer(), microphone()});
    const auto sensors = monitor.devicesToSensors();
    monitor.selectDevice(sensors[0]);
    EXPECT_EQ(log, (std::vector<std::string>{"1:selected ABC-123456", "2:selected ABC-123456"}));
    EXPECT_EQ(monitor.current, sensors[0]);
    EXPECT_FALSE(monitor.disconnected);

    log.clear();
    // Set by hand to show that selecting the current sensor again does nothing at all: it neither
    // tells anyone nor clears this flag.
    monitor.disconnected = true;
    monitor.selectDevice(sensors[0]);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(monitor.disconnected);

    // Another object of the same device is another sensor.
    const auto again = monitor.devicesToSensors();
    monitor.selectDevice(again[0]);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(monitor.disconnected);
}

// The callback must run for a loss and nothing else: another sensor beside the current one, or the
// return of the lost one, leaves the number at 1. After its removal a second loss does not reach
// it.
TEST_F(DeviceMonitorTest, ARunningPagesListenerActsOnALostSensorOnly)
{
    int lost = 0;
    auto page = std::make_shared<DeviceListener>([&] { ++lost; });
    monitor.addListener(page);
    selectListed({accelerometer()}, 0);
    eventWith({accelerometer(), otherAccelerometer()});
    eventWith({}, "deviceRemoved");
    eventWith({accelerometer()});
    EXPECT_EQ(lost, 1);
    monitor.removeListener(page);
    eventWith({}, "deviceRemoved");
    EXPECT_EQ(lost, 1);
}

TEST_F(DeviceMonitorTest, AListenerMayLeaveWhileItIsTold)
{
    class Leaving : public DeviceMonitorListener {
    public:
        Leaving(DeviceMonitor& monitor, int& told) : monitor(monitor), told(told) {}
        void onDevicesChanged() override
        {
            ++told;
            // Leaving needs a shared pointer to the listener itself. It is kept as a weak one,
            // since a shared one would be a cycle and the listener would never be freed.
            monitor.removeListener(self.lock());
        }
        DeviceMonitor& monitor;
        int& told;
        std::weak_ptr<DeviceMonitorListener> self;
    };
    int told = 0;
    auto leaving = std::make_shared<Leaving>(monitor, told);
    leaving->self = leaving;
    // Put in front of the others on purpose: when it leaves during its own call, the rest move up
    // one place. A loop over the live list would then skip a listener or use an invalid iterator.
    monitor.listeners.insert(monitor.listeners.begin(), leaving);
    platform->connect({});
    monitor.devicesToSensors();
    // Both of the others still hear of the change in the very round in which the first one leaves.
    EXPECT_EQ(eventWith({}), (std::vector<std::string>{"1:devicesChanged", "2:devicesChanged"}));
    EXPECT_EQ(eventWith({}), (std::vector<std::string>{"1:devicesChanged", "2:devicesChanged"}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(monitor.listeners.size(), 2u);
}

// The monitor goes away with a re-scan still waiting in the scheduler, which outlives it. The
// waiting task has to notice this, or it would use a destroyed monitor.
TEST_F(DeviceMonitorTest, RescansOfAMonitorThatIsGoneDoNothing)
{
    platform->connect({});
    {
        DeviceMonitor shortLived(sensorStore, scheduler);
        shortLived.addListener(first);
        shortLived.devicesToSensors();
        platform->callSystem("devicePlugin", "usb");
        EXPECT_EQ(scheduler.pendingCount(), 1u);
    }
    scheduler.advance(1000ms);
    EXPECT_TRUE(log.empty());
    // Its callback is still the plugin's: an event finds nobody to re-scan for.
    platform->callSystem("devicePlugin", "usb");
    // Nothing is even scheduled, so the late event leaves no work behind.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(DeviceMonitorTest, ASensorIsBuiltFromEachKindOfDevice)
{
    platform->connect({microphone(), accelerometer(), conditioner()});
    const auto sensors = monitor.devicesToSensors();
    ASSERT_EQ(sensors.size(), 3u);

    const Sensor& mic = *sensors[0];
    EXPECT_EQ(mic.devId, "mic");
    EXPECT_EQ(mic.name, "Desk Mic");
    EXPECT_EQ(mic.manufacture, "Host");
    EXPECT_EQ(mic.product, "Audio");
    EXPECT_EQ(mic.sn, "0");
    EXPECT_EQ(mic.deviceType, DeviceType::Mic);
    // An id of 0 means that the sensor is not stored.
    EXPECT_EQ(mic.databaseId, 0);
    EXPECT_EQ(mic.freqs, (std::vector<int>{48000, 44100}));
    ASSERT_EQ(mic.inputs.size(), 1u);
    EXPECT_EQ(mic.inputs[0].sensitivity.vudorarov.count, 8388607); // 2^23 - 1: full scale is 1.0
    EXPECT_EQ(mic.inputs[0].sensitivity.vudorarov.value, 1.0);
    EXPECT_EQ(mic.inputs[0].sensitivity.vudorarov.unit, "");
    EXPECT_FALSE(mic.inputs[0].sensitivity.transducer);
    EXPECT_TRUE(mic.inputs[0].enabled);
    ASSERT_TRUE(mic.device);
    EXPECT_EQ(mic.device->id, "mic");

    const Sensor& acc = *sensors[1];
    EXPECT_EQ(acc.deviceType, DeviceType::Sensor);
    EXPECT_EQ(acc.name, "ABC-123456");
    EXPECT_EQ(acc.product, "ABC");
    EXPECT_EQ(acc.sn, "123456");
    ASSERT_EQ(acc.inputs.size(), 2u);
    // The two counts come from the identity text, one for each input; the number of inputs comes
    // from there as well.
    EXPECT_EQ(acc.inputs[0].sensitivity.vudorarov.count, 10000);
    EXPECT_EQ(acc.inputs[1].sensitivity.vudorarov.count, 20000);
    EXPECT_EQ(acc.inputs[1].sensitivity.vudorarov.unit, "m/s^2");
    EXPECT_FALSE(acc.inputs[0].sensitivity.transducer);

    const Sensor& cond = *sensors[2];
    EXPECT_EQ(cond.deviceType, DeviceType::Conditioner);
    ASSERT_EQ(cond.inputs.size(), 2u);
    for (const auto& in : cond.inputs) {
        EXPECT_EQ(in.sensitivity.vudorarov.value, 50.0);
        EXPECT_EQ(in.sensitivity.vudorarov.unit, "mV");
        // Conditioner inputs start with a link of 1.0 V per V that names no transducer, while the
        // inputs of the microphone and the accelerometer start without a link.
        ASSERT_TRUE(in.sensitivity.transducer);
        EXPECT_EQ(in.sensitivity.transducer->sens, 1.0);
        EXPECT_EQ(in.sensitivity.transducer->left, "V");
        EXPECT_EQ(in.sensitivity.transducer->right, "V");
        EXPECT_FALSE(in.sensitivity.transducer->transducer);
    }
    EXPECT_EQ(cond.inputs[0].sensitivity.vudorarov.count, 100);
    EXPECT_EQ(cond.inputs[1].sensitivity.vudorarov.count, 200);
}

// The stored sensor wins for name, id and the whole list of inputs, even where the device has
// fewer. What depends on the connection, the device id and the rates, still comes from the device.
TEST_F(DeviceMonitorTest, AStoredSensorOfTheSameDeviceGivesItsNameIdAndEveryInput)
{
    store(storedAccelerometer());
    platform->connect({accelerometer()});
    const auto sensors = monitor.devicesToSensors();
    ASSERT_EQ(sensors.size(), 1u);
    const Sensor& s = *sensors[0];
    EXPECT_EQ(s.name, "Left wing");
    EXPECT_EQ(s.databaseId, 1);
    // Three stored inputs over a device of two.
    ASSERT_EQ(s.inputs.size(), 3u);
    EXPECT_EQ(s.inputs[0].sensitivity.vudorarov.count, 7);
    EXPECT_EQ(s.inputs[1].sensitivity.vudorarov.count, 8);
    EXPECT_FALSE(s.inputs[1].enabled);
    EXPECT_EQ(s.inputs[2].sensitivity.vudorarov.count, 9);
    EXPECT_EQ(s.devId, "acc");
    EXPECT_EQ(s.freqs, (std::vector<int>{48000, 44100}));
    EXPECT_EQ(s.deviceType, DeviceType::Sensor);
}

// Unlike the search for the current sensor, this comparison is exact: "Acme " with a trailing
// blank is another manufacturer, and another type is another sensor.
TEST_F(DeviceMonitorTest, OnlyAnExactMatchOfTextsAndTypeIsMerged)
{
    struct Case {
        const char* what;
        Sensor stored;
        bool merged;
        std::string name;
    };
    Sensor otherType = storedAccelerometer();
    otherType.deviceType = DeviceType::Conditioner;
    Sensor blankManufacture = storedAccelerometer();
    blankManufacture.manufacture = "Acme ";
    Sensor otherSerial = storedAccelerometer();
    otherSerial.sn = "123457";
    const std::vector<Case> cases = {
        {"another device type", otherType, false, "ABC-123456"},
        {"a manufacture with a blank", blankManufacture, false, "ABC-123456"},
        {"another serial", otherSerial, false, "ABC-123456"},
        {"the default name is kept as empty", storedAccelerometer("ABC-123456"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, so one stored sensor is the only candidate. A new store
        // is then made for reading, because a store keeps what it has read.
        std::filesystem::remove(folder.file("sensors.json"));
        store(c.stored);
        SensorStore fresh;
        platform->connect({accelerometer()});
        const auto devices = DevicePlugin::listDevices({});
        Sensor sensor;
        TransducerStore transducers;
        EXPECT_TRUE(sensorFromDevice(sensor, devices.at(0), fresh, transducers));
        // The id tells whether the merge happened, and the inputs confirm it: three are stored,
        // two come from the device.
        EXPECT_EQ(sensor.databaseId != 0, c.merged);
        EXPECT_EQ(sensor.inputs.size(), c.merged ? 3u : 2u);
        // A stored name that equals the default of product and serial comes back empty, although
        // the sensor was merged.
        EXPECT_EQ(sensor.name, c.name);
    }
}

// The link is followed to the saved transducers, so the sensor gets the object that the scan read
// and not the one the test put in.
TEST_F(DeviceMonitorTest, StoredTransducerLinksAreRelinkedToTheScansTransducers)
{
    auto transducer = std::make_shared<Transducer>();
    transducer->name = "Probe";
    TransducerStore catalogue;
    ASSERT_TRUE(catalogue.addTransducer(transducer));
    Sensor stored;
    stored.manufacture = "Acme";
    stored.product = "CND";
    stored.sn = "222222";
    stored.deviceType = DeviceType::Conditioner;
    // The type and the three texts must match the fake conditioner exactly, or the link would not
    // be merged at all.
    stored.inputs = {input(5, true, "mV"), input(6, true, "mV")};
    stored.inputs[0].sensitivity.transducer = TransducerLink{1.0, "V", "V", transducer};
    store(stored);

    platform->connect({conditioner()});
    const auto sensors = monitor.devicesToSensors();
    ASSERT_EQ(sensors.size(), 1u);
    const auto& link = sensors[0]->inputs[0].sensitivity.transducer;
    ASSERT_TRUE(link && link->transducer);
    EXPECT_EQ(link->transducer->name, "Probe");
    EXPECT_NE(link->transducer, transducer); // read from the file, not this object
}

TEST_F(DeviceMonitorTest, ApplyingTheStoredConfigMergesAndRelinksTheCurrentSensorAgain)
{
    monitor.applyStoredSensorConfig();
    EXPECT_TRUE(log.empty()); // no current sensor

    auto transducer = std::make_shared<Transducer>();
    transducer->name = "Probe";
    // The catalogue the monitor's store links to, held by reference, so a change made through it
    // is seen without reading the sensors again.
    TransducerStore& catalogue = *sensorStore.linkedTransducers();
    ASSERT_TRUE(catalogue.addTransducer(transducer));
    const SensorPtr current = selectListed({accelerometer()}, 0);
    EXPECT_EQ(current->databaseId, 0);

    // The sensor editor saves the current sensor, renamed and with a transducer on input 1.
    current->name = "Renamed";
    current->inputs[1].sensitivity.transducer = TransducerLink{1.0, "V", "V", transducer};
    SensorStore editorStore;
    ASSERT_TRUE(editorStore.saveSensor(*current));
    // Name and id are spoiled after saving, so the right values at the end can only come from the
    // stored sensor.
    current->name = "stale";
    current->databaseId = 0;
    // The edit was saved through another store, so the monitor's store has to read the file again
    // before it can know of it.
    monitor.sensorStore.reloadSensors();
    // The transducer changes after the reload, through the store the monitor links to.
    Transducer renamed = *transducer;
    renamed.name = "Probe 2";
    ASSERT_TRUE(catalogue.saveTransducer(renamed));
    // The link now holds an object that the catalogue does not own. A name of "Probe 2" at the end
    // shows that the transducer was looked up again.
    current->inputs[1].sensitivity.transducer->transducer = std::make_shared<Transducer>(*transducer);

    monitor.applyStoredSensorConfig();
    EXPECT_EQ(log, (std::vector<std::string>{"1:selected Renamed", "2:selected Renamed"}));
    // The values are written into the current sensor; it is not replaced, so pointers held
    // elsewhere stay valid.
    EXPECT_EQ(monitor.current, current);
    EXPECT_EQ(current->name, "Renamed");
    EXPECT_EQ(current->databaseId, 1);
    const auto& link = current->inputs[1].sensitivity.transducer;
    ASSERT_TRUE(link && link->transducer);
    EXPECT_EQ(link->transducer->name, "Probe 2");
}

TEST_F(DeviceMonitorTest, ReloadingTheStoredSensorsAppliesAnEditOnDiskToTheCurrentSensor)
{
    store(storedAccelerometer("Left wing"));
    const SensorPtr current = selectListed({accelerometer()}, 0);
    ASSERT_EQ(current->name, "Left wing");

    // Plays an edit made by another store object. Saving it changes the file but not what the
    // monitor's store has in memory.
    SensorStore editor;
    const SensorPtr edited = editor.findSensor(current->databaseId);
    ASSERT_TRUE(edited);
    edited->name = "Right wing";
    edited->inputs[0].sensitivity.vudorarov.count = 70;
    ASSERT_TRUE(editor.saveSensor(*edited));
    monitor.applyStoredSensorConfig();
    EXPECT_EQ(current->name, "Left wing") << "the monitor's store still holds what it read before";

    // Applying the old contents has already told the listeners once, so those lines are dropped
    // first.
    log.clear();
    // Reads the file and then applies it, which the call above did not do. The name, the count and
    // the message to the listeners all follow from this one call.
    monitor.reloadStoredSensors();
    EXPECT_EQ(monitor.current, current);
    EXPECT_EQ(current->name, "Right wing");
    EXPECT_EQ(current->inputs[0].sensitivity.vudorarov.count, 70);
    EXPECT_EQ(log, (std::vector<std::string>{"1:selected Right wing", "2:selected Right wing"}));
}

// An explicit reload passes the failure on to the caller, and no listener is told of a change that
// did not happen. Listing devices and applying the stored settings do not raise it, as the next
// test shows.
TEST_F(DeviceMonitorTest, ReloadingTheStoredSensorsRaisesAnUnreachableDataFolder)
{
    selectListed({accelerometer()}, 0);
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    EXPECT_THROW(monitor.reloadStoredSensors(), DataFolderError);
    EXPECT_TRUE(log.empty());
}

// The stored sensor exists and would match, but it cannot be reached. The device is still usable
// with its own two inputs and an id of 0.
TEST_F(DeviceMonitorTest, AnUnreachableDataFolderLeavesSensorsUnmerged)
{
    store(storedAccelerometer());
    setDocumentsLookup([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
    platform->connect({accelerometer()});
    std::vector<SensorPtr> sensors;
    EXPECT_NO_THROW(sensors = monitor.devicesToSensors());
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0]->databaseId, 0);
    EXPECT_EQ(sensors[0]->inputs.size(), 2u);
    monitor.selectDevice(sensors[0]);
    EXPECT_NO_THROW(monitor.applyStoredSensorConfig());
}

// The accelerometer is still plugged in; it is the listing that fails. The result is the same as
// for an empty list: the sensor is lost, no other device is offered, and the error does not escape
// from the scheduler.
TEST_F(DeviceMonitorTest, AFailedListingReportsTheCurrentSensorLost)
{
    selectListed({accelerometer()}, 0);
    platform->fail("getQuorvixDevice", "gone");
    platform->callSystem("deviceRemoved", "usb");
    scheduler.advance(1000ms);
    EXPECT_EQ(log, (std::vector<std::string>{"1:lost", "2:lost"}));
}

// Every device of a scan asks for its stored sensor: a data folder that cannot be made is said once.
TEST_F(DeviceMonitorTest, ADataFolderThatCannotBeMadeIsSaidOnceForAllDevices)
{
    std::filesystem::create_directories(folder.documents());
    // The unnamed stream is closed at the end of this statement, so the file is there before the
    // lookup points to it. No folder can be made below a plain file.
    std::ofstream(folder.documents() / "blocker") << "a file where a folder should be";
    const std::filesystem::path blocked = folder.documents() / "blocker";
    setDocumentsLookup([blocked]() -> std::optional<std::filesystem::path> { return blocked; });
    platform->connect({accelerometer("usb-1-1"), accelerometer("usb-1-2"), accelerometer("usb-1-3")});
    sonvarex::testing::ConsoleCapture console;
    // The failure costs the stored settings but no device: all three are still listed.
    EXPECT_EQ(monitor.devicesToSensors().size(), 3u);
    const std::string text = console.text();
    const std::size_t first = text.find("Stored sensors not read");
    EXPECT_NE(first, std::string::npos) << text;
    // Searching on from just behind the first hit finds a repeated message, which three devices
    // asking one after another could cause.
    EXPECT_EQ(text.find("Stored sensors not read", first + 1), std::string::npos) << text;
}

} // namespace
} // namespace sonvarex
