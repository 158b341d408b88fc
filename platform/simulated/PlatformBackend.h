#pragma once
// The choice of the device backend at start-up and its registration under the device channels' names.

#include <memory>
#include <string_view>

#include "engine/Scheduler.h"
#include "simulated/SimulatedDevicePlugin.h"

namespace sonvarex {

// Names a device file for the simulated devices; unset or empty, the shipped default set is used.
inline constexpr const char* deviceFileVariable = "SONVAREX_DEVICE_FILE";

// Creates the device plugin, loads its devices (the file SONVAREX_DEVICE_FILE names, else the default set
// next to the executable, else the copy compiled in; a file is watched for changes) and registers it as
// "quorvix" and "digital_data". The scheduler must outlive the registration.
std::shared_ptr<SimulatedDevicePlugin> registerPlatformChannels(Scheduler& scheduler);

} // namespace sonvarex
