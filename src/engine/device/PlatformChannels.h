#pragma once
// The named channels between the system and its platform plugin. A method channel carries calls both ways
// (the system invokes methods; the platform calls the handler the system installed); a message channel
// carries messages from the platform to the handler. The platform side registers its implementations at
// start-up; the system looks them up by name ("quorvix", "digital_data").

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/device/ChannelValue.h"

namespace sonvarex {

// A failed platform call (the platform's error, or no platform behind the channel).
class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MethodChannel {
public:
    // Answers a call from the platform.
    using Handler = std::function<ChannelValue(const std::string& method, const ChannelValue& arguments)>;

    virtual ~MethodChannel() = default;
    // Calls a method of the platform and returns its answer; raises ChannelError when the platform fails it.
    virtual ChannelValue invokeMethod(const std::string& method, const ChannelValue& arguments = {}) = 0;
    // Installs the handler of the platform's calls; an empty function removes it.
    virtual void setMethodCallHandler(Handler handler) = 0;
};

class MessageChannel {
public:
    // Answers one message of the platform.
    using Handler = std::function<ChannelValue(const ChannelValue& message)>;

    virtual ~MessageChannel() = default;
    // Installs the handler of the platform's messages; an empty function removes it.
    virtual void setMessageHandler(Handler handler) = 0;
};

// Registration by name; a later registration under a name replaces the earlier one.
void registerMethodChannel(std::string_view name, std::shared_ptr<MethodChannel> channel);
void registerMessageChannel(std::string_view name, std::shared_ptr<MessageChannel> channel);
// The registered channel, or none.
std::shared_ptr<MethodChannel> methodChannel(std::string_view name);
std::shared_ptr<MessageChannel> messageChannel(std::string_view name);
// Forgets every registration (tests).
void clearPlatformChannels();

} // namespace sonvarex
