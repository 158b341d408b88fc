#pragma once
// The device channel's protocol as both of its ends speak it: the method names, and startSample's arguments as
// the system writes them and every backend reads them.

#include <optional>
#include <string>

#include "engine/device/ChannelValue.h"
#include "engine/device/SampleSpec.h"

namespace sonvarex {

namespace deviceMethod {
inline constexpr char platformVersion[] = "getPlatformVersion";
// A list of description texts (deviceDescriptionText).
inline constexpr char devices[] = "getQuorvixDevice";
inline constexpr char startSample[] = "startSample";
inline constexpr char stopSample[] = "stopSample";
// One text for the debug page.
inline constexpr char deviceList[] = "getAllAudioInputAndUsbDevices";
} // namespace deviceMethod

// What startSample asks of a device.
struct SampleRequest {
    std::string id;
    SampleSpec spec;
    int chs = 0;
};

// startSample's {"format", "frequency", "chs", "id"} for a request.
ChannelValue startSampleArguments(const SampleRequest& request);

// The request of startSample's arguments: none, with why, when a key is missing or of another type, the format is
// no sample format, the rate is outside 1 Hz to maxRecordSampleRate or chs outside 1 to maxDescribedInputs.
std::optional<SampleRequest> readSampleRequest(const ChannelValue& arguments, std::string& reason);

} // namespace sonvarex
