#pragma once
// What the tests of the joint slot read with: an analyser that keeps every joint block it gets, a chain that keeps
// the stream its input's route gave it, the delay of one stream behind another read from two tones, and a device
// whose inputs all give those tones.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/ShippedDevicesTest.h"
#include "engine/analysis/MultiInputAnalyzer.h"
#include "engine/analysis/ProcessingChain.h"

namespace sonvarex::testing {

// Every joint block as it came, and each input's samples strung together.
class JointTap : public MultiInputAnalyzer {
public:
    struct Block {
        std::int64_t start;
        std::int64_t count;
        std::vector<bool> present;
    };

    void configure(const JointSignals& joint, const AnalysisSettings&, const PreferencesStore&) override
    {
        configured.push_back(joint);
        streams.assign(joint.inputs.size(), {});
    }
    void push(const JointBlock& block) override
    {
        Block seen{block.start, block.count, {}};
        for (std::size_t j = 0; j < block.inputs.size(); ++j) {
            seen.present.push_back(block.inputs[j] != nullptr);
            if (block.inputs[j] && j < streams.size()) {
                sizesMatch = sizesMatch && static_cast<std::int64_t>(block.inputs[j]->size()) == block.count;
                streams[j].insert(streams[j].end(), block.inputs[j]->begin(), block.inputs[j]->end());
            }
        }
        blocks.push_back(seen);
    }
    void reset() override { ++resets; }

    std::vector<JointSignals> configured;
    std::vector<Block> blocks;
    std::vector<std::vector<double>> streams;
    bool sizesMatch = true; // every present input held exactly the block's count
    int resets = 0;
};

// The stream a chain was pushed, strung together.
class StreamTap : public Analyzer {
public:
    explicit StreamTap(std::shared_ptr<std::vector<double>> stream) : stream(std::move(stream)) {}
    void configure(const SignalInfo&, const AnalysisSettings&, const PreferencesStore&) override {}
    void push(const Samples& samples, std::int64_t count, const LocalDateTime&) override
    {
        stream->insert(stream->end(), samples->begin(), samples->begin() + count);
    }
    void reset() override {}

private:
    std::shared_ptr<std::vector<double>> stream;
};

class TapChain : public ProcessingChain {
public:
    TapChain(ChainKind kind, std::shared_ptr<std::vector<double>> stream) : ProcessingChain(kind)
    {
        add<StreamTap>(std::move(stream));
    }
};

// The phase by which x lags sin(2 pi f k / rate) over [first, first + length).
inline double toneLag(const std::vector<double>& x, std::size_t first, std::size_t length, double f, int rate)
{
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (std::size_t k = first; k < first + length && k < x.size(); ++k) {
        const double w = 2.0 * std::numbers::pi * f * static_cast<double>(k) / rate;
        inPhase += x[k] * std::sin(w);
        quadrature += x[k] * std::cos(w);
    }
    return std::atan2(-quadrature, inPhase);
}

// Samples by which b lags a over the same window, both carrying tones at f1 and f2 (whole periods of both in the
// window): the phase difference grows with the frequency by the delay, and a constant phase (an integration's
// quarter turn) drops out. Unambiguous below rate / (2 (f2 - f1)) samples.
inline double delayBehind(const std::vector<double>& a, const std::vector<double>& b, std::size_t first,
                          std::size_t length, double f1, double f2, int rate)
{
    double turn = (toneLag(b, first, length, f2, rate) - toneLag(a, first, length, f2, rate)) -
                  (toneLag(b, first, length, f1, rate) - toneLag(a, first, length, f1, rate));
    while (turn > std::numbers::pi)
        turn -= 2.0 * std::numbers::pi;
    while (turn < -std::numbers::pi)
        turn += 2.0 * std::numbers::pi;
    return turn / (2.0 * std::numbers::pi * (f2 - f1)) * rate;
}

inline constexpr double jointToneLow = 2400.0;  // a twentieth of 48 kHz
inline constexpr double jointToneHigh = 2520.0; // 400 samples hold whole periods of both

// The shipped set's plugin and scheduler, with a device of three plain inputs that all give the same two tones.
class JointDevicesTest : public ShippedDevicesTest {
protected:
    void SetUp() override
    {
        ShippedDevicesTest::SetUp();
        ASSERT_TRUE(plugin->loadDeviceText(R"({"devices": [{"id": "three", "name": "Three", "manu": "M",
            "prod": "P", "sn": "S", "type": 0, "chs": 3, "freqs": [48000], "formats": [2], "inputs": [
            {"signal": [{"kind": "sine", "frequency": 2400, "amplitude": 0.3},
                        {"kind": "sine", "frequency": 2520, "amplitude": 0.3}]},
            {"signal": [{"kind": "sine", "frequency": 2400, "amplitude": 0.3},
                        {"kind": "sine", "frequency": 2520, "amplitude": 0.3}]},
            {"signal": [{"kind": "sine", "frequency": 2400, "amplitude": 0.3},
                        {"kind": "sine", "frequency": 2520, "amplitude": 0.3}]}]}]})",
                                           "three inputs"));
    }

    // The device's inputs read as an acceleration, a force and another acceleration, scaled as the device
    // scales them; the third one disabled unless asked for.
    static SensorPtr accelerationAndForce(bool thirdDisabled)
    {
        auto sensor = std::make_shared<Sensor>();
        for (const DeviceInfo& d : DevicePlugin::listDevices({}))
            if (d.id == "three")
                sensor->device = std::make_shared<DeviceInfo>(d);
        if (!sensor->device)
            return nullptr;
        const char* const units[] = {"m/s^2", "N", "m/s^2"};
        for (std::size_t j = 0; j < sensor->device->inputs.size() && j < 3; ++j) {
            const DeviceInput& in = sensor->device->inputs[j];
            InputChannel channel;
            channel.sensitivity.vudorarov = {in.count, in.value, units[j], nullptr};
            channel.enabled = !(thirdDisabled && j == 2);
            sensor->inputs.push_back(channel);
        }
        return sensor;
    }
};

} // namespace sonvarex::testing
