#pragma once
// Several device backends behind one pair of device channels: the real devices and, when asked for, the
// simulated set. Listings are joined in backend order; a start goes to the backend that listed the id (the
// others are stopped first); plug events and sample blocks of every backend reach the system's handlers.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/DeviceMethodDispatcher.h"

namespace sonvarex {

class DeviceChannelMux : public DeviceMethodDispatcher {
public:
    struct Backend {
        std::string name; // in console texts and the device list text
        std::shared_ptr<MethodChannel> method;
        std::shared_ptr<MessageChannel> messages;
    };

    explicit DeviceChannelMux(std::vector<Backend> backends);
    ~DeviceChannelMux() override;
    // One more backend, listed after the others from the next listing on (the simulated set asked for during a run).
    void addBackend(Backend backend);
    DeviceChannelMux(const DeviceChannelMux&) = delete;
    DeviceChannelMux& operator=(const DeviceChannelMux&) = delete;

protected:
    std::string platformVersion() override;
    // A backend that fails a listing is left out of it (the others still list), with a console line.
    std::vector<std::string> deviceDescriptions() override;
    bool startSample(const SampleRequest& request) override;
    void stopSample() override;
    std::string deviceListText() override;

private:
    void connectBackend(const Backend& backend);
    std::string joinedAnswers(const std::string& method, const std::string& separator);
    void stopAll(const Backend* except);

    std::vector<Backend> backends;
    std::map<std::string, std::size_t> owners; // device id -> backend, as last listed
    // The backends' events reach this mux's handlers only while it is there.
    std::shared_ptr<DeviceChannelMux*> self = std::make_shared<DeviceChannelMux*>(this);
};

} // namespace sonvarex
