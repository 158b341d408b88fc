#pragma once
// Tests that measure the shipped simulated devices through the real chains and the real numerics library: the
// shipped set on the device channels, a hand-driven scheduler, a temporary data folder.

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/ManualScheduler.h"
#include "engine/device/DevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "model/Sensor.h"
#include "simulated/SimulatedDevicePlugin.h"
#include "simulated/SimulatedDeviceSet.h"
#include "support/TestSupport.h"

namespace sonvarex::testing {

class ShippedDevicesTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, plugin);
        registerMessageChannel(sampleMessageChannelName, plugin);
        ASSERT_TRUE(plugin->loadDeviceText(defaultDeviceSetText(), "shipped set"));
    }
    void TearDown() override
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, nullptr);
        registerMessageChannel(sampleMessageChannelName, nullptr);
    }

    // A shipped device as a sensor with the device's own sensitivities, of the type given (else the sensor's
    // default); none when the set lacks it.
    static SensorPtr shippedSensor(std::string_view id, std::optional<DeviceType> type = std::nullopt)
    {
        auto sensor = std::make_shared<Sensor>();
        for (const DeviceInfo& d : DevicePlugin::listDevices({}))
            if (d.id == id)
                sensor->device = std::make_shared<DeviceInfo>(d);
        if (!sensor->device)
            return nullptr;
        if (type)
            sensor->deviceType = *type;
        for (const DeviceInput& in : sensor->device->inputs) {
            InputChannel channel;
            channel.sensitivity.vudorarov = {in.count, in.value, in.unit, nullptr};
            sensor->inputs.push_back(channel);
        }
        return sensor;
    }
    static SensorPtr shippedAccelerometer() { return shippedSensor("sim-accelerometer-240517", DeviceType::Sensor); }

    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDevicePlugin> plugin = std::make_shared<SimulatedDevicePlugin>(scheduler);
};

} // namespace sonvarex::testing
