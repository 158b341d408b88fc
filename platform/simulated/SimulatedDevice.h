#pragma once
// One simulated device: the description the device plugin reports for it, and per input the signal it
// delivers with the sensitivity that turns the signal into counts the way the system will read them back.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/DeviceDescription.h"
#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "simulated/SignalSource.h"

namespace sonvarex {

// A device file or device entry that cannot be used; the text says what and where.
class DeviceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimulatedInput {
    // In the input's unit: m/s^2, V or mV as its identity gives, or the empty unit of a plain audio
    // input, whose full scale is 1.0.
    InputSignal signal;
    // count counts (at 24-bit full scale) per value unit
    std::int64_t count = 8388607;
    double value = 1.0;
    std::string unit;

    bool operator==(const SimulatedInput&) const = default;
};

struct SimulatedDevice : DeviceDescription {
    std::vector<int> freqs;
    std::vector<int> formats{1};
    std::vector<SimulatedInput> inputs;
    // A device with an identity (sensor or conditioner) multiplies its counts by sampleRateGain.
    bool gainCorrected = false;

    bool operator==(const SimulatedDevice&) const = default;

    bool offersRate(int rate) const;
    bool offersFormat(int format) const;
};

// Reads one device entry: the description keys plus "inputs": [{"signal": [components]}...].
// Raises DeviceFileError with the reason.
SimulatedDevice readSimulatedDevice(const Json& entry);

// The description text that "getQuorvixDevice" reports for the device (deviceDescriptionText), "chs" its
// number of inputs.
std::string deviceDescriptionText(const SimulatedDevice& device);

// Raw samples of the format per unit of the input's value at the rate: its sensitivity, times the gain
// for a device with an identity, over the 2^(24-b) counts that one b-bit sample reads.
double sampleScale(const SimulatedDevice& device, const SimulatedInput& input, SampleFormat format, int rate);
// The raw sample of a value: value x scale, rounded half away from zero, clipped to the format's signed range.
inline std::int32_t sampleFor(double value, double scale, SampleFormat format)
{
    const double high = static_cast<double>((std::int64_t(1) << (sampleFormatBits(format) - 1)) - 1);
    const double raw = value * scale;
    // NaN compares false everywhere and lands at the low end.
    if (!(raw >= -high - 1.0))
        return static_cast<std::int32_t>(-high - 1.0);
    if (raw >= high)
        return static_cast<std::int32_t>(high);
    return static_cast<std::int32_t>(raw + (raw >= 0.0 ? 0.5 : -0.5));
}

} // namespace sonvarex
