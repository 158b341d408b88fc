#include "simulated/SimulatedDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/device/DeviceIdentity.h"
#include "engine/device/SampleRateGain.h"

namespace sonvarex {

namespace {

// The inputs the device's identity gives it (counts, values and units, as the engine reads them), or none for
// a device without one.
std::optional<std::vector<DeviceInput>> identityInputs(const SimulatedDevice& device)
{
    DeviceInfo described;
    described.name = device.name;
    described.descriptors = device.descriptors;
    if (!applyDescribedIdentity(described))
        return std::nullopt;
    return described.inputs;
}

[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw DeviceFileError(where + ": " + what);
}

void onlyKeys(const Json& object, std::initializer_list<std::string_view> keys, const std::string& where)
{
    for (const auto& [key, value] : object.items())
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            fail(where, "unknown key \"" + key + "\"");
}

// Texts that survive the protocol's raw backslashes: no quote and no control character.
std::string readDeviceText(const Json& object, std::string_view key, const std::string& where, bool required)
{
    const auto it = object.find(std::string(key));
    if (it == object.end()) {
        if (required)
            fail(where, "\"" + std::string(key) + "\" is missing");
        return {};
    }
    if (!it->is_string())
        fail(where, "\"" + std::string(key) + "\" must be a text");
    auto text = it->get<std::string>();
    for (unsigned char c : text)
        if (c == '"' || c < 0x20)
            fail(where, "\"" + std::string(key) + "\" holds a quote or a control character");
    return text;
}

double readNumber(const Json& object, std::string_view key, const std::string& where, std::optional<double> fallback)
{
    const auto it = object.find(std::string(key));
    if (it == object.end()) {
        if (!fallback)
            fail(where, "\"" + std::string(key) + "\" is missing");
        return *fallback;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        fail(where, "\"" + std::string(key) + "\" must be a finite number");
    return it->get<double>();
}

std::int64_t readInteger(const Json& value, const std::string& what, const std::string& where, std::int64_t low,
                         std::int64_t high)
{
    if (!value.is_number_integer())
        fail(where, what + " must be an integer");
    const auto n = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(high)
                       ? high + 1
                       : value.get<std::int64_t>();
    if (n < low || n > high)
        fail(where, what + " must lie in " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

std::vector<int> readIntegerList(const Json& entry, std::string_view key, const std::string& where, int low, int high)
{
    const auto& list = entry.at(std::string(key));
    if (!list.is_array() || list.empty())
        fail(where, "\"" + std::string(key) + "\" must be a list of integers, not empty");
    std::vector<int> values;
    for (const auto& v : list)
        values.push_back(static_cast<int>(readInteger(v, "each of \"" + std::string(key) + "\"", where, low, high)));
    return values;
}

SignalComponent readComponent(const Json& object, const std::string& where)
{
    if (!object.is_object())
        fail(where, "a signal component must be an object");
    const auto kind = readDeviceText(object, "kind", where, true);
    SignalComponent c;
    const auto nonNegative = [&](double v, std::string_view key) {
        if (v < 0.0)
            fail(where, "\"" + std::string(key) + "\" must not be negative");
        return v;
    };
    if (kind == "sine") {
        onlyKeys(object, {"kind", "frequency", "amplitude", "phase"}, where);
        c.kind = SignalComponent::Kind::sine;
        c.frequency = nonNegative(readNumber(object, "frequency", where, std::nullopt), "frequency");
        c.amplitude = readNumber(object, "amplitude", where, std::nullopt);
        c.phase = readNumber(object, "phase", where, 0.0);
    } else if (kind == "noise") {
        onlyKeys(object, {"kind", "rms", "seed"}, where);
        c.kind = SignalComponent::Kind::noise;
        c.rms = nonNegative(readNumber(object, "rms", where, std::nullopt), "rms");
        if (object.contains("seed"))
            c.seed = static_cast<std::uint64_t>(
                readInteger(object["seed"], "\"seed\"", where, 0, std::numeric_limits<std::int64_t>::max()));
    } else if (kind == "silence") {
        onlyKeys(object, {"kind"}, where);
    } else if (kind == "burst") {
        onlyKeys(object, {"kind", "period", "duration", "delay", "level", "frequency", "amplitude", "phase"}, where);
        c.kind = SignalComponent::Kind::burst;
        c.period = readNumber(object, "period", where, std::nullopt);
        c.duration = nonNegative(readNumber(object, "duration", where, std::nullopt), "duration");
        c.delay = nonNegative(readNumber(object, "delay", where, 0.0), "delay");
        c.level = readNumber(object, "level", where, 0.0);
        c.frequency = nonNegative(readNumber(object, "frequency", where, 0.0), "frequency");
        c.amplitude = readNumber(object, "amplitude", where, 0.0);
        c.phase = readNumber(object, "phase", where, 0.0);
        if (c.period <= 0.0 || c.duration > c.period)
            fail(where, "a burst needs a period above 0 and a duration not above it");
    } else {
        fail(where, "\"kind\" must be sine, noise, silence or burst, not \"" + kind + "\"");
    }
    return c;
}

InputSignal readSignal(const Json& input, const std::string& where)
{
    if (!input.is_object())
        fail(where, "an input must be an object");
    onlyKeys(input, {"signal"}, where);
    InputSignal signal;
    if (!input.contains("signal"))
        return signal;
    const auto& list = input["signal"];
    if (!list.is_array())
        fail(where, "\"signal\" must be a list of components");
    for (std::size_t k = 0; k < list.size(); ++k)
        signal.push_back(readComponent(list[k], where + ", component " + std::to_string(k)));
    return signal;
}

} // namespace

bool SimulatedDevice::offersRate(int rate) const
{
    return std::find(freqs.begin(), freqs.end(), rate) != freqs.end();
}

bool SimulatedDevice::offersFormat(int format) const
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

SimulatedDevice readSimulatedDevice(const Json& entry)
{
    std::string where = "device";
    if (!entry.is_object())
        fail(where, "must be an object");
    if (entry.contains("id") && entry["id"].is_string())
        where += " \"" + entry["id"].get<std::string>() + "\"";
    onlyKeys(entry,
             {"id", "name", "manu", "prod", "sn", "type", "descriptors", "freqs", "formats", "chs", "addr", "usbId",
              "inputs"},
             where);

    SimulatedDevice device;
    device.id = readDeviceText(entry, "id", where, true);
    if (device.id.empty())
        fail(where, "\"id\" must not be empty");
    device.name = readDeviceText(entry, "name", where, true);
    device.manu = readDeviceText(entry, "manu", where, true);
    device.prod = readDeviceText(entry, "prod", where, true);
    device.sn = readDeviceText(entry, "sn", where, true);
    if (!entry.contains("type"))
        fail(where, "\"type\" is missing");
    device.type = static_cast<int>(readInteger(entry["type"], "\"type\"", where, 0, 2));
    if (entry.contains("descriptors")) {
        const auto& list = entry["descriptors"];
        if (!list.is_array())
            fail(where, "\"descriptors\" must be a list of texts");
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Json holder = {{"descriptor", list[k]}};
            device.descriptors.push_back(readDeviceText(holder, "descriptor", where, true));
        }
    }
    if (!entry.contains("freqs"))
        fail(where, "\"freqs\" is missing");
    // As a device offers them: the system leaves out what a record cannot hold, as it does for every device.
    device.freqs = readIntegerList(entry, "freqs", where, 1, std::numeric_limits<int>::max());
    if (entry.contains("formats"))
        device.formats = readIntegerList(entry, "formats", where, 0, 3);
    device.addr = readDeviceText(entry, "addr", where, false);
    device.usbId = readDeviceText(entry, "usbId", where, false);

    const auto identity = identityInputs(device);
    device.gainCorrected = identity.has_value();
    std::size_t channels = 1;
    if (entry.contains("chs"))
        channels = static_cast<std::size_t>(readInteger(entry["chs"], "\"chs\"", where, 1, 64));
    if (identity) {
        if (entry.contains("chs") && channels != 2)
            fail(where, "an identity gives the device two inputs, but \"chs\" is " + std::to_string(channels));
        channels = 2;
    }

    std::vector<InputSignal> signals(channels);
    if (entry.contains("inputs")) {
        const auto& list = entry["inputs"];
        if (!list.is_array() || list.size() != channels)
            fail(where, "\"inputs\" must list one entry per input (" + std::to_string(channels) + ")");
        for (std::size_t j = 0; j < channels; ++j)
            signals[j] = readSignal(list[j], where + ", input " + std::to_string(j));
    }

    for (std::size_t j = 0; j < channels; ++j) {
        SimulatedInput input;
        input.signal = std::move(signals[j]);
        if (identity) {
            const DeviceInput& given = (*identity)[j];
            input.count = given.count;
            input.value = given.value;
            input.unit = given.unit;
        }
        device.inputs.push_back(std::move(input));
    }
    return device;
}

std::string deviceDescriptionText(const SimulatedDevice& device)
{
    return deviceDescriptionText(device, device.freqs, device.formats, static_cast<int>(device.inputs.size()));
}

double sampleScale(const SimulatedDevice& device, const SimulatedInput& input, SampleFormat format, int rate)
{
    const double gain = device.gainCorrected ? sampleRateGain(rate) : 1.0;
    const double to24Bit = static_cast<double>(input.count) / input.value * gain;
    // A b-bit sample s reads s x 2^(24-b) counts.
    return std::ldexp(to24Bit, sampleFormatBits(format) - 24);
}

} // namespace sonvarex
