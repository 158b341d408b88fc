/*
 * Turns one plugin description into a DeviceInfo and writes a DeviceInfo back as JSON text.
 * Parsing gathers everything in a local device, lets an identity found in the descriptor or name
 * override the plain microphone defaults, and hands the result over last. Text that cannot be
 * decoded gives false, while JSON of the wrong shape raises.
 */
#include "engine/device/DeviceInfo.h"

#include "engine/device/DeviceIdentity.h"
#include "model/Console.h"
#include "model/JsonText.h"
#include "model/SampleRates.h"

namespace sonvarex {

namespace {

// Device paths of some hosts carry single backslashes that are no JSON escapes.
std::string withDoubledBackslashes(std::string_view text)
{
    // A path part such as \d reaches the decoder as \\d and comes out with its single backslash,
    // instead of failing as an unknown escape.
    std::string doubled;
    doubled.reserve(text.size());
    for (char c : text) {
        doubled += c;
        if (c == '\\')
            doubled += '\\';
    }
    return doubled;
}

std::vector<int> intList(const Json& value, std::string_view what)
{
    std::vector<int> list;
    for (const Json& element : jsonArray(value, what))
        list.push_back(jsonInt(element, what));
    return list;
}

} // namespace

bool parseDeviceJson(DeviceInfo& device, std::string_view text, ConsoleNotes notes)
{
    Json json;
    try {
        json = decodeJson(withDoubledBackslashes(text));
    } catch (const JsonFormatError& e) {
        if (notes == ConsoleNotes::told)
            consoleLine(std::string("A device description is not JSON: ") + e.what());
        return false;
    }
    const Json& object = jsonObject(json, "device description");

    DeviceInfo parsed;
    parsed.id = readText(object, "id");
    parsed.name = readText(object, "name");
    parsed.manu = readText(object, "manu");
    parsed.prod = readText(object, "prod");
    parsed.sn = readText(object, "sn");
    parsed.inputType = readIndex<InputType>(object, "type");
    if (hasValue(object, "descriptors"))
        for (const Json& element : jsonArray(requireKey(object, "descriptors"), "descriptors"))
            parsed.descriptors.push_back(element.is_string() ? element.get<std::string>() : encodeJson(element));
    if (hasValue(object, "addr"))
        parsed.addr = readText(object, "addr");
    if (hasValue(object, "usbId"))
        parsed.usbId = readText(object, "usbId");
    parsed.freqs = recordableRates(intList(requireKey(object, "freqs"), "freqs"), "\"" + parsed.id + "\"", notes);
    parsed.formats = hasValue(object, "formats") ? intList(requireKey(object, "formats"), "formats") : std::vector<int>{1};

    parsed.deviceType = DeviceType::Mic;
    const int chs = hasValue(object, "chs") ? readInt(object, "chs") : 1;
    // Checked before the identity is applied, so a chs of 1025 raises even for a device whose
    // identity brings its own inputs.
    if (chs < 0 || chs > maxDescribedInputs)
        throw JsonReadError("chs: " + std::to_string(chs) + " inputs is not a device");

    // Needs the descriptors and name read above, and comes after the Mic default because an
    // identity replaces that type.
    applyDescribedIdentity(parsed);
    // Without an identity chs decides: 2 gives two default inputs, 0 leaves the list empty.
    if (parsed.inputs.empty())
        parsed.inputs.assign(static_cast<std::size_t>(chs), DeviceInput{1, 1.0, ""});

    // Assigned only here, so an exception raised above leaves the caller's device as it was.
    device = std::move(parsed);
    return true;
}

std::string deviceToJson(const DeviceInfo& device)
{
    Json object;
    object["id"] = device.id;
    object["name"] = device.name;
    object["manu"] = device.manu;
    object["prod"] = device.prod;
    object["sn"] = device.sn;
    object["input"] = indexJson(device.inputType);
    object["type"] = indexJson(device.deviceType);
    object["usbId"] = device.usbId;
    object["freqs"] = device.freqs;
    object["chs"] = device.inputs.size();
    object["addr"] = device.addr;
    object["descriptors"] = device.descriptors;
    object["formats"] = device.formats;
    return encodeJson(object);
}

} // namespace sonvarex
