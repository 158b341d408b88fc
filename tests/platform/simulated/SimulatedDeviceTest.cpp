/*
 * Checks how one JSON entry becomes a SimulatedDevice, how that device is written back as a
 * description, and how signal values become samples. The helpers paste JSON fragments into a text,
 * deviceFrom parses and reads it, and the tests compare the resulting fields or the reason carried
 * by the DeviceFileError. The identity cases also go through deviceDescriptionText and
 * parseDeviceJson, so that the simulated device and the system agree on the inputs. The helpers
 * neither escape nor add commas between fragments, so each fragment has to fit the place it is
 * pasted into.
 */
#include "simulated/SimulatedDevice.h"

#include <gtest/gtest.h>
#include <string>

#include "engine/device/DeviceInfo.h"

namespace sonvarex {
namespace {

// Parsing happens before the reader runs, so malformed text throws the parser's own exception and
// not a DeviceFileError. A refusal case therefore has to be valid JSON, or the catch in its test
// does not see the exception.
SimulatedDevice deviceFrom(const std::string& json)
{
    return readSimulatedDevice(Json::parse(json));
}

// The descriptors are a whole JSON list with its brackets. What more holds goes straight before
// the closing brace, so unless empty it starts with a comma, as in , "chs": 3. Without an "inputs"
// key in it the signals stay empty.
std::string entryWith(const std::string& descriptors, const std::string& name = "Device", const std::string& more = "")
{
    return R"({"id": "d1", "name": ")" + name + R"(", "manu": "M", "prod": "P", "sn": "S", "type": 2,
               "descriptors": )" + descriptors + R"(, "freqs": [48000])" + more + "}";
}

// The system decodes the description after doubling every backslash.
Json decodedDescription(const std::string& text)
{
    // Undoubled, a\b would decode to an a and a backspace, and USB\VID would not parse, as \V is
    // no JSON escape. A quote cannot survive this step: written as \" it becomes \\", an escaped
    // backslash followed by the end of the string.
    std::string doubled;
    for (char c : text)
        doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return Json::parse(doubled);
}

// A usable identity gives two gain-corrected inputs with the counts it carries. Otherwise the
// device falls back to plain inputs, as many as "chs" says and one without that key. The identity
// is taken from a lone descriptor or, when the list is empty, from the parentheses in the name.
TEST(SimulatedDevice, InputsFollowTheIdentityTheSystemWillRead)
{
    struct Case {
        const char* what;
        std::string entry;
        bool gain;
        std::vector<SimulatedInput> inputs; // signals empty
    };
    // The fallback input: 8388607 is 2^23 - 1, the largest 24-bit sample, so a value of 1.0 is
    // full scale.
    const SimulatedInput mic{{}, 8388607, 1.0, ""};
    // Fields are found by position. After the 7 characters of "ABC    " the first row splits into
    // kind 1, serial 123456, counts 12345 and 23456, and date 230405: 7 + 1 + 6 + 5 + 5 + 6 = 30.
    // Seven-digit counts make it 34. The forms of 33 and 37 characters have 10 leading characters
    // instead of 7; in the 33 form the leading six must repeat the serial, in the 37 form they
    // need not. The kind sets what a count refers to: 50 mV for 3, 1 V for 2, 1 m/s^2 for 0 and 1.
    const std::vector<Case> cases = {
        {"30 characters, kind 1", entryWith(R"(["  ABC    11234561234523456230405  "])"), true,
         {{{}, 12345, 1.0, "m/s^2"}, {{}, 23456, 1.0, "m/s^2"}}},
        {"34 characters, kind 3", entryWith(R"(["COND   365432101000000200000230405"])"), true,
         {{{}, 100000, 50.0, "mV"}, {{}, 200000, 50.0, "mV"}}},
        {"34 characters, kind 2", entryWith(R"(["COND   265432101000000200000230405"])"), true,
         {{{}, 100000, 1.0, "V"}, {{}, 200000, 1.0, "V"}}},
        {"25 characters, kind 0", entryWith(R"(["SER123    0 012345 023456"])"), true,
         {{{}, 12345, 1.0, "m/s^2"}, {{}, 23456, 1.0, "m/s^2"}}},
        {"33 characters", entryWith(R"(["123456    11234561234523456230405"])"), true,
         {{{}, 12345, 1.0, "m/s^2"}, {{}, 23456, 1.0, "m/s^2"}}},
        {"37 characters, kind 3", entryWith(R"(["abcdefghij365432101000000200000230405"])"), true,
         {{{}, 100000, 50.0, "mV"}, {{}, 200000, 50.0, "mV"}}},
        // Counted in characters as the system counts them, not in bytes.
        {"30 characters, a model with a non-ASCII letter", entryWith(R"(["ÄBC    11234561234523456230405"])"), true,
         {{{}, 12345, 1.0, "m/s^2"}, {{}, 23456, 1.0, "m/s^2"}}},
        {"in the name, no descriptor", entryWith("[]", "USB Audio (ABC    11234561234523456230405) x"), true,
         {{{}, 12345, 1.0, "m/s^2"}, {{}, 23456, 1.0, "m/s^2"}}},
        {"33 characters whose serials differ", entryWith(R"(["654321    11234561234523456230405"])"), false, {mic}},
        {"a count of 0", entryWith(R"(["ABC    11234560000023456230405"])"), false, {mic}},
        {"a date that is no number", entryWith(R"(["ABC    1123456123452345623x405"])"), false, {mic}},
        {"two descriptors", entryWith(R"(["ABC    11234561234523456230405", "x"])"), false, {mic}},
        {"no identity, three inputs", entryWith("[]", "Mic", R"(, "chs": 3)"), false, {mic, mic, mic}},
    };
    for (const auto& c : cases) {
        const auto device = deviceFrom(c.entry);
        // The flag is compared apart from the inputs because it decides whether sampleScale has a
        // gain to apply, which the inputs alone do not tell.
        EXPECT_EQ(device.gainCorrected, c.gain) << c.what;
        EXPECT_EQ(device.inputs, c.inputs) << c.what;

        // The system's own reading of the description agrees on inputs and device type.
        DeviceInfo info;
        ASSERT_TRUE(parseDeviceJson(info, deviceDescriptionText(device))) << c.what;
        // Sensor and Conditioner are the types the system gives a device with an identity, so this
        // has to hold in both directions: a fallback device must not be read as either.
        EXPECT_EQ(info.deviceType == DeviceType::Sensor || info.deviceType == DeviceType::Conditioner, c.gain) << c.what;
        // The loop below indexes info.inputs by the expected size, so a different size has to end
        // the test here.
        ASSERT_EQ(info.inputs.size(), c.inputs.size()) << c.what;
        // For a fallback device only the number of inputs is compared with the system's reading,
        // not their counts and units.
        if (c.gain)
            for (std::size_t j = 0; j < c.inputs.size(); ++j) {
                EXPECT_EQ(info.inputs[j].count, c.inputs[j].count) << c.what;
                EXPECT_EQ(info.inputs[j].value, c.inputs[j].value) << c.what;
                EXPECT_EQ(info.inputs[j].unit, c.inputs[j].unit) << c.what;
            }
    }
}

// Each entry departs from a usable one in one point, so that the reason found belongs to that
// point.
TEST(SimulatedDevice, EntriesThatCannotBeUsedAreRefusedWithTheReason)
{
    struct Case {
        std::string entry;
        // A part of the message is enough, so the words around it may change without touching the
        // table.
        std::string reason;
    };
    // The quote case is refused because no spelling of a quote survives the doubling of
    // backslashes in the description. The burst case lasts 0.2 s in a period of 0.1 s. In the "two
    // inputs" case the identity carries two counts while "chs" says 1.
    const std::vector<Case> cases = {
        {R"({"name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000]})", "\"id\" is missing"},
        {R"({"id": "", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000]})", "empty"},
        {R"({"id": "d", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 3, "freqs": [48000]})", "\"type\""},
        {R"({"id": "d", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0})", "\"freqs\" is missing"},
        {R"({"id": "d", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000.5]})",
         "integer"},
        {R"({"id": "d", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000], "formats": [4]})",
         "\"formats\""},
        {R"({"id": "d", "name": "N\"x", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000]})", "quote"},
        {R"({"id": "d", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000], "colour": 1})",
         "unknown key \"colour\""},
        {entryWith(R"(["ABC    11234561234523456230405"])", "D", R"(, "chs": 1)"), "two inputs"},
        {entryWith("[]", "D", R"(, "chs": 2, "inputs": [{"signal": []}])"), "one entry per input (2)"},
        {entryWith("[]", "D", R"(, "inputs": [{"signal": [{"kind": "square"}]}])"), "\"kind\" must be"},
        {entryWith("[]", "D", R"(, "inputs": [{"signal": [{"kind": "sine", "frequency": 10}]}])"),
         "\"amplitude\" is missing"},
        {entryWith("[]", "D", R"(, "inputs": [{"signal": [{"kind": "sine", "frequency": 10, "amplitude": 1, "freq": 2}]}])"),
         "unknown key \"freq\""},
        {entryWith("[]", "D", R"(, "inputs": [{"signal": [{"kind": "noise", "rms": -1}]}])"), "negative"},
        {entryWith("[]", "D", R"(, "inputs": [{"signal": [{"kind": "burst", "period": 0.1, "duration": 0.2}]}])"),
         "duration"},
    };
    for (const auto& c : cases) {
        try {
            deviceFrom(c.entry);
            // Reached only when nothing was thrown. It records the failure and goes on, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.entry;
        } catch (const DeviceFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// A two-input device at 48 and 22.05 kHz, so that half its lowest rate is 11025 Hz.
std::string pairWith(const std::string& first, const std::string& second)
{
    // Both arguments land inside the brackets of a signal list: several components are separated
    // by commas, and an empty string gives an input without components.
    return R"({"id": "pair", "name": "Pair", "manu": "M", "prod": "P", "sn": "S", "type": 0, "chs": 2,
               "freqs": [48000, 22050], "inputs": [{"signal": [)" + first + R"(]}, {"signal": [)" + second + "]}]}";
}

// Usable in pairWith because 5 lies below 2000 and 2000 below 11025 Hz.
const std::string goodForce = R"({"kind": "force", "rms": 1, "seed": 4, "low": 5, "high": 2000, "sensitivity": 10})";
const std::string goodMode = R"({"frequency": 120, "damping": 0.02, "mass": 1})";

// The modes bring their own brackets, and more starts with a comma. "forceInput" is left to the
// caller, so that its absence can be tested too.
std::string responseWith(const std::string& more, const std::string& modes = "[" + goodMode + "]")
{
    return R"({"kind": "response", "modes": )" + modes + more + "}";
}

// "forceInput" counts from 1, so 1 means device.inputs[0]. The reader copies the forces found
// there into the response's drive, which lets a generator work from the response component alone.
TEST(SimulatedDevice, AResponseTakesTheForceComponentsOfTheInputItNames)
{
    const auto device = deviceFrom(pairWith(R"({"kind": "sine", "frequency": 50, "amplitude": 1}, )" + goodForce,
                                            responseWith(R"(, "forceInput": 1, "sensitivity": 2.5)",
                                                         "[" + goodMode + R"(, {"frequency": 470, "damping": 0.01,
                                                         "mass": 0.5}])")));
    // Index 1, because the sine stands first in the list.
    const auto& force = device.inputs[0].signal[1];
    EXPECT_EQ(force.kind, SignalComponent::Kind::force);
    EXPECT_EQ(force.rms, 1.0);
    EXPECT_EQ(force.seed, 4u);
    EXPECT_EQ(force.low, 5.0);
    EXPECT_EQ(force.high, 2000.0);
    EXPECT_EQ(force.sensitivity, 10.0);

    const auto& response = device.inputs[1].signal[0];
    EXPECT_EQ(response.kind, SignalComponent::Kind::response);
    EXPECT_EQ(response.forceInput, 1);
    EXPECT_EQ(response.sensitivity, 2.5);
    // The modes keep the order of the entry.
    EXPECT_EQ(response.modes, (std::vector<StructureMode>{{120.0, 0.02, 1.0}, {470.0, 0.01, 0.5}}));
    EXPECT_EQ(response.drive, (InputSignal{force})) << "the force drives it, the sine is not a force";
}

// Hits spread from 170 to 230, which is 200 -+ 15 %. A double hit ends 0.003 + 0.0005 = 0.0035 s
// after it starts, well within the period of 2 s.
const std::string goodHammer = R"({"kind": "hammer", "peak": 200, "spread": 0.15, "seed": 7, "duration": 0.0005,
    "period": 2, "delay": 0.5, "doubleEvery": 7, "doubleAfter": 0.003, "doublePeak": 0.5, "sensitivity": 2})";

TEST(SimulatedDevice, AResponseTakesAHammerAsItTakesAForce)
{
    const auto device = deviceFrom(pairWith(goodHammer, responseWith(R"(, "forceInput": 1)")));
    const auto& hammer = device.inputs[0].signal[0];
    EXPECT_EQ(hammer.kind, SignalComponent::Kind::hammer);
    EXPECT_EQ(hammer.peak, 200.0);
    EXPECT_EQ(hammer.spread, 0.15);
    EXPECT_EQ(hammer.seed, 7u);
    EXPECT_EQ(hammer.duration, 0.0005);
    EXPECT_EQ(hammer.period, 2.0);
    EXPECT_EQ(hammer.delay, 0.5);
    EXPECT_EQ(hammer.doubleEvery, 7);
    EXPECT_EQ(hammer.doubleAfter, 0.003);
    EXPECT_EQ(hammer.doublePeak, 0.5);
    EXPECT_EQ(hammer.sensitivity, 2.0);
    // A hammer counts as a force component, so it reaches the drive with all its fields, the
    // doubles included.
    EXPECT_EQ(device.inputs[1].signal[0].drive, (InputSignal{hammer}));

    // Only a double hit needs room for its second pulse within the period.
    const auto single = deviceFrom(pairWith(R"({"kind": "hammer", "peak": 1, "duration": 0.5, "period": 1,
        "doubleAfter": 0.7})", ""));
    // A second pulse would end at 0.7 + 0.5 = 1.2 s, past the period of 1 s. The entry is still
    // accepted because "doubleEvery" defaults to 0, no double hits; with "doubleEvery": 3 the same
    // times are refused in the next test.
    EXPECT_EQ(single.inputs[0].signal[0].doubleEvery, 0);
    EXPECT_EQ(single.inputs[0].signal[0].spread, 0.0);
    EXPECT_EQ(single.inputs[0].signal[0].sensitivity, 1.0);
}

// Covers the rules that need the whole device: the lowest rate bounds force bands and mode
// frequencies, and a response depends on what another input holds.
TEST(SimulatedDevice, ForcesAndResponsesThatCannotBeUsedAreRefusedWithTheReason)
{
    struct Case {
        std::string entry;
        std::string reason;
    };
    // The keys start with a comma here, as the kind stands before them; the hammer builder below
    // adds that comma itself.
    const auto force = [](const std::string& keys) { return R"({"kind": "force")" + keys + "}"; };
    // The good mode goes first, so the faulty one is mode 1 in the message, which counts from 0.
    const auto mode = [](const std::string& keys) { return "[" + goodMode + ", {" + keys + "}]"; };
    const auto hammer = [](const std::string& keys) { return R"({"kind": "hammer", )" + keys + "}"; };
    const std::string drive = R"(, "forceInput": 1)";
    // Messages count inputs, components and modes from 0, while "forceInput" counts from 1. A
    // response on input 1 that names 2 therefore names itself and is refused. Two responses that
    // name each other are refused as well, since a response is not a force component; so no chain
    // or loop of responses can arise. Limits are tested on the value itself: 11025 Hz is already
    // too high for a band or a mode, damping excludes both 0 and 1, and a spread may be 0 but not
    // 1.
    const std::vector<Case> cases = {
        {pairWith(force(R"(, "low": 5, "high": 2000)"), ""), "input 0, component 0: \"rms\" is missing"},
        {pairWith(force(R"(, "rms": -1, "low": 5, "high": 2000)"), ""), "\"rms\" must not be negative"},
        {pairWith(force(R"(, "rms": 1, "high": 2000)"), ""), "\"low\" is missing"},
        {pairWith(force(R"(, "rms": 1, "low": 5)"), ""), "\"high\" is missing"},
        {pairWith(force(R"(, "rms": 1, "low": 0, "high": 2000)"), ""), "\"low\" must be above 0"},
        {pairWith(force(R"(, "rms": 1, "low": -5, "high": 2000)"), ""), "\"low\" must be above 0"},
        {pairWith(force(R"(, "rms": 1, "low": 500, "high": 500)"), ""), "a force band needs \"low\" below \"high\""},
        {pairWith(force(R"(, "rms": 1, "low": 600, "high": 500)"), ""), "a force band needs \"low\" below \"high\""},
        {pairWith(force(R"(, "rms": 1, "low": 5, "high": 11025)"), ""),
         "input 0, component 0: \"high\" must lie below half the lowest rate of the device, 11025 Hz"},
        {pairWith(force(R"(, "rms": 1, "low": 5, "high": 2000, "sensitivity": 0)"), ""),
         "\"sensitivity\" must be above 0"},
        {pairWith(force(R"(, "rms": 1, "low": 5, "high": 2000, "band": 3)"), ""), "unknown key \"band\""},

        {pairWith(goodForce, responseWith("")), "input 1, component 0: \"forceInput\" is missing"},
        {pairWith(goodForce, responseWith(R"(, "forceInput": 2)")),
         "\"forceInput\" must name another input of the device, counted from 1 to 2, not 2"},
        {pairWith(goodForce, responseWith(R"(, "forceInput": 3)")),
         "\"forceInput\" must name another input of the device, counted from 1 to 2, not 3"},
        {pairWith(goodForce, responseWith(R"(, "forceInput": 0)")), "\"forceInput\" must lie in 1 to 64"},
        {pairWith(R"({"kind": "noise", "rms": 1})", responseWith(drive)),
         "\"forceInput\" 1 names an input without a force component"},
        {pairWith(responseWith(R"(, "forceInput": 2)"), responseWith(drive)),
         "\"forceInput\" 2 names an input without a force component"},
        {pairWith(goodForce, responseWith(drive, "[]")), "\"modes\" must be a list of modes, not empty"},
        {pairWith(goodForce, R"({"kind": "response", "forceInput": 1})"), "\"modes\" must be a list of modes"},
        {pairWith(goodForce, responseWith(drive + R"(, "sensitivity": -1)")), "\"sensitivity\" must be above 0"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": -0.01, "mass": 1)"))),
         "input 1, component 0, mode 1: \"damping\" must lie above 0 and below 1"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": 0, "mass": 1)"))),
         "\"damping\" must lie above 0 and below 1"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": 1, "mass": 1)"))),
         "\"damping\" must lie above 0 and below 1"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": 0.01, "mass": -1)"))),
         "mode 1: \"mass\" must be above 0"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": 0.01)"))),
         "mode 1: \"mass\" is missing"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": -470, "damping": 0.01, "mass": 1)"))),
         "mode 1: \"frequency\" must be above 0"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 11025, "damping": 0.01, "mass": 1)"))),
         "input 1, component 0, mode 1: \"frequency\" must lie below half the lowest rate of the device, 11025 Hz"},
        {pairWith(goodForce, responseWith(drive, mode(R"("frequency": 470, "damping": 0.01, "mass": 1, "q": 5)"))),
         "unknown key \"q\""},
        {pairWith(goodForce, responseWith(drive, "[5]")), "a mode must be an object"},

        {pairWith(hammer(R"("duration": 0.001, "period": 1)"), ""), "input 0, component 0: \"peak\" is missing"},
        {pairWith(hammer(R"("peak": -1, "duration": 0.001, "period": 1)"), ""), "\"peak\" must not be negative"},
        {pairWith(hammer(R"("peak": 1, "spread": 1, "duration": 0.001, "period": 1)"), ""),
         "\"spread\" must lie from 0 to below 1"},
        {pairWith(hammer(R"("peak": 1, "spread": -0.1, "duration": 0.001, "period": 1)"), ""),
         "\"spread\" must lie from 0 to below 1"},
        {pairWith(hammer(R"("peak": 1, "period": 1)"), ""), "\"duration\" is missing"},
        {pairWith(hammer(R"("peak": 1, "duration": 0, "period": 1)"), ""), "\"duration\" must be above 0"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001)"), ""), "\"period\" is missing"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "delay": -1)"), ""),
         "\"delay\" must not be negative"},
        {pairWith(hammer(R"("peak": 1, "duration": 1.5, "period": 1)"), ""),
         "a hammer's pulses must end within its period"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.5, "period": 1, "doubleEvery": 3, "doubleAfter": 0.7)"), ""),
         "a hammer's pulses must end within its period"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "doubleEvery": -1)"), ""),
         "\"doubleEvery\" must lie in 0 to"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "doubleEvery": 1.5)"), ""),
         "\"doubleEvery\" must be an integer"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "doublePeak": -0.5)"), ""),
         "\"doublePeak\" must not be negative"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "sensitivity": 0)"), ""),
         "\"sensitivity\" must be above 0"},
        {pairWith(hammer(R"("peak": 1, "duration": 0.001, "period": 1, "width": 1)"), ""), "unknown key \"width\""},
    };
    for (const auto& c : cases) {
        try {
            deviceFrom(c.entry);
            ADD_FAILURE() << "accepted: " << c.entry;
        } catch (const DeviceFileError& e) {
            // The wanted reason is printed too, because several cases differ only in one number.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what() << "\n  wanted: " << c.reason;
        }
    }
}

// The system doubles backslashes itself, so the description has to carry them single. Text that is
// proper JSON, with escaped backslashes, would reach the system with twice as many.
TEST(SimulatedDevice, DescriptionHoldsExactlyTheProtocolKeysWithRawBackslashes)
{
    const auto device = deviceFrom(R"({"id": "USB\\VID_1\\2", "name": "Mic", "manu": "M", "prod": "P", "sn": "S",
        "type": 1, "freqs": [48000, 44100], "addr": "a\\b"})");
    const auto text = deviceDescriptionText(device);
    EXPECT_NE(text.find(R"("USB\VID_1\2")"), std::string::npos) << text;

    const Json decoded = decodedDescription(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : decoded.items())
        keys.push_back(key);
    // Compares order as well as names, so it relies on Json keeping keys as written. "inputs" must
    // not appear, as it belongs to the device file and not to the protocol.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "manu", "prod", "sn", "type", "descriptors", "addr",
                                              "usbId", "freqs", "formats", "chs"}));
    EXPECT_EQ(decoded["id"], "USB\\VID_1\\2");
    EXPECT_EQ(decoded["addr"], "a\\b");
    EXPECT_EQ(decoded["type"], 1);
    EXPECT_EQ(decoded["formats"], Json::array({1})) << "a device without formats offers PCM16";
    EXPECT_EQ(decoded["chs"], 1);
    EXPECT_EQ(decoded["freqs"], Json::array({48000, 44100}));
}

// sampleScale gives raw samples per unit of the signal, and sampleFor multiplies, rounds and clips
// with it.
TEST(SimulatedDevice, SamplesAreScaledRoundedAndClippedToTheFormat)
{
    struct Case {
        SampleFormat format;
        std::int32_t low;
        std::int32_t high;
        // Counts refer to 24-bit samples, so each format is a shift by its difference in bits: 16
        // bits are 8 fewer, hence 1/256, and 32 bits are 8 more, hence 256.
        double perCount; // raw samples per 24-bit count
    };
    const std::vector<Case> cases = {
        {SampleFormat::PCM8, -128, 127, 1.0 / 65536},
        {SampleFormat::PCM16, -32768, 32767, 1.0 / 256},
        {SampleFormat::PCM24, -8388608, 8388607, 1.0},
        {SampleFormat::PCM32, INT32_MIN, INT32_MAX, 256.0},
    };
    // The first input carries 12345 counts per m/s^2. The device offers only 48000 Hz; the gain
    // follows the rate passed to sampleScale.
    const auto device = deviceFrom(entryWith(R"(["ABC    11234561234523456230405"])"));
    for (const auto& c : cases) {
        // 12345 counts per 1.0 m/s^2 at 44100 Hz, times the gain of that rate.
        const double scale = sampleScale(device, device.inputs[0], c.format, 44100);
        // For PCM16 this is 12345 * 1.00329051 / 256, about 48.38 samples per m/s^2. The tolerance
        // is relative, as the scales run from about 0.19 for PCM8 to 3.2 million for PCM32.
        EXPECT_NEAR(scale, 12345 * 1.00329051 * c.perCount, 1e-9 * scale);
        // Even for PCM8 the product is about 1.9e8, far beyond 127. For PCM32 it is about 3.2e15,
        // which no 32-bit integer holds, so clipping has to come before the conversion.
        EXPECT_EQ(sampleFor(1e9, scale, c.format), c.high);
        EXPECT_EQ(sampleFor(-1e9, scale, c.format), c.low);
        // Dividing by the scale places the value at 0.4 of a sample in every format, which must
        // round to 0.
        EXPECT_EQ(sampleFor(0.4 / scale, scale, c.format), 0);
        // Tells rounding from truncation, which would turn -0.6 into 0.
        EXPECT_EQ(sampleFor(-0.6 / scale, scale, c.format), -1);
    }
}

} // namespace
} // namespace sonvarex
