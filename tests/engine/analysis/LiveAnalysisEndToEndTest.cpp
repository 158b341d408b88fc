// The shipped accelerometer measured through the real chains and the real numerics library.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

#include "engine/analysis/Chains.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/ShippedDevicesTest.h"
#include "storage/AnalysisSettingsStore.h"
#include "storage/PreferencesStore.h"
#include "support/TestSupport.h"

namespace sonvarex {
namespace {

class LiveAnalysisEndToEndTest : public testing::ShippedDevicesTest {
protected:
    // Two seconds of signal after the two dropped blocks.
    void measure(LiveAnalysis& live)
    {
        ASSERT_TRUE(live.startAcquisition());
        plugin->produceBlocks(22);
        scheduler.runDue();
    }
};

TEST_F(LiveAnalysisEndToEndTest, TheShippedToneReadsOneGPeakAsTheMainAmplitude)
{
    LiveAnalysis live(shippedAccelerometer(), nullptr, ChainKind::Vibration, nullptr, scheduler);
    measure(live);
    auto* chain = dynamic_cast<VibrationChain*>(live.chains.at(0).get());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->mainPeak.amplitudeUnit, "g");
    EXPECT_NEAR(chain->mainPeak.amplitude, 1.0, 0.005);
    EXPECT_NEAR(chain->mainPeak.frequency, 159.2, 48000.0 / 32768.0);
    live.stopAcquisition();
}

TEST_F(LiveAnalysisEndToEndTest, IntegratedOnceTheToneReadsItsVelocity)
{
    AnalysisSettings& shared = getAnalysisSettings();
    shared.calcu = CalculusType::integral;
    shared.fftCalHp = HighPassFilter::tenHz;
    LiveAnalysis live(shippedAccelerometer(), nullptr, ChainKind::Vibration, nullptr, scheduler);
    measure(live);
    auto* chain = dynamic_cast<VibrationChain*>(live.chains.at(0).get());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->mainPeak.amplitudeUnit, "mm/s");
    // 9.81 m/s^2 at 159.2 Hz: 9.81 / (2 pi 159.2) m/s.
    const double velocity = 9.81 / (2.0 * std::numbers::pi * 159.2) * 1000.0;
    EXPECT_NEAR(chain->mainPeak.amplitude, velocity, 0.005 * velocity);
    live.stopAcquisition();
}

} // namespace
} // namespace sonvarex
