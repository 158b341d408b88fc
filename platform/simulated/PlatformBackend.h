#pragma once
// The simulated device set as a backend of the device channels: which devices it holds at start-up.

#include <memory>
#include <string_view>

#include "engine/Scheduler.h"
#include "simulated/SimulatedDevicePlugin.h"

namespace sonvarex {

// Names a device file for the simulated devices; unset or empty, the shipped default set is used.
inline constexpr const char* deviceFileVariable = "SONVAREX_DEVICE_FILE";

// Creates the device plugin and loads its devices: the file SONVAREX_DEVICE_FILE names, else the default set
// next to the executable, else the copy compiled in; a file is watched for changes. It registers no channel:
// whoever serves the channels puts it behind them. The scheduler must outlive the plugin.
std::shared_ptr<SimulatedDevicePlugin> makeSimulatedDevices(Scheduler& scheduler);

} // namespace sonvarex
