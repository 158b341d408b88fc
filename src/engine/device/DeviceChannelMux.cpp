#include "engine/device/DeviceChannelMux.h"

#include <exception>

#include "engine/device/DeviceInfo.h"
#include "model/Console.h"

namespace sonvarex {

namespace {

// The "id" of a description text, read as the system reads it; empty when the system would not read it. The
// device monitor reads the same text again and tells the console what it refuses.
std::string idOf(const std::string& description)
{
    try {
        DeviceInfo device;
        if (parseDeviceJson(device, description, ConsoleNotes::quiet))
            return device.id;
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

DeviceChannelMux::DeviceChannelMux(std::vector<Backend> backendList) : backends(std::move(backendList))
{
    for (const Backend& backend : backends)
        connectBackend(backend);
}

void DeviceChannelMux::addBackend(Backend backend)
{
    connectBackend(backend);
    // The owners' indices stay valid: the new one comes last.
    backends.push_back(std::move(backend));
}

void DeviceChannelMux::connectBackend(const Backend& backend)
{
    const std::weak_ptr<DeviceChannelMux*> weak = self;
    backend.method->setMethodCallHandler([weak](const std::string& method, const ChannelValue& arguments) {
        const auto mux = weak.lock();
        const auto handler = mux ? (*mux)->methodHandler() : MethodChannel::Handler();
        return handler ? handler(method, arguments) : ChannelValue();
    });
    backend.messages->setMessageHandler([weak](const ChannelValue& message) {
        const auto mux = weak.lock();
        const auto handler = mux ? (*mux)->messageHandler() : MessageChannel::Handler();
        return handler ? handler(message) : ChannelValue();
    });
}

DeviceChannelMux::~DeviceChannelMux()
{
    for (const Backend& backend : backends) {
        backend.method->setMethodCallHandler({});
        backend.messages->setMessageHandler({});
    }
}

std::string DeviceChannelMux::joinedAnswers(const std::string& method, const std::string& separator)
{
    std::string text;
    for (const Backend& backend : backends) {
        std::string part;
        try {
            const ChannelValue answer = backend.method->invokeMethod(method);
            part = answer.isText() ? answer.asText() : backend.name + ": no answer";
        } catch (const std::exception& e) {
            part = backend.name + ": " + e.what();
        }
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string DeviceChannelMux::platformVersion()
{
    return joinedAnswers(deviceMethod::platformVersion, "; ");
}

std::string DeviceChannelMux::deviceListText()
{
    return joinedAnswers(deviceMethod::deviceList, "\n");
}

std::vector<std::string> DeviceChannelMux::deviceDescriptions()
{
    std::vector<std::string> all;
    owners.clear();
    for (std::size_t b = 0; b < backends.size(); ++b) {
        try {
            const ChannelValue answer = backends[b].method->invokeMethod(deviceMethod::devices);
            if (answer.isNull())
                continue;
            if (!answer.isList())
                throw ChannelError("the answer is not a list");
            for (const ChannelValue& text : answer.asList()) {
                if (!text.isText())
                    continue;
                const std::string id = idOf(text.asText());
                if (!id.empty())
                    owners.emplace(id, b);
                all.push_back(text.asText());
            }
        } catch (const std::exception& e) {
            consoleLine("Devices of " + backends[b].name + " not listed: " + e.what());
        }
    }
    return all;
}

bool DeviceChannelMux::startSample(const SampleRequest& request)
{
    if (owners.find(request.id) == owners.end())
        deviceDescriptions();
    const auto owner = owners.find(request.id);
    if (owner == owners.end()) {
        consoleLine("startSample: no backend lists the device \"" + request.id + "\"");
        return false;
    }
    const Backend& backend = backends[owner->second];
    stopAll(&backend);
    const ChannelValue started = backend.method->invokeMethod(deviceMethod::startSample, startSampleArguments(request));
    return started.isBool() && started.asBool();
}

void DeviceChannelMux::stopSample()
{
    stopAll(nullptr);
}

void DeviceChannelMux::stopAll(const Backend* except)
{
    for (const Backend& backend : backends) {
        if (&backend == except)
            continue;
        try {
            backend.method->invokeMethod(deviceMethod::stopSample);
        } catch (const std::exception& e) {
            consoleLine("stopSample of " + backend.name + " failed: " + e.what());
        }
    }
}

} // namespace sonvarex
