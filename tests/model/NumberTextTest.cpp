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

// A level in dB never takes an SI prefix or an exponent: 0.4351 dB is not "435.1m dB". The digits are
// significant digits, as in every value the pages write.
TEST(NumberTextLevel, WritesLevelsAsPlainDecimalsAtTheGivenDigits)
{
    struct Case {
        double level;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        // From -0.5 to 0.5 dB, where the engineering notation would say "m".
        {-0.5, 4, "-0.5"},
        {-0.4351, 4, "-0.4351"},
        {-0.25, 4, "-0.25"},
        {-0.1, 4, "-0.1"},
        {-0.01234, 4, "-0.01234"},
        {-0.001, 4, "-0.001"},
        {0.0, 4, "0"},
        {-0.0, 4, "0"},
        {0.000123456, 4, "0.0001235"},
        {0.00001234, 4, "0.00001234"}, // "%g" would write 1.234e-05
        {0.001, 4, "0.001"},
        {0.1, 4, "0.1"},
        {0.3, 4, "0.3"},
        {0.4351, 4, "0.4351"},
        {0.43518, 3, "0.435"},
        {0.43518, 8, "0.43518"},
        {0.5, 4, "0.5"},
        // The preference's digits elsewhere in the range.
        {-3.0103, 3, "-3.01"},
        {94.0, 4, "94"},
        {87.98123, 4, "87.98"},
        {99.996, 4, "100"}, // rounds up a decade
        {120.456, 4, "120.5"},
        {120.456, 8, "120.456"},
        {-172.7, 3, "-173"},
        {12345.6, 4, "12346"}, // whole, never 1.235e+04
        {1234567.0, 3, "1234567"},
        // Digits outside 1 .. 17 are held to them.
        {0.4351, 0, "0.4"},
        {1.0 / 3.0, 40, "0.33333333333333331"},
        // A level too small for any digit is 0 dB.
        {1e-30, 4, "0"},
        {-1e-30, 4, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelText(c.level, c.digits), c.text) << c.level << " at " << c.digits << " digits";
    EXPECT_EQ(levelText(-std::numeric_limits<double>::infinity(), 4), "-inf");
    EXPECT_EQ(levelText(std::numeric_limits<double>::quiet_NaN(), 4), "nan");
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
