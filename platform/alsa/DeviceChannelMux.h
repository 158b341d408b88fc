#pragma once
// Several device backends behind one pair of device channels: the real devices and, when asked for, the
// simulated set. Listings are joined in backend order; a start goes to the backend that listed the id (the
// others are stopped first); plug events and sample blocks of every backend reach the system's handlers.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/PlatformChannels.h"

namespace sonvarex {

class DeviceChannelMux : public MethodChannel, public MessageChannel {
public:
    struct Backend {
        std::string name; // in console texts and the device list text
        std::shared_ptr<MethodChannel> method;
        std::shared_ptr<MessageChannel> messages;
    };

    explicit DeviceChannelMux(std::vector<Backend> backends);

    // A backend that fails a listing is left out of it (the others still list), with a console line.
    ChannelValue invokeMethod(const std::string& method, const ChannelValue& arguments = {}) override;
    void setMethodCallHandler(MethodChannel::Handler handler) override;
    void setMessageHandler(MessageChannel::Handler handler) override;

private:
    ChannelValue listDevices();
    ChannelValue startSample(const ChannelValue& arguments);
    void stopAll(const Backend* except);

    std::vector<Backend> backends;
    std::map<std::string, std::size_t> owners; // device id -> backend, as last listed
};

} // namespace sonvarex
