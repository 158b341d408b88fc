#include "engine/device/DeviceMethodDispatcher.h"

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"

namespace sonvarex {

std::optional<SampleRequest> readSampleRequest(const ChannelValue& arguments, std::string& reason)
{
    const auto* format = arguments.find("format");
    const auto* frequency = arguments.find("frequency");
    const auto* chs = arguments.find("chs");
    const auto* id = arguments.find("id");
    if (!format || !frequency || !chs || !id || !format->isInt() || !frequency->isInt() || !chs->isInt() ||
        !id->isText()) {
        reason = "startSample without a format, frequency, chs and id";
        return std::nullopt;
    }
    const auto sampleFormat = enumFromIndex<SampleFormat>(format->asInt());
    if (!sampleFormat) {
        reason = "startSample: no sample format " + std::to_string(format->asInt());
        return std::nullopt;
    }
    if (frequency->asInt() <= 0 || frequency->asInt() > maxRecordSampleRate || chs->asInt() <= 0 ||
        chs->asInt() > maxDescribedInputs) {
        reason = "startSample: no rate " + std::to_string(frequency->asInt()) + " Hz with " +
                 std::to_string(chs->asInt()) + " channels";
        return std::nullopt;
    }
    return SampleRequest{id->asText(), SampleSpec{*sampleFormat, static_cast<int>(frequency->asInt())},
                         static_cast<int>(chs->asInt())};
}

ChannelValue DeviceMethodDispatcher::invokeMethod(const std::string& method, const ChannelValue& arguments)
{
    if (method == "getPlatformVersion")
        return platformVersion();
    if (method == "getQuorvixDevice") {
        const auto descriptions = deviceDescriptions();
        return ChannelValue::List(descriptions.begin(), descriptions.end());
    }
    if (method == "startSample") {
        std::string reason;
        const auto request = readSampleRequest(arguments, reason);
        if (!request) {
            refuseStart(reason);
            return false;
        }
        return startSample(*request);
    }
    if (method == "stopSample") {
        stopSample();
        return {};
    }
    if (method == "getAllAudioInputAndUsbDevices")
        return deviceListText();
    throw ChannelError("not implemented");
}

void DeviceMethodDispatcher::setMethodCallHandler(MethodChannel::Handler handler)
{
    methodHandler_ = std::move(handler);
}

void DeviceMethodDispatcher::setMessageHandler(MessageChannel::Handler handler)
{
    messageHandler_ = std::move(handler);
}

void DeviceMethodDispatcher::refuseStart(const std::string&) {}

} // namespace sonvarex
