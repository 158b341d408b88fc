#pragma once
// The device protocol over the platform channels "quorvix" and "digital_data": the one process-wide
// implementation behind the DevicePlugin facade.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/DeviceInfo.h"
#include "engine/device/PlatformChannels.h"
#include "engine/device/RawSampleBlock.h"
#include "engine/device/SampleSpec.h"

namespace sonvarex {

inline constexpr std::string_view deviceMethodChannelName = "quorvix";
inline constexpr std::string_view sampleMessageChannelName = "digital_data";

// A plug event: the platform's text and +1 (plugged) or -1 (removed).
using PlugEventCallback = std::function<void(const std::string& text, int sign)>;
using RawSampleBlockCallback = std::function<void(RawSampleBlock block)>;

class MethodChannelDevicePlugin {
public:
    // Created on first use over the registered channels; raises ChannelError while either is missing (and
    // keeps nothing, so a later registration is found).
    static MethodChannelDevicePlugin& instance();

    MethodChannelDevicePlugin(std::shared_ptr<MethodChannel> method, std::shared_ptr<MessageChannel> messages);
    // Takes its handlers off the channels.
    ~MethodChannelDevicePlugin();
    MethodChannelDevicePlugin(const MethodChannelDevicePlugin&) = delete;
    MethodChannelDevicePlugin& operator=(const MethodChannelDevicePlugin&) = delete;

    // The platform's text or none; a failed call, or an answer that is no text, raises ChannelError.
    std::optional<std::string> getPlatformVersion();
    // The platform's text; "Error Occured" for none; the failure's text when the call fails.
    std::string getAllAudioInputAndUsbDevices();
    // Installs the plug-event handler with this callback (replacing the earlier one) and returns the devices
    // read before the first failure; never raises.
    std::vector<DeviceInfo> listDevices(PlugEventCallback onPlugEvent);
    // Installs a fresh block handler (the next two maps are dropped) and asks the device to start; true only
    // when the platform answers true. Never raises.
    bool startSample(const DeviceInfo& device, const SampleSpec& spec, RawSampleBlockCallback onBlock);
    // Asks the device to stop, then removes the block handler (also when the call fails; the failure passes).
    void stopSample();

private:
    void installPlugHandler();

    std::shared_ptr<MethodChannel> method;
    std::shared_ptr<MessageChannel> messages;
    PlugEventCallback plugCallback;
    bool plugHandlerInstalled = false;
    bool sampleHandlerInstalled = false;
};

// Drops the process-wide plugin, so that the next use looks the channels up again (tests).
void resetDevicePlugin();

} // namespace sonvarex
