#pragma once
// An in-process platform behind "quorvix" and "digital_data" for the device tests: scripted answers per
// method, a log of the system's calls, and calls and messages from the platform's side.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/MethodChannelDevicePlugin.h"
#include "engine/device/PlatformChannels.h"
#include "model/JsonText.h"

namespace sonvarex::testing {

class FakeDevicePlatform : public MethodChannel, public MessageChannel {
public:
    using Answer = std::function<ChannelValue(const ChannelValue& arguments)>;

    // A method without an answer fails as an unimplemented platform method does.
    std::map<std::string, Answer> answers;
    std::vector<std::pair<std::string, ChannelValue>> calls;

    ChannelValue invokeMethod(const std::string& method, const ChannelValue& arguments) override
    {
        calls.emplace_back(method, arguments);
        const auto it = answers.find(method);
        if (it == answers.end())
            throw ChannelError(method + " not implemented");
        return it->second(arguments);
    }
    void setMethodCallHandler(MethodChannel::Handler handler) override { methodHandler = std::move(handler); }
    void setMessageHandler(MessageChannel::Handler handler) override { messageHandler = std::move(handler); }

    void answer(const std::string& method, ChannelValue value)
    {
        answers[method] = [value](const ChannelValue&) { return value; };
    }
    void fail(const std::string& method, const std::string& text)
    {
        answers[method] = [text](const ChannelValue&) -> ChannelValue { throw ChannelError(text); };
    }
    // "getQuorvixDevice" answers these description texts.
    void connect(std::vector<std::string> descriptions)
    {
        ChannelValue::List list(descriptions.begin(), descriptions.end());
        answer("getQuorvixDevice", ChannelValue(std::move(list)));
    }

    // A call from the platform to the system's handler. Handlers run in place, so that one replaced or
    // removed while it runs shows.
    ChannelValue callSystem(const std::string& method, const ChannelValue& arguments)
    {
        if (!methodHandler)
            throw ChannelError("no method-call handler");
        return methodHandler(method, arguments);
    }
    // A message to the system's handler; none when no handler is installed.
    std::optional<ChannelValue> send(const ChannelValue& message)
    {
        if (!messageHandler)
            return std::nullopt;
        return messageHandler(message);
    }

    std::size_t callCount(const std::string& method) const
    {
        std::size_t n = 0;
        for (const auto& call : calls)
            n += call.first == method ? 1 : 0;
        return n;
    }

    MethodChannel::Handler methodHandler;
    MessageChannel::Handler messageHandler;
};

// Registers a fresh fake under both names and forgets the process-wide plugin; undone on destruction.
class RegisteredFakePlatform {
public:
    RegisteredFakePlatform() : platform(std::make_shared<FakeDevicePlatform>())
    {
        resetDevicePlugin();
        registerMethodChannel(deviceMethodChannelName, platform);
        registerMessageChannel(sampleMessageChannelName, platform);
    }
    ~RegisteredFakePlatform()
    {
        resetDevicePlugin();
        clearPlatformChannels();
    }
    RegisteredFakePlatform(const RegisteredFakePlatform&) = delete;
    RegisteredFakePlatform& operator=(const RegisteredFakePlatform&) = delete;

    FakeDevicePlatform* operator->() const { return platform.get(); }
    FakeDevicePlatform& operator*() const { return *platform; }

    std::shared_ptr<FakeDevicePlatform> platform;
};

// One description text with the required keys; `extra` adds or replaces keys.
inline std::string deviceDescription(const std::string& id, const std::string& name, const Json& extra = Json::object())
{
    Json object{{"id", id}, {"name", name}, {"manu", "Host"}, {"prod", "Audio"}, {"sn", "0"}, {"type", 2},
                {"freqs", {48000, 44100}}};
    for (const auto& [key, value] : extra.items())
        object[key] = value;
    return encodeJson(object);
}

// Devices as the plugin describes them: an accelerometer and a conditioner carry identities in their one
// descriptor; a microphone has none.
inline std::string accelerometer(const std::string& id = "acc")
{
    return deviceDescription(id, "USB Accel", Json{{"manu", "Acme"}, {"descriptors", {"ABC    1123456" "1000020000" "230405"}}});
}
inline std::string otherAccelerometer()
{
    return deviceDescription("acc2", "USB Accel", Json{{"manu", "Acme"}, {"descriptors", {"ABC    1654321" "1000020000" "230405"}}});
}
inline std::string conditioner()
{
    return deviceDescription("cond", "USB Cond", Json{{"manu", "Acme"}, {"descriptors", {"CND    3222222" "00001000000200" "240101"}}});
}
inline std::string microphone(const std::string& id = "mic")
{
    return deviceDescription(id, "Desk Mic", Json{{"manu", "Host"}, {"prod", "Audio"}, {"sn", "0"}, {"chs", 1}});
}

} // namespace sonvarex::testing
