/*
 * Forwards each call to the shared MethodChannelDevicePlugin and decides which failures reach the
 * caller. Listing and starting turn exceptions into an ordinary result, so the monitor and
 * sampling code need no handlers of their own for them, while the version query and stopSample let
 * them through.
 */
#include "engine/device/DevicePlugin.h"

#include "model/Console.h"

namespace sonvarex {

std::optional<std::string> DevicePlugin::getPlatformVersion()
{
    return MethodChannelDevicePlugin::instance().getPlatformVersion();
}

std::string DevicePlugin::getAllAudioInputAndUsbDevices()
{
    try {
        return MethodChannelDevicePlugin::instance().getAllAudioInputAndUsbDevices();
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::vector<DeviceInfo> DevicePlugin::listDevices(PlugEventCallback onPlugEvent)
{
    try {
        return MethodChannelDevicePlugin::instance().listDevices(std::move(onPlugEvent));
    } catch (const std::exception& e) {
        // To the monitor's re-scan this empty list means nothing is connected, so a current sensor
        // is then reported lost.
        consoleLine(std::string("Device listing failed: ") + e.what());
        return {};
    }
}

bool DevicePlugin::startSample(const DeviceInfo& device, const SampleSpec& spec, RawSampleBlockCallback onBlock)
{
    try {
        return MethodChannelDevicePlugin::instance().startSample(device, spec, std::move(onBlock));
    } catch (const std::exception& e) {
        consoleLine(std::string("startSample failed: ") + e.what());
        return false;
    }
}

void DevicePlugin::stopSample()
{
    MethodChannelDevicePlugin::instance().stopSample();
}

} // namespace sonvarex
