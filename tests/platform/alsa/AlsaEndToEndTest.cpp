// A known sine from a file PCM through the plugin, the device layer, the live analysis's chains and the real
// numerics library.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "alsa/AlsaDevicePlugin.h"
#include "engine/ManualScheduler.h"
#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/device/DeviceMonitor.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "platform/alsa/AlsaTestSupport.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

class AlsaEndToEndTest : public testing::DataFolderTest {
protected:
    ~AlsaEndToEndTest() override
    {
        resetDevicePlugin();
        clearPlatformChannels();
    }

    testing::ScratchFolder scratch;
    ManualScheduler scheduler;
};

TEST_F(AlsaEndToEndTest, TheLiveAnalysisReadsTheSinesAmplitudeFromAFilePcm)
{
    const int rate = 48000;
    const double frequency = 1000.0;
    const double amplitude = 0.5; // of full scale
    // Twelve seconds of 24-bit samples: more than the hand-off ever holds.
    std::vector<std::int32_t> samples(static_cast<std::size_t>(12 * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(std::lround(
            amplitude * 8388607.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
    const auto file = scratch.path / "sine.raw";
    testing::writeFile(file, testing::rawSamples(samples, 3));

    AlsaPluginOptions options;
    options.sysfsRoot = scratch.path / "no-sysfs";
    options.config = testing::configWith({{"sine", file}});
    options.extraPcms = {{"sine", "Sine", 1, false}};
    options.watchUdev = false;
    auto plugin = std::make_shared<AlsaDevicePlugin>(std::move(options));
    resetDevicePlugin();
    registerMethodChannel(deviceMethodChannelName, plugin);
    registerMessageChannel(sampleMessageChannelName, plugin);

    SensorStore store;
    DeviceMonitor monitor(store, scheduler);
    const auto sensors = monitor.devicesToSensors();
    ASSERT_EQ(sensors.size(), 1u);
    const SensorPtr sensor = sensors[0];
    EXPECT_EQ(sensor->deviceType, DeviceType::Mic);
    ASSERT_EQ(sensor->inputs.size(), 1u);
    // A file PCM takes any format; the file holds 24-bit samples.
    sensor->device->formats = {enumIndex(SampleFormat::PCM24)};
    sensor->device->freqs = {rate};

    LiveAnalysis live(sensor, nullptr, ChainKind::Vibration, nullptr, scheduler);
    ASSERT_TRUE(live.startAcquisition());
    ASSERT_EQ(live.format, SampleFormat::PCM24);
    // Two seconds after the two blocks that are dropped.
    ASSERT_TRUE(testing::eventually(
        [&] { return plugin->captureSession() && plugin->captureSession()->framesDelivered() >= 22 * rate / 10; }));
    plugin->deliverCaptured();
    scheduler.runDue();

    auto* chain = dynamic_cast<VibrationChain*>(live.chains.at(0).get());
    ASSERT_NE(chain, nullptr);
    EXPECT_NEAR(chain->mainPeak.frequency, frequency, static_cast<double>(rate) / 32768.0);
    EXPECT_NEAR(chain->mainPeak.amplitude, amplitude, 0.005 * amplitude) << chain->mainPeak.amplitudeUnit;
    live.stopAcquisition();
    EXPECT_FALSE(plugin->sampling());
}

} // namespace
} // namespace sonvarex
