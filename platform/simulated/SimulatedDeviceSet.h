#pragma once
// Sets of simulated devices: the device file format ({"description": text, "devices": [entries]}), the
// default set shipped next to the executables and its copy compiled into the program.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "simulated/SimulatedDevice.h"

namespace sonvarex {

inline constexpr std::string_view defaultDeviceFileName = "default-devices.json";

// The devices of a device file's text; raises DeviceFileError naming the first problem.
std::vector<SimulatedDevice> readDeviceSet(std::string_view text);
// The same from a file; a file that cannot be read raises DeviceFileError too.
std::vector<SimulatedDevice> readDeviceFile(const std::filesystem::path& path);

// The shipped default set as compiled in.
std::string_view defaultDeviceSetText();
// The shipped default set next to the running executable, when it is there.
std::optional<std::filesystem::path> shippedDeviceFile();

} // namespace sonvarex
