#pragma once
// The stateless facade through which the system speaks to its device plugin; each call forwards to the
// process-wide MethodChannelDevicePlugin. Without registered channels it fails the way each call fails.

#include <optional>
#include <string>
#include <vector>

#include "engine/device/MethodChannelDevicePlugin.h"

namespace sonvarex {

class DevicePlugin {
public:
    // Raises ChannelError on failure.
    static std::optional<std::string> getPlatformVersion();
    // Never raises: "Error Occured" for none, else the failure's text.
    static std::string getAllAudioInputAndUsbDevices();
    // Never raises: an empty list without a platform.
    static std::vector<DeviceInfo> listDevices(PlugEventCallback onPlugEvent);
    // Never raises: false without a platform.
    static bool startSample(const DeviceInfo& device, const SampleSpec& spec, RawSampleBlockCallback onBlock);
    // Raises ChannelError on failure.
    static void stopSample();
};

} // namespace sonvarex
