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

// The amplitude at the main frequency is read from the spectrum, so it is in the spectrum's unit (g^2/Hz under a
// PSD), never the input's: the shipped 1 g peak tone reads 1, 1/sqrt(2) and 1/2 in g, g rms and g^2.
TEST_F(LiveAnalysisEndToEndTest, TheMainAmplitudeCarriesTheSpectrumsUnit)
{
    struct Case {
        SpectrumUnit unit;
        const char* label;
        double amplitude; // 0: not checked (a density depends on the line spacing)
    };
    const Case cases[] = {
        {SpectrumUnit::amplitude, "g", 1.0},         {SpectrumUnit::rms, "g", std::sqrt(0.5)},
        {SpectrumUnit::power, "g^2", 0.5},           {SpectrumUnit::psd, "g^2/Hz", 0.0},
        {SpectrumUnit::rmssd, "g/sqrt(Hz)", 0.0},    {SpectrumUnit::esd, "g^2*s/Hz", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        getAnalysisSettings().fftSpecUnit = c.unit;
        LiveAnalysis live(shippedAccelerometer(), nullptr, ChainKind::Vibration, nullptr, scheduler);
        measure(live);
        auto* chain = dynamic_cast<VibrationChain*>(live.chains.at(0).get());
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->mainPeak.amplitudeUnit, c.label);
        EXPECT_EQ(chain->mainPeak.amplitudeUnit, chain->fft.label) << "the unit of the chart above the row";
        if (c.amplitude > 0) {
            EXPECT_NEAR(chain->mainPeak.amplitude, c.amplitude, 0.005 * c.amplitude);
        }
        live.stopAcquisition();
    }
}

} // namespace
} // namespace sonvarex
