#include "simulated/SimulatedDeviceSet.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>

#include "AveragedSpectra.h"
#include "engine/device/DeviceInfo.h"
#include "simulated/ModalStructure.h"

namespace sonvarex {
namespace {

std::string trimmedText(const std::string& text)
{
    const auto from = text.find_first_not_of(' ');
    const auto to = text.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

TEST(SimulatedDeviceSetDefault, HoldsAnAccelerometerAConditionerAMicrophoneAShakerPairAndAnImpactPair)
{
    const auto devices = readDeviceSet(defaultDeviceSetText());
    ASSERT_EQ(devices.size(), 5u);
    const auto& accelerometer = devices[0];
    const auto& conditioner = devices[1];
    const auto& microphone = devices[2];
    const auto& shaker = devices[3];
    const auto& impact = devices[4];

    ASSERT_EQ(accelerometer.descriptors.size(), 1u);
    const auto a = trimmedText(accelerometer.descriptors[0]);
    ASSERT_EQ(a.size(), 30u);
    EXPECT_EQ(a[7], '1');
    ASSERT_EQ(accelerometer.inputs.size(), 2u);
    EXPECT_EQ(accelerometer.inputs[0].count, std::stoll(a.substr(14, 5)));
    EXPECT_EQ(accelerometer.inputs[1].count, std::stoll(a.substr(19, 5)));
    EXPECT_EQ(accelerometer.inputs[0].unit, "m/s^2");
    EXPECT_TRUE(accelerometer.gainCorrected);

    ASSERT_EQ(conditioner.descriptors.size(), 1u);
    const auto c = trimmedText(conditioner.descriptors[0]);
    ASSERT_EQ(c.size(), 34u);
    EXPECT_EQ(c[7], '3');
    ASSERT_EQ(conditioner.inputs.size(), 2u);
    EXPECT_EQ(conditioner.inputs[0].count, std::stoll(c.substr(14, 7)));
    EXPECT_EQ(conditioner.inputs[1].count, std::stoll(c.substr(21, 7)));
    EXPECT_EQ(conditioner.inputs[0].value, 50.0);
    EXPECT_EQ(conditioner.inputs[0].unit, "mV");

    EXPECT_FALSE(microphone.gainCorrected);
    ASSERT_EQ(microphone.inputs.size(), 1u);
    EXPECT_EQ(microphone.inputs[0].count, 8388607);

    // Conditioners in mV like the other, each its own device: the shaker pair of full scale 1000 mV of force and
    // 2000 mV of acceleration, the impact pair of 1000 mV on either input.
    struct Pair {
        const SimulatedDevice& device;
        std::string id;
        std::string usbId;
        double countsPerFullScale1; // 50 mV per count counts: 20 for 1000 mV, 40 for 2000 mV
        double countsPerFullScale2;
    };
    for (const auto& [device, id, usbId, perFullScale1, perFullScale2] :
         {Pair{shaker, "sim-shaker-241105", "1d6b:8a34", 20.0, 40.0},
          Pair{impact, "sim-impact-241106", "1d6b:8a35", 20.0, 20.0}}) {
        EXPECT_EQ(device.id, id);
        EXPECT_EQ(device.usbId, usbId);
        ASSERT_EQ(device.descriptors.size(), 1u) << id;
        const auto p = trimmedText(device.descriptors[0]);
        ASSERT_EQ(p.size(), 34u) << id;
        EXPECT_EQ(p[7], '3') << id;
        EXPECT_EQ(p.substr(0, 6), device.prod) << id;
        EXPECT_EQ(p.substr(8, 6), device.sn) << id;
        EXPECT_EQ(id.substr(id.size() - 6), device.sn);
        ASSERT_EQ(device.inputs.size(), 2u) << id;
        EXPECT_TRUE(device.gainCorrected) << id;
        for (const auto& input : device.inputs) {
            EXPECT_EQ(input.unit, "mV") << id;
            EXPECT_EQ(input.value, 50.0) << id;
        }
        EXPECT_NEAR(device.inputs[0].count * perFullScale1, 8388607.0, 200.0) << id;
        EXPECT_NEAR(device.inputs[1].count * perFullScale2, 8388607.0, 200.0) << id;
    }

    for (const auto& device : devices) {
        EXPECT_TRUE(device.offersRate(48000)) << device.id;
        EXPECT_TRUE(device.offersRate(44100)) << device.id;
        EXPECT_EQ(device.formats, (std::vector<int>{1, 2})) << device.id;
        DeviceInfo info;
        EXPECT_TRUE(parseDeviceJson(info, deviceDescriptionText(device))) << device.id;
    }
}

// The shaker pair as its description gives it: the sensitivities a user links, the structure, the levels.
constexpr double newtonsPerMillivolt = 1.0 / 10.0;
constexpr double accelerationPerMillivolt = 1.0 / 10.0;
const std::vector<StructureMode> describedModes = {{120.0, 0.02, 1.0}, {470.0, 0.01, 1.0}};
constexpr double forceRms = 1.0;           // N, from 5 to 2000 Hz
constexpr double noiseRms = 0.5;           // mV
constexpr double bandLow = 5.0, bandHigh = 2000.0;

SimulatedDevice defaultDevice(const std::string& id, const std::function<void(Json&)>& edit = {})
{
    Json top = Json::parse(defaultDeviceSetText());
    for (auto& entry : top["devices"])
        if (entry["id"] == id) {
            if (edit)
                edit(entry);
            return readSimulatedDevice(entry);
        }
    throw std::runtime_error("no " + id + " in the default set");
}

SimulatedDevice defaultShaker(const std::function<void(Json&)>& edit = {})
{
    return defaultDevice("sim-shaker-241105", edit);
}

// Each input's values, generated in blocks of the given size as the plugin asks for them.
std::vector<std::vector<double>> inputValues(const SimulatedDevice& device, int rate, std::int64_t frames,
                                             std::int64_t block)
{
    std::vector<std::vector<double>> values;
    for (const auto& input : device.inputs) {
        SignalGenerator generator(input.signal, rate);
        std::vector<double> out(static_cast<std::size_t>(frames));
        for (std::int64_t at = 0; at < frames; at += block)
            generator.generate(std::min(block, frames - at), out.data() + at);
        values.push_back(std::move(out));
    }
    return values;
}

// The device with the noise components of its inputs left out.
SimulatedDevice withoutNoise(SimulatedDevice device)
{
    for (auto& input : device.inputs)
        std::erase_if(input.signal, [](const SignalComponent& c) { return c.kind == SignalComponent::Kind::noise; });
    return device;
}

double rmsOf(const std::vector<double>& values)
{
    double squares = 0.0;
    for (double v : values)
        squares += v * v;
    return std::sqrt(squares / static_cast<double>(values.size()));
}

// H1 from a minute of both inputs, Hann windows of 8192 points with 50 % overlap, reads the exact accelerance
// within 0.5 dB and 3 degrees wherever the response stands 20 dB above the measurement noise. Lines within 3
// of a natural frequency are left out: there the window's 1.5-line noise bandwidth (8.8 Hz) spans the modes'
// half-power bands (4.8 and 9.4 Hz) and H1 reads the peak averaged, as it does of any structure this damped.
TEST(SimulatedDeviceSetDefault, ShakerPairReadsTheExactAccelerance)
{
    const int rate = 48000;
    const auto values = inputValues(defaultShaker(), rate, 60 * rate, rate / 10);
    std::vector<double> force(values[0].size()), acceleration(values[1].size());
    for (std::size_t i = 0; i < force.size(); ++i) {
        force[i] = values[0][i] * newtonsPerMillivolt;
        acceleration[i] = values[1][i] * accelerationPerMillivolt;
    }
    EXPECT_NEAR(rmsOf(force), forceRms, 0.02 * forceRms);

    const auto spectra = testing::averagedSpectra(force, acceleration, rate);
    const double lineSpacing = spectra.frequency(1);
    const double forceDensity = forceRms * forceRms / (bandHigh - bandLow);
    const double noiseDensity = std::pow(noiseRms * accelerationPerMillivolt, 2) / (0.5 * rate);
    int checked = 0;
    for (std::size_t k = 1; spectra.frequency(k) < bandHigh; ++k) {
        const double f = spectra.frequency(k);
        const auto exact = accelerance(describedModes, f);
        const bool nearMode = std::any_of(describedModes.begin(), describedModes.end(), [&](const StructureMode& m) {
            return std::abs(f - m.frequency) < 3.0 * lineSpacing;
        });
        if (nearMode || std::norm(exact) * forceDensity < 100.0 * noiseDensity)
            continue;
        ++checked;
        const auto ratio = spectra.h1(k) / exact;
        EXPECT_NEAR(20.0 * std::log10(std::abs(ratio)), 0.0, 0.5) << f << " Hz";
        EXPECT_NEAR(std::arg(ratio) * 180.0 / std::numbers::pi, 0.0, 3.0) << f << " Hz";
    }
    EXPECT_GT(checked, 250) << "lines from about 40 Hz to 2 kHz but for the modes and the antiresonance";

    // Each peak stands at a line next to its natural frequency.
    for (const auto& mode : describedModes) {
        std::size_t peak = spectra.lineNear(mode.frequency - 20.0);
        for (std::size_t k = peak; k <= spectra.lineNear(mode.frequency + 20.0); ++k)
            if (std::abs(spectra.h1(k)) > std::abs(spectra.h1(peak)))
                peak = k;
        EXPECT_LT(std::abs(spectra.frequency(peak) - mode.frequency), lineSpacing) << mode.frequency << " Hz";
    }
}

TEST(SimulatedDeviceSetDefault, ShakerPairNoiseIsOnTheResponseAloneAndTheSignalsRepeatForTheirSeeds)
{
    const int rate = 44100;
    const std::int64_t frames = 10 * rate;
    const auto device = defaultShaker();
    const auto values = inputValues(device, rate, frames, rate / 10);

    // The force input is the force alone; the response input less its noise leaves white noise of 0.5 mV rms,
    // unrelated to the force.
    for (const auto& c : device.inputs[0].signal)
        EXPECT_EQ(c.kind, SignalComponent::Kind::force);
    const auto clean = inputValues(withoutNoise(device), rate, frames, rate / 10);
    EXPECT_EQ(clean[0], values[0]);
    std::vector<double> noise(values[1].size());
    double lagged = 0.0, withForce = 0.0;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = values[1][i] - clean[1][i];
        if (i > 0)
            lagged += noise[i] * noise[i - 1];
        withForce += noise[i] * values[0][i];
    }
    const double n = static_cast<double>(frames);
    const double rms = rmsOf(noise);
    EXPECT_NEAR(rms, noiseRms, 0.02 * noiseRms);
    EXPECT_NEAR(lagged / n / (rms * rms), 0.0, 0.01);
    EXPECT_NEAR(withForce / n / (rms * rmsOf(values[0])), 0.0, 0.01);

    // Block sizes change nothing; another force seed changes the force and the response it drives, and
    // nothing else.
    EXPECT_EQ(inputValues(device, rate, frames, 37), values);
    const auto other = defaultShaker([](Json& entry) { entry["inputs"][0]["signal"][0]["seed"] = 23; });
    const auto reseeded = inputValues(other, rate, frames, rate / 10);
    const auto reseededClean = inputValues(withoutNoise(other), rate, frames, rate / 10);
    EXPECT_NE(reseeded[0], values[0]);
    EXPECT_NE(reseededClean[1], clean[1]);
    for (std::size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR(reseeded[1][i] - reseededClean[1][i], noise[i], 1e-12 * (1.0 + std::abs(reseeded[1][i]))) << i;
}

// The impact pair as its description gives it: a hammer of 200 N +-15 % every 2 s from 0.5 s, through the
// shaker pair's structure.
constexpr double impactNewtonsPerMillivolt = 1.0 / 2.0;
constexpr double impactAccelerationPerMillivolt = 1.0 / 1.0;
constexpr double impactNoiseRms = 0.05; // mV

// The full scale in mV of an input of a kind-3 conditioner: 8388607 counts at count counts per 50 mV.
double fullScale(const SimulatedInput& input)
{
    return 8388607.0 / static_cast<double>(input.count) * input.value;
}

TEST(SimulatedDeviceSetDefault, ImpactPairHitsStayWithinFullScaleAndReadTheExactAccelerance)
{
    const int rate = 48000;
    const auto device = defaultDevice("sim-impact-241106");
    const auto clean = inputValues(withoutNoise(device), rate, 60 * rate, rate / 10);
    const auto values = inputValues(device, rate, 60 * rate, rate / 10);
    EXPECT_EQ(clean[0], values[0]) << "the noise is on the response alone";

    // Every hit the hammer can give stays below 80 % of input 1; the response scales with its hit, so the
    // largest response of the 30 hits (four double), scaled to the largest hit, plus the noise's largest
    // value stays below 80 % of input 2.
    const auto& hammer = device.inputs[0].signal.at(0);
    const double largestHit = hammer.peak * (1.0 + hammer.spread) * hammer.sensitivity;
    EXPECT_LT(largestHit, 0.8 * fullScale(device.inputs[0]));
    const auto period = static_cast<std::size_t>(2 * rate);
    double responsePerHit = 0.0;
    for (std::size_t from = 0; from < clean[0].size(); from += period) {
        double hit = 0.0, response = 0.0;
        for (std::size_t n = from; n < from + period; ++n) {
            hit = std::max(hit, std::abs(clean[0][n]));
            response = std::max(response, std::abs(clean[1][n]));
        }
        ASSERT_GT(hit, 0.0) << "a hit every 2 s";
        responsePerHit = std::max(responsePerHit, response / hit);
    }
    EXPECT_LT(responsePerHit * largestHit + 3.46 * impactNoiseRms, 0.8 * fullScale(device.inputs[1]));

    std::vector<double> noise(values[1].size());
    for (std::size_t n = 0; n < noise.size(); ++n)
        noise[n] = values[1][n] - clean[1][n];
    EXPECT_NEAR(rmsOf(noise), impactNoiseRms, 0.02 * impactNoiseRms);

    // The first hit, from 0.4 s until the structure has rung out, in the units a user links.
    const std::size_t from = 4 * rate / 10, points = 65536;
    std::vector<double> force(points), acceleration(points);
    for (std::size_t n = 0; n < points; ++n) {
        force[n] = clean[0][from + n] * impactNewtonsPerMillivolt;
        acceleration[n] = clean[1][from + n] * impactAccelerationPerMillivolt;
    }
    for (const auto& [frequency, h] :
         testing::transientRatios(force, acceleration, rate, {50.0, 120.0, 343.0, 470.0, 800.0})) {
        const auto ratio = h / accelerance(describedModes, frequency);
        EXPECT_NEAR(20.0 * std::log10(std::abs(ratio)), 0.0, 0.01) << frequency << " Hz";
        EXPECT_NEAR(std::arg(ratio) * 180.0 / std::numbers::pi, 0.0, 0.01) << frequency << " Hz";
    }
}

TEST(SimulatedDeviceSetDefault, ShipsNextToTheExecutablesAsCompiledIn)
{
    const auto shipped = shippedDeviceFile();
    ASSERT_TRUE(shipped.has_value());
    std::ifstream in(*shipped, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), defaultDeviceSetText());
}

TEST(SimulatedDeviceSet, FilesThatCannotBeUsedAreRefusedWithTheReason)
{
    const std::string mic = R"({"id": "m", "name": "N", "manu": "M", "prod": "P", "sn": "S", "type": 0, "freqs": [48000]})";
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"{\"devices\": [", "not JSON"},
        {"[]", "top level"},
        {R"({"description": "x"})", "top level"},
        {R"({"devices": [], "extra": 1})", "unknown key \"extra\""},
        {R"({"devices": [)" + mic + "," + mic + "]}", "\"m\": the id is used twice"},
        {R"({"devices": [{"id": "bad", "type": 0}]})", "device \"bad\": \"name\" is missing"},
    };
    for (const auto& c : cases) {
        try {
            readDeviceSet(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DeviceFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(readDeviceSet(R"({"description": "none", "devices": []})").empty());
}

TEST(SimulatedDeviceSet, AFileThatDoesNotOpenNamesItsPath)
{
    try {
        readDeviceFile("/nonexistent/devices.json");
        ADD_FAILURE();
    } catch (const DeviceFileError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/devices.json"), std::string::npos);
    }
}

} // namespace
} // namespace sonvarex
