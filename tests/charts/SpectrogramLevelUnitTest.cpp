#include "charts/SpectrogramLevelUnit.h"

#include <gtest/gtest.h>

namespace sonvarex::ui {
namespace {

// The level is named by the reference spectrumLevel takes (the preferences' of the quantity, 1 of the unit for a
// quantity without one, full scale for no known unit) and the spectrum unit, in the page's language.
TEST(SpectrogramLevelUnit, NamesTheReferenceAndTheSpectrumUnitInThePagesLanguage)
{
    const PreferencesStore preferences;
    const AppLocalizations& en = AppLocalizations::english();
    const AppLocalizations& zh = AppLocalizations::chinese();
    const struct {
        const AppLocalizations* l;
        const char* unit;
        SpectrumUnit spectrum;
        const char* expected;
    } cases[] = {
        {&en, "g", SpectrumUnit::amplitude, "dB re 1 um/s^2, peak"},
        {&zh, "g", SpectrumUnit::amplitude, "dB re 1 um/s^2, 峰值"},
        {&en, "m/s^2", SpectrumUnit::psd, "dB re 1 um/s^2, PSD"},
        {&zh, "m/s^2", SpectrumUnit::psd, "dB re 1 um/s^2, 功率谱密度"},
        {&en, "mm/s", SpectrumUnit::rms, "dB re 1 nm/s, RMS"},
        {&en, "Pa", SpectrumUnit::power, "dB re 20 uPa, Power"},
        {&en, "N", SpectrumUnit::amplitude, "dB re 1 N, peak"},
        {&en, "", SpectrumUnit::amplitude, "dBFS, peak"},
        {&zh, "", SpectrumUnit::esd, "dBFS, 能量谱密度"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spectrogramLevelUnit(*c.l, c.unit, c.spectrum, preferences), c.expected) << c.unit;
}

} // namespace
} // namespace sonvarex::ui
