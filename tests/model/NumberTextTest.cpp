#include "model/NumberText.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace sonvarex {
namespace {

TEST(NumberTextReal, WritesTheShortestRoundTripTextWithTheSystemsExponentRules)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {100.0, "100.0"},
        {10.0, "10.0"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {159.2, "159.2"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-6, "0.000001"},
        {2e-5, "0.00002"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e-12, "1e-12"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(realText(c.value), c.text) << c.text;
}

TEST(NumberTextReal, ReadsBackAsTheSameNumber)
{
    for (double x : {1.0 / 3.0, 2.0 / 3.0e-9, 123456.789e10, 9.81, 4.44822162, 0.2777777777777778})
        EXPECT_EQ(std::stod(realText(x)), x) << realText(x);
}

TEST(NumberText, WritesNearWholeNumbersAsIntegers)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2"}, {1.00000001, "1"}, {3.00000001, "3"}, {0.99999999, "0.99999999"},
        {2.5, "2.5"}, {-2.5, "-2.5"}, {-0.00000001, "0"}, {8388607.0, "8388607"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(NumberTextFormatReal, FormatsWithTheGivenPrintfFormat)
{
    EXPECT_EQ(formatReal("%.4G", 0.5), "0.5");
    EXPECT_EQ(formatReal("%.4G", 123456.0), "1.235E+05");
    EXPECT_EQ(formatReal("%.6G", 3.14159265), "3.14159");
    EXPECT_EQ(formatReal("%g Hz", 159.2), "159.2 Hz");
}

TEST(NumberTextFormatReal, RefusesFormatsThatAreNotOneRealConversion)
{
    for (const char* format : {"%s", "%d", "%g %g", "no conversion", "%n", "%.4"})
        EXPECT_THROW(formatReal(format, 1.0), std::invalid_argument) << format;
    EXPECT_EQ(formatReal("100%% %g", 1.0), "100% 1");
}

// A German system locale writes a decimal comma through plain printf; our texts must not change.
TEST(NumberTextUnderGermanLocale, KeepsTheDecimalPoint)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale should use a decimal comma";

    EXPECT_EQ(formatReal("%.4G", 0.5), "0.5");
    EXPECT_EQ(cformat("%g @ %g Hz", 102.0, 159.2), "102 @ 159.2 Hz");
    EXPECT_EQ(realText(1234.5), "1234.5");
    EXPECT_EQ(numberText(2.25), "2.25");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
} // namespace sonvarex
