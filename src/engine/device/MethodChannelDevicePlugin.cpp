#include "engine/device/MethodChannelDevicePlugin.h"

#include <limits>

#include "engine/device/DeviceProtocol.h"
#include "model/Console.h"
#include "model/JsonText.h"

namespace sonvarex {

namespace {

std::unique_ptr<MethodChannelDevicePlugin>& processPlugin()
{
    static std::unique_ptr<MethodChannelDevicePlugin> plugin;
    return plugin;
}

// What one block handler keeps between messages; a new start makes a new one.
struct SampleHandlerState {
    RawSampleBlockCallback onBlock;
    int toDrop = 2;
};

std::optional<std::vector<std::int32_t>> sampleData(const ChannelValue& data)
{
    if (data.isInt32List())
        return data.asInt32List();
    if (!data.isList())
        return std::nullopt;
    std::vector<std::int32_t> samples;
    samples.reserve(data.asList().size());
    for (const ChannelValue& value : data.asList()) {
        if (!value.isInt() || value.asInt() < std::numeric_limits<std::int32_t>::min()
            || value.asInt() > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        samples.push_back(static_cast<std::int32_t>(value.asInt()));
    }
    return samples;
}

ChannelValue onSampleMessage(SampleHandlerState& state, const ChannelValue& message)
{
    if (!message.isMap())
        return 0;
    if (state.toDrop > 0) {
        --state.toDrop;
        return 0;
    }
    const ChannelValue* data = message.find("data");
    const ChannelValue* chs = message.find("chs");
    const ChannelValue* countPerCh = message.find("countPerCh");
    if (!data || !chs || !countPerCh || !chs->isInt() || !countPerCh->isInt())
        return 0;
    auto samples = sampleData(*data);
    if (!samples)
        return 0;
    if (state.onBlock)
        state.onBlock(RawSampleBlock{std::move(*samples), chs->asInt(), countPerCh->asInt()});
    return 0;
}

std::optional<std::string> optionalText(const ChannelValue& answer, const std::string& method)
{
    if (answer.isNull())
        return std::nullopt;
    if (!answer.isText())
        throw ChannelError(method + ": the answer is not a text");
    return answer.asText();
}

} // namespace

MethodChannelDevicePlugin& MethodChannelDevicePlugin::instance()
{
    auto& plugin = processPlugin();
    if (!plugin) {
        auto method = methodChannel(deviceMethodChannelName);
        if (!method)
            throw ChannelError("No platform channel \"" + std::string(deviceMethodChannelName) + "\"");
        auto messages = messageChannel(sampleMessageChannelName);
        if (!messages)
            throw ChannelError("No platform channel \"" + std::string(sampleMessageChannelName) + "\"");
        plugin = std::make_unique<MethodChannelDevicePlugin>(std::move(method), std::move(messages));
    }
    return *plugin;
}

MethodChannelDevicePlugin::MethodChannelDevicePlugin(std::shared_ptr<MethodChannel> method,
                                                     std::shared_ptr<MessageChannel> messages)
    : method(std::move(method)), messages(std::move(messages))
{
}

MethodChannelDevicePlugin::~MethodChannelDevicePlugin()
{
    // The handlers refer to this object.
    if (plugHandlerInstalled)
        method->setMethodCallHandler({});
    if (sampleHandlerInstalled)
        messages->setMessageHandler({});
}

std::optional<std::string> MethodChannelDevicePlugin::getPlatformVersion()
{
    return optionalText(method->invokeMethod(deviceMethod::platformVersion), deviceMethod::platformVersion);
}

std::string MethodChannelDevicePlugin::getAllAudioInputAndUsbDevices()
{
    try {
        const auto text =
            optionalText(method->invokeMethod(deviceMethod::deviceList), deviceMethod::deviceList);
        return text ? *text : "Error Occured";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::vector<DeviceInfo> MethodChannelDevicePlugin::listDevices(PlugEventCallback onPlugEvent)
{
    plugCallback = std::move(onPlugEvent);
    installPlugHandler();
    std::vector<DeviceInfo> devices;
    try {
        const ChannelValue answer = method->invokeMethod(deviceMethod::devices);
        if (answer.isNull())
            return devices;
        if (!answer.isList())
            throw ChannelError(std::string(deviceMethod::devices) + ": the answer is not a list");
        for (const ChannelValue& text : answer.asList()) {
            if (!text.isText())
                throw ChannelError(std::string(deviceMethod::devices) + ": a device description is not a text");
            DeviceInfo device;
            if (parseDeviceJson(device, text.asText()))
                devices.push_back(std::move(device));
        }
    } catch (const std::exception& e) {
        consoleLine(std::string("Device listing ended: ") + e.what());
    }
    return devices;
}

bool MethodChannelDevicePlugin::startSample(const DeviceInfo& device, const SampleSpec& spec,
                                            RawSampleBlockCallback onBlock)
{
    try {
        auto state = std::make_shared<SampleHandlerState>(SampleHandlerState{std::move(onBlock), 2});
        messages->setMessageHandler([state](const ChannelValue& message) {
            // The block callback may stop sampling, which destroys this handler: keep the state alive.
            const auto keep = state;
            return onSampleMessage(*keep, message);
        });
        sampleHandlerInstalled = true;
        const SampleRequest request{device.id, spec, static_cast<int>(device.inputs.size())};
        const ChannelValue answer = method->invokeMethod(deviceMethod::startSample, startSampleArguments(request));
        return answer.isBool() && answer.asBool();
    } catch (const std::exception& e) {
        consoleLine(std::string("startSample failed: ") + e.what());
        return false;
    }
}

void MethodChannelDevicePlugin::stopSample()
{
    try {
        method->invokeMethod(deviceMethod::stopSample);
    } catch (...) {
        // A block handler of a stopped acquisition would feed it further blocks.
        messages->setMessageHandler({});
        sampleHandlerInstalled = false;
        throw;
    }
    messages->setMessageHandler({});
    sampleHandlerInstalled = false;
}

void MethodChannelDevicePlugin::installPlugHandler()
{
    method->setMethodCallHandler([this](const std::string& name, const ChannelValue& arguments) -> ChannelValue {
        const bool plugged = name == "devicePlugin";
        if (!plugged && name != "deviceRemoved")
            return 0;
        if (!arguments.isText())
            throw ChannelError(name + ": the argument is not a text");
        // The callback may list the devices again, which replaces it.
        const PlugEventCallback callback = plugCallback;
        if (callback)
            callback(arguments.asText(), plugged ? 1 : -1);
        return 0;
    });
    plugHandlerInstalled = true;
}

void resetDevicePlugin()
{
    processPlugin().reset();
}

} // namespace sonvarex
