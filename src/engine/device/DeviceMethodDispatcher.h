#pragma once
// The platform side of the device channels "quorvix" and "digital_data" as every device backend answers it:
// the methods by name, the checks of startSample's arguments, the replies and the system's handlers. A backend
// derives from it and supplies what each method does.

#include <optional>
#include <string>
#include <vector>

#include "engine/device/DeviceProtocol.h"
#include "engine/device/PlatformChannels.h"

namespace sonvarex {

class DeviceMethodDispatcher : public MethodChannel, public MessageChannel {
public:
    // The methods of deviceMethod: startSample answers true or false, stopSample null; any other method raises
    // ChannelError("not implemented"). Arguments that readSampleRequest refuses answer false and never reach the
    // backend's start.
    ChannelValue invokeMethod(const std::string& method, const ChannelValue& arguments = {}) final;
    void setMethodCallHandler(MethodChannel::Handler handler) final;
    void setMessageHandler(MessageChannel::Handler handler) final;

protected:
    virtual std::string platformVersion() = 0;
    // One text per connected device (deviceDescriptionText).
    virtual std::vector<std::string> deviceDescriptions() = 0;
    // Whether sampling started.
    virtual bool startSample(const SampleRequest& request) = 0;
    // startSample's arguments were no request; saying why is the backend's choice.
    virtual void refuseStart(const std::string& reason);
    virtual void stopSample() = 0;
    virtual std::string deviceListText() = 0;

    // Copies: a handler that replaces itself while it runs lives to its end.
    MethodChannel::Handler methodHandler() const { return methodHandler_; }
    MessageChannel::Handler messageHandler() const { return messageHandler_; }

private:
    MethodChannel::Handler methodHandler_;
    MessageChannel::Handler messageHandler_;
};

} // namespace sonvarex
