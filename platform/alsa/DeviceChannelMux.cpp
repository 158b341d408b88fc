/*
 * Spreads each call on the device channel over several backends and joins their answers. Listing
 * the devices also records which backend named which id, and startSample() uses that record to
 * choose the backend, listing again when the id is unknown. Before a start the other backends are
 * told to stop. A backend that throws while listing, stopping or giving its text does not keep the
 * others from being asked, whereas an exception from the start itself reaches the caller.
 */
#include "alsa/DeviceChannelMux.h"

#include <exception>

#include "model/Console.h"
#include "model/JsonText.h"

namespace sonvarex {

namespace {

// The "id" of a description text, read as the system reads it (backslashes doubled first).
std::string idOf(const std::string& description)
{
    // A single backslash would be taken as a JSON escape: an id written hw\1 would not parse,
    // while the doubled hw\\1 decodes back to hw\1.
    std::string doubled;
    doubled.reserve(description.size());
    for (const char c : description) {
        doubled.push_back(c);
        if (c == '\\')
            doubled.push_back(c);
    }
    try {
        const Json json = decodeJson(doubled);
        if (json.is_object() && json.contains("id") && json["id"].is_string())
            return json["id"].get<std::string>();
    } catch (const std::exception&) {
    }
    // Malformed text, or text without a string id, gives an empty id, which listDevices() does not
    // record.
    return {};
}

} // namespace

DeviceChannelMux::DeviceChannelMux(std::vector<Backend> backends) : backends(std::move(backends))
{}

ChannelValue DeviceChannelMux::invokeMethod(const std::string& method, const ChannelValue& arguments)
{
    if (method == "getQuorvixDevice")
        return listDevices();
    if (method == "startSample")
        return startSample(arguments);
    if (method == "stopSample") {
        // No backend is excepted here, so each one gets the stop.
        stopAll(nullptr);
        return {};
    }
    if (method == "getPlatformVersion" || method == "getAllAudioInputAndUsbDevices") {
        std::string text;
        const std::string separator = method == "getPlatformVersion" ? "; " : "\n";
        for (const Backend& backend : backends) {
            std::string part;
            try {
                const ChannelValue answer = backend.method->invokeMethod(method, arguments);
                part = answer.isText() ? answer.asText() : backend.name + ": no answer";
            } catch (const std::exception& e) {
                // The failure takes the place of this backend's part of the text.
                part = backend.name + ": " + e.what();
            }
            text += (text.empty() ? "" : separator) + part;
        }
        return text;
    }
    throw ChannelError("not implemented");
}

ChannelValue DeviceChannelMux::listDevices()
{
    ChannelValue::List all;
    // Rebuilt on each listing, so ids that are no longer listed lose their backend.
    owners.clear();
    for (std::size_t b = 0; b < backends.size(); ++b) {
        try {
            const ChannelValue answer = backends[b].method->invokeMethod("getQuorvixDevice");
            // A null answer counts as no devices, not as a failure.
            if (answer.isNull())
                continue;
            if (!answer.isList())
                throw ChannelError("the answer is not a list");
            for (const ChannelValue& text : answer.asList()) {
                if (text.isText()) {
                    const std::string id = idOf(text.asText());
                    // emplace keeps an existing entry: when two backends list the same id, the
                    // earlier one in order gets the start.
                    if (!id.empty())
                        owners.emplace(id, b);
                }
                // Passed on even without a usable id; such an entry is listed but cannot be
                // started through this class.
                all.push_back(text);
            }
        } catch (const std::exception& e) {
            consoleLine("Devices of " + backends[b].name + " not listed: " + e.what());
        }
    }
    return all;
}

ChannelValue DeviceChannelMux::startSample(const ChannelValue& arguments)
{
    const ChannelValue* id = arguments.find("id");
    if (!id || !id->isText())
        return false;
    // The id may be new since the last listing, or nothing was listed yet; one fresh listing is
    // tried before giving up.
    if (owners.find(id->asText()) == owners.end())
        listDevices();
    const auto owner = owners.find(id->asText());
    if (owner == owners.end()) {
        consoleLine("startSample: no backend lists the device \"" + id->asText() + "\"");
        return false;
    }
    const Backend& backend = backends[owner->second];
    // The chosen backend is left out, so handling a capture it already runs is up to its own
    // startSample.
    stopAll(&backend);
    return backend.method->invokeMethod("startSample", arguments);
}

void DeviceChannelMux::stopAll(const Backend* except)
{
    for (const Backend& backend : backends) {
        if (&backend == except)
            continue;
        // Caught per backend, so one failing stop blocks neither the remaining stops nor the start
        // that follows.
        try {
            backend.method->invokeMethod("stopSample");
        } catch (const std::exception& e) {
            consoleLine("stopSample of " + backend.name + " failed: " + e.what());
        }
    }
}

void DeviceChannelMux::setMethodCallHandler(MethodChannel::Handler handler)
{
    for (const Backend& backend : backends)
        backend.method->setMethodCallHandler(handler);
}

void DeviceChannelMux::setMessageHandler(MessageChannel::Handler handler)
{
    for (const Backend& backend : backends)
        backend.messages->setMessageHandler(handler);
}

} // namespace sonvarex
