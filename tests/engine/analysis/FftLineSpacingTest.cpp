#include "engine/analysis/FftLineSpacing.h"

#include <gtest/gtest.h>

#include "engine/native/FakeLibrary.h"

namespace sonvarex {
namespace {

struct FftLineSpacingTest : testing::FakeLibraryTest {
    PreferencesStore preferences;
};

// A frame of n samples at the rate spans n / rate seconds, so its lines lie rate / n apart: by the frame's
// samples, not by the lines the caption counts (n / 2.56).
TEST_F(FftLineSpacingTest, IsTheRateOverTheFrameLength)
{
    struct Case {
        int rate;
        int lines; // the settings' frame length; 0 takes one second of the rate
        double spacing;
    };
    const Case cases[] = {{48000, 65536, 48000.0 / 65536.0}, {1024, 1024, 1.0}, {8000, 256, 31.25}, {44100, 0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        FftAnalyzer fft;
        AnalysisSettings settings;
        settings.lines = c.lines;
        fft.configure({c.rate, "g"}, settings, preferences);
        EXPECT_DOUBLE_EQ(fftLineSpacing(fft), c.spacing);
    }
}

} // namespace
} // namespace sonvarex
