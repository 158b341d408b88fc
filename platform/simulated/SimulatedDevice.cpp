#include "simulated/SimulatedDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/device/DeviceIdentity.h"
#include "engine/device/SampleRateGain.h"
#include "model/NumberText.h"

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

std::uint64_t readSeed(const Json& object, const std::string& where)
{
    if (!object.contains("seed"))
        return 0;
    return static_cast<std::uint64_t>(
        readInteger(object["seed"], "\"seed\"", where, 0, std::numeric_limits<std::int64_t>::max()));
}

double readPositive(const Json& object, std::string_view key, const std::string& where, std::optional<double> fallback)
{
    const double v = readNumber(object, key, where, fallback);
    if (!(v > 0.0))
        fail(where, "\"" + std::string(key) + "\" must be above 0");
    return v;
}

StructureMode readMode(const Json& object, const std::string& where)
{
    if (!object.is_object())
        fail(where, "a mode must be an object");
    onlyKeys(object, {"frequency", "damping", "mass"}, where);
    StructureMode mode;
    mode.frequency = readPositive(object, "frequency", where, std::nullopt);
    mode.damping = readNumber(object, "damping", where, std::nullopt);
    if (!(mode.damping > 0.0 && mode.damping < 1.0))
        fail(where, "\"damping\" must lie above 0 and below 1 (a fraction of critical)");
    mode.mass = readPositive(object, "mass", where, std::nullopt);
    return mode;
}

std::string inputPlace(const std::string& device, std::size_t input)
{
    return device + ", input " + std::to_string(input);
}

std::string componentPlace(const std::string& device, std::size_t input, std::size_t component)
{
    return inputPlace(device, input) + ", component " + std::to_string(component);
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
        c.seed = readSeed(object, where);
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
    } else if (kind == "force") {
        onlyKeys(object, {"kind", "rms", "seed", "low", "high", "sensitivity"}, where);
        c.kind = SignalComponent::Kind::force;
        c.rms = nonNegative(readNumber(object, "rms", where, std::nullopt), "rms");
        c.seed = readSeed(object, where);
        c.low = readPositive(object, "low", where, std::nullopt);
        c.high = readNumber(object, "high", where, std::nullopt);
        if (!(c.low < c.high))
            fail(where, "a force band needs \"low\" below \"high\"");
        c.sensitivity = readPositive(object, "sensitivity", where, 1.0);
    } else if (kind == "response") {
        onlyKeys(object, {"kind", "forceInput", "modes", "sensitivity"}, where);
        c.kind = SignalComponent::Kind::response;
        if (!object.contains("forceInput"))
            fail(where, "\"forceInput\" is missing: a response names the input of the force that drives it");
        c.forceInput = static_cast<int>(readInteger(object["forceInput"], "\"forceInput\"", where, 1, 64));
        const auto modes = object.find("modes");
        if (modes == object.end() || !modes->is_array() || modes->empty())
            fail(where, "\"modes\" must be a list of modes, not empty");
        for (std::size_t k = 0; k < modes->size(); ++k)
            c.modes.push_back(readMode((*modes)[k], where + ", mode " + std::to_string(k)));
        c.sensitivity = readPositive(object, "sensitivity", where, 1.0);
    } else if (kind == "hammer") {
        onlyKeys(object,
                 {"kind", "peak", "spread", "seed", "duration", "period", "delay", "doubleEvery", "doubleAfter",
                  "doublePeak", "sensitivity"},
                 where);
        c.kind = SignalComponent::Kind::hammer;
        c.peak = nonNegative(readNumber(object, "peak", where, std::nullopt), "peak");
        c.spread = readNumber(object, "spread", where, 0.0);
        if (!(c.spread >= 0.0 && c.spread < 1.0))
            fail(where, "\"spread\" must lie from 0 to below 1 (a fraction of the peak)");
        c.seed = readSeed(object, where);
        c.duration = readPositive(object, "duration", where, std::nullopt);
        c.period = readPositive(object, "period", where, std::nullopt);
        c.delay = nonNegative(readNumber(object, "delay", where, 0.0), "delay");
        if (object.contains("doubleEvery"))
            c.doubleEvery = static_cast<int>(readInteger(object["doubleEvery"], "\"doubleEvery\"", where, 0,
                                                         std::numeric_limits<int>::max()));
        c.doubleAfter = nonNegative(readNumber(object, "doubleAfter", where, 0.0), "doubleAfter");
        c.doublePeak = nonNegative(readNumber(object, "doublePeak", where, 0.0), "doublePeak");
        c.sensitivity = readPositive(object, "sensitivity", where, 1.0);
        // A hit is found from its period alone, so both of its pulses end within it.
        const double end = c.duration + (c.doubleEvery > 0 ? c.doubleAfter : 0.0);
        if (end > c.period)
            fail(where, "a hammer's pulses must end within its period: \"duration\" (plus \"doubleAfter\" "
                        "for a double hit) not above \"period\"");
    } else {
        fail(where,
             "\"kind\" must be sine, noise, silence, burst, force, response or hammer, not \"" + kind + "\"");
    }
    return c;
}

// What a component cannot know alone: every frequency it filters at lies below half of each rate the device
// offers, and a response's force input is another input that holds a force or a hammer; the response takes
// copies of them.
void linkComponents(std::vector<InputSignal>& signals, int lowestRate, const std::string& where)
{
    const double nyquist = 0.5 * lowestRate;
    const std::string limit = "below half the lowest rate of the device, " + numberText(nyquist) + " Hz";
    for (std::size_t j = 0; j < signals.size(); ++j)
        for (std::size_t k = 0; k < signals[j].size(); ++k) {
            auto& c = signals[j][k];
            const std::string place = componentPlace(where, j, k);
            if (c.kind == SignalComponent::Kind::force && !(c.high < nyquist))
                fail(place, "\"high\" must lie " + limit);
            if (c.kind != SignalComponent::Kind::response)
                continue;
            for (std::size_t m = 0; m < c.modes.size(); ++m)
                if (!(c.modes[m].frequency < nyquist))
                    fail(place + ", mode " + std::to_string(m), "\"frequency\" must lie " + limit);
            const auto source = static_cast<std::size_t>(c.forceInput - 1);
            if (source >= signals.size() || source == j)
                fail(place, "\"forceInput\" must name another input of the device, counted from 1 to "
                                + std::to_string(signals.size()) + ", not " + std::to_string(c.forceInput));
            c.drive.clear();
            for (const auto& force : signals[source])
                if (force.kind == SignalComponent::Kind::force || force.kind == SignalComponent::Kind::hammer)
                    c.drive.push_back(force);
            if (c.drive.empty())
                fail(place, "\"forceInput\" " + std::to_string(c.forceInput)
                                + " names an input without a force component (a force or a hammer) to drive the "
                                  "response");
        }
}

InputSignal readSignal(const Json& input, const std::string& device, std::size_t j)
{
    const std::string where = inputPlace(device, j);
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
        signal.push_back(readComponent(list[k], componentPlace(device, j, k)));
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
            signals[j] = readSignal(list[j], where, j);
    }
    linkComponents(signals, *std::min_element(device.freqs.begin(), device.freqs.end()), where);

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
