#pragma once
// The platform side of the device channels "quorvix" and "digital_data" as every device backend answers it:
// the methods by name, the checks of startSample's arguments, the replies and the system's handlers. A backend
// derives from it and supplies what each method does.

#include <optional>
#include <string>
#include <vector>

#include "engine/device/PlatformChannels.h"
#include "engine/device/SampleSpec.h"

namespace sonvarex {

// What startSample asks of a device.
struct SampleRequest {
    std::string id;
    SampleSpec spec;
    int chs = 0;
};

// startSample's {"format", "frequency", "chs", "id"}: none, with why, when a key is missing or of another type,
// the format is no sample format, the rate is outside 1 Hz to maxRecordSampleRate or chs outside 1 to maxDescribedInputs.
std::optional<SampleRequest> readSampleRequest(const ChannelValue& arguments, std::string& reason);

class DeviceMethodDispatcher : public MethodChannel, public MessageChannel {
public:
    // "getPlatformVersion", "getQuorvixDevice" (a list of description texts), "startSample" (true or false),
    // "stopSample" (null), "getAllAudioInputAndUsbDevices"; any other method raises ChannelError("not
    // implemented"). Arguments that readSampleRequest refuses answer false and never reach the backend's start.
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
