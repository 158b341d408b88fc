/*
 * Writes device descriptions as text and reads them back with the parser of the device layer, so
 * that writer and reader cannot drift apart unnoticed. Beyond the round trip, the tests fix the
 * order of the keys, the form of empty lists and the handling of bytes that are not UTF-8.
 */
#include "engine/device/DeviceDescription.h"

#include <gtest/gtest.h>

#include "engine/device/DeviceInfo.h"
#include "model/JsonText.h"

namespace sonvarex {
namespace {

// Fills the remaining text fields with fixed values, so that a row spells out just what matters to
// it.
DeviceDescription facts(std::string id, std::string name, int type = 0)
{
    DeviceDescription device;
    device.id = std::move(id);
    device.name = std::move(name);
    device.manu = "M";
    device.prod = "P";
    device.sn = "S";
    device.type = type;
    return device;
}

// The device layer reads back every key the plugins describe a device with.
TEST(DeviceDescription, ReadsBackAsTheDeviceItDescribes)
{
    struct Case {
        const char* what;
        DeviceDescription device;
        std::vector<int> freqs;
        std::vector<int> formats;
        int chs;
    };
    const Case cases[] = {
        {"a USB device with every fact",
         {"usb-1234:5678-A1-0", "USB Accel", "Vudorarov Ltd", "USB Accel", "A1", 2, {"first", "second"}, "1-2",
          "1234:5678"},
         {48000, 44100},
         {1, 2},
         2},
        {"a built-in microphone without USB facts", {"card-0000:00:1f.3-0", "HDA", "", "HDA", "", 0, {}, "", ""},
         {8000},
         {0, 1, 2, 3},
         1},
        // Host device paths carry single backslashes that are no JSON escapes.
        {"single backslashes", {"USB\\VID_1\\2", "Mic\\1", "M", "P", "S", 1, {"a\\b"}, "bus\\3", ""}, {48000}, {1}, 4},
        {"no inputs", facts("none", "Nothing"), {48000}, {1}, 0},
        {"the most inputs a description may give", facts("many", "Many"), {48000}, {1}, maxDescribedInputs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceInfo read;
        // An assertion stops the test here, since comparing the fields of a device that failed to
        // parse would only add noise.
        ASSERT_TRUE(parseDeviceJson(read, deviceDescriptionText(c.device, c.freqs, c.formats, c.chs)));
        EXPECT_EQ(read.id, c.device.id);
        EXPECT_EQ(read.name, c.device.name);
        EXPECT_EQ(read.manu, c.device.manu);
        EXPECT_EQ(read.prod, c.device.prod);
        EXPECT_EQ(read.sn, c.device.sn);
        EXPECT_EQ(enumIndex(read.inputType), c.device.type);
        EXPECT_EQ(read.descriptors, c.device.descriptors);
        EXPECT_EQ(read.addr, c.device.addr);
        EXPECT_EQ(read.usbId, c.device.usbId);
        EXPECT_EQ(read.freqs, c.freqs);
        EXPECT_EQ(read.formats, c.formats);
        // The text carries just the number of inputs, and the reader builds one entry for each: 4
        // gives four, 0 gives an empty list.
        EXPECT_EQ(read.inputs.size(), static_cast<std::size_t>(c.chs));
    }
}

TEST(DeviceDescription, NamesEveryKeyInTheProtocolsOrderAlsoWhenEmpty)
{
    const Json object = decodeJson(deviceDescriptionText(DeviceDescription{}, {}, {}, 0));
    std::vector<std::string> keys;
    // Iteration must follow the order of writing for this check to work; an object that sorted its
    // keys would give addr first.
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "manu", "prod", "sn", "type", "descriptors", "addr",
                                              "usbId", "freqs", "formats", "chs"}));
    EXPECT_EQ(object["descriptors"], Json::array());
    EXPECT_EQ(object["formats"], Json::array()) << "an empty list stays a list, not the reader's default";
}

TEST(DeviceDescription, ATextThatIsNoUtf8IsReplacedAndStillReads)
{
    // The explicit length covers the four characters of "Mic " and two bytes, 0xff and 0xfe, that
    // never occur in valid UTF-8.
    const DeviceDescription device = facts("dev", std::string("Mic \xff\xfe", 6));
    DeviceInfo read;
    ASSERT_TRUE(parseDeviceJson(read, deviceDescriptionText(device, {48000}, {1}, 1)));
    EXPECT_EQ(read.id, "dev");
    EXPECT_EQ(read.name.substr(0, 4), "Mic ");
    // The name must differ from the input, but what stands in for the bad bytes is left open.
    EXPECT_NE(read.name, device.name);
}

} // namespace
} // namespace sonvarex
