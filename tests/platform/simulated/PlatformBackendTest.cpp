/*
 * Checks which devices makeSimulatedDevices offers when the variable named by deviceFileVariable
 * points to a readable file, is unset or empty, or names a file that does not exist. Each test
 * sets the environment first, then builds the plugin and reads the ids back through
 * getQuorvixDevice. The environment and the channel registry belong to the whole process, so the
 * fixture resets both after each test.
 */
#include "simulated/PlatformBackend.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "engine/ManualScheduler.h"
#include "engine/device/DeviceInfo.h"
#include "simulated/SimulatedDeviceSet.h"
#include "support/ConsoleCapture.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

std::vector<std::string> listedIds(MethodChannel& channel)
{
    std::vector<std::string> ids;
    const auto listed = channel.invokeMethod("getQuorvixDevice");
    for (const auto& text : listed.asList()) {
        DeviceInfo device;
        EXPECT_TRUE(parseDeviceJson(device, text.asText()));
        ids.push_back(device.id);
    }
    return ids;
}

class PlatformBackendTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        clearPlatformChannels();
        unsetenv(deviceFileVariable);
    }

    std::vector<std::string> defaultIds() const
    {
        std::vector<std::string> ids;
        // Read from the built-in text at run time, so the expectation follows when the default set
        // changes.
        for (const auto& d : readDeviceSet(defaultDeviceSetText()))
            ids.push_back(d.id);
        return ids;
    }

    ManualScheduler scheduler;
    testing::TempDataFolder folder;
};

TEST_F(PlatformBackendTest, TheNamedDeviceFileIsListedAndNoChannelIsTaken)
{
    const auto file = folder.documents() / "mine.json";
    std::ofstream(file) << R"({"devices": [{"id": "only", "name": "N", "manu": "M", "prod": "P", "sn": "S",
        "type": 0, "freqs": [48000]}]})";
    setenv(deviceFileVariable, file.c_str(), 1);
    const auto plugin = makeSimulatedDevices(scheduler);
    EXPECT_EQ(listedIds(*plugin), (std::vector<std::string>{"only"}));
    // The channels are served by whoever puts the plugin behind them.
    EXPECT_EQ(methodChannel("quorvix"), nullptr);
    EXPECT_EQ(messageChannel("digital_data"), nullptr);
}

TEST_F(PlatformBackendTest, WithoutTheVariableTheDefaultSetIsUsed)
{
    // getenv tells the two apart, null for unset and an empty string for empty, so each needs its
    // own pass.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value)
            setenv(deviceFileVariable, value, 1);
        else
            unsetenv(deviceFileVariable);
        const auto plugin = makeSimulatedDevices(scheduler);
        EXPECT_EQ(listedIds(*plugin), defaultIds()) << (value ? "empty" : "unset");
    }
}

TEST_F(PlatformBackendTest, ADeviceFileThatDoesNotReadGivesNoDevicesAndAClearText)
{
    const auto file = folder.documents() / "missing.json";
    setenv(deviceFileVariable, file.c_str(), 1);
    // Starts before the plugin is built, so that text written while it reads the file is caught
    // too.
    sonvarex::testing::ConsoleCapture console;
    const auto plugin = makeSimulatedDevices(scheduler);
    EXPECT_TRUE(listedIds(*plugin).empty());
    EXPECT_NE(console.text().find(file.string()), std::string::npos) << console.text();
}

} // namespace
} // namespace sonvarex
