// One device description text of the platform plugin, as parseDeviceJson reads it.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/device/DeviceInfo.h"
#include "model/JsonText.h"
#include "model/SampleRates.h"

namespace sonvarex {
namespace {

DeviceInfo untouched()
{
    DeviceInfo device;
    device.name = "untouched";
    device.inputs = {DeviceInput{3, 2.0, "V"}};
    return device;
}

void checkUntouched(const DeviceInfo& device, std::string_view why)
{
    static const std::string expected = deviceToJson(untouched());
    fuzz::check(deviceToJson(device) == expected, "a failed read changed the device", why);
}

void checkDevice(const DeviceInfo& device)
{
    fuzz::check(enumFromIndex<InputType>(enumIndex(device.inputType)).has_value(), "input type out of range");
    fuzz::check(device.inputs.size() <= static_cast<std::size_t>(maxDescribedInputs), "more inputs than a device",
                std::to_string(device.inputs.size()));
    // A device asked for a rate the record reader refuses would record a file that cannot be opened.
    for (const int rate : device.freqs)
        fuzz::check(rate <= maxRecordSampleRate, "a rate above the highest a record holds", std::to_string(rate));
    // The samples of each input are divided by its count.
    for (const auto& input : device.inputs)
        fuzz::check(input.count > 0, "an input count that is not above 0", std::to_string(input.count));
    if (device.identity) {
        fuzz::check(device.deviceType == DeviceType::Sensor || device.deviceType == DeviceType::Conditioner,
                    "a device with an identity is no sensor or conditioner");
        fuzz::check(device.inputs.size() == 2, "a device with an identity has not two inputs");
        fuzz::check(device.name == device.prod + "-" + device.sn, "a device with an identity is not named by it");
    } else {
        fuzz::check(device.deviceType == DeviceType::Mic, "a device without an identity is no microphone");
    }
    // Whatever was read can be written again.
    deviceToJson(device);
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        const auto text = fuzz::inputText(data, size);
        DeviceInfo device = untouched();
        try {
            if (!parseDeviceJson(device, text)) {
                checkUntouched(device, "not JSON");
                return;
            }
        } catch (const JsonReadError& e) {
            checkUntouched(device, e.what());
            return;
        }
        checkDevice(device);
    });
}
