// udev's sound events as the plugin's handler receives them, up to the device monitor's re-scan.
#include <gtest/gtest.h>

#include "alsa/AlsaDevicePlugin.h"
#include "engine/ManualScheduler.h"
#include "engine/device/DeviceMonitor.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "platform/alsa/AlsaTestSupport.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

using namespace std::chrono_literals;
using testing::FakeSysfs;
using testing::UsbCardFiles;

// Feeds hand-written udev events to the ALSA plugin over a fake sysfs tree and checks both ends of
// the path: the method calls the plugin sends to its handler, and the callbacks the device monitor
// makes after its delayed re-scan. The listener turns each callback into a word, so one comparison
// covers both order and count. A step changes the tree first, then sends the events, then advances
// the manual scheduler, because the re-scan has to find the tree in its new state.
class CountingListener : public DeviceMonitorListener {
public:
    void onSensorSelected(const SensorPtr&) override { log.push_back("selected"); }
    void onDevicesChanged() override { log.push_back("devicesChanged"); }
    void onSensorConnected() override { log.push_back("connected"); }
    void onSensorLost() override { log.push_back("lost"); }
    std::vector<std::string> log;
};

class PlugEventsTest : public testing::DataFolderTest {
protected:
    PlugEventsTest()
    {
        AlsaPluginOptions options;
        options.sysfsRoot = sysfs.root();
        options.deviceFolder = sysfs.root() / "dev-snd";
        testing::writeFile(options.deviceFolder / "controlC0", "");
        // Any number gets a name, even a card that was never added, so the bare "card5" expected
        // below cannot come from here.
        options.cardName = [](int card) { return std::optional<std::string>("Card " + std::to_string(card)); };
        // The probe answers without hardware and counts its calls; a card here has one capture
        // PCM, so one more probe means one more scan.
        options.probe = [this](const std::string&) {
            ++probes;
            return PcmProbe{PcmCapabilities{{48000}, {1}, 2}, "", false};
        };
        // With no real udev watch, events come from the tests' handleSoundEvent calls alone.
        options.watchUdev = false;
        plugin = std::make_shared<AlsaDevicePlugin>(std::move(options));
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        monitor.addListener(listener);
    }
    ~PlugEventsTest() override
    {
        resetDevicePlugin();
        clearPlatformChannels();
    }

    // There is no serial file, so the id is built from the port and changes when the device is
    // plugged in elsewhere.
    static UsbCardFiles accelerometer()
    {
        UsbCardFiles files;
        files.device["manufacturer"] = "Vudorarov Ltd";
        files.interfaces = {"ABC    1123456"
                            "12345"
                            "23456"
                            "230405"};
        return files;
    }
    // What a card's arrival looks like from udev: the card, its control, its PCMs.
    void cardEvents(const std::string& action, int card)
    {
        const std::string n = std::to_string(card);
        for (const std::string& sysname : {"card" + n, "controlC" + n, "pcmC" + n + "D0c", "pcmC" + n + "D0p"})
            plugin->handleSoundEvent({action, sysname});
    }

    FakeSysfs sysfs;
    int probes = 0;
    std::shared_ptr<AlsaDevicePlugin> plugin;
    ManualScheduler scheduler;
    SensorStore sensorStore;
    DeviceMonitor monitor{sensorStore, scheduler};
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
};

TEST_F(PlugEventsTest, ACardsEventsBecomeOnePlugMessageEachWayWithItsName)
{
    std::vector<std::pair<std::string, std::string>> calls;
    plugin->setMethodCallHandler([&](const std::string& method, const ChannelValue& arguments) {
        calls.emplace_back(method, arguments.asText());
        return ChannelValue(0);
    });
    sysfs.addUsbCard(2, accelerometer());
    cardEvents("add", 2);
    // A change to a known card, a name that is no card and a card without a number must add no
    // call.
    plugin->handleSoundEvent({"change", "card2"});
    plugin->handleSoundEvent({"add", "timer"});
    plugin->handleSoundEvent({"add", "cardX"});
    sysfs.removeCard(2);
    cardEvents("remove", 2);
    // Gone before it was ever named: its sysfs name.
    plugin->handleSoundEvent({"remove", "card5"});
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{
                         {"devicePlugin", "Card 2"}, {"deviceRemoved", "Card 2"}, {"deviceRemoved", "card5"}}));
}

TEST_F(PlugEventsTest, ACardThatComesAndGoesIsReScannedOnceAfterEachBurst)
{
    const auto sensors = monitor.devicesToSensors();
    EXPECT_TRUE(sensors.empty());
    sysfs.addUsbCard(1, accelerometer());
    cardEvents("add", 1);
    scheduler.advance(300ms);
    cardEvents("add", 1); // udev may repeat itself
    // Counted after the repeated burst: exactly one more probe must follow, and the single log
    // entry covers both bursts.
    const int before = probes;
    scheduler.advance(1000ms);
    EXPECT_EQ(probes, before + 1);
    EXPECT_EQ(listener->log, (std::vector<std::string>{"devicesChanged"}));

    // The listed accelerometer becomes current; pulled out, it is lost once.
    const auto listed = monitor.devicesToSensors();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->deviceType, DeviceType::Sensor);
    EXPECT_EQ(listed[0]->devId, "usb-1d6b:0a01@1-2-0");
    monitor.selectDevice(listed[0]);
    // Drops whatever the selection logged. The log is not cleared again after this, so the last
    // comparison sees "lost" and "connected" together.
    listener->log.clear();
    sysfs.removeCard(1);
    cardEvents("remove", 1);
    scheduler.advance(1000ms);
    EXPECT_EQ(listener->log, (std::vector<std::string>{"lost"}));

    // Back in on another port, as card 3: found again and linked to the device as it is now.
    UsbCardFiles files = accelerometer();
    // Port and card number both differ from before, so neither can be what links the sensor to its
    // device again.
    files.port = "1-4";
    sysfs.addUsbCard(3, files);
    cardEvents("add", 3);
    scheduler.advance(1000ms);
    EXPECT_EQ(listener->log, (std::vector<std::string>{"lost", "connected"}));
    ASSERT_TRUE(listed[0]->device);
    // No USB serial: its id follows the port.
    EXPECT_EQ(listed[0]->device->id, "usb-1d6b:0a01@1-4-0");
    EXPECT_EQ(listed[0]->devId, listed[0]->device->id);
}

} // namespace
} // namespace sonvarex
