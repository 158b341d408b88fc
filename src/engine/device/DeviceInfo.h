#pragma once
// The plugin's device description: its reading and its text form.

#include <string>
#include <string_view>

#include "model/Console.h"
#include "model/DeviceInfo.h"

namespace sonvarex {

// More inputs than any audio device has; a larger "chs" is a damaged description, not a device.
inline constexpr int maxDescribedInputs = 1024;

// Fills the device from one description text of the plugin, replacing all it held. A text that is not JSON
// is written to the console and gives false (the device is untouched); rates above maxRecordSampleRate are left
// out of "freqs" (recordableRates). A description that is no object,
// lacks a required key, holds a key of another type, a "type" outside 0 to 2 or a "chs" outside 0 to
// maxDescribedInputs raises JsonReadError: the listing ends there.
bool parseDeviceJson(DeviceInfo& device, std::string_view text, ConsoleNotes notes = ConsoleNotes::told);

// The text form of a device. Not quite parseDeviceJson's input: "type" holds the device type here and
// "input" the input type.
std::string deviceToJson(const DeviceInfo& device);

} // namespace sonvarex
