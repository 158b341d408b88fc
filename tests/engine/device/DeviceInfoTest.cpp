/*
 * Checks how a device description in JSON becomes a DeviceInfo and how one is written back. Most
 * tests start from one valid description, change a few keys, encode it and parse it, so a failure
 * points at the changed key. An identity found in the single descriptor or in the name overrides
 * what the other keys said. Bad input ends in one of two ways: false for text that cannot be read
 * as JSON, and JsonReadError for JSON of the wrong shape; in the cases checked here the device
 * then keeps its id.
 */
#include "engine/device/DeviceInfo.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "engine/device/DeviceIdentity.h"
#include "model/JsonText.h"
#include "model/SampleRates.h"
#include "support/ConsoleCapture.h"

namespace sonvarex {
namespace {

// 8 + 6 + 5 + 5 + 6 = 30 characters: model ABC, kind 1, serial 123456, counts 12345 and 23456,
// date 23, 4, 5.
const std::string identity30 = "ABC    1123456" "12345" "23456" "230405";

// Holds the seven keys a description cannot do without and none of the optional ones, so tests can
// add or spoil single keys. The type is the input type here; 2 is Usb.
Json description()
{
    return Json{{"id", "dev-1"}, {"name", "USB Audio"}, {"manu", "Host"}, {"prod", "Audio"},
                {"sn", "77"},    {"type", 2},           {"freqs", {48000, 44100}}};
}

// Texts passed through here must hold no quotes or backslashes: encodeJson has to escape them, and
// parseDeviceJson doubles every backslash before it parses, so they would not come back the same.
DeviceInfo parsed(const Json& object)
{
    DeviceInfo device;
    // An expectation because the ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(parseDeviceJson(device, encodeJson(object)));
    return device;
}

TEST(DeviceInfoJson, ReadsEveryKeyOfADescription)
{
    Json object = description();
    object["descriptors"] = {"a", "b"};
    object["addr"] = "bus 3";
    object["usbId"] = "1234:5678";
    object["formats"] = {1, 2};
    object["chs"] = 2;
    const DeviceInfo device = parsed(object);
    EXPECT_EQ(device.id, "dev-1");
    EXPECT_EQ(device.name, "USB Audio");
    EXPECT_EQ(device.manu, "Host");
    EXPECT_EQ(device.prod, "Audio");
    EXPECT_EQ(device.sn, "77");
    EXPECT_EQ(device.inputType, InputType::Usb);
    // No key sets the device type. It stays Mic because neither the two descriptors nor the name
    // give an identity.
    EXPECT_EQ(device.deviceType, DeviceType::Mic);
    EXPECT_EQ(device.descriptors, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(device.addr, "bus 3");
    EXPECT_EQ(device.usbId, "1234:5678");
    EXPECT_EQ(device.freqs, (std::vector<int>{48000, 44100}));
    EXPECT_EQ(device.formats, (std::vector<int>{1, 2}));
    // The key chs gives just the number of inputs; each of them starts with count 1, value 1.0 and
    // no unit.
    ASSERT_EQ(device.inputs.size(), 2u);
    for (const auto& input : device.inputs) {
        EXPECT_EQ(input.count, 1);
        EXPECT_EQ(input.value, 1.0);
        EXPECT_EQ(input.unit, "");
    }
    EXPECT_FALSE(device.identity);
}

// A null counts as a key that is absent. Without chs a device has one input, while an explicit 0
// is kept and gives none.
TEST(DeviceInfoJson, OptionalKeysTakeTheirDefaults)
{
    struct Case {
        const char* what;
        Json extra;
        std::vector<int> formats;
        std::size_t inputs;
    };
    const std::vector<Case> cases = {
        {"nothing optional", Json::object(), {1}, 1},
        {"null formats and chs", Json{{"formats", nullptr}, {"chs", nullptr}, {"descriptors", nullptr}}, {1}, 1},
        {"three inputs", Json{{"chs", 3}}, {1}, 3},
        {"no inputs", Json{{"chs", 0}}, {1}, 0},
        {"formats given", Json{{"formats", {0, 3}}}, {0, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json object = description();
        for (const auto& [key, value] : c.extra.items())
            object[key] = value;
        const DeviceInfo device = parsed(object);
        EXPECT_EQ(device.formats, c.formats);
        EXPECT_EQ(device.inputs.size(), c.inputs);
        EXPECT_TRUE(device.descriptors.empty());
        EXPECT_EQ(device.addr, "");
        EXPECT_EQ(device.usbId, "");
    }
}

// The descriptor is trimmed before it is read. The identity then replaces name, product and
// serial, and its two inputs take the place of the four that chs asked for.
TEST(DeviceInfoJson, OneDescriptorWithAnIdentityMakesASensor)
{
    Json object = description();
    object["descriptors"] = {"  " + identity30 + " "};
    object["chs"] = 4;
    const DeviceInfo device = parsed(object);
    EXPECT_EQ(device.deviceType, DeviceType::Sensor);
    EXPECT_EQ(device.name, "ABC-123456");
    EXPECT_EQ(device.prod, "ABC");
    EXPECT_EQ(device.sn, "123456");
    EXPECT_EQ(device.manu, "Host"); // only an identity in the name sets the manufacturer
    ASSERT_EQ(device.inputs.size(), 2u);
    EXPECT_EQ(device.inputs[0].count, 12345);
    EXPECT_EQ(device.inputs[1].count, 23456);
    EXPECT_EQ(device.inputs[0].unit, "m/s^2");
}

// A single descriptor settles the matter even when it holds no identity: with "too short" the
// identity in the name is ignored. With none or two the name is read instead, and two descriptors
// that are both identities do not make a sensor by themselves.
TEST(DeviceInfoJson, AnIdentityIsLookedForInTheNameUnlessThereIsExactlyOneDescriptor)
{
    struct Case {
        const char* what;
        Json descriptors;
        std::string name;
        DeviceType type;
        std::size_t inputs;
    };
    const std::vector<Case> cases = {
        {"no descriptor: the name's identity", nullptr, "Audio (" + identity30 + ")", DeviceType::Sensor, 2},
        {"two descriptors: the name's identity", {identity30, identity30}, "Audio (" + identity30 + ")",
         DeviceType::Sensor, 2},
        {"two descriptors, no identity in the name", {identity30, identity30}, "Audio", DeviceType::Mic, 3},
        {"one descriptor of another length: the name is not read", {"too short"}, "Audio (" + identity30 + ")",
         DeviceType::Mic, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json object = description();
        object["name"] = c.name;
        object["chs"] = 3;
        if (!c.descriptors.is_null())
            object["descriptors"] = c.descriptors;
        const DeviceInfo device = parsed(object);
        EXPECT_EQ(device.deviceType, c.type);
        EXPECT_EQ(device.inputs.size(), c.inputs);
        // Both sensor cases found their identity in the name, so they carry the manufacturer that
        // goes with it.
        EXPECT_EQ(device.manu, c.type == DeviceType::Mic ? "Host" : std::string(identityManufacturer));
        if (c.type == DeviceType::Mic) {
            EXPECT_EQ(device.name, c.name);
            EXPECT_EQ(device.prod, "Audio");
            EXPECT_EQ(device.inputs[0].count, 1);
        }
    }
}

// The number and the truth value are kept as their JSON text, and the order of the list stays.
TEST(DeviceInfoJson, DescriptorsThatAreNoTextsKeepTheirTextForm)
{
    Json object = description();
    object["descriptors"] = Json::array({5, "x", true});
    EXPECT_EQ(parsed(object).descriptors, (std::vector<std::string>{"5", "x", "true"}));
}

// The sequences \V, \P and \0 are no JSON escapes, so a JSON parser refuses this text as it
// stands. Doubling the backslashes first makes each pair read as one backslash.
TEST(DeviceInfoJson, SingleBackslashesOfDevicePathsAreKept)
{
    const std::string text = R"({"id":"USB\VID_1234&PID_5678\0001","name":"Mic","manu":"M","prod":"P","sn":"S",)"
                             R"("type":0,"freqs":[8000]})";
    DeviceInfo device;
    ASSERT_TRUE(parseDeviceJson(device, text));
    EXPECT_EQ(device.id, R"(USB\VID_1234&PID_5678\0001)");
    EXPECT_EQ(device.inputType, InputType::Mic);
}

// A rate the record reader refuses would make a recording that cannot be opened again.
TEST(DeviceInfoJson, RatesARecordCannotHoldAreLeftOutWithAConsoleLine)
{
    struct Case {
        const char* what;
        std::vector<int> freqs;
        std::vector<int> kept;
        std::vector<int> leftOut;
    };
    // The limit itself still counts as allowed, and the remaining rates keep their order. A device
    // that loses all its rates is accepted with an empty list, not refused.
    const Case cases[] = {
        {"the highest rate is kept", {48000, maxRecordSampleRate}, {48000, maxRecordSampleRate}, {}},
        {"one above it is left out", {maxRecordSampleRate + 1, 48000}, {48000}, {maxRecordSampleRate + 1}},
        {"500 kHz and 1 MHz among others", {44100, 500000, 8000, 1000000}, {44100, 8000}, {500000, 1000000}},
        {"every rate too high: a device with none", {768000}, {}, {768000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json object = description();
        object["freqs"] = c.freqs;
        // Stands before the parsing and is made anew for each case, so its text holds the lines of
        // one description.
        sonvarex::testing::ConsoleCapture console;
        const DeviceInfo device = parsed(object);
        EXPECT_EQ(device.freqs, c.kept);
        const std::string text = console.text();
        // Counting line ends also catches a message too many, which the searches below would miss.
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), c.leftOut.size()) << text;
        for (const int rate : c.leftOut)
            EXPECT_NE(text.find("The rate " + std::to_string(rate) + " Hz of \"dev-1\" is left out"), std::string::npos)
                << text;
    }
}

TEST(DeviceInfoJson, TextThatIsNotJsonIsLeftOutWithoutAnError)
{
    DeviceInfo device;
    device.id = "kept";
    EXPECT_FALSE(parseDeviceJson(device, "{not json"));
    // An escaped quote becomes a backslash and a closing quote once backslashes are doubled.
    EXPECT_FALSE(parseDeviceJson(device, R"({"id":"a\"b"})"));
    // A descriptor that is no text is encoded again; nested this deep, encoding it ran out of stack.
    const int depth = 200000;
    // The brackets are balanced, so this is well-formed JSON and it is the depth that is refused.
    // It ends in false like the unreadable texts, and the id "x" does not reach the device.
    EXPECT_FALSE(parseDeviceJson(device, R"({"id":"x","name":"n","manu":"m","prod":"p","sn":"s","type":1,"freqs":[],)"
                                             R"("descriptors":[)"
                                             + std::string(depth, '[') + std::string(depth, ']') + "]}"));
    EXPECT_EQ(device.id, "kept");
}

// Each change spoils one key of a description that is otherwise accepted, so the error can come
// from that key alone.
TEST(DeviceInfoJson, AMalformedDescriptionRaisesAReadError)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
    };
    // The types 3 and -1 lie just outside the input types. A rate of 48000.0 is refused although
    // it is a whole number: it has to be written as an integer.
    const std::vector<Case> cases = {
        {"no id", [](Json& o) { o.erase("id"); }},
        {"no name", [](Json& o) { o.erase("name"); }},
        {"no manu", [](Json& o) { o.erase("manu"); }},
        {"no prod", [](Json& o) { o.erase("prod"); }},
        {"no sn", [](Json& o) { o.erase("sn"); }},
        {"no type", [](Json& o) { o.erase("type"); }},
        {"no freqs", [](Json& o) { o.erase("freqs"); }},
        {"null freqs", [](Json& o) { o["freqs"] = nullptr; }},
        {"an id that is a number", [](Json& o) { o["id"] = 7; }},
        {"type 3", [](Json& o) { o["type"] = 3; }},
        {"type -1", [](Json& o) { o["type"] = -1; }},
        {"a rate that is a real", [](Json& o) { o["freqs"] = {48000.0}; }},
        {"a format that is a text", [](Json& o) { o["formats"] = {"1"}; }},
        {"chs as a text", [](Json& o) { o["chs"] = "2"; }},
        {"negative chs", [](Json& o) { o["chs"] = -1; }},
        {"chs beyond any device", [](Json& o) { o["chs"] = maxDescribedInputs + 1; }},
        {"descriptors that are no list", [](Json& o) { o["descriptors"] = "abc"; }},
        {"addr that is a number", [](Json& o) { o["addr"] = 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json object = description();
        c.change(object);
        DeviceInfo device;
        device.id = "kept";
        EXPECT_THROW(parseDeviceJson(device, encodeJson(object)), JsonReadError);
        // With a bad addr or chs the new id was readable, yet the device keeps its old one: a
        // failed read must not leave a mixture of two devices.
        EXPECT_EQ(device.id, "kept");
    }
    // Well-formed JSON that is no object is an error too, not the quiet false of unreadable text.
    DeviceInfo device;
    EXPECT_THROW(parseDeviceJson(device, "[1, 2]"), JsonReadError);
    EXPECT_THROW(parseDeviceJson(device, "\"text\""), JsonReadError);
}

// The written keys differ from the read ones: here input holds the input type and type the device
// type, 2 for Usb and 3 for Conditioner. The reader takes type as the input type, so it would
// refuse this text for its type of 3. Comparing the whole text also fixes the order of the keys.
TEST(DeviceInfoJson, WritesTheDeviceDescriptionInOrder)
{
    DeviceInfo device;
    device.id = "usb-1";
    device.name = "X1 007";
    device.manu = "ACME";
    device.prod = "X1";
    device.sn = "007";
    device.inputType = InputType::Usb;
    device.deviceType = DeviceType::Conditioner;
    device.usbId = "1234:5678";
    device.freqs = {48000, 8000};
    device.inputs.resize(2);
    device.addr = "bus 1";
    device.descriptors = {"X1:007"};
    device.formats = {1, 2};
    EXPECT_EQ(deviceToJson(device),
              R"json({"id":"usb-1","name":"X1 007","manu":"ACME","prod":"X1","sn":"007","input":2,"type":3,)json"
              R"json("usbId":"1234:5678","freqs":[48000,8000],"chs":2,"addr":"bus 1","descriptors":["X1:007"],)json"
              R"json("formats":[1,2]})json");
}

} // namespace
} // namespace sonvarex
