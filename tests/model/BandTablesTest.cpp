/*
 * Pins down the octave and third-octave band label lists and the parser that turns such a label
 * into hertz. The two are tied together: the parser is used to prove that the lists ascend, and
 * the lists are compared with each other by position. Further tests feed the parser suffixes,
 * blanks and malformed text.
 */
#include "model/BandTables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace sonvarex {
namespace {

// A label that is not in the list gives the list's size, 56 for cpb13, so a missing band shows up
// as a wrong position.
std::ptrdiff_t position(CPBMode mode, const std::string& label)
{
    const auto& labels = cpbBandLabels(mode);
    return std::find(labels.begin(), labels.end(), label) - labels.begin();
}

TEST(BandTables, HoldTheNominalCentresOfEachMode)
{
    const auto& octave = cpbBandLabels(CPBMode::cpb11);
    ASSERT_EQ(octave.size(), 15u);
    EXPECT_EQ(octave.front(), "1");
    EXPECT_EQ(octave.back(), "16k");
    const auto& third = cpbBandLabels(CPBMode::cpb13);
    ASSERT_EQ(third.size(), 56u);
    EXPECT_EQ(third.front(), "62.5m");
    EXPECT_EQ(third.back(), "20k");
    // The band context is given these positions for the bands 20 Hz and 40 Hz.
    EXPECT_EQ(position(CPBMode::cpb13, "20"), 25);
    EXPECT_EQ(position(CPBMode::cpb13, "40"), 28);
}

TEST(BandTables, LabelsAscendAndEveryOctaveBandIsAThirdOctaveBand)
{
    for (const auto mode : {CPBMode::cpb11, CPBMode::cpb13}) {
        const auto& labels = cpbBandLabels(mode);
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_LT(parseBandFrequency(labels[i - 1]), parseBandFrequency(labels[i])) << labels[i];
    }
    // From 1 Hz up, each octave centre is every third 1/3-octave centre.
    const auto& third = cpbBandLabels(CPBMode::cpb13);
    const auto& octave = cpbBandLabels(CPBMode::cpb11);
    for (std::size_t i = 0; i < octave.size(); ++i) {
        // The third-octave list starts at 62.5 mHz, four octaves or twelve bands below 1 Hz. So i
        // = 0 maps to 12, and the last octave band, i = 14, maps to 54, just before "20k" at 55.
        const std::size_t j = 12 + 3 * i;
        ASSERT_LT(j, third.size());
        EXPECT_EQ(octave[i], third[j]) << i;
    }
}

TEST(BandTablesFrequency, ScalesByTheSuffix)
{
    struct Case {
        const char* label;
        double hz;
    };
    // Case matters for m and M, milli against mega, but not for k and K. Blanks around the label
    // are skipped.
    const Case cases[] = {
        {"62.5m", 0.0625}, {"1.25k", 1250.0}, {"31.5", 31.5}, {"20k", 20000.0}, {"1K", 1000.0},
        {"2M", 2e6},       {"2m", 0.002},     {"3G", 3e9},    {"5u", 5e-6},     {"7n", 7e-9},
        {" 16k\t", 16000.0}, {"100", 100.0},  {"0.5", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseBandFrequency(c.label), c.hz) << c.label;
}

TEST(BandTablesFrequency, RefusesTextThatIsNotANumber)
{
    // "1 k" is refused although outer blanks are accepted: the suffix must follow the number
    // directly.
    for (const char* bad : {"", "  ", "k", "abc", "1.2.3", "12x", "1 k", "kk"})
        EXPECT_THROW(parseBandFrequency(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace sonvarex
