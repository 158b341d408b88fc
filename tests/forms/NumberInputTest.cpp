/*
 * Checks the functions behind number entry without any widget. parseIntegerText and
 * parseDecimalText read a text as a whole or answer nothing, applyNumberInput turns typed text
 * into a value under the mode and bounds of a NumberInputSpec, and rangeLabel writes those bounds
 * out. Each test is a table in which an empty optional means that the text was dropped.
 */
#include "forms/NumberInput.h"

#include <gtest/gtest.h>
#include <limits>

namespace sonvarex::ui {
namespace {

TEST(NumberInput, ReadsWholeNumbersOnlyWhenTheWholeTextIsOne)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // Blanks, tabs and newlines around the number are skipped and one sign may lead it, but
    // anything else beside the digits rejects the whole text, so "12abc" is not read as 12. The
    // largest value accepted is 2^63 - 1.
    const Case cases[] = {
        {"12", 12},
        {" -3 ", -3},
        {"+7", 7},
        {"\t42\n", 42},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt}, // beyond the range, never wrapped
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"0x10", std::nullopt},
        {"+-3", std::nullopt},
        {"+", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIntegerText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumberInput, ReadsFiniteDecimalsOnlyWhateverTheNotation)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // An exponent and a missing leading zero are fine: " 5e4 " reads as 50000 and "+.5" as 0.5.
    // Words for infinity and NaN have to be refused at this point, because comparisons with NaN
    // are false and a clamp by comparison could let it through.
    const Case cases[] = {
        {"0.0001", 0.0001},
        {" 5e4 ", 50000.0},
        {"-2.5", -2.5},
        {"+.5", 0.5},
        {"1E-8", 1e-8},
        {"3", 3.0},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"1e999", std::nullopt}, // overflows to infinity
        {"0x1p3", std::nullopt},
        {"1,5", std::nullopt}, // a locale's decimal comma is no decimal here
        {"12.5.1", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // Comparing doubles exactly works here, since the parsed text and the literal both round to
    // the nearest double.
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimalText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumberInput, ClampsToMinThenMaxAndDropsWhatDoesNotRead)
{
    const NumberInputSpec integer1To100{true, false, 1.0, 100.0};
    const NumberInputSpec decimal{false, true, 0.0001, 40000.0};
    // Integer mode cuts these bounds toward zero, to -2 and 99. "-7" is therefore raised to -2,
    // not to -3, and "100" is lowered to 99.
    const NumberInputSpec fractionalBounds{true, false, -2.5, 99.9};
    const NumberInputSpec crossedBounds{false, true, 10.0, 5.0}; // min first, then max wins
    const NumberInputSpec text{false, false, 1.0, 100.0};
    const NumberInputSpec both{true, true, std::nullopt, std::nullopt}; // integer mode wins
    struct Case {
        const char* name;
        NumberInputSpec spec;
        std::optional<std::string> typed;
        std::optional<NumberInputValue> expected;
    };
    // With the crossed bounds 7 is first raised to 10 and then lowered to 5. A dismissed dialog is
    // an empty optional and gives nothing, while an empty text in text mode is a value of its own.
    // With both flags set "3.5" is dropped and not tried again as a decimal.
    const Case cases[] = {
        {"integer above max", integer1To100, "250", NumberInputValue(std::int64_t{100})},
        {"integer below min", integer1To100, "0", NumberInputValue(std::int64_t{1})},
        {"integer inside", integer1To100, " 42 ", NumberInputValue(std::int64_t{42})},
        {"integer with fraction", integer1To100, "12.5", std::nullopt},
        {"integer not a number", integer1To100, "abc", std::nullopt},
        {"dismissed", integer1To100, std::nullopt, std::nullopt},
        {"integer bound cut below", fractionalBounds, "-7", NumberInputValue(std::int64_t{-2})},
        {"integer bound cut above", fractionalBounds, "100", NumberInputValue(std::int64_t{99})},
        {"decimal below min", decimal, "0", NumberInputValue(0.0001)},
        {"decimal above max", decimal, "5e4", NumberInputValue(40000.0)},
        {"decimal inside", decimal, "12.5", NumberInputValue(12.5)},
        {"decimal infinity", decimal, "inf", std::nullopt},
        {"decimal nan", decimal, "nan", std::nullopt},
        {"decimal overflow", decimal, "1e999", std::nullopt},
        {"crossed bounds", crossedBounds, "7", NumberInputValue(5.0)},
        {"text unchanged", text, " 0 abc ", NumberInputValue(std::string(" 0 abc "))},
        {"text empty", text, "", NumberInputValue(std::string())},
        {"both flags", both, "3", NumberInputValue(std::int64_t{3})},
        {"both flags decimal text", both, "3.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyNumberInput(c.typed, c.spec), c.expected) << c.name;
}

TEST(NumberInput, RangeLabelShowsTheBoundsInTheModesNumbers)
{
    struct Case {
        NumberInputSpec spec;
        const char* expected;
    };
    // Whole-number bounds are cut toward zero, so 1.9 shows as 1 and -0.5 as 0 without a sign, and
    // 3e9 needs more than 32 bits. Decimal bounds keep their ".0". A missing maximum leaves its
    // place blank, but a missing minimum or text mode gives no label at all.
    const Case cases[] = {
        {{false, true, 0.0001, 40000.0}, "(0.0001 ~ 40000.0)"},
        {{false, true, 1e-8, 1.0}, "(1e-8 ~ 1.0)"},
        {{true, false, 1.0, 100.0}, "(1 ~ 100)"},
        {{true, false, 1.9, 99.9}, "(1 ~ 99)"},
        {{true, false, -0.5, 3e9}, "(0 ~ 3000000000)"},
        {{true, false, 1.0, std::nullopt}, "(1 ~ )"},
        {{false, true, 0.5, std::nullopt}, "(0.5 ~ )"},
        {{true, false, std::nullopt, 100.0}, ""},
        {{false, false, 1.0, 100.0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rangeLabel(c.spec), c.expected) << c.expected;
}

} // namespace
} // namespace sonvarex::ui
