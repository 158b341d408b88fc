/*
 * Routes a call by its method name to the backend's virtual functions and turns what they return
 * into a ChannelValue. The two handlers are only stored here; a backend reads them through the
 * protected accessors.
 */
#include "engine/device/DeviceMethodDispatcher.h"

namespace sonvarex {

ChannelValue DeviceMethodDispatcher::invokeMethod(const std::string& method, const ChannelValue& arguments)
{
    if (method == deviceMethod::platformVersion)
        return platformVersion();
    if (method == deviceMethod::devices) {
        const auto descriptions = deviceDescriptions();
        // Each description text becomes one list element, in the backend's order.
        return ChannelValue::List(descriptions.begin(), descriptions.end());
    }
    if (method == deviceMethod::startSample) {
        std::string reason;
        const auto request = readSampleRequest(arguments, reason);
        if (!request) {
            refuseStart(reason);
            return false;
        }
        return startSample(*request);
    }
    if (method == deviceMethod::stopSample) {
        stopSample();
        return {};
    }
    if (method == deviceMethod::deviceList)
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

// Does nothing by default, so with a backend that does not override it the reason is dropped and
// the caller sees only false.
void DeviceMethodDispatcher::refuseStart(const std::string&) {}

} // namespace sonvarex
