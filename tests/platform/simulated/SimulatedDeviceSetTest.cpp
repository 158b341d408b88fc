#include "simulated/SimulatedDeviceSet.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "engine/device/DeviceInfo.h"

namespace sonvarex {
namespace {

std::string trimmedText(const std::string& text)
{
    const auto from = text.find_first_not_of(' ');
    const auto to = text.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

TEST(SimulatedDeviceSetDefault, HoldsAnAccelerometerAConditionerAndAMicrophone)
{
    const auto devices = readDeviceSet(defaultDeviceSetText());
    ASSERT_EQ(devices.size(), 3u);
    const auto& accelerometer = devices[0];
    const auto& conditioner = devices[1];
    const auto& microphone = devices[2];

    ASSERT_EQ(accelerometer.descriptors.size(), 1u);
    const auto a = trimmedText(accelerometer.descriptors[0]);
    ASSERT_EQ(a.size(), 30u);
    EXPECT_EQ(a[7], '1');
    ASSERT_EQ(accelerometer.inputs.size(), 2u);
    EXPECT_EQ(accelerometer.inputs[0].count, std::stoll(a.substr(14, 5)));
    EXPECT_EQ(accelerometer.inputs[1].count, std::stoll(a.substr(19, 5)));
    EXPECT_EQ(accelerometer.inputs[0].unit, "m/s^2");
    EXPECT_TRUE(accelerometer.gainCorrected);

    ASSERT_EQ(conditioner.descriptors.size(), 1u);
    const auto c = trimmedText(conditioner.descriptors[0]);
    ASSERT_EQ(c.size(), 34u);
    EXPECT_EQ(c[7], '3');
    ASSERT_EQ(conditioner.inputs.size(), 2u);
    EXPECT_EQ(conditioner.inputs[0].count, std::stoll(c.substr(14, 7)));
    EXPECT_EQ(conditioner.inputs[1].count, std::stoll(c.substr(21, 7)));
    EXPECT_EQ(conditioner.inputs[0].value, 50.0);
    EXPECT_EQ(conditioner.inputs[0].unit, "mV");

    EXPECT_FALSE(microphone.gainCorrected);
    ASSERT_EQ(microphone.inputs.size(), 1u);
    EXPECT_EQ(microphone.inputs[0].count, 8388607);

    for (const auto& device : devices) {
        EXPECT_TRUE(device.offersRate(48000)) << device.id;
        EXPECT_TRUE(device.offersRate(44100)) << device.id;
        EXPECT_EQ(device.formats, (std::vector<int>{1, 2})) << device.id;
        DeviceInfo info;
        EXPECT_TRUE(parseDeviceJson(info, deviceDescriptionText(device))) << device.id;
    }
}

TEST(SimulatedDeviceSetDefault, ShipsNextToTheExecutablesAsCompiledIn)
{
    const auto shipped = shippedDeviceFile();
    ASSERT_TRUE(shipped.has_value());
    std::ifstream in(*shipped, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), defaultDeviceSetText());
}

TEST(SimulatedDeviceSet, FilesThatCannotBeUsedAreRefusedWithTheReason)
{
    const std::string mic = R"({"id": "m", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000]})";
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"{\"devices\": [", "not JSON"},
        {"[]", "top level"},
        {R"({"description": "x"})", "top level"},
        {R"({"devices": [], "extra": 1})", "unknown key \"extra\""},
        {R"({"devices": [)" + mic + "," + mic + "]}", "\"m\": the id is used twice"},
        {R"({"devices": [{"id": "bad", "type": 0}]})", "device \"bad\": \"name\" is missing"},
    };
    for (const auto& c : cases) {
        try {
            readDeviceSet(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DeviceFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(readDeviceSet(R"({"description": "none", "devices": []})").empty());
}

TEST(SimulatedDeviceSet, AFileThatDoesNotOpenNamesItsPath)
{
    try {
        readDeviceFile("/nonexistent/devices.json");
        ADD_FAILURE();
    } catch (const DeviceFileError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/devices.json"), std::string::npos);
    }
}

} // namespace
} // namespace sonvarex
